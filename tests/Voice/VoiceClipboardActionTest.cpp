/*
 * Checks how VoiceClipboardAction::propose picks a clipboard history item from its index and query
 * arguments, how it folds text for matching, and how it words the proposal. chosen() reduces a
 * proposal to the item id inside its CopyClipboardItem effect, so the tables only need to state
 * which item was picked. The last tests pin the rule for quoting the item in the summary, and the
 * grammar triggers that produce the arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "Voice/VoiceClipboardAction.h"
#include "Voice/VoiceGrammar.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

using testsupport::fileItem;
using testsupport::fromApp;
using testsupport::imageItem;
using testsupport::itemID;
using testsupport::textItem;

// Three text items in list order 1, 2 and 3, each with a source app name, so that a query can hit
// either the text or the app name.
VoiceContext threeItems() {
    VoiceContext context;
    context.clipboard = {fromApp(textItem(1, "git status"), "Terminal"),
                         fromApp(textItem(2, "Lunch at noon?"), "Slack"),
                         fromApp(textItem(3, "https://example.com/pull/12"), "Safari")};
    return context;
}

// Returns std::nullopt when no proposal is made. Otherwise it reads the id through std::get, which
// throws if the effect holds some other alternative.
std::optional<Uuid> chosen(const VoiceArguments& arguments, const VoiceContext& context) {
    const auto proposal = VoiceClipboardAction::propose(arguments, context);
    if (!proposal) return std::nullopt;
    return std::get<VoiceEffect::CopyClipboardItem>(proposal->effect.value).id;
}

// An index takes precedence over a query: an index past the list, or one that names no position,
// declines even when the query would match. Positions count from 1, so '0' declines, and a number
// too large to read also declines. A query matches the text or the app name regardless of case and
// punctuation, and the first matching item in list order wins. A query that is itself an ordinal
// selects by position. Blank arguments behave like missing ones and pick the first item.
TEST(VoiceClipboardActionTest, ChoosingTheItem) {
    const struct {
        const char* name;
        VoiceArguments arguments;
        std::optional<Uuid> item;
    } cases[] = {
        {"no arguments: the first item", {}, itemID(1)},
        {"blank arguments: the first item", {{"query", " ,"}, {"index", "  "}}, itemID(1)},
        {"index by word", {{"index", "second"}}, itemID(2)},
        {"index by number", {{"index", "3"}}, itemID(3)},
        {"index beyond the list, though the query would match", {{"index", "fifth"}, {"query", "git"}}, std::nullopt},
        {"index that is no position", {{"index", "latest"}, {"query", "git"}}, std::nullopt},
        {"index 0", {{"index", "0"}}, std::nullopt},
        {"index too large to read", {{"index", "99999999999999999999"}}, std::nullopt},
        {"query in the text", {{"query", "LUNCH"}}, itemID(2)},
        {"query names the source app", {{"query", "slack"}}, itemID(2)},
        {"query folds punctuation", {{"query", "pull 12"}}, itemID(3)},
        {"first match in list order", {{"query", "t"}}, itemID(1)},
        {"query that is a position", {{"query", "third"}}, itemID(3)},
        {"query that is no text and no position", {{"query", "figma"}}, std::nullopt},
        {"query naming a position beyond the list", {{"query", "the tenth"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chosen(c.arguments, threeItems()), c.item);
    }
}

// The item under test sits second, behind an unrelated item, so a match proves the query reached
// it. The query must appear as one run within the folded text followed by the app name, which is
// why 'status terminal' finds 'git status' from Terminal. Parts of words count. Accents, ligatures
// and the Kelvin sign fold away. Reordered or different words fail. Images match by the word
// 'image' and files by the words of their path.
TEST(VoiceClipboardActionTest, QueriesMeetTheFoldedText) {
    const struct {
        const char* name;
        ClipboardItem item;
        std::string query;
        bool found;
    } cases[] = {
        {"capitals", textItem(1, "GIT STATUS"), "git status", true},
        {"punctuation between the words", textItem(1, "https://example.com/pull/12"), "pull 12", true},
        {"part of a word", textItem(1, "deployment"), "ploy", true},
        {"across the text and the app's name", fromApp(textItem(1, "git status"), "Terminal"), "status terminal", true},
        {"only in the app's name", fromApp(textItem(1, "ls -la"), "Terminal"), "TERM", true},
        {"accents folded in the text", textItem(1, "Café con leche"), "cafe", true},
        {"accents folded in the query", textItem(1, "cafe con leche"), "CAFÉ", true},
        {"a ligature folds to letters", textItem(1, "the \uFB01le menu"), "file", true},
        {"a Kelvin sign folds to k", textItem(1, "\u212Aitchen"), "kitchen", true},
        {"an app's name with an accent", fromApp(textItem(1, "notes"), "Caf\u00E9 App"), "cafe", true},
        {"words out of order", textItem(1, "status git"), "git status", false},
        {"a word the text lacks", textItem(1, "git status"), "git stash", false},
        {"an image by its word", imageItem(1, "A.png", 0, false, 1280, 720), "image", true},
        {"a file by its path", fileItem(1, "/Users/ana/Report.pdf"), "report pdf", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceContext context;
        context.clipboard = {textItem(9, "something else entirely"), c.item};
        EXPECT_EQ(chosen({{"query", c.query}}, context), c.found ? std::optional<Uuid>(c.item.id) : std::nullopt);
    }
}

// With no history, none of these yields a proposal: the default pick, index 1 or a query.
TEST(VoiceClipboardActionTest, EmptyHistoryProposesNothing) {
    for (const VoiceArguments& arguments :
         {VoiceArguments{}, VoiceArguments{{"index", "1"}}, VoiceArguments{{"query", "git"}}}) {
        EXPECT_EQ(VoiceClipboardAction::propose(arguments, VoiceContext{}), std::nullopt);
    }
}

// The summary quotes the item's preview in curly quotes when it has at most 48 characters. At 49
// characters it says 'Copy this' and the full text goes to detail. ' from <app>' is added when the
// item has a source. The subject is the source name, or 'Text' or 'Image' when there is no source.
// The preview collapses white space, and an image's preview gives its size.
TEST(VoiceClipboardActionTest, QuotedUpToFortyEightCharacters) {
    const std::string fortyEight(48, 'a');
    const std::string fortyNine(49, 'a');
    // Characters are grapheme clusters: 48 family emoji are 48 characters.
    std::string emoji;
    // Each pass appends one cluster of five scalars joined by zero-width joiners. That gives 48
    // clusters but 240 scalars, which must still be quoted inline.
    for (int i = 0; i < 48; ++i) emoji += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const struct {
        const char* name;
        ClipboardItem item;
        std::string subject;
        std::string summary;
        std::optional<std::string> detail;
    } cases[] = {
        {"48 characters", fromApp(textItem(1, fortyEight), "Notes"), "Notes",
         "Copy \u201C" + fortyEight + "\u201D from Notes", std::nullopt},
        {"49 characters", fromApp(textItem(1, fortyNine), "Notes"), "Notes", "Copy this from Notes", fortyNine},
        {"49 without a source", textItem(1, fortyNine), "Text", "Copy this", fortyNine},
        {"48 clusters of several scalars", textItem(1, emoji), "Text", "Copy \u201C" + emoji + "\u201D", std::nullopt},
        {"the preview collapses white space", fromApp(textItem(1, "git\n\n  status"), "Terminal"), "Terminal",
         "Copy \u201Cgit status\u201D from Terminal", std::nullopt},
        {"an image without a source", imageItem(1, "A.png", 0, false, 1280, 720), "Image",
         "Copy \u201CImage \u2014 1280\u00D7720\u201D", std::nullopt},
        {"a file without a source", fileItem(1, "/Users/ana/report.pdf"), "Text", "Copy \u201Creport.pdf\u201D",
         std::nullopt},
        {"a file from Finder", fileItem(1, "/Users/ana/report.pdf", "Finder"), "Finder",
         "Copy \u201Creport.pdf\u201D from Finder", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceContext context;
        context.clipboard = {c.item};
        // Empty arguments pick the first item, which here is the only one.
        const auto proposal = VoiceClipboardAction::propose({}, context);
        ASSERT_TRUE(proposal.has_value());
        EXPECT_EQ(*proposal, (ActionProposal{"Voice.Clipboard", c.subject, c.summary, c.detail,
                                             VoiceEffect{VoiceEffect::CopyClipboardItem{c.item.id}}}));
    }
}

TEST(VoiceClipboardActionTest, Triggers) {
    const std::vector<VoiceActionType> offering{VoiceActionType::of<VoiceClipboardAction>()};
    using Candidate = VoiceGrammar::Candidate;
    // Both triggers capture: the "from" reading first.
    EXPECT_EQ(VoiceGrammar::candidates("copy the last thing I copied from figma", offering),
              (std::vector<Candidate>{{"Voice.Clipboard", {{"query", "figma"}, {"_verb", "copy"}}},
                                      {"Voice.Clipboard", {{"query", "last"}, {"_verb", "copy"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("copy that terminal command again", offering),
              (std::vector<Candidate>{{"Voice.Clipboard", {{"query", "terminal"}, {"_verb", "copy"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("copia el enlace de Safari", offering),
              (std::vector<Candidate>{{"Voice.Clipboard", {{"query", "safari"}, {"_verb", "copia"}}}}));
    // The trigger that captures after 'from' comes first again, so 'today' precedes 'slack' even
    // though 'slack' is spoken earlier.
    EXPECT_EQ(VoiceGrammar::candidates("grab the slack link from today", offering),
              (std::vector<Candidate>{{"Voice.Clipboard", {{"query", "today"}, {"_verb", "grab"}}},
                                      {"Voice.Clipboard", {{"query", "slack"}, {"_verb", "grab"}}}}));
    // 'copy the link' leaves nothing to capture, so it gives no candidate.
    EXPECT_EQ(VoiceGrammar::candidates("copy the link", offering), std::vector<Candidate>{});
}

}  // namespace
}  // namespace corvane
