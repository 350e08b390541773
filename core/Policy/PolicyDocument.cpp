#include "Policy/PolicyDocument.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "Foundation/Text.h"
#include "Policy/PolicyParser.h"
#include "Policy/PolicyRule.h"

namespace corvane {

namespace {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string_view headerText(PolicyRuleKind kind) { return kind == PolicyRuleKind::allow ? "allow:" : "deny:"; }

std::string_view keyText(PolicyRuleKind kind) { return kind == PolicyRuleKind::allow ? "allow" : "deny"; }

// The reader also ends a line at a carriage return, U+2028 and the other line breaks, so such a
// line is several lines to it: "deny: # bans\rallow:" opens the allow list there. The editor
// reads no header or item into such a line.
std::vector<std::string> readerLines(std::string_view line) {
    const std::u32string scalars = Text::scalars(line);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= scalars.size(); ++i) {
        if (i == scalars.size() || Text::isLineBreak(scalars[i])) {
            pieces.push_back(Text::fromScalars(std::u32string_view(scalars).substr(start, i - start)));
            start = i + 1;
        }
    }
    return pieces;
}

bool holdsLineBreak(std::string_view line) { return readerLines(line).size() > 1; }

// Read as the reader reads a key line: the key is trimmed and a quoted empty value is none, so
// "allow :" and "allow: ''" open the list as "allow:" does.
bool isHeader(const std::string& line, PolicyRuleKind kind) {
    if (line.empty() || line.front() == ' ' || line.front() == '\t' || holdsLineBreak(line)) return false;
    const std::string content = Text::trimHorizontalWhiteSpace(PolicyParser::stripComment(line));
    const std::size_t colon = content.find(':');
    if (colon == std::string::npos) return false;
    return Text::trimHorizontalWhiteSpace(std::string_view(content).substr(0, colon)) == keyText(kind) &&
           PolicyParser::unquote(Text::trimHorizontalWhiteSpace(std::string_view(content).substr(colon + 1))).empty();
}

// A line that starts in the first column with content ends the block above it, also when the
// reader finds it after a line break inside the editor's line.
bool endsBlock(const std::string& line) {
    for (const std::string& piece : readerLines(line)) {
        const std::string stripped = PolicyParser::stripComment(piece);
        if (!Text::trimHorizontalWhiteSpace(stripped).empty() && stripped.front() != ' ') return true;
    }
    return false;
}

// The rule of an item line ("  - Rule", quoted or not, with or without a comment); nothing for
// any other line and for an item that is no valid rule.
std::optional<PolicyRule> itemRule(const std::string& line) {
    if (holdsLineBreak(line)) return std::nullopt;
    const std::string stripped = PolicyParser::stripComment(line);
    if (stripped.empty() || stripped.front() != ' ') return std::nullopt;
    const std::string content = Text::trimHorizontalWhiteSpace(stripped);
    if (!content.starts_with("- ")) return std::nullopt;
    const std::string ruleText =
        PolicyParser::unquote(Text::trimHorizontalWhiteSpace(std::string_view(content).substr(2)));
    try {
        return PolicyRule::parse(ruleText);
    } catch (const PolicyRule::ParseError&) {
        return std::nullopt;
    }
}

std::optional<PolicyRule> parseRule(std::string_view ruleText) {
    try {
        return PolicyRule::parse(ruleText);
    } catch (const PolicyRule::ParseError&) {
        return std::nullopt;
    }
}

// Canonically equivalent texts are one text: "é" as one character or as "e" and a combining
// accent. `wanted` is the NFC form of a rule's canonical text (see sameRuleAs).
bool isSameRule(const std::optional<PolicyRule>& item, const std::string& wanted) {
    return item && Text::nfc(item->canonicalText()) == wanted;
}

std::string sameRuleAs(const PolicyRule& rule) { return Text::nfc(rule.canonicalText()); }

// Indexes of the lines inside every block of the kind, in order.
std::vector<std::size_t> blockLines(const std::vector<std::string>& lines, PolicyRuleKind kind) {
    std::vector<std::size_t> indexes;
    bool inBlock = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isHeader(lines[i], kind)) {
            inBlock = true;
        } else if (inBlock && endsBlock(lines[i])) {
            inBlock = false;
        } else if (inBlock) {
            indexes.push_back(i);
        }
    }
    return indexes;
}

