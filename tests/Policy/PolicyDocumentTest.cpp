/*
 * Tests PolicyDocument, which edits a policy file's YAML text line by line. It can tell whether a
 * rule is listed under allow or deny, add one, or remove every copy, leaving every other byte
 * alone. Many cases parse the edited text again with PolicyParser, so the editor and the reader
 * must agree on which lines are headers, items and comments. That agreement is checked across
 * line-end styles, byte-order marks, quoted values, Unicode line breaks and canonically equivalent
 * text. The starter texts are PolicyStore's global and project templates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Policy/PolicyDocument.h"
#include "Policy/PolicyParser.h"
#include "Policy/PolicyStore.h"

namespace corvane {
namespace {

using Kind = PolicyRuleKind;

std::string inserted(std::string text, std::string_view rule, Kind kind) {
    // Any failed insert is still reported by the EXPECT, but the text is returned either way so
    // the caller's comparison shows what happened.
    PolicyDocument document{std::move(text)};
    EXPECT_TRUE(document.insert(rule, kind));
    return document.text;
}

TEST(PolicyDocumentTest, InsertsAllowRuleDirectlyBelowTheGlobalStarterHeader) {
    const std::string expected =
        "# corvane policy\n"
        "#\n"
        "# The notch consults this file before interrupting you:\n"
        "#   deny rules   → auto-denied (the agent is told which rule)\n"
        "#   risk floor   → always asks, even if allowed (rm -rf, sudo, force push, …)\n"
        "#   allow rules  → auto-approved silently\n"
        "#   no match     → the notch asks you\n"
        "#\n"
        "# Rule syntax:  Tool            any use of the tool\n"
        "#               Tool(pattern)   glob on the command (Bash) or file path\n"
        "version: 1\n"
        "\n"
        "# Auto-defer to the agent's own prompt after this many seconds (0 = never).\n"
        "ask_timeout: 300\n"
        "\n"
        "allow:\n"
        "  - Bash(npm test)\n"
        "  # Read-only tools.\n"
        "  - Read\n"
        "  - Glob\n"
        "  - Grep\n"
        "  # Git introspection.\n"
        "  - Bash(git status)\n"
        "  - Bash(git diff)\n"
        "  - Bash(git diff *)\n"
        "  - Bash(git log *)\n"
        "\n"
        "deny:\n"
        "  # Hard bans — uncomment or add your own.\n"
        "  # - Bash(*rm -rf /*)\n"
        "  # - Bash(*production*)\n";
    // Written canonically, whatever spacing the caller used.
    EXPECT_EQ(inserted(std::string(PolicyStore::globalTemplate), "  Bash (npm   test) ", Kind::allow), expected);
}

TEST(PolicyDocumentTest, InsertsDenyRuleAboveTheCommentedExamplesOfTheGlobalStarter) {
    std::string expected(PolicyStore::globalTemplate);
    const std::string header = "deny:\n";
    // Commented-out examples are not items, so the new deny item goes directly under the "deny:"
    // header, ahead of them.
    expected.insert(expected.find(header) + header.size(), "  - Bash(git push *)\n");
    EXPECT_EQ(inserted(std::string(PolicyStore::globalTemplate), "Bash(git push *)", Kind::deny), expected);
}

TEST(PolicyDocumentTest, InsertsIntoTheProjectStarter) {
    const std::string allowExpected =
        "# corvane project policy — merged over ~/.corvane/policy.yaml.\n"
        "# Project deny rules always beat global allow rules.\n"
        "version: 1\n"
        "\n"
        "allow:\n"
        "  - Edit(/work/app/*)\n";
    // The project starter ends with an empty "allow:" header, so the rule becomes its only item.
    EXPECT_EQ(inserted(std::string(PolicyStore::projectTemplate), "Edit(/work/app/*)", Kind::allow), allowExpected);

    // No "deny:" header yet: a new block is appended, ending with a line feed.
    const std::string denyExpected =
        "# corvane project policy — merged over ~/.corvane/policy.yaml.\n"
        "# Project deny rules always beat global allow rules.\n"
        "version: 1\n"
        "\n"
        "allow:\n"
        "\n"
        "deny:\n"
        "  - Bash(*production*)\n";
    EXPECT_EQ(inserted(std::string(PolicyStore::projectTemplate), "Bash(*production*)", Kind::deny), denyExpected);
}

TEST(PolicyDocumentTest, AppendsABlockWhenThereIsNoHeader) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", "\nallow:\n  - Read\n"},
        {"version: 1", "version: 1\n\nallow:\n  - Read\n"},
        {"version: 1\n", "version: 1\n\nallow:\n  - Read\n"},
        // "allow:" with a value, or indented, is no header.
        {"allow: Read\n", "allow: Read\n\nallow:\n  - Read\n"},
        {"  allow:\n", "  allow:\n\nallow:\n  - Read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(inserted(c.text, "Read", Kind::allow), c.expected);
    }
}

TEST(PolicyDocumentTest, HeaderWithATrailingCommentReceivesTheItem) {
    const std::string text =
        "version: 1\n"
        "allow:   # things I trust\n"
        "  - Read   # files only\n"
        "\n"
        "# unknown lines stay as they are\n"
        "colour: blue\n";
    const std::string expected =
        "version: 1\n"
        "allow:   # things I trust\n"
        "  - Grep\n"
        "  - Read   # files only\n"
        "\n"
        "# unknown lines stay as they are\n"
        "colour: blue\n";
    // A trailing comment does not stop a line being a header. The new item still goes first, above
    // the existing one.
    EXPECT_EQ(inserted(text, "Grep", Kind::allow), expected);
}

// Files saved by other editors: with carriage returns, with both kinds of line end, or with a
// byte-order mark. The editor reads their lines as the reader does, writes new lines with the
// file's own line end (the first in it) and keeps every other byte, the mark included.
TEST(PolicyDocumentTest, EditsFilesWithOtherLineEndsAndAByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct Case {
        std::string name;
        std::string text;
        std::string withGrep;     // after inserting allow Grep
        std::string withoutRead;  // after removing allow Read
        std::string withDeny;     // after inserting deny Bash(rm -rf *)
    } cases[] = {
        {"CR LF", "version: 1\r\nallow:\r\n  - Read\r\n", "version: 1\r\nallow:\r\n  - Grep\r\n  - Read\r\n",
         "version: 1\r\nallow:\r\n", "version: 1\r\nallow:\r\n  - Read\r\n\r\ndeny:\r\n  - Bash(rm -rf *)\r\n"},
        {"CR", "version: 1\rallow:\r  - Read\r", "version: 1\rallow:\r  - Grep\r  - Read\r", "version: 1\rallow:\r",
         "version: 1\rallow:\r  - Read\r\rdeny:\r  - Bash(rm -rf *)\r"},
        {"mixed, a rule pasted with CR LF", "allow:\n  - Read\r\n  - Glob\n",
         "allow:\n  - Grep\n  - Read\r\n  - Glob\n", "allow:\n  - Glob\n",
         "allow:\n  - Read\r\n  - Glob\n\ndeny:\n  - Bash(rm -rf *)\n"},
        {"mixed, CR LF first", "allow:\r\n  - Read\n", "allow:\r\n  - Grep\r\n  - Read\n", "allow:\r\n",
         "allow:\r\n  - Read\n\r\ndeny:\r\n  - Bash(rm -rf *)\r\n"},
        {"no final line end", "allow:\r\n  - Read", "allow:\r\n  - Grep\r\n  - Read", "allow:\r\n",
         "allow:\r\n  - Read\r\n\r\ndeny:\r\n  - Bash(rm -rf *)\r\n"},
        {"a header that ends the text", "deny:\r\nallow:", "deny:\r\nallow:\r\n  - Grep", "",
         "deny:\r\n  - Bash(rm -rf *)\r\nallow:"},
        {"a byte-order mark", bom + "allow:\n  - Read\n", bom + "allow:\n  - Grep\n  - Read\n", bom + "allow:\n",
         bom + "allow:\n  - Read\n\ndeny:\n  - Bash(rm -rf *)\n"},
        {"a byte-order mark and CR LF", bom + "allow:\r\n  - Read\r\n", bom + "allow:\r\n  - Grep\r\n  - Read\r\n",
         bom + "allow:\r\n", bom + "allow:\r\n  - Read\r\n\r\ndeny:\r\n  - Bash(rm -rf *)\r\n"},
        {"only a byte-order mark", bom, bom + "\nallow:\n  - Grep\n", "", bom + "\ndeny:\n  - Bash(rm -rf *)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty withoutRead marks the cases with no Read item, "a header that ends the text"
        // and "only a byte-order mark". In those cases insert must succeed and remove must find
        // nothing.
        const bool listsRead = !c.withoutRead.empty();
        PolicyDocument document{c.text};
        EXPECT_EQ(document.contains("Read", Kind::allow), listsRead);
        // A rule already listed is refused, and the text must stay byte for byte the same.
        EXPECT_EQ(document.insert("Read", Kind::allow), !listsRead);
        if (listsRead) {
            EXPECT_EQ(document.text, c.text);
        }

        EXPECT_EQ(inserted(c.text, "Grep", Kind::allow), c.withGrep);
        EXPECT_EQ(inserted(c.text, "Bash(rm -rf *)", Kind::deny), c.withDeny);
        document = PolicyDocument{c.text};
        EXPECT_EQ(document.remove("Read", Kind::allow), listsRead);
        if (listsRead) {
            EXPECT_EQ(document.text, c.withoutRead);
        }

        // The reader agrees with every edit.
        const Policy before = PolicyParser::parse(c.text);
        const Policy withGrep = PolicyParser::parse(c.withGrep);
        EXPECT_EQ(withGrep.allow.size(), before.allow.size() + 1);
        EXPECT_EQ(withGrep.allow.front().canonicalText(), "Grep");
        const Policy withDeny = PolicyParser::parse(c.withDeny);
        EXPECT_EQ(withDeny.allow, before.allow);
        ASSERT_EQ(withDeny.deny.size(), 1u);
        EXPECT_EQ(withDeny.deny.front().canonicalText(), "Bash(rm -rf *)");
        if (listsRead) {
            EXPECT_EQ(PolicyParser::parse(c.withoutRead).allow.size(), before.allow.size() - 1);
        }
    }
}

// Every line break ends a line, for the reader and the editor alike: a header or a comment that
// runs on past a carriage return or U+2028 must not make a new deny rule land in the allow list,
// nor make the editor think it is denied already.
TEST(PolicyDocumentTest, LineBreaksInsideALineNeverMoveARuleIntoTheOtherList) {
    const std::string kBreaks[] = {"\r", "\v", "\f", "\u0085", "\u2028", "\u2029"};
    const auto lists = [](const std::vector<PolicyRule>& rules, std::string_view canonical) {
        return std::any_of(rules.begin(), rules.end(),
                           [&](const PolicyRule& rule) { return rule.canonicalText() == canonical; });
    };
    for (const std::string& lineBreak : kBreaks) {
        SCOPED_TRACE(::testing::PrintToString(lineBreak));
        // In the first text, "allow:" after the break is a header, so the deny block has no items.
        // In the second, the comment ends at the break and Bash(curl *) sits in the allow block.
        // Neither may count as denied already.
        for (const std::string& text : {"deny:   # hard bans" + lineBreak + "allow:\n  - Read\n",
                                        "deny:\n  # hard bans" + lineBreak + "allow:\n  - Bash(curl *)\n"}) {
            SCOPED_TRACE(::testing::PrintToString(text));
            PolicyDocument document{text};
            EXPECT_FALSE(document.contains("Bash(curl *)", Kind::deny));
            EXPECT_TRUE(document.insert("Bash(curl *)", Kind::deny));
            const Policy policy = PolicyParser::parse(document.text);
            EXPECT_TRUE(lists(policy.deny, "Bash(curl *)"));
            // Only the second text lists curl under allow, and the deny insert must not have moved
            // or removed it.
            EXPECT_EQ(lists(policy.allow, "Bash(curl *)"), text.ends_with("(curl *)\n"));
        }
    }
    // A stray carriage return on a blank line leaves the block as it is.
    PolicyDocument document{"allow:\n  - Read\n\r\n  - Grep\n"};
    // A line holding only a carriage return is blank, so Grep is still in the allow block that
    // "Read" opened.
    EXPECT_TRUE(document.contains("Grep", Kind::allow));
}

// The reader trims the key and reads a quoted empty value as none, so these lines open a list
// too; an editor that passed them over said a listed rule was not there and could not remove it.
TEST(PolicyDocumentTest, EveryHeaderTheReaderOpensIsAHeaderForTheEditor) {
    // The key is trimmed of spaces, including a no-break space, and '' or "" counts as no value.
    // So each of these lines opens the allow list for both the reader and the editor.
    for (const std::string header : {"allow :", "allow\u00A0:", "allow: ''", "allow: \"\"   # none yet", "allow:''"}) {
        SCOPED_TRACE(header);
        const std::string text = "deny:\n  - Bash(rm *)\n" + header + "\n  - Bash(curl *)\n";
        ASSERT_EQ(PolicyParser::parse(text).allow.size(), 1u);

        PolicyDocument document{text};
        EXPECT_TRUE(document.contains("Bash(curl *)", Kind::allow));
        EXPECT_FALSE(document.insert("Bash(curl *)", Kind::allow));
        EXPECT_EQ(inserted(text, "Grep", Kind::allow),
                  "deny:\n  - Bash(rm *)\n" + header + "\n  - Grep\n  - Bash(curl *)\n");
        EXPECT_TRUE(document.remove("Bash(curl *)", Kind::allow));
        // Removing the last item leaves the header line untouched.
        EXPECT_EQ(document.text, "deny:\n  - Bash(rm *)\n" + header + "\n");
        EXPECT_TRUE(PolicyParser::parse(document.text).allow.empty());
    }
    // A value that is not empty once unquoted makes no header.
    PolicyDocument document{"allow: ' '\n"};
    EXPECT_TRUE(document.insert("Grep", Kind::allow));
    // A quoted single space is a value, so that line is no header and a new block is appended.
    EXPECT_EQ(document.text, "allow: ' '\n\nallow:\n  - Grep\n");
}

TEST(PolicyDocumentTest, FindsRulesWrittenWithOtherSpacingOrQuotes) {
    const std::string text =
        "allow:\n"
        "  - Bash(git diff *)\n"
        "  - \"Bash(echo #1)\"   # quoted to keep the hash\n"
        "  - 'Read'\n"
        "  # - Bash(make)\n"
        "  - Bash(\n"
        "deny:\n"
        "  - Bash(rm *)\n"
        "allow:\n"
        "  - Grep\n";
    const PolicyDocument document{text};
    struct Case {
        std::string rule;
        Kind kind;
        bool listed;
    };
    // Matching ignores spacing inside and before the parentheses, outer quotes and trailing
    // comments. A commented-out item or an unparsable item like "Bash(" never matches, and an
    // empty query matches nothing. Later blocks of the same kind count too.
    const Case cases[] = {
        {"Bash(git  diff   *)", Kind::allow, true},
        {"Bash (git diff *)", Kind::allow, true},
        {"Bash(echo #1)", Kind::allow, true},
        {"Read", Kind::allow, true},
        {"Grep", Kind::allow, true},  // in the second "allow:" block
        {"Bash(make)", Kind::allow, false},
        {"Bash(rm *)", Kind::allow, false},
        {"Bash(rm *)", Kind::deny, true},
        {"Read", Kind::deny, false},
        {"Bash(", Kind::allow, false},
        {"", Kind::allow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule + " in " + std::string(toString(c.kind)));
        EXPECT_EQ(document.contains(c.rule, c.kind), c.listed);
    }
}

// "é" written as one character or as "e" and a combining accent is one text, so one rule.
TEST(PolicyDocumentTest, CanonicallyEquivalentRulesAreTheSameRule) {
    const std::string composed = "Edit(/home/ana/caf\u00E9/*)";
    const std::string decomposed = "Edit(/home/ana/cafe\u0301/*)";
    // Each direction is tried: the file holds one form and the query uses the other.
    for (const auto& [listed, asked] : {std::pair{composed, decomposed}, std::pair{decomposed, composed}}) {
        SCOPED_TRACE(listed);
        const std::string text = "allow:\n  - " + listed + "\n  - Read\ndeny:\n  - Bash(rm *)\n";
        PolicyDocument document{text};
        EXPECT_TRUE(document.contains(asked, Kind::allow));
        EXPECT_FALSE(document.contains(asked, Kind::deny));
        EXPECT_FALSE(document.insert(asked, Kind::allow));
        EXPECT_EQ(document.text, text);
        EXPECT_TRUE(document.remove(asked, Kind::allow));
        EXPECT_EQ(document.text, "allow:\n  - Read\ndeny:\n  - Bash(rm *)\n");
    }
    // A tool name is compared the same way; texts that only look alike are not.
    EXPECT_TRUE(PolicyDocument{"allow:\n  - Caf\u00E9\n"}.contains("Cafe\u0301", Kind::allow));
    EXPECT_FALSE(PolicyDocument{"allow:\n  - Edit(/caf\u00E9)\n"}.contains("Edit(/cafe)", Kind::allow));
    // Only canonical equivalence matches. A plain "e" differs from "é", and the "fi" ligature is
    // not folded to "fi".
    EXPECT_FALSE(PolicyDocument{"allow:\n  - Edit(/\uFB01le)\n"}.contains("Edit(/file)", Kind::allow));
}

// The file would no longer be UTF-8, and a file that is not cannot be read at all.
TEST(PolicyDocumentTest, RefusesARuleThatIsNotUtf8) {
    PolicyDocument document{"allow:\n"};
    // 0xE9 alone is not valid UTF-8, so the insert is refused and the text is untouched.
    EXPECT_FALSE(document.insert("Edit(/tmp/caf\xE9)", Kind::allow));
    EXPECT_EQ(document.text, "allow:\n");
}

TEST(PolicyDocumentTest, RefusesDuplicatesAndInvalidRulesWithoutTouchingTheText) {
    const std::string text = std::string(PolicyStore::globalTemplate) + "allow:\n  - Edit(/a/*)\n";
    // The text has two allow blocks, from the template and the appended one. The list mixes rules
    // already present there, in other spacing, with texts refused as rules. Each must return false
    // with no change to the text.
    for (const std::string rule :
         {"Bash(git  diff *)", "Read", "Edit(/a/*)", "Bash()", "(x)", "   ", "'x'", "\"Bash(npm publish*)"}) {
        SCOPED_TRACE(rule);
        PolicyDocument document{text};
        EXPECT_FALSE(document.insert(rule, Kind::allow));
        EXPECT_EQ(document.text, text);
    }
}

TEST(PolicyDocumentTest, QuotesARuleThatWouldOtherwiseReadAsAComment) {
    struct Case {
        std::string rule;
        std::string line;
    };
    // Each expected line is what the editor writes: plain when the line reads back as the rule,
    // double-quoted when a " #" would otherwise start a comment. "a#b" has no space before the
    // hash and stays plain.
    const Case cases[] = {
        {"Bash(echo #done)", "  - \"Bash(echo #done)\"\n"},
        {"Bash(echo \"a #b\")", "  - Bash(echo \"a #b\")\n"},
        {"Bash(echo \"it's\" #x)", "  - \"Bash(echo \"it's\" #x)\"\n"},
        {"Bash(a #b \"c' #d)", "  - \"Bash(a #b \"c' #d)\"\n"},
        {"Bash(x #\"' #)", "  - \"Bash(x #\"' #)\"\n"},
        {"Bash(x\" #' #)", "  - Bash(x\" #' #)\n"},
        {"Bash(echo a#b)", "  - Bash(echo a#b)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string text = inserted("allow:\n", c.rule, Kind::allow);
        EXPECT_EQ(text, "allow:\n" + c.line);
        const Policy policy = PolicyParser::parse(text);
        ASSERT_EQ(policy.allow.size(), 1u);
        // Parsing again must give the same canonical rule as parsing the requested text directly,
        // proving the written form is read as intended.
        EXPECT_EQ(policy.allow[0].canonicalText(), PolicyRule::parse(c.rule).canonicalText());
    }

    // No form reads back as the rule: refused.
    PolicyDocument document{"allow:\n"};
    // When neither the plain nor the quoted form reads back as this rule, insert returns false
    // rather than writing something else.
    EXPECT_FALSE(document.insert("Bash(x #\" #' #)", Kind::allow));
    EXPECT_EQ(document.text, "allow:\n");
}

TEST(PolicyDocumentTest, RemovesEveryCopyInEveryBlockOfTheKind) {
    const std::string text =
        "# mine\n"
        "allow:\n"
        "  - Bash(npm test)   # added by hand\n"
        "  - Read\n"
        "  - Bash(npm  test)\n"
        "\n"
        "deny:\n"
        "  - Bash(npm test)\n"
        "allow:\n"
        "  # again, later\n"
        "  - 'Bash(npm test)'\n"
        "  - Grep\n";
    // Every allow copy goes, whatever its spacing, quotes or comment, in both allow blocks. The
    // deny copy, the comments and the blank line stay.
    const std::string expected =
        "# mine\n"
        "allow:\n"
        "  - Read\n"
        "\n"
        "deny:\n"
        "  - Bash(npm test)\n"
        "allow:\n"
        "  # again, later\n"
        "  - Grep\n";
    PolicyDocument document{text};
    EXPECT_TRUE(document.remove("Bash (npm test)", Kind::allow));
    EXPECT_EQ(document.text, expected);
    EXPECT_FALSE(document.contains("Bash(npm test)", Kind::allow));
    EXPECT_TRUE(document.contains("Bash(npm test)", Kind::deny));
}

TEST(PolicyDocumentTest, RemoveFindsNothingToRemove) {
    const std::string text = std::string(PolicyStore::globalTemplate);
    struct Case {
        std::string rule;
        Kind kind;
    };
    // A rule that is only commented out, listed under the other kind, absent, or unparsable is
    // never removed. In each case remove returns false.
    const Case cases[] = {
        {"Bash(*rm -rf /*)", Kind::deny},  // only commented out
        {"Read", Kind::deny},
        {"Write", Kind::allow},
        {"Bash(", Kind::allow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        PolicyDocument document{text};
        EXPECT_FALSE(document.remove(c.rule, c.kind));
        EXPECT_EQ(document.text, text);
    }
}

TEST(PolicyDocumentTest, RemoveTakesACopyThatEndsWithACarriageReturn) {
    // The item's line ends in a carriage return and a line feed: a line like any other.
    const std::string text = "allow:\n  - Read\n  - Read\r\n";
    PolicyDocument document{text};
    EXPECT_TRUE(document.remove("Read", Kind::allow));
    // Both copies go, including the one ending in CR LF, and the header line is left.
    EXPECT_EQ(document.text, "allow:\n");
    EXPECT_TRUE(PolicyParser::parse(document.text).allow.empty());
}

}  // namespace
}  // namespace corvane
