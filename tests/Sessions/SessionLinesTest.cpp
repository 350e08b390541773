/*
 * Tests the three line shorteners of SessionState: displayLine, which flattens a markdown reply
 * into one line; oneLine, which only collapses white space and cuts; and promptTitle, which cuts a
 * prompt back to a word. wholeTextDisplayLine restates the display rule over the full text, and
 * displayLine must give the same result for real fixture replies, hand-written rules, long replies
 * with code blocks and random markdown. Limits count grapheme clusters, so an emoji sequence, a
 * flag or a letter with combining marks is one character, and a cut adds "…".
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Text.h"
#include "Sessions/SessionState.h"

namespace corvane {
namespace {

// Binary mode keeps the stored bytes, CRLF endings included, so the functions see them as written;
// EXPECT_TRUE is non-fatal, so a missing file is reported while the loop goes on to the other
// cases.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(CORVANE_FIXTURES_DIR) + "/Sessions/replies/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Appends count copies of chunk; a count of 0 gives an empty string.
std::string repeated(std::string_view chunk, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += chunk;
    return out;
}

// The display-line rule applied to the whole text at once, step by step, to check the
// function that stops early on long replies against.
std::string wholeTextDisplayLine(std::string_view text, std::size_t limit) {
    // joined gathers the kept lines with single spaces between them; fenced is true between an
    // opening and a closing ``` line.
    std::string joined;
    bool fenced = false;
    bool first = true;
    // Breaks include CRLF and U+2028, as the crlf-table fixture and the line-separator case rely
    // on.
    for (const std::string& raw : Text::linesAtEachBreak(text)) {
        const std::string line = Text::trimHorizontalWhiteSpace(raw);
        // A fence line flips the state and is dropped whole, with any language name after the
        // marks; a fence that is never closed drops everything after it.
        if (line.starts_with("```")) {
            fenced = !fenced;
            continue;
        }
        // Code inside a fence and table rows, which start with "|", never reach the line.
        if (fenced || line.starts_with("|")) continue;
        // A line of three or more characters that are all '-' or '=' is a rule or setext underline
        // and is dropped, mixes such as "=-=" included; "--" and "=" are too short and stay.
        if (line.size() >= 3 && line.find_first_not_of("-=") == std::string::npos) continue;
        if (!first) joined += " ";
        joined += line;
        first = false;
    }
    // Lines are joined before any marks are stripped, so a " ##" that ends one line's prose sits
    // before the next kept line and is then stripped as a heading mark.
    joined = Text::trimHorizontalWhiteSpace(joined);
    // When nothing survives, for example a reply that is only a fenced block, the raw text is used
    // instead and the steps below flatten it, which is how only-code.md still yields its lines.
    std::string line = joined.empty() ? std::string(text) : joined;
    // One to six '#' followed by white space, at the start or after white space, are removed and
    // the white space before them kept through $1; "#hashtag" has no following space and "#######"
    // cannot start a match, so both stay.
    line = Text::Regex("(^|[\\p{White_Space}])#{1,6}[\\p{White_Space}]+").replaceAll(line, "$1");
    // '-', '*' or '+' followed by white space becomes "· ", which also turns a dash between words
    // into a bullet dot.
    line = Text::Regex("(^|[\\p{White_Space}])[-*+][\\p{White_Space}]+").replaceAll(line, "$1· ");
    // Backtick triples left inside a line are erased; the search restarts at the same index
    // because the erase shifts the rest of the string left.
    for (std::size_t at = line.find("```"); at != std::string::npos; at = line.find("```", at)) line.erase(at, 3);
    // Collapsing turns every white-space run into one space before the grapheme-aware cut, which
    // appends "…" only when something was cut.
    return Text::truncated(Text::collapseWhiteSpace(line), limit);
}

// Each expectation is checked against both functions, so it also pins the reference rule; at limit
// 60 the login reply keeps exactly 60 characters, "Summary … came from the", before the "…".
TEST(SessionLines, DisplayLineOfRealReplies) {
    struct Case {
        std::string file;
        std::size_t limit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"fixed-login-test.md", 200,
         "Summary I fixed the flaky login test. The race came from the session cookie being written after the "
         "redirect. · Ran `npm test` — all 214 tests pass · No lint warnings"},
        {"fixed-login-test.md", 60, "Summary I fixed the flaky login test. The race came from the…"},
        {"setext-and-code.md", 200,
         "Migration plan · Move `users` to the new schema · Backfill `created_at` 1. Numbered steps stay as they are "
         "#hashtag and ####### seven marks stay, but one goes. Done."},
        {"only-code.md", 200, "diff · old line · new line"},
        {"unclosed-fence.md", 200, "Here is the script:"},
        {"crlf-table.md", 200, "First line second line -- ="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string reply = fixture(c.file);
        EXPECT_EQ(SessionState::displayLine(reply, c.limit), c.expected);
        EXPECT_EQ(wholeTextDisplayLine(reply, c.limit), c.expected);
    }
}

// Emoji sequences (a family joined by zero-width joiners, flags, a skin tone) at the very cut
// of a real-looking reply and prompt: each is one character and is never split.
TEST(SessionLines, EmojiSequencesAtTheCut) {
    // The fixture's flattened line is prose; its cuts at 71 and 141 are placed right after a
    // family sequence and inside the run of flags.
    const std::string reply = fixture("release-notes.md");
    // clang-format off
    const std::string prose =
        "Release notes 🚀 · Shipped the new onboarding flow for the family plan 👨‍👩‍👧‍👦 and fixed the crash on "
        "sign-in. · Added flags for the new regions 🇯🇵 🇩🇪 🇧🇷 in the picker. · Thanks to everyone who tested the app 👍🏽";
    // clang-format on
    const std::string flags = "🇯🇵🇩🇪🇧🇷👍🏽👨‍👩‍👧‍👦";
    // The prompt starts with 21 characters whose last space is at index 20, followed by ten groups
    // of five clusters each (three flags, a toned thumb, a family); at limit 60 that space is
    // under half the limit, so 21 + 7×5 + 4 = 60 clusters are kept, while at limit 30 the space is
    // at least 15 and the cut goes back to it.
    const std::string prompt = "flags for the picker " + repeated(flags, 10);
    struct Case {
        std::string name;
        // All three functions take text and limit, so one table can drive each of them through a
        // plain function pointer.
        std::string (*line)(std::string_view, std::size_t);
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"display line ends on a skin tone", SessionState::displayLine, reply, 200, prose + "…"},
        {"display line ends on a family", SessionState::displayLine, reply, 71,
         "Release notes 🚀 · Shipped the new onboarding flow for the family plan 👨‍👩‍👧‍👦…"},
        {"display line ends on a flag", SessionState::displayLine, reply, 141,
         prose.substr(0, prose.find(" 🇧🇷")) + "…"},
        {"one line keeps the marks and ends on a family", SessionState::oneLine, reply, 74,
         "## Release notes 🚀 - Shipped the new onboarding flow for the family plan 👨‍👩‍👧‍👦…"},
        {"title without a late space ends on a skin tone", SessionState::promptTitle, prompt, 60,
         "flags for the picker " + repeated(flags, 7) + "🇯🇵🇩🇪🇧🇷👍🏽…"},
        {"title cut at its space", SessionState::promptTitle, prompt, 30, "flags for the picker…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line(c.text, c.limit), c.expected);
    }
}

TEST(SessionLines, DisplayLineRules) {
    struct Case {
        std::string name;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"heading", "# Overview", 200, "Overview"},
        {"heading after blanks", "\u00A0\t### Plan\u3000\nnext", 200, "Plan next"},
        {"bullet", "- item", 200, "· item"},
        {"star and plus bullets", "* one\n+ two", 200, "· one · two"},
        {"a dash between words reads as a bullet", "fast - and safe", 200, "fast · and safe"},
        {"two dashes stay", "--", 200, "--"},
        {"one equals sign stays", "=", 200, "="},
        {"rule dropped", "above\n---\nbelow", 200, "above below"},
        {"mixed underline dropped", "above\n=-=\nbelow", 200, "above below"},
        {"table dropped", "Results:\n| a | b |\n|---|---|\n| 1 | 2 |", 200, "Results:"},
        {"fence text after the marks is code", "see\n```js\nx()\n```\nabove", 200, "see above"},
        {"stray fence marks removed", "use ```inline``` marks", 200, "use inline marks"},
        {"line separator breaks lines", "a\u2028```\u2028code\u2028```\u2028b", 200, "a b"},
        {"cut inside a family emoji keeps it whole", "ok 👩‍👩‍👧‍👦 done", 4,
         "ok 👩‍👩‍👧‍👦…"},
        {"flags count as one each", "🇯🇵🇫🇷🇩🇪", 2, "🇯🇵🇫🇷…"},
        {"skin tone stays with its hand", "👍🏽👍🏽", 1, "👍🏽…"},
        {"combining marks stay with their letter", "cafe\u0301 ole\u0301", 4, "cafe\u0301…"},
        {"limit zero", "# Title", 0, "…"},
        {"empty", "", 200, ""},
        {"white space only", " \n\t ", 200, ""},
    };
    // Every rule must hold for the early-stopping function and the whole-text reference alike.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionState::displayLine(c.text, c.limit), c.expected);
        EXPECT_EQ(wholeTextDisplayLine(c.text, c.limit), c.expected);
    }
}

TEST(SessionLines, OneLine) {
    // Only white space changes: leading and trailing runs go and inner runs, tabs and breaks
    // included, become one space.
    EXPECT_EQ(SessionState::oneLine("  a\n\tb  ", 10), "a b");
    // Ten letters fit a limit of 10 unchanged; at 9 the ninth letter is followed by "…".
    EXPECT_EQ(SessionState::oneLine("abcdefghij", 9), "abcdefghi…");
    EXPECT_EQ(SessionState::oneLine("abcdefghij", 10), "abcdefghij");
    EXPECT_EQ(SessionState::oneLine("x", 0), "…");
    // U+2029 counts as white space, so nothing is left after trimming and the empty result gets no
    // "…" even at limit zero.
    EXPECT_EQ(SessionState::oneLine(" \u2029 ", 0), "");
    EXPECT_EQ(SessionState::oneLine("a\u00A0\u00A0b\u0085c", 10), "a b c");
    EXPECT_EQ(SessionState::oneLine("# keep - marks", 20), "# keep - marks");
    // Splitting works on scalars: a mark after a space starts the next word.
    EXPECT_EQ(SessionState::oneLine("a \u0301b", 10), "a \u0301b");
}

// promptTitle collapses white space, takes the first limit clusters of a longer prompt, cuts back
// to the last plain space at or past half the limit when there is one, and strips commas, colons,
// semicolons, hyphens and dashes left at the end.
TEST(SessionLines, PromptTitle) {
    const std::string a40 = repeated("a", 40);
    const std::string x35 = repeated("x", 35);
    struct Case {
        std::string name;
        std::string prompt;
        std::size_t limit;
        std::string expected;
    };
    // With a 40-letter word, a space and 29 more letters at limit 60, the first 60 clusters hold a
    // space at index 40, which is at least 30, so only the 40 letters are kept; a space at index
    // 29 is below half, so the full 60 stay; 59 x's and a hyphen have no space, so only the
    // trailing hyphen goes.
    const std::vector<Case> cases = {
        {"cut at the last space", a40 + " " + repeated("b", 29), 60, a40 + "…"},
        {"space too early keeps all", repeated("a", 10) + " " + repeated("b", 59), 60,
         repeated("a", 10) + " " + repeated("b", 49) + "…"},
        {"comma stripped", x35 + ", " + repeated("y", 40), 60, x35 + "…"},
        {"dash and space stripped", x35 + " — " + repeated("y", 40), 60, x35 + "…"},
        {"en dash stripped", x35 + " – " + repeated("y", 40), 60, x35 + "…"},
        {"colon and semicolon stripped", x35 + ";: " + repeated("y", 40), 60, x35 + "…"},
        {"hyphen stripped without a space", repeated("x", 59) + "-" + repeated("y", 10), 60, repeated("x", 59) + "…"},
        {"exactly the limit", repeated("z", 60), 60, repeated("z", 60)},
        {"short prompt collapsed", "fix\n\n  the   bug ", 60, "fix the bug"},
        {"space exactly at half", repeated("a", 30) + " " + repeated("b", 40), 60, repeated("a", 30) + "…"},
        {"space just below half", repeated("a", 29) + " " + repeated("b", 40), 60,
         repeated("a", 29) + " " + repeated("b", 30) + "…"},
        {"emoji count as one character", repeated("👩‍💻", 61), 60, repeated("👩‍💻", 60) + "…"},
        {"limit zero", "abc", 0, "…"},
        {"limit one", "ab c", 1, "a…"},
        // A space that a combining mark joins is one character with it, not a space to cut at.
        {"space joined by a mark is no cut point", a40 + " \u0301" + repeated("b", 29), 60,
         a40 + " \u0301" + repeated("b", 19) + "…"},
        {"an earlier plain space still is", a40 + " xyz \u0301" + repeated("b", 29), 60, a40 + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionState::promptTitle(c.prompt, c.limit), c.expected);
    }
}

// Long replies are cut from a head of the text; where the head ends must never show. The
// dangerous spot is a heading mark or bullet that ends the head's prose, with the prose
// continuing after a long code block, so these cases put one there at every distance from the
// limit.
TEST(SessionLines, LongRepliesMatchTheWholeTextRule) {
    // The block holds 200 lines of code, so the head that displayLine reads before stopping cannot
    // take in both blocks.
    const std::string code = "```swift\n" + repeated("let value = compute(input) // keep going\n", 200) + "```\n";
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{60}, std::size_t{200}}) {
        for (const std::string ending : {" ##", " -", " - ##", " #", " *", " ###### -", " ```"}) {
            // Lengths run from 8 below the limit (0 for limits of 8 or less) to 47 past it, so the
            // ending mark lands before, on and after the cut.
            for (std::size_t length = limit > 8 ? limit - 8 : 0; length < limit + 48; ++length) {
                // The reference drops both code blocks and joins "next part" to the prose, so the
                // ending turns into a heading mark, a bullet or a stray fence depending on what
                // follows; displayLine has to reach past the first block to decide the same way.
                const std::string reply = repeated("w", length) + ending + "\n" + code + "next part\n" + code;
                SCOPED_TRACE(std::to_string(limit) + " '" + ending + "' " + std::to_string(length));
                ASSERT_EQ(SessionState::displayLine(reply, limit), wholeTextDisplayLine(reply, limit));
            }
        }
    }
}

TEST(SessionLines, RandomMarkdownMatchesTheWholeTextRule) {
    const std::vector<std::string> chunks = {
        "#",   "##",   "######", "#######", "-",           "*",      "+",  "·",  "```", "|",      "---",
        "===", "word", "é",      "e\u0301", "👩‍💻", "🇯🇵",     " ",  "  ", "\t",  "\u00A0", "\n",
        "\n",  "\n",   "\r\n",   "\u2028",  "\u0085",      "\u000B", "x1", "`",  "--",  "\u0600"};
    // The fixed seed makes the 60 rounds the same on every run, so a failing round and limit from
    // the trace can be replayed.
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        std::string reply;
        // Each reply is 2,000 to 42,000 bytes of random chunks; "\n" is listed three times so
        // breaks come more often than other chunks.
        const std::size_t size = 2000 + std::uniform_int_distribution<std::size_t>(0, 40000)(random);
        while (reply.size() < size)
            reply += chunks[std::uniform_int_distribution<std::size_t>(0, chunks.size() - 1)(random)];
        for (const std::size_t limit : {std::size_t{0}, std::size_t{3}, std::size_t{60}, std::size_t{200}}) {
            SCOPED_TRACE(std::to_string(round) + " / " + std::to_string(limit));
            ASSERT_EQ(SessionState::displayLine(reply, limit), wholeTextDisplayLine(reply, limit));
            // oneLine must equal plain collapse-and-cut on the same random text, marks and fences
            // included.
            ASSERT_EQ(SessionState::oneLine(reply, limit), Text::truncated(Text::collapseWhiteSpace(reply), limit));
        }
    }
}

TEST(SessionLines, LongPromptsAndInvalidBytes) {
    // 2,000 copies of a phrase with a combining mark and a joined emoji give a prompt far longer
    // than any limit.
    const std::string words = repeated("refactor the e\u0301vent loop 👩‍💻 ", 2000);
    const std::string collapsed = Text::collapseWhiteSpace(words);
    EXPECT_EQ(SessionState::oneLine(words, 200), Text::truncated(collapsed, 200));
    // The title of the whole prompt equals the title of the first 200 clusters of its collapsed
    // form, so only that head can affect it.
    EXPECT_EQ(SessionState::promptTitle(words, 60),
              SessionState::promptTitle(Text::graphemePrefix(collapsed, 200), 60));

    // The bytes after "ok" do not form valid UTF-8.
    const std::string broken = repeated("ok\xE2\x82 ", 3000);
    // Each invalid run shows as U+FFFD; at limit 5 the line keeps 'o', 'k', the replacement, a
    // space and 'o'.
    EXPECT_EQ(SessionState::oneLine(broken, 5), "ok\uFFFD o…");
    EXPECT_EQ(SessionState::displayLine(broken, 5), "ok\uFFFD o…");
}

// Bridge lines carry up to 1 MiB; no reply of that size makes a line fail.
TEST(SessionLines, MegabyteRepliesOfMarksAndWhiteSpace) {
    const std::size_t size = 1 << 20;
    // Each reply is nearly all marks, white space or fences: one heading mark before a megabyte of
    // spaces, half a million bullets or heading marks, a megabyte of breaks, backtick pairs, and
    // an unclosed fence over many short lines.
    const std::vector<std::string> replies = {
        "#" + std::string(size, ' ') + "x", repeated("- ", size / 2),
        repeated("# ", size / 2),           repeated("\n", size),
        repeated("``", size / 2),           "```\n" + repeated("x\n", size / 2),
    };
    for (const std::string& reply : replies) {
        EXPECT_NO_THROW({
            const std::string line = SessionState::displayLine(reply, SessionState::lineLimit);
            EXPECT_LE(Text::graphemeCount(line), SessionState::lineLimit + 1);
        });
        // For titles only the absence of an exception is checked.
        EXPECT_NO_THROW((void)SessionState::promptTitle(reply, SessionState::titleLimit));
    }
}

}  // namespace
}  // namespace corvane
