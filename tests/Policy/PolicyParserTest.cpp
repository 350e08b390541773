/*
 * Tests the policy parser, which turns policy text into a Policy of version, ask_timeout, allow
 * rules and deny rules, or throws a ParseError carrying the line it failed on and a description.
 * Most tests are tables of named cases run in a loop under SCOPED_TRACE, so a failure names its
 * case. The helper `rules` builds expected rule lists through PolicyRule::parse. The helper
 * `errorOf` turns a thrown ParseError into a value the cases can compare. The last two tests check
 * the stripComment and unquote helpers directly.
 */
#include <gtest/gtest.h>

#include <variant>

#include "Policy/PolicyParser.h"
#include "Policy/PolicyStore.h"

namespace corvane {
namespace {

using PolicyParser::ParseError;
using RuleError = PolicyRule::ParseError;

// Expected lists are built by PolicyRule::parse itself, in the given order, so comparisons do not
// depend on how a rule is stored; a text it rejects throws here and fails the test that used it.
std::vector<PolicyRule> rules(std::initializer_list<const char*> texts) {
    std::vector<PolicyRule> out;
    for (const char* text : texts) out.push_back(PolicyRule::parse(text));
    return out;
}

// Yields the ParseError the parse throws, or nothing when the text parses; any other exception
// escapes and fails the calling test.
std::optional<ParseError> errorOf(std::string_view text) {
    try {
        // The parsed Policy is thrown away: only whether parsing throws matters here.
        PolicyParser::parse(text);
    } catch (const ParseError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(PolicyParserTest, ReadsTheStarterPolicy) {
    // The template shipped by PolicyStore must parse to version 1, a 300-second ask_timeout, seven
    // allow rules in this order and no deny rules.
    const Policy policy = PolicyParser::parse(PolicyStore::globalTemplate);
    EXPECT_EQ(policy.version, 1);
    EXPECT_EQ(policy.askTimeout, 300);
    EXPECT_EQ(policy.allow, rules({"Read", "Glob", "Grep", "Bash(git status)", "Bash(git diff)", "Bash(git diff *)",
                                   "Bash(git log *)"}));
    EXPECT_TRUE(policy.deny.empty());
}

// The brace-initialised policies list fields in the order version, ask timeout, allow, deny; a key
// absent from the text leaves its optional empty.
TEST(PolicyParserTest, ReadsPoliciesWithoutErrors) {
    struct Case {
        std::string name;
        std::string text;
        Policy expected;
    };
    // Cases worth noting: a second `allow:` header appends to the first list rather than replacing
    // it, ask_timeout accepts quotes and a leading plus, version accepts negatives down to
    // INT64_MIN, and a no-break space counts as part of the indent.
    const Case cases[] = {
        {"empty text", "", Policy{}},
        {"comments and blank lines", "# a comment\n\n   \n  # indented comment\n", Policy{}},
        {"comment and blank line inside a list",
         "allow:\n# first column comment\n\n  - Read\n",
         {std::nullopt, std::nullopt, rules({"Read"}), {}}},
        {"two allow headers",
         "allow:\n  - Read\ndeny:\n  - Bash(rm *)\nallow:\n  - Grep\n",
         {std::nullopt, std::nullopt, rules({"Read", "Grep"}), rules({"Bash(rm *)"})}},
        {"quoted ask_timeout", "ask_timeout: '300'\n", {std::nullopt, 300, {}, {}}},
        {"double-quoted ask_timeout", "ask_timeout: \"300\"", {std::nullopt, 300, {}, {}}},
        {"signed ask_timeout", "ask_timeout: +300 # five minutes", {std::nullopt, 300, {}, {}}},
        {"zero ask_timeout", "ask_timeout: 0", {std::nullopt, 0, {}, {}}},
        {"negative version", "version: -3", {-3, std::nullopt, {}, {}}},
        {"largest version", "version: 9223372036854775807", {INT64_MAX, std::nullopt, {}, {}}},
        {"smallest version", "version: -9223372036854775808", {INT64_MIN, std::nullopt, {}, {}}},
        {"quoted rule keeps a hash",
         "deny:\n  - \"Bash(echo a #b)\"\n",
         {std::nullopt, std::nullopt, {}, rules({"Bash(echo a #b)"})}},
        {"single-quoted rule",
         "allow:\n  - 'Bash(git log *)'   # trailing\n",
         {std::nullopt, std::nullopt, rules({"Bash(git log *)"}), {}}},
        {"hash inside a word",
         "allow:\n  - Bash(git log --format=#%h)\n",
         {std::nullopt, std::nullopt, rules({"Bash(git log --format=#%h)"}), {}}},
        {"backslashes stay",
         "allow:\n  - Bash(ls \\*.txt)\n",
         {std::nullopt, std::nullopt, rules({"Bash(ls \\*.txt)"}), {}}},
        {"key with spaces before colon", "version  :  7  \n", {7, std::nullopt, {}, {}}},
        {"empty quoted list value", "allow: ''\n  - Read\n", {std::nullopt, std::nullopt, rules({"Read"}), {}}},
        {"no-break space inside the indent",
         "allow:\n \u00A0- Read\n",
         {std::nullopt, std::nullopt, rules({"Read"}), {}}},
        {"quotes inside a pattern",
         "allow:\n  - Bash(echo \"hi\")\n  - \"Bash(echo \"hi\")\"\n  - 'Bash(git commit -m 'x' -m \"it's\")'\n"
         "  - Bash(echo \"unclosed)\n",
         {std::nullopt,
          std::nullopt,
          rules({"Bash(echo \"hi\")", "Bash(echo \"hi\")", "Bash(git commit -m 'x' -m \"it's\")",
                 "Bash(echo \"unclosed)"}),
          {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole Policy values are compared, so an extra, missing or reordered rule in either list
        // fails the case.
        EXPECT_EQ(PolicyParser::parse(c.text), c.expected);
    }
}

// Parsing stops at the first problem, and each case pins the exact error variant, its fields and
// the message users see.
TEST(PolicyParserTest, ReportsTheFirstErrorWithItsLine) {
    struct Case {
        std::string name;
        std::string text;
        ParseError expected;
        std::string message;
    };
    const Case cases[] = {
        {"tab indentation", "allow:\n\t- Read\n", ParseError::TabIndentation{2},
         "line 2: tabs are not allowed, indent with spaces"},
        {"tab in a trailing comment", "version: 1 #\tnote\n", ParseError::TabIndentation{1},
         "line 1: tabs are not allowed, indent with spaces"},
        {"tab inside quotes", "allow:\n  - \"Bash(a\tb)\"\n", ParseError::TabIndentation{2},
         "line 2: tabs are not allowed, indent with spaces"},
        {"no colon", "version 1\n", ParseError::ExpectedKey{1}, "line 1: expected `key:` or `key: value`"},
        {"lone hyphen in first column", "-\n", ParseError::ExpectedKey{1}, "line 1: expected `key:` or `key: value`"},
        {"capitalised key", "Allow:\n", ParseError::UnknownKey{"Allow", 1},
         "line 1: unknown key `Allow` (known: version, ask_timeout, allow, deny)"},
        {"quoted key", "\"allow\":\n", ParseError::UnknownKey{"\"allow\"", 1},
         "line 1: unknown key `\"allow\"` (known: version, ask_timeout, allow, deny)"},
        {"version without value", "version:\n", ParseError::MissingValue{"version", 1},
         "line 1: `version` needs a value"},
        {"ask_timeout with a comment only", "\nask_timeout: # soon\n", ParseError::MissingValue{"ask_timeout", 2},
         "line 2: `ask_timeout` needs a value"},
        {"negative ask_timeout", "ask_timeout: -5", ParseError::InvalidValue{"ask_timeout", 1},
         "line 1: invalid value for `ask_timeout`"},
        {"fractional ask_timeout", "ask_timeout: 1.5", ParseError::InvalidValue{"ask_timeout", 1},
         "line 1: invalid value for `ask_timeout`"},
        {"ask_timeout with a unit", "ask_timeout: 300s", ParseError::InvalidValue{"ask_timeout", 1},
         "line 1: invalid value for `ask_timeout`"},
        {"hexadecimal version", "version: 0x10", ParseError::InvalidValue{"version", 1},
         "line 1: invalid value for `version`"},
        {"version with a space inside", "version: 1 0", ParseError::InvalidValue{"version", 1},
         "line 1: invalid value for `version`"},
        {"version beyond 64 bits", "version: 9223372036854775808", ParseError::InvalidValue{"version", 1},
         "line 1: invalid value for `version`"},
        {"sign alone", "version: +", ParseError::InvalidValue{"version", 1}, "line 1: invalid value for `version`"},
        {"non-ASCII digits", "version: \u0661\u0662", ParseError::InvalidValue{"version", 1},
         "line 1: invalid value for `version`"},
        {"full-width digits", "ask_timeout: \uFF13\uFF10\uFF10", ParseError::InvalidValue{"ask_timeout", 1},
         "line 1: invalid value for `ask_timeout`"},
        {"inline list", "allow: []\n", ParseError::InlineListValue{"allow", 1},
         "line 1: `allow` takes a block list (`- rule` lines), not an inline value"},
        {"item in the first column", "allow:\n- Read\n", ParseError::ListItemOutsideList{2},
         "line 2: `- item` outside `allow:`/`deny:`"},
        {"item before any list", "  - Read\n", ParseError::ListItemOutsideList{1},
         "line 1: `- item` outside `allow:`/`deny:`"},
        {"indented line that is no item", "allow:\n  Read\n", ParseError::ListItemOutsideList{2},
         "line 2: `- item` outside `allow:`/`deny:`"},
        {"indented lone hyphen", "allow:\n  -\n", ParseError::ListItemOutsideList{2},
         "line 2: `- item` outside `allow:`/`deny:`"},
        {"version closes the list", "allow:\n  - Read\nversion: 1\n  - Grep\n", ParseError::ListItemOutsideList{4},
         "line 4: `- item` outside `allow:`/`deny:`"},
        {"hash cuts an unquoted rule", "deny:\n  - Bash(echo a #b)\n",
         ParseError::BadRule{"Bash(echo a", 2, RuleError::MissingClosingParen{"Bash(echo a"}},
         "line 2: `Bash(echo a` — missing a closing bracket"},
        {"empty quotes", "allow:\n  - \"\"\n", ParseError::BadRule{"", 2, RuleError::Empty{}},
         "line 2: `` — the rule is empty"},
        {"empty brackets", "allow:\n  - Bash( )\n",
         ParseError::BadRule{"Bash( )", 2, RuleError::EmptyPattern{"Bash( )"}},
         "line 2: `Bash( )` — the brackets are empty — use `Tool` on its own, or `Tool(pattern)`"},
        {"not a tool", "allow:\n  - My Tool\n", ParseError::BadRule{"My Tool", 2, RuleError::MalformedTool{"My Tool"}},
         "line 2: `My Tool` — not a tool name — use `Tool` or `Tool(pattern)`"},
        {"carriage-return line feeds count twice", "allow:\r\n  Read\r\n", ParseError::ListItemOutsideList{3},
         "line 3: `- item` outside `allow:`/`deny:`"},
        {"a lone carriage return ends a line", "version: 1\rallow:\u2028  - Read\u0085  - Bash(",
         ParseError::BadRule{"Bash(", 4, RuleError::MissingClosingParen{"Bash("}},
         "line 4: `Bash(` — missing a closing bracket"},
        {"line separators are counted", "allow:\u2028\u0085\v\f  - Bash(\n",
         ParseError::BadRule{"Bash(", 5, RuleError::MissingClosingParen{"Bash("}},
         "line 5: `Bash(` — missing a closing bracket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases whose text parses leave the optional empty, and the ASSERT below stops that case
        // before it is dereferenced.
        const std::optional<ParseError> error = errorOf(c.text);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.expected);
        EXPECT_EQ(error->description(), c.message);
        // what() must hold the same text as description(), so a caller that only logs the
        // exception still shows the line and reason.
        EXPECT_EQ(std::string(error->what()), c.message);
        // The line reported by the thrown error must match the line of the expected variant,
        // checked through the same accessor.
        EXPECT_EQ(error->line(), c.expected.line());
    }
}

// A quote that opens a rule without closing it (or closes one never opened) leaves a text that
// names no tool: the file has a problem, rather than a deny rule for a tool called "\"Bash".
TEST(PolicyParserTest, AStrayQuoteAroundARuleIsAnError) {
    // Only the last check compares message text, so the shared tail of a MalformedTool message is
    // kept once here.
    const std::string notATool = "not a tool name — use `Tool` or `Tool(pattern)`";
    struct Case {
        std::string name;
        std::string text;
        ParseError expected;
    };
    const Case cases[] = {
        {"opening quote only", "deny:\n  - \"Bash(npm publish*)\n",
         ParseError::BadRule{"\"Bash(npm publish*)", 2, RuleError::MalformedTool{"\"Bash(npm publish*)"}}},
        {"opening single quote only", "deny:\n  - 'Read\n",
         ParseError::BadRule{"'Read", 2, RuleError::MalformedTool{"'Read"}}},
        {"closing quote only", "deny:\n  - Bash(npm publish*)\"\n",
         ParseError::BadRule{"Bash(npm publish*)\"", 2, RuleError::MissingClosingParen{"Bash(npm publish*)\""}}},
        {"closing quote only after a tool", "deny:\n  - Read'\n",
         ParseError::BadRule{"Read'", 2, RuleError::MalformedTool{"Read'"}}},
        {"quotes that do not pair", "deny:\n  - 'Bash(rm *)\"\n",
         ParseError::BadRule{"'Bash(rm *)\"", 2, RuleError::MissingClosingParen{"'Bash(rm *)\""}}},
        {"quoted twice", "deny:\n  - \"\"Read\"\"\n",
         ParseError::BadRule{"\"Read\"", 2, RuleError::MalformedTool{"\"Read\""}}},
        // The unclosed quote also keeps the comment from being cut off.
        {"opening quote before a comment", "deny:\n  - \"Bash(npm publish*)   # never\n",
         ParseError::BadRule{"\"Bash(npm publish*)   # never", 2,
                             RuleError::MissingClosingParen{"\"Bash(npm publish*)   # never"}}},
    };
    // Only the error values are compared; the quoted-twice case shows unquote removing a single
    // pair, which leaves `"Read"`, and that is no tool name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ParseError> error = errorOf(c.text);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.expected);
    }
    // The message puts the line first, then the rule text as written, with its stray quote, in
    // backticks.
    EXPECT_EQ(errorOf("deny:\n  - \"Bash(npm publish*)\n")->description(),
              "line 2: `\"Bash(npm publish*)` — " + notATool);
}

// Whatever a policy file holds, the parse ends in rules or in an error naming a line.
TEST(PolicyParserTest, HostileFilesYieldRulesOrALine) {
    // 10 * 1024 * 1024 = 10485760 characters, so a single line or rule far longer than any real
    // one.
    const std::string longPattern(10 * 1024 * 1024, 'x');
    // Built with a count because a string literal would end at the NUL.
    const std::string nul(1, '\0');
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::size_t> errorLine;
    };
    const Case cases[] = {
        {"a 10 MB rule", "allow:\n  - Bash(" + longPattern + ")\n", std::nullopt},
        {"a 10 MB line without colon", longPattern, 1},
        {"a 10 MB line of comment", "# " + longPattern, std::nullopt},
        {"10 MB of line feeds then an error", std::string(10 * 1024 * 1024, '\n') + "oops", 10 * 1024 * 1024 + 1},
        {"NUL bytes in a rule", "allow:\n  - Bash(ls" + nul + "x)\n", std::nullopt},
        {"NUL bytes as a key", nul + ":\n", 1},
        {"invalid UTF-8 in a rule", "allow:\n  - Bash(ls \xff\xfe)\n", std::nullopt},
        {"invalid UTF-8 as a key", "\xc3:\n", 1},
        {"truncated UTF-8 at the end", "allow:\n  - Read\xe2\x80", std::nullopt},
        {"unclosed quote", "allow:\n  - \"Bash(x) # not a comment\n", 2},
        {"CRLF everywhere", "version: 1\r\nallow:\r\n  - Read\r\n", std::nullopt},
    };
    // Each hostile input must finish with either a Policy or a ParseError, and never any other
    // exception.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ParseError> error = errorOf(c.text);
        if (c.errorLine) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->line(), *c.errorLine);
        } else {
            // The streamed message is built only when the expectation fails, that is when an error
            // was thrown, so the dereference then has a value.
            EXPECT_FALSE(error.has_value()) << error->description();
        }
    }
}

// Some editors start a file with a byte-order mark: it is no part of the first line, so the
// file's rules count. Only the first one is passed over, and only at the start.
TEST(PolicyParserTest, ALeadingByteOrderMarkIsReadAsNothing) {
    // The UTF-8 encoding of the byte-order mark.
    const std::string bom = "\xEF\xBB\xBF";
    const Policy policy = PolicyParser::parse(bom + "deny:\r\n  - Bash(rm -rf *)\r\n");
    ASSERT_EQ(policy.deny.size(), 1u);
    EXPECT_EQ(policy.deny[0].canonicalText(), "Bash(rm -rf *)");
    // A mark and nothing else parses to the empty policy, the same as empty text.
    EXPECT_EQ(PolicyParser::parse(bom), Policy{});
    EXPECT_EQ(PolicyParser::parse(bom + "version: 2\n").version, 2);

    const std::optional<ParseError> twice = errorOf(bom + bom + "deny:\n");
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->line(), 1u);
    const std::optional<ParseError> later = errorOf("version: 1\n" + bom + "deny:\n");
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->line(), 2u);
}

