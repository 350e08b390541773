#include "Integrations/CodexHookInstaller.h"

#include <cstdio>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Integrations/CodexIntegration.h"
#include "Integrations/ConfigFileWriter.h"
#include "Integrations/HookCommand.h"

namespace corvane {

namespace {

// A TOML basic string's contents: quote, backslash and control characters escaped.
std::string tomlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", byte);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
}

bool startsWithEither(std::string_view line, std::string_view a, std::string_view b) {
    return line.starts_with(a) || line.starts_with(b);
}

// The file's text; a missing file is the empty text, a file that is not UTF-8 has none.
// A file that cannot be read throws SystemError.
std::optional<std::string> readText(const std::string& path) {
    std::optional<std::string> contents = FileSystem::readFile(path);
    if (!contents) return std::string();
    if (!Text::isValidUtf8(*contents)) return std::nullopt;
    return contents;
}

// The text, or nothing when the file cannot be read as UTF-8 text.
std::optional<std::string> readTextQuietly(const std::string& path) {
    try {
        return readText(path);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

}  // namespace

CodexHookInstaller::CodexHookInstaller(std::optional<std::string> configPath, const Environment& environment)
    : configPath_(configPath ? std::move(*configPath)
                             : Path::join(Locations::homeFolder(environment).value_or(""), ".codex/config.toml")) {}

std::string CodexHookInstaller::managedBlock(std::string_view hookBinaryPath) {
    // Quoted for the shell that runs the command, then escaped for the TOML string holding it.
    const std::string invocation =
        HookCommand::shellQuoted(hookBinaryPath) + " --source " + std::string(CodexIntegration::kSource) + " --event ";
    std::string block = std::string(beginMarker) + "\n";
    for (std::string_view event : events) {
        block += "[[hooks." + std::string(event) + "]]\n";
        block +=
            "hooks = [{ type = \"command\", command = \"" + tomlEscaped(invocation + std::string(event)) + "\" }]\n";
    }
    block += std::string(endMarker) + "\n";
    return block;
}

std::string CodexHookInstaller::removingManagedBlock(std::string_view text) {
    std::vector<std::string_view> lines = splitLines(text);
    std::size_t begin = 0;
    while (begin < lines.size() && !startsWithEither(lines[begin], beginMarker, legacyBeginMarker)) ++begin;
    if (begin == lines.size()) return std::string(text);
    std::size_t end = begin;
    while (end < lines.size() && !startsWithEither(lines[end], endMarker, legacyEndMarker)) ++end;
    if (end == lines.size()) end = lines.size() - 1;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                lines.begin() + static_cast<std::ptrdiff_t>(end) + 1);

    while (!lines.empty() && Text::trimHorizontalWhiteSpace(lines.back()).empty()) lines.pop_back();
    if (lines.empty()) return {};
    std::string result;
    for (std::string_view line : lines) {
        result += line;
        result += '\n';
    }
    return result;
}

void CodexHookInstaller::install(const std::string& hookBinaryPath) {
    HookCommand::requireTextPath(hookBinaryPath, configPath_);
    // Only a missing file starts from nothing: anything else that cannot be read as text is
    // the user's configuration, which must not be replaced by the block alone.
    const std::optional<std::string> text = readText(configPath_);
    if (!text) throw ConfigurationError(configPath_ + ": not UTF-8 text, so it is left as it is");

    std::string contents = removingManagedBlock(*text);
    if (!contents.empty()) {
        if (contents.back() != '\n') contents += '\n';
        contents += '\n';
    }
    contents += managedBlock(hookBinaryPath);
    ConfigFileWriter::replace(configPath_, contents);
}

HookInstallStatus CodexHookInstaller::status() const {
    const std::optional<std::string> text = readTextQuietly(configPath_);
    if (!text) return HookInstallStatus::NotInstalled{};
    if (text->find(beginMarker) != std::string::npos || text->find(legacyBeginMarker) != std::string::npos)
        return HookInstallStatus::Installed{};
    if (text->find(HookCommand::kToolName) != std::string::npos ||
        text->find(HookCommand::kLegacyToolName) != std::string::npos)
        return HookInstallStatus::Conflict{"unmanaged Corvane entries in " + configPath_};
    return HookInstallStatus::NotInstalled{};
}

void CodexHookInstaller::uninstall() {
    const std::optional<std::string> text = readTextQuietly(configPath_);
    if (!text) return;
    const std::string stripped = removingManagedBlock(*text);
    if (stripped != *text) ConfigFileWriter::replace(configPath_, stripped);
}

}  // namespace corvane
