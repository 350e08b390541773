/*
 * Checks how SubmittedPrompt::classify sorts submitted text into three kinds: typed text,
 * host-injected material, or a background task notification whose outcome is finished, failed or
 * stopped. Small helpers build the expected values and a task-notification block, so each table
 * row gives only the input and the result. Further tests pin the activity strings, the leading-tag
 * check, the size of the host tag list, and behaviour on very long prompts and invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sessions/SubmittedPrompt.h"

namespace corvane {
namespace {

using Outcome = SubmittedPrompt::TaskOutcome;

// Shorthands for the expected variants. Injected carries no payload, so one shared value serves
// every row.
SubmittedPrompt typed(std::string text) { return SubmittedPrompt{SubmittedPrompt::Typed{std::move(text)}}; }
SubmittedPrompt notification(Outcome outcome) { return SubmittedPrompt{SubmittedPrompt::TaskNotification{outcome}}; }
const SubmittedPrompt injected{SubmittedPrompt::Injected{}};

// Builds a notification block with a fixed task id, so rows vary only the status and summary that
// decide the outcome.
std::string taskNotification(std::string_view status, std::string_view summary) {
    return "<task-notification>\n<task-id>bash_7</task-id>\n<status>" + std::string(status) + "</status>\n<summary>" +
           std::string(summary) + "</summary>\n</task-notification>";
}

struct ClassifyCase {
    std::string name;
    std::string text;
    SubmittedPrompt expected;
};

// Surrounding white space, including U+2028, is trimmed. Known host blocks at the start or end are
// removed and what remains is the typed text. A command block becomes "/name args", with the slash
// added when missing, and bash-input becomes "! command". A task notification anywhere outranks
// other blocks. Only exact lower-case tags without attributes count, and a block between words is
// kept. An unclosed leading tag swallows the rest, while an unclosed command name takes the rest
// as its name.
TEST(SubmittedPrompt, ClassifiesHostMaterialAndTypedText) {
    const std::vector<ClassifyCase> cases = {
        {"empty", "", injected},
        {"white space only", " \n\t\u2028 ", injected},
        {"plain words", "  fix the failing test\n", typed("fix the failing test")},
        {"reminder only", "<system-reminder>\nThe user opened main.cpp.\n</system-reminder>", injected},
        {"reminder then words", "<system-reminder>Remember the plan.</system-reminder>\n\nnow run the tests",
         typed("now run the tests")},
        {"slash command with arguments",
         "<command-name>/review</command-name>\n<command-message>review is running…</command-message>\n"
         "<command-args>the parser</command-args>",
         typed("/review the parser")},
        {"command name without slash", "<command-name>compact</command-name>", typed("/compact")},
        {"blank arguments", "<command-name>/clear</command-name><command-args>  \n </command-args>", typed("/clear")},
        {"empty command name falls through", "<command-name> </command-name>", injected},
        {"shell input", "<bash-input>ls -la</bash-input>", typed("! ls -la")},
        {"shell output only", "<bash-stdout>total 8\ndrwxr-xr-x</bash-stdout><bash-stderr></bash-stderr>", injected},
        {"notification wins over an earlier command",
         "<command-name>/review</command-name>\n" + taskNotification("completed", "done"),
         notification(Outcome::finished)},
        {"not a host tag", "<b>bold</b> words", typed("<b>bold</b> words")},
        {"not a host tag, trailing blocks removed", "<b>bold</b> words\n<system-reminder>x</system-reminder>",
         typed("<b>bold</b> words")},
        {"tag with attributes is no block", "<system-reminder id=\"1\">x</system-reminder>",
         typed("<system-reminder id=\"1\">x</system-reminder>")},
        {"unclosed leading tag swallows the rest", "<system-reminder>watch out\nplease fix it", injected},
        {"unclosed command name", "<command-name>/help and more", typed("/help and more")},
        {"words then selection then reminder",
         "explain this function\n<ide_selection>int main() {}</ide_selection>\n"
         "<system-reminder>r</system-reminder>\n",
         typed("explain this function")},
        {"closing tag without opening", "look at </system-reminder>", typed("look at </system-reminder>")},
        {"block in the middle stays", "compare <ide_opened_file>a.cpp</ide_opened_file> with b.cpp",
         typed("compare <ide_opened_file>a.cpp</ide_opened_file> with b.cpp")},
        {"case matters for tag names", "<System-Reminder>x</System-Reminder>",
         typed("<System-Reminder>x</System-Reminder>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubmittedPrompt::classify(c.text), c.expected);
    }
}

// The status decides first, ignoring letter case and surrounding white space: killed, stopped,
// cancelled, canceled and aborted give stopped, while error, errored and failed give failed. For
// completed or an empty status, the summary decides. The case-sensitive marker "exit code"
// followed by ASCII digits means failed for any non-zero value, even one too big for an integer.
// Zero, no code, or a leading sign means finished.
TEST(SubmittedPrompt, TaskOutcomeFromStatusThenExitCode) {
    struct Case {
        std::string status;
        std::string summary;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"Completed", "Background command \"npm test\" completed (exit code 2)", Outcome::failed},
        {"completed", "Background command \"npm test\" completed (exit code 0)", Outcome::finished},
        {"completed", "Background command \"npm test\" completed", Outcome::finished},
        {"completed", "exit code 007", Outcome::failed},
        {"completed", "exit code 000", Outcome::finished},
        {"completed", "exit code 99999999999999999999999", Outcome::failed},
        {"completed", "Exit code 3", Outcome::finished},  // marker is case-sensitive
        {"completed", "exit code -1", Outcome::finished},
        {"Killed", "exit code 0", Outcome::stopped},
        {" stopped\n", "", Outcome::stopped},
        {"cancelled", "", Outcome::stopped},
        {"canceled", "", Outcome::stopped},
        {"aborted", "", Outcome::stopped},
        {"ERROR", "", Outcome::failed},
        {"errored", "", Outcome::failed},
        {"failed", "exit code 0", Outcome::failed},
        {"", "", Outcome::finished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status + " / " + c.summary);
        EXPECT_EQ(SubmittedPrompt::classify(taskNotification(c.status, c.summary)), notification(c.expected));
    }
    // Digits in another script are not an exit code.
    EXPECT_EQ(SubmittedPrompt::classify(taskNotification("completed", "exit code \u0663")),
              notification(Outcome::finished));
    // Without a status block the summary still decides.
    EXPECT_EQ(SubmittedPrompt::classify("<task-notification><summary>exit code 1</summary></task-notification>"),
              notification(Outcome::failed));
}

// Each outcome maps to its own fixed activity line.
TEST(SubmittedPrompt, ActivityLines) {
    EXPECT_EQ(activity(Outcome::finished), "Background task finished");
    EXPECT_EQ(activity(Outcome::failed), "Background task failed");
    EXPECT_EQ(activity(Outcome::stopped), "Background task stopped");
}

// Leading white space is skipped, and an opening known tag is enough, closed or not. Text before
// the tag, or an empty string, gives false. The list holds exactly 14 tags, so adding or removing
// one means updating this count.
TEST(SubmittedPrompt, StartsWithHostTag) {
    EXPECT_TRUE(SubmittedPrompt::startsWithHostTag("\n  <system-reminder>x</system-reminder> hi"));
    EXPECT_TRUE(SubmittedPrompt::startsWithHostTag("<task-notification>unclosed"));
    EXPECT_FALSE(SubmittedPrompt::startsWithHostTag("<b>x</b>"));
    EXPECT_FALSE(SubmittedPrompt::startsWithHostTag("hi <system-reminder>x</system-reminder>"));
    EXPECT_FALSE(SubmittedPrompt::startsWithHostTag(""));
    EXPECT_EQ(SubmittedPrompt::hostTags().size(), 14u);
}

// Twenty thousand blocks before and after the words check that stripping copes with long inputs
// and still finds the typed text between them.
TEST(SubmittedPrompt, ManyBlocksAndInvalidBytesAreReadSafely) {
    std::string prompt;
    for (int i = 0; i < 20000; ++i) prompt += "<bash-stdout>line</bash-stdout>\n";
    prompt += "finally typed";
    for (int i = 0; i < 20000; ++i) prompt += "<system-reminder>r</system-reminder>";
    EXPECT_EQ(SubmittedPrompt::classify(prompt), typed("finally typed"));

    // A lead byte cut short by a space and a lone 0xFF byte each come back as U+FFFD, rather than
    // being dropped or making the prompt unusable.
    EXPECT_EQ(SubmittedPrompt::classify("caf\xC3 ok\xFF"), typed("caf\uFFFD ok\uFFFD"));
}

}  // namespace
}  // namespace corvane
