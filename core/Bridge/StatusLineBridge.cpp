/*
 * Handles one status-line call. The input is viewed as text once and read separately by the usage
 * cache and the session-name recorder. Each of those swallows its own failures, so the chained
 * command, when given, is then decoded and run with the same bytes. Caching comes first, so it
 * happens even when there is no chain or the chain fails.
 */
#include "Bridge/StatusLineBridge.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "Foundation/Json.h"
#include "Foundation/TextUtf8.h"
#include "Sessions/SessionNameCache.h"
#include "Sessions/UsageSnapshot.h"

namespace corvane::StatusLineBridge {

namespace {

// Views the bytes without copying them; the view stays valid because `input` outlives every use of
// it within `process`.
std::string_view textView(const Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Nothing is written when `UsageSnapshot::parse` finds no usage in the input.
void cacheUsage(std::string_view input, Date now, const std::string& cachePath) {
    const std::optional<UsageSnapshot> snapshot = UsageSnapshot::parse(input, now);
    if (!snapshot) return;
    try {
        snapshot->save(cachePath);
    } catch (...) {
        // The previous cache stays; the status line itself must not suffer.
    }
}

// Records only for a JSON object with a string `session_id` and a non-empty string `session_name`;
// malformed JSON, other types or an empty name leave the names file as it was.
void recordSessionName(std::string_view input, Date now, const std::string& namesPath) {
    nlohmann::json document;
    try {
        document = Json::parse(input);
    } catch (...) {
        return;
    }
    if (!document.is_object()) return;
    const auto id = document.find("session_id");
    const auto name = document.find("session_name");
    if (id == document.end() || name == document.end() || !id->is_string() || !name->is_string()) return;
    const auto& nameText = name->get_ref<const std::string&>();
    if (nameText.empty()) return;
    SessionNameCache::record(id->get<std::string>(), nameText, now, namesPath);
}

// The exit status is ignored.
Bytes run(const std::string& command, const Bytes& input, double timeout, const ProcessRunner& runner) {
    ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", command};
    request.standardInput = input;
    request.timeoutSeconds = timeout;
    request.maxOutputBytes = maxChainOutputBytes;
    ProcessResult result = runner.run(request);
    // Whatever the command printed counts, whether it failed or was ended at the deadline.
    return std::move(result.standardOutput);
}

}  // namespace

Bytes process(const Bytes& input, const std::string& cachePath, const std::string& namesPath,
              const std::optional<std::string>& chainCommandB64, const Clock& clock, const ProcessRunner& runner) {
    const Date now = clock.now();
    const std::string_view text = textView(input);
    cacheUsage(text, now, cachePath);
    recordSessionName(text, now, namesPath);

    // No chain, or base64 that does not decode, gives no output.
    if (!chainCommandB64) return {};
    const std::optional<Bytes> decoded = Base64::decode(*chainCommandB64);
    if (!decoded) return {};
    const std::string command = textOf(*decoded);
    // A zero byte would silently cut the command short on its way to the shell.
    if (!Text::isValidUtf8(command) || command.find('\0') != std::string::npos) return {};
    // A runner that throws gives no output instead of failing the status line.
    try {
        return run(command, input, chainTimeout, runner);
    } catch (...) {
        return {};
    }
}

}  // namespace corvane::StatusLineBridge