// The item line for a rule: its canonical text, quoted when it would otherwise not read back
// as the same rule (a " #" would start a comment, enclosing quotes would be taken off).
std::optional<std::string> itemLine(const PolicyRule& rule) {
    const std::string canonical = rule.canonicalText();
    const std::array<std::string, 3> forms = {"  - " + canonical, "  - \"" + canonical + "\"",
                                              "  - '" + canonical + "'"};
    for (const std::string& line : forms) {
        const std::optional<PolicyRule> item = itemRule(line);
        if (item && item->canonicalText() == canonical) return line;
    }
    return std::nullopt;
}

// Whether the file, read as the policy reader reads it, still lists the rule. The reader cuts
// lines at every line break, so it can see items this editor cannot.
bool readerStillLists(const std::string& text, const PolicyRule& rule, PolicyRuleKind kind) {
    try {
        const Policy policy = PolicyParser::parse(text);
        const std::vector<PolicyRule>& rules = kind == PolicyRuleKind::allow ? policy.allow : policy.deny;
        const std::string wanted = sameRuleAs(rule);
        return std::any_of(rules.begin(), rules.end(),
                           [&](const PolicyRule& listed) { return Text::nfc(listed.canonicalText()) == wanted; });
    } catch (const PolicyParser::ParseError&) {
        return false;  // a file that does not parse contributes no rules
    }
}

}  // namespace

bool PolicyDocument::contains(std::string_view ruleText, PolicyRuleKind kind) const {
    const std::optional<PolicyRule> rule = parseRule(ruleText);
    if (!rule) return false;
    const std::string wanted = sameRuleAs(*rule);
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t i : blockLines(lines, kind)) {
        if (isSameRule(itemRule(lines[i]), wanted)) return true;
    }
    return false;
}

bool PolicyDocument::insert(std::string_view ruleText, PolicyRuleKind kind) {
    // A file that is not UTF-8 cannot be read at all: such a rule would cost the user every rule.
    if (!Text::isValidUtf8(ruleText)) return false;
    const std::optional<PolicyRule> rule = parseRule(ruleText);
    if (!rule || contains(ruleText, kind)) return false;
    const std::optional<std::string> line = itemLine(*rule);
    if (!line) return false;

    std::vector<std::string> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isHeader(lines[i], kind)) {
            // The newest rule comes first.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, *line);
            text = joinLines(lines);
            return true;
        }
    }
    if (lines.back().empty()) lines.pop_back();
    lines.insert(lines.end(), {"", std::string(headerText(kind)), *line, ""});
    text = joinLines(lines);
    return true;
}

bool PolicyDocument::remove(std::string_view ruleText, PolicyRuleKind kind) {
    const std::optional<PolicyRule> rule = parseRule(ruleText);
    if (!rule) return false;
    const std::vector<std::string> lines = splitLines(text);
    const std::vector<std::size_t> block = blockLines(lines, kind);
    // The lines are copied once rather than erased one by one, so a file of many copies is
    // not rewritten once per copy.
    const std::string wanted = sameRuleAs(*rule);
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    auto next = block.begin();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool inBlock = next != block.end() && *next == i;
        if (inBlock) ++next;
        if (!inBlock || !isSameRule(itemRule(lines[i]), wanted)) kept.push_back(lines[i]);
    }
    if (kept.size() == lines.size()) return false;
    text = joinLines(kept);
    return !readerStillLists(text, *rule, kind);
}

}  // namespace corvane
