/*
 * Turns a policy file's text into a Policy, one line at a time. `parse` splits the text with
 * `lines`, turns each line into Unicode scalars and hands it to a Reader with its 1-based number.
 * The Reader holds the only state between lines: the policy built so far and the list that
 * `allow:` or `deny:` last opened. Scalar keys close that list, and indented `- rule` lines add to
 * it. The first problem throws a ParseError, whose message is built once when it is constructed.
 */
#include "Policy/PolicyParser.h"

#include <charconv>
#include <cstdint>

#include "Foundation/Overloaded.h"
#include "Foundation/Text.h"

namespace corvane::PolicyParser {

namespace {

std::string prefix(std::size_t line) { return "line " + std::to_string(line) + ": "; }

// Called once per error, from the ParseError constructor; every message starts with "line N: ".
std::string message(const ParseError::Case& value) {
    using E = ParseError;
    return std::visit(
        Overloaded{
            [](const E::TabIndentation& e) { return prefix(e.line) + "tabs are not allowed, indent with spaces"; },
            [](const E::ExpectedKey& e) { return prefix(e.line) + "expected `key:` or `key: value`"; },
            [](const E::UnknownKey& e) {
                return prefix(e.line) + "unknown key `" + e.key + "` (known: version, ask_timeout, allow, deny)";
            },
            [](const E::MissingValue& e) { return prefix(e.line) + "`" + e.key + "` needs a value"; },
            [](const E::InvalidValue& e) { return prefix(e.line) + "invalid value for `" + e.key + "`"; },
            [](const E::InlineListValue& e) {
                return prefix(e.line) + "`" + e.key + "` takes a block list (`- rule` lines), not an inline value";
            },
            [](const E::ListItemOutsideList& e) { return prefix(e.line) + "`- item` outside `allow:`/`deny:`"; },
            [](const E::BadRule& e) { return prefix(e.line) + "`" + e.rule + "` — " + e.reason.description(); },
        },
        value);
}

using Scalars = std::u32string_view;

// The number of scalars of `line` before its comment (all of them without one).
std::size_t commentStart(Scalars line) {
    // A quote that is not closed runs to the end of the line. In `x: "a #b" # c` the first "#" is
    // inside quotes, so the comment starts at the second one. In `a#b` there is no comment,
    // because the "#" does not follow white space.
    char32_t quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char32_t c = line[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == U'"' || c == U'\'') {
            quote = c;
        } else if (c == U'#' && (i == 0 || Text::isWhiteSpace(line[i - 1]))) {
            return i;
        }
    }
    return line.size();
}

Scalars trimmedHorizontally(Scalars text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && Text::isHorizontalWhiteSpace(text[begin])) ++begin;
    while (end > begin && Text::isHorizontalWhiteSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A bare "-" or "-x" is not an item; the dash must be followed by a space.
bool startsWithItemMarker(Scalars content) { return content.size() >= 2 && content[0] == U'-' && content[1] == U' '; }

// An optional sign and ASCII digits, within a signed 64-bit integer.
std::optional<std::int64_t> integer(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (!Text::isAsciiDigit(c)) return std::nullopt;
    }
    // Read with the sign attached so that the most negative value still fits.
    std::string signedDigits;
    signedDigits.reserve(digits.size() + 1);
    if (negative) signedDigits.push_back('-');
    signedDigits.append(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

class Reader {
public:
    Policy policy;

    // A tab anywhere rejects the line, even inside a comment or quotes.
    void line(Scalars line, std::size_t number) {
        for (char32_t c : line) {
            if (c == U'\t') throw ParseError(ParseError::TabIndentation{number});
        }
        const Scalars stripped = line.substr(0, commentStart(line));
        const Scalars content = trimmedHorizontally(stripped);
        if (content.empty()) return;
        // `content` is not empty here, so `stripped` has a first scalar. A line indented with a
        // space is read as a list item, and any other line as a key.
        if (stripped.front() == U' ') {
            item(content, number);
        } else {
            keyLine(content, number);
        }
    }

private:
    // Points into this reader's own `policy`. It is set by `allow:` or `deny:` and cleared by
    // `version` or `ask_timeout`, so an item after those lines is ListItemOutsideList.
    std::vector<PolicyRule>* openList_ = nullptr;

    void item(Scalars content, std::size_t number) {
        if (!startsWithItemMarker(content) || openList_ == nullptr) {
            throw ParseError(ParseError::ListItemOutsideList{number});
        }
        // For `-   "Bash(ls)"`, the text after "- " is trimmed to `"Bash(ls)"` and then unquoted
        // to `Bash(ls)`.
        std::string ruleText = unquote(Text::fromScalars(trimmedHorizontally(content.substr(2))));
        try {
            openList_->push_back(PolicyRule::parse(ruleText));
        } catch (const PolicyRule::ParseError& error) {
            throw ParseError(ParseError::BadRule{std::move(ruleText), number, error});
        }
    }

    void keyLine(Scalars content, std::size_t number) {
        if (startsWithItemMarker(content)) throw ParseError(ParseError::ListItemOutsideList{number});
        // The key ends at the first colon, so the value may hold more colons.
        const std::size_t colon = content.find(U':');
        if (colon == Scalars::npos) throw ParseError(ParseError::ExpectedKey{number});
        std::string key = Text::fromScalars(trimmedHorizontally(content.substr(0, colon)));
        // Values are unquoted before they are read, so `version: "2"` gives 2.
        const std::string value = unquote(Text::fromScalars(trimmedHorizontally(content.substr(colon + 1))));

        if (key == "version") {
            // A repeated `version` or `ask_timeout` overwrites the earlier value. A repeated
            // `allow:` reopens the same list, and its new items are appended.
            policy.version = number64(key, value, number);
            openList_ = nullptr;
        } else if (key == "ask_timeout") {
            const std::int64_t seconds = number64(key, value, number);
            // Only whole seconds of 0 or more are accepted; `ask_timeout: 30` is stored as 30.0.
            if (seconds < 0) throw ParseError(ParseError::InvalidValue{std::move(key), number});
            policy.askTimeout = static_cast<double>(seconds);
            openList_ = nullptr;
        } else if (key == "allow" || key == "deny") {
            if (!value.empty()) throw ParseError(ParseError::InlineListValue{std::move(key), number});
            openList_ = key == "allow" ? &policy.allow : &policy.deny;
        } else {
            throw ParseError(ParseError::UnknownKey{std::move(key), number});
        }
    }

    // An empty value is MissingValue, and anything `integer` rejects is InvalidValue.
    static std::int64_t number64(const std::string& key, const std::string& value, std::size_t number) {
        if (value.empty()) throw ParseError(ParseError::MissingValue{key, number});
        const std::optional<std::int64_t> parsed = integer(value);
        if (!parsed) throw ParseError(ParseError::InvalidValue{key, number});
        return *parsed;
    }
};

}  // namespace

// `value_` is declared before `description_`, so it is already moved in when `message` reads it.
ParseError::ParseError(Case value) : value_(std::move(value)), description_(message(value_)) {}

std::size_t ParseError::line() const {
    // Every case has a `line` field, so one generic visitor serves all of them.
    return std::visit([](const auto& e) { return e.line; }, value_);
}

std::vector<Text::LineSpan> lines(std::string_view text) { return Text::lineSpans(Text::withoutByteOrderMark(text)); }

Policy parse(std::string_view text) {
    Reader reader;
    std::size_t number = 1;
    for (const Text::LineSpan& line : lines(text)) {
        const std::u32string scalars = Text::scalars(line.content);
        reader.line(scalars, number);
        // A carriage return and a line feed are two breaks, with an empty line between them.
        number += line.lineBreak == "\r\n" ? 2 : 1;
    }
    // Rules are stored in the order they were read, within each list.
    return reader.policy;
}

// Uses the same comment rule as `parse`, so an editor and the parser agree on where a comment
// starts.
std::string stripComment(std::string_view line) {
    const std::u32string scalars = Text::scalars(line);
    const Scalars all(scalars);
    return Text::fromScalars(all.substr(0, commentStart(all)));
}

std::string unquote(std::string_view text) {
    // Works on bytes. A lone `"` is kept because it is shorter than two, and `"a'` is kept because
    // its ends differ.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
        return std::string(text.substr(1, text.size() - 2));
    }
    return std::string(text);
}

}  // namespace corvane::PolicyParser