// Bytes that are not valid UTF-8 do not stop the parse; each is read as U+FFFD.
TEST(PolicyParserTest, InvalidUtf8IsReadAsReplacementCharacters) {
    const Policy policy = PolicyParser::parse("allow:\n  - Bash(ls \xff)\n");
    ASSERT_EQ(policy.allow.size(), 1u);
    // `pattern` holds only the text inside the brackets, without the tool name.
    EXPECT_EQ(policy.allow[0].pattern, "ls \uFFFD");
}

// A hash starts a comment only at the start of a line or after whitespace, including Unicode
// spaces such as no-break and ideographic spaces, and never inside a closed pair of quotes. An
// unclosed quote keeps the rest of the line. What is returned keeps the whitespace before the
// hash.
TEST(PolicyParserTest, StripsComments) {
    struct Case {
        std::string line;
        std::string stripped;
    };
    // "--format=#%h" keeps its hash because `=` comes before it. In `'it"s #here' #gone` the
    // double quote inside single quotes is ignored, so only the second hash starts a comment.
    const Case cases[] = {
        {"# whole line", ""},
        {"version: 1 # note", "version: 1 "},
        {"  - Read\u00A0# after a no-break space", "  - Read\u00A0"},
        {"  - Read\u3000# after an ideographic space", "  - Read\u3000"},
        {"  - Bash(git log --format=#%h)", "  - Bash(git log --format=#%h)"},
        {"  - \"Bash(echo a #b)\" # real", "  - \"Bash(echo a #b)\" "},
        {"  - 'it\"s #here' #gone", "  - 'it\"s #here' "},
        {"  - \"unclosed # still quoted", "  - \"unclosed # still quoted"},
        {"  - 'mixed\" # still single-quoted", "  - 'mixed\" # still single-quoted"},
        {"a\"b\" #c", "a\"b\" "},
        {"no comment", "no comment"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PolicyParser::stripComment(c.line), c.stripped);
    }
}

// Removes exactly one outer pair, and only when the first and last characters are the same quote
// and there are at least two characters.
TEST(PolicyParserTest, UnquotesOnePairOfMatchingQuotes) {
    struct Case {
        std::string text;
        std::string unquoted;
    };
    // A single quote character, unmatched quotes and a leading space are returned unchanged;
    // nothing is trimmed first.
    const Case cases[] = {
        {"\"Read\"", "Read"},
        {"'Read'", "Read"},
        {"\"\"", ""},
        {"''", ""},
        {"\"", "\""},
        {"'", "'"},
        {"\"Read'", "\"Read'"},
        {"\"\"Read\"\"", "\"Read\""},
        {"Read", "Read"},
        {"", ""},
        {" \"Read\"", " \"Read\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PolicyParser::unquote(c.text), c.unquoted);
    }
}

}  // namespace
}  // namespace corvane
