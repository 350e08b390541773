#include "Integrations/AgentIntegration.h"

namespace corvane {

AgentIntegration::~AgentIntegration() = default;

DecodedHookCall AgentIntegration::decodeCall(const Bytes& payload, const HookContext& context) const {
    return DecodedHookCall{decodeEvents(payload, context), std::nullopt};
}

bool AgentIntegration::matchesProcess(std::string_view) const { return false; }

bool AgentIntegration::isSharedServer(std::string_view) const { return false; }

namespace {

std::string_view baseName(std::string_view word) {
    std::string_view last;
    std::size_t start = 0;
    while (start <= word.size()) {
        std::size_t slash = word.find('/', start);
        if (slash == std::string_view::npos) slash = word.size();
        if (slash > start) last = word.substr(start, slash - start);
        start = slash + 1;
    }
    return last.empty() ? word : last;
}

// Only ASCII letters are lowered: every name a command is matched against is ASCII, so no wider
// folding could make another match, and the hook tool matches without loading Unicode tables.
std::string asciiLowercased(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace

std::vector<std::string> commandBaseNames(std::string_view commandLine, std::size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    std::size_t start = 0;
    while (names.size() < count && start < commandLine.size()) {
        std::size_t space = commandLine.find(' ', start);
        if (space == std::string_view::npos) space = commandLine.size();
        if (space > start) names.push_back(asciiLowercased(baseName(commandLine.substr(start, space - start))));
        start = space + 1;
    }
    names.resize(count);
    return names;
}

}  // namespace corvane
