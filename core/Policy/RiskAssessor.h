// The risk floor: a short list of dangerous command shapes (recursive delete, elevated
// privileges, force push, a download piped into a shell…). A request that hits it is always put
// to the user, whatever the allow rules say; voice actions declare their own risk instead.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class PermissionRequest;

namespace RiskAssessor {

struct Risk {
    std::string reason;  // a short lower-case phrase, e.g. "force push"
    bool operator==(const Risk&) const = default;
};

// One dangerous shape: an ICU regular expression, searched case-insensitively anywhere in the
// subject, and the reason it gives.
struct Pattern {
    std::string_view expression;
    std::string_view reason;
};

// Tried in this order; the first hit names the risk.
inline constexpr std::array<Pattern, 13> patterns = {{
    {R"(\brm\s+-[a-z]*r)", "recursive delete"},
    {R"(\bsudo\b)", "elevated privileges"},
    {R"(git\s+push\s+[^|;&]*--force(?!-with-lease))", "force push"},
    {R"(git\s+push\s+(\S+\s+)*-f\b)", "force push"},
    {R"(git\s+reset\s+--hard)", "hard reset"},
    {R"(git\s+clean\s+-\w*f)", "deletes untracked files"},
    {R"(\bdd\s+if=)", "raw disk write"},
    {R"(\bmkfs)", "filesystem format"},
    {R"((curl|wget)[^|;]*\|\s*(sudo\s+)?\w*sh\b)", "pipes web content to a shell"},
    {R"(chmod\s+(-\w+\s+)*777)", "world-writable permissions"},
    {R"(drop\s+(table|database))", "destructive SQL"},
    {R"((deploy[^;|&]*prod|prod[^;|&]*deploy))", "production deploy"},
    // "git log --output=$HOME/.bashrc" writes wherever it is told, under any "git log *" rule.
    {R"(\bgit\s[^|;&]*--output)", "writes to a file"},
}};

// The risk of a request: a voice tool's declared reason, else the first pattern found in the
// request's raw subject (its target when present, else its command). Nothing without one.
std::optional<Risk> assess(const PermissionRequest& request);

}  // namespace RiskAssessor
}  // namespace corvane
