#include "Policy/RiskAssessor.h"

#include <vector>

#include "Foundation/Text.h"
#include "Model/PermissionRequest.h"
#include "Model/VoiceActionCatalog.h"

namespace corvane::RiskAssessor {

namespace {

// What is actually searched for each pattern, with the same meaning.
//
// Six of the patterns, searched as written, rescan the rest of the text from every "git push",
// "git", "curl", "prod" or "chmod" they meet: quadratic on a long hostile command. Their forms here look
// only at the first such word of each stretch between separators (of the whole text, for the
// "-f" form), which is enough, since a later occurrence can only find less after it; the atomic
// group "(?>…)" keeps the engine from retrying with the later ones. The "chmod" form walks the
// text from one run of options to the next: a "chmod" met inside a run ("chmod -chmod -chmod …")
// ends where the run ends, so it is never tried on its own. The stretch forms step through the
// text slowly, so each is tried only when texts that every match must contain are all present.
struct SearchForm {
    std::string_view expression;
    std::array<std::string_view, 2> mustContain;  // empty entries ask for nothing
};

constexpr std::array<SearchForm, patterns.size()> kSearchForms = {{
    {patterns[0].expression, {}},
    {patterns[1].expression, {}},
    {R"((?:^|[|;&])(?>[^|;&]*?git\s+push\s)[^|;&]*--force(?!-with-lease))",
     {R"(git\s+push\s)", R"(--force(?!-with-lease))"}},
    {R"(^(?>[\s\S]*?git\s+push\s)(?:[\s\S]*\s)?-f\b)", {R"(git\s+push\s)", R"(-f\b)"}},
    {patterns[4].expression, {}},
    {patterns[5].expression, {}},
    {patterns[6].expression, {}},
    {patterns[7].expression, {}},
    {R"((?:^|[|;])(?>[^|;]*?(?:curl|wget))[^|;]*\|\s*(?:sudo\s+)?\w*sh\b)",
     {"curl|wget", R"(\|\s*(?:sudo\s+)?\w*sh\b)"}},
    {R"(^(?:(?>[\s\S]*?chmod\s+(?:-\w+\s+)*+)(?!777))*+(?>[\s\S]*?chmod\s+(?:-\w+\s+)*+)777)", {}},
    {patterns[10].expression, {}},
    {R"((?:^|[;|&])(?:(?>[^;|&]*?deploy)[^;|&]*prod|(?>[^;|&]*?prod)[^;|&]*deploy))", {"deploy", "prod"}},
    {R"((?:^|[|;&])(?>[^|;&]*?\bgit\s)[^|;&]*--output)", {R"(\bgit\s)", "--output"}},
}};

Text::Regex compile(std::string_view expression) {
    return Text::Regex(expression, Text::Regex::Options{.caseInsensitive = true});
}

struct CompiledForm {
    Text::Regex expression;
    std::vector<Text::Regex> mustContain;
};

const std::vector<CompiledForm>& compiledForms() {
    static const std::vector<CompiledForm> compiled = [] {
        std::vector<CompiledForm> out;
        out.reserve(patterns.size());
        for (const SearchForm& form : kSearchForms) {
            CompiledForm entry{compile(form.expression), {}};
            for (std::string_view text : form.mustContain) {
                if (!text.empty()) entry.mustContain.push_back(compile(text));
            }
            out.push_back(std::move(entry));
        }
        return out;
    }();
    return compiled;
}

// A search the engine cannot finish has not shown the command to be safe, so it counts as found.
bool found(const Text::Regex& expression, const std::string& subject) {
    try {
        return expression.search(subject);
    } catch (const Text::RegexError&) {
        return true;
    }
}

bool hits(const CompiledForm& form, const std::string& subject) {
    for (const Text::Regex& text : form.mustContain) {
        if (!found(text, subject)) return false;
    }
    return found(form.expression, subject);
}

}  // namespace

std::optional<Risk> assess(const PermissionRequest& request) {
    if (VoiceActionCatalog::isVoiceTool(request.toolName)) {
        std::optional<std::string> reason = VoiceActionCatalog::riskFloorReason(request.toolName);
        if (!reason) return std::nullopt;
        return Risk{std::move(*reason)};
    }

    const std::optional<std::string>& subject = request.target ? request.target : request.command;
    if (!subject) return std::nullopt;

    const std::vector<CompiledForm>& forms = compiledForms();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (hits(forms[i], *subject)) return Risk{std::string(patterns[i].reason)};
    }
    return std::nullopt;
}

}  // namespace corvane::RiskAssessor
