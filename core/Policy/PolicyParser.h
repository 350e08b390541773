// Reads a policy file: a small, line-oriented subset of YAML with two scalar keys ("version",
// "ask_timeout"), two block lists of rules ("allow", "deny"), comments and quotes. The first
// error ends the parse with a one-line message naming its 1-based line.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/TextUtf8.h"
#include "Policy/Policy.h"
#include "Policy/PolicyRule.h"

namespace corvane::PolicyParser {

class ParseError : public std::exception {
public:
    struct TabIndentation {
        std::size_t line;
        bool operator==(const TabIndentation&) const = default;
    };
    struct ExpectedKey {
        std::size_t line;
        bool operator==(const ExpectedKey&) const = default;
    };
    struct UnknownKey {
        std::string key;  // as written
        std::size_t line;
        bool operator==(const UnknownKey&) const = default;
    };
    struct MissingValue {
        std::string key;
        std::size_t line;
        bool operator==(const MissingValue&) const = default;
    };
    struct InvalidValue {
        std::string key;
        std::size_t line;
        bool operator==(const InvalidValue&) const = default;
    };
    struct InlineListValue {
        std::string key;
        std::size_t line;
        bool operator==(const InlineListValue&) const = default;
    };
    struct ListItemOutsideList {
        std::size_t line;
        bool operator==(const ListItemOutsideList&) const = default;
    };
    struct BadRule {
        std::string rule;  // the item's rule text after unquoting
        std::size_t line;
        PolicyRule::ParseError reason;
        bool operator==(const BadRule&) const = default;
    };
    using Case = std::variant<TabIndentation, ExpectedKey, UnknownKey, MissingValue, InvalidValue, InlineListValue,
                              ListItemOutsideList, BadRule>;

    // Each case converts to its error, so a case can be thrown or compared as it is.
    ParseError(Case value);
    template <class C>
    requires(std::is_constructible_v<Case, C&&> && !std::is_same_v<std::remove_cvref_t<C>, Case> &&
             !std::is_same_v<std::remove_cvref_t<C>, ParseError>) ParseError(C&& value)
        : ParseError(Case(std::forward<C>(value))) {}

    const Case& value() const { return value_; }
    std::size_t line() const;
    // One line, e.g. "line 3: tabs are not allowed, indent with spaces".
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const ParseError& other) const { return value_ == other.value_; }

private:
    Case value_;
    std::string description_;
};

// The lines of a policy file as they are read, by `parse` and by the editor (PolicyDocument):
// a leading byte-order mark is no part of the text, and every line break ends a line. A carriage
// return and a line feed end one line here; line numbers count them as two, with an empty line
// between, which means nothing to a policy.
std::vector<Text::LineSpan> lines(std::string_view text);

// The policy of one file's text. Throws ParseError; nothing of a file with an error is used.
Policy parse(std::string_view text);

// The line without its comment: a "#" outside quotes that opens the line or follows white
// space starts one. Quotes have no escapes; an unclosed quote runs to the end of the line.
std::string stripComment(std::string_view line);

// The text without one pair of enclosing quotes (both double or both single).
std::string unquote(std::string_view text);

}  // namespace corvane::PolicyParser
