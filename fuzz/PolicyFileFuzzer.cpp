// A policy file's text and one rule, through the policy reader and the line editor. The input's
// first line names the rule ("allow Bash(git status)", "deny Read(*.env)": a first word other
// than "deny" means allow); the rest is the file. The reader fails only with its own error, on a
// line that exists; a rule reads back as its canonical text; a rule the editor adds is then
// listed, by the editor and the reader, and every other rule and setting stays; a rule it
// removes is no longer listed, and nothing else goes. The editor reads the lines as the reader
// does: it lists, and removes, exactly the rules the reader lists; a byte-order mark before the
// file changes nothing either reads, and the editor keeps it.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Text.h"
#include "FuzzTarget.h"
#include "Policy/Policy.h"
#include "Policy/PolicyDocument.h"
#include "Policy/PolicyParser.h"
#include "Policy/PolicyRule.h"

namespace corvane::fuzz {
namespace {

std::optional<Policy> read(const std::string& text) {
    try {
        return PolicyParser::parse(text);
    } catch (const PolicyParser::ParseError& error) {
        const std::size_t lines = Text::linesAtEachBreak(text).size();
        require(error.line() >= 1 && error.line() <= std::max<std::size_t>(lines, 1),
                "an error names a line of the file");
        require(!error.description().empty(), "an error has a description");
        return std::nullopt;
    }
}

std::optional<PolicyRule> ruleOf(std::string_view text) {
    try {
        return PolicyRule::parse(text);
    } catch (const PolicyRule::ParseError&) {
        return std::nullopt;
    }
}

// Rules compared as the editor compares them: canonical texts, canonically equivalent.
std::string keyOf(const PolicyRule& rule) { return Text::nfc(rule.canonicalText()); }

std::vector<std::string> keysOf(const std::vector<PolicyRule>& rules) {
    std::vector<std::string> keys;
    for (const PolicyRule& rule : rules) keys.push_back(keyOf(rule));
    return keys;
}

const std::vector<PolicyRule>& listOf(const Policy& policy, PolicyRuleKind kind) {
    return kind == PolicyRuleKind::allow ? policy.allow : policy.deny;
}

PolicyRuleKind otherKind(PolicyRuleKind kind) {
    return kind == PolicyRuleKind::allow ? PolicyRuleKind::deny : PolicyRuleKind::allow;
}

void checkRules(const Policy& policy) {
    for (const auto& rules : {policy.allow, policy.deny}) {
        for (const PolicyRule& rule : rules) {
            const std::optional<PolicyRule> again = ruleOf(rule.canonicalText());
            require(again.has_value(), "a rule's canonical text is a rule");
            require(again->canonicalText() == rule.canonicalText(), "a canonical text reads back as itself");
        }
    }
    if (policy.askTimeout) require(*policy.askTimeout >= 0, "an ask time-out is not negative");
}

// The settings and the other kind's list stay as they were.
void requireRestKept(const Policy& before, const Policy& after, PolicyRuleKind kind) {
    require(after.version == before.version && after.askTimeout == before.askTimeout, "an edit keeps the settings");
    require(keysOf(listOf(after, otherKind(kind))) == keysOf(listOf(before, otherKind(kind))),
            "an edit keeps the other list");
}

bool lists(const Policy& policy, PolicyRuleKind kind, const PolicyRule& rule) {
    const std::vector<std::string> keys = keysOf(listOf(policy, kind));
    return std::find(keys.begin(), keys.end(), keyOf(rule)) != keys.end();
}

void checkRemove(const std::string& text, std::string_view ruleText, const PolicyRule& rule, PolicyRuleKind kind,
                 const std::optional<Policy>& before) {
    PolicyDocument document{text};
    const bool removed = document.remove(ruleText, kind);
    if (before) require(removed == lists(*before, kind, rule), "the editor removes what the reader lists");
    if (!removed) return;
    require(!document.contains(ruleText, kind), "a removed rule is not listed");
    require(document.text.size() < text.size(), "a removal only takes away");
    const std::optional<Policy> after = read(document.text);
    if (!before) return;
    require(after.has_value(), "a removal keeps a readable file readable");
    requireRestKept(*before, *after, kind);
    std::vector<std::string> keys = keysOf(listOf(*before, kind));
    std::erase(keys, keyOf(rule));
    require(keysOf(listOf(*after, kind)) == keys, "a removal takes away that rule and keeps the others in order");
}

void checkInsert(const std::string& text, std::string_view ruleText, const PolicyRule& rule, PolicyRuleKind kind,
                 const std::optional<Policy>& before) {
    PolicyDocument document{text};
    const bool listed = document.contains(ruleText, kind);
    if (before) require(listed == lists(*before, kind, rule), "the editor lists what the reader lists");
    if (!document.insert(ruleText, kind)) {
        require(document.text == text, "a refused insert leaves the text");
        return;
    }
    require(!listed, "an insert adds no rule that is listed already");
    require(document.contains(ruleText, kind), "an added rule is listed");
    require(document.text.size() > text.size(), "an insert only adds");
    if (before) {
        const std::optional<Policy> after = read(document.text);
        require(after.has_value(), "an insert keeps a readable file readable");
        requireRestKept(*before, *after, kind);
        // The newest rule comes first: below the first header, or in a new block when there was none.
        std::vector<std::string> keys = keysOf(listOf(*before, kind));
        keys.insert(keys.begin(), keyOf(rule));
        require(keysOf(listOf(*after, kind)) == keys, "an insert puts the rule first and keeps the others in order");
    }
    checkRemove(document.text, ruleText, rule, kind, read(document.text));
}

// A byte-order mark before a text that has none changes nothing: the reader reads the same
// policy, and the editor makes the same edits behind the mark it keeps.
void checkByteOrderMark(const std::string& text, std::string_view ruleText, PolicyRuleKind kind,
                        const std::optional<Policy>& before) {
    if (Text::withoutByteOrderMark(text).size() != text.size()) return;
    const std::string mark(Text::byteOrderMark);
    const std::optional<Policy> marked = read(mark + text);
    require(marked == before, "a byte-order mark changes nothing the reader reads");
    for (const bool insert : {true, false}) {
        PolicyDocument plain{text};
        PolicyDocument withMark{mark + text};
        const bool edited = insert ? plain.insert(ruleText, kind) : plain.remove(ruleText, kind);
        const bool editedWithMark = insert ? withMark.insert(ruleText, kind) : withMark.remove(ruleText, kind);
        require(edited == editedWithMark && withMark.text == mark + plain.text,
                "a byte-order mark changes nothing the editor does and stays");
    }
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const auto [first, rest] = firstLineAndRest(textOf(data, size));
    const std::size_t space = first.find(' ');
    const PolicyRuleKind kind = first.substr(0, space) == "deny" ? PolicyRuleKind::deny : PolicyRuleKind::allow;
    const std::string_view ruleText = space == std::string_view::npos ? first : first.substr(space + 1);
    const std::string text(rest);

    const std::optional<Policy> before = read(text);
    if (before) checkRules(*before);
    (void)PolicyParser::stripComment(first);

    const std::optional<PolicyRule> rule = ruleOf(ruleText);
    if (!rule) {
        PolicyDocument document{text};
        require(!document.contains(ruleText, kind), "no text that is no rule is listed");
        require(!document.insert(ruleText, kind) && document.text == text, "no text that is no rule is added");
        require(!document.remove(ruleText, kind) && document.text == text, "no text that is no rule is removed");
        return 0;
    }
    checkInsert(text, ruleText, *rule, kind, before);
    checkRemove(text, ruleText, *rule, kind, before);
    checkByteOrderMark(text, ruleText, kind, before);
    return 0;
}
