#include "Policy/PolicyDocument.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "Foundation/Text.h"
#include "Policy/PolicyParser.h"
#include "Policy/PolicyRule.h"

namespace corvane {

namespace {

// The text as the reader reads it: a byte-order mark, kept apart, and the lines, each with the
// break that ends it, so that every line the editor leaves is put back byte for byte.
struct Lines {
    struct Line {
        std::string content;
        std::string lineBreak;  // empty for the last line
    };
    std::string byteOrderMark;
    std::vector<Line> lines;
    // The break new lines end with: the file's own, the first one in it (a line feed in a file
    // of one line).
    std::string newLine = "\n";

    explicit Lines(std::string_view text) {
        const std::vector<Text::LineSpan> spans = PolicyParser::lines(text);
        // What the reader passes over before its first line.
        byteOrderMark = text.substr(0, static_cast<std::size_t>(spans.front().content.data() - text.data()));
        for (const Text::LineSpan& span : spans) {
            lines.push_back({std::string(span.content), std::string(span.lineBreak)});
        }
        if (lines.size() > 1) newLine = lines.front().lineBreak;
    }

    std::string text() const {
        std::string joined = byteOrderMark;
        for (const Line& line : lines) joined.append(line.content).append(line.lineBreak);
        return joined;
    }
};

std::string_view headerText(PolicyRuleKind kind) { return kind == PolicyRuleKind::allow ? "allow:" : "deny:"; }

std::string_view keyText(PolicyRuleKind kind) { return kind == PolicyRuleKind::allow ? "allow" : "deny"; }

// Read as the reader reads a key line: the key is trimmed and a quoted empty value is none, so
// "allow :" and "allow: ''" open the list as "allow:" does.
bool isHeader(const std::string& line, PolicyRuleKind kind) {
    if (line.empty() || line.front() == ' ' || line.front() == '\t') return false;
    const std::string content = Text::trimHorizontalWhiteSpace(PolicyParser::stripComment(line));
    const std::size_t colon = content.find(':');
    if (colon == std::string::npos) return false;
    return Text::trimHorizontalWhiteSpace(std::string_view(content).substr(0, colon)) == keyText(kind) &&
           PolicyParser::unquote(Text::trimHorizontalWhiteSpace(std::string_view(content).substr(colon + 1))).empty();
}

// A line that starts in the first column with content ends the block above it.
bool endsBlock(const std::string& line) {
    const std::string stripped = PolicyParser::stripComment(line);
    return !Text::trimHorizontalWhiteSpace(stripped).empty() && stripped.front() != ' ';
}

// The rule of an item line ("  - Rule", quoted or not, with or without a comment); nothing for
// any other line and for an item that is no valid rule.
std::optional<PolicyRule> itemRule(const std::string& line) {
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
std::vector<std::size_t> blockLines(const std::vector<Lines::Line>& lines, PolicyRuleKind kind) {
    std::vector<std::size_t> indexes;
    bool inBlock = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isHeader(lines[i].content, kind)) {
            inBlock = true;
        } else if (inBlock && endsBlock(lines[i].content)) {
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

// Whether the file, read as the policy reader reads it, still lists the rule.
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
    const Lines file(text);
    for (std::size_t i : blockLines(file.lines, kind)) {
        if (isSameRule(itemRule(file.lines[i].content), wanted)) return true;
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

    Lines file(text);
    std::vector<Lines::Line>& lines = file.lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isHeader(lines[i].content, kind)) {
            // The newest rule comes first. Below a header that ends the text, it ends the text.
            std::string lineBreak = file.newLine;
            if (lines[i].lineBreak.empty()) std::swap(lines[i].lineBreak, lineBreak);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, {*line, std::move(lineBreak)});
            text = file.text();
            return true;
        }
    }
    if (lines.back().content.empty()) lines.pop_back();
    if (!lines.empty() && lines.back().lineBreak.empty()) lines.back().lineBreak = file.newLine;
    lines.insert(lines.end(),
                 {{"", file.newLine}, {std::string(headerText(kind)), file.newLine}, {*line, file.newLine}, {"", ""}});
    text = file.text();
    return true;
}

bool PolicyDocument::remove(std::string_view ruleText, PolicyRuleKind kind) {
    const std::optional<PolicyRule> rule = parseRule(ruleText);
    if (!rule) return false;
    Lines file(text);
    const std::vector<std::size_t> block = blockLines(file.lines, kind);
    // The lines are copied once rather than erased one by one, so a file of many copies is
    // not rewritten once per copy.
    const std::string wanted = sameRuleAs(*rule);
    std::vector<Lines::Line> kept;
    kept.reserve(file.lines.size());
    auto next = block.begin();
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        const bool inBlock = next != block.end() && *next == i;
        if (inBlock) ++next;
        if (!inBlock || !isSameRule(itemRule(file.lines[i].content), wanted)) kept.push_back(std::move(file.lines[i]));
    }
    if (kept.size() == file.lines.size()) return false;
    file.lines = std::move(kept);
    text = file.text();
    return !readerStillLists(text, *rule, kind);
}

}  // namespace corvane
