/*
 * Checks the sentence that GateAnnouncement::text builds for a pending gate from an agent name, a
 * permission request, an optional risk and an optional hotkey. The helpers build the inputs.
 * withSummary makes a Bash request with a chosen summary. asking makes a question request whose
 * own summary never shows up in the expected text. words makes runs of known lengths, so a cut
 * point can be read off the result. The cases fix the sentence's order and punctuation,
 * white-space collapsing, a 100-character clamp counted in user-perceived characters, and trimming
 * of the opening.
 */
#include <gtest/gtest.h>

#include "Policy/GateAnnouncement.h"
#include "Policy/Requests.h"

namespace corvane {
namespace {

// Every case built from this shares one command; only the summary changes, and any risk is passed
// to text separately.
PermissionRequest withSummary(std::string summary) {
    PermissionRequest r = testsupport::bash("git push --force");
    r.summary = std::move(summary);
    return r;
}

QuestionPrompt prompt(std::string question) {
    // Only the question text varies. The other fields are fixed, because the expected sentences
    // depend on the question alone.
    return QuestionPrompt{std::move(question), std::nullopt, {QuestionOption{"Yes", std::nullopt}}, false};
}

PermissionRequest asking(std::vector<std::string> questions) {
    PermissionRequest r = testsupport::request("AskUserQuestion", std::nullopt);
    // None of the expected sentences contain this summary, so the cases show that the questions,
    // not the summary, supply the text.
    r.summary = "Answer the question";
    std::vector<QuestionPrompt> prompts;
    for (std::string& q : questions) prompts.push_back(prompt(std::move(q)));
    r.setQuestions(std::move(prompts));
    return r;
}

// Words of the given lengths joined by single spaces.
std::string words(std::initializer_list<std::size_t> lengths) {
    std::string out;
    // Each word takes the next letter, so words({3, 2}) gives "aaa bb" and a test can see exactly
    // which words survive a cut.
    char letter = 'a';
    for (std::size_t length : lengths) {
        if (!out.empty()) out += ' ';
        out += std::string(length, letter++);
    }
    return out;
}

TEST(GateAnnouncementTest, WordsTheSentence) {
    const RiskAssessor::Risk forcePush{"force push"};
    struct Case {
        std::string name;
        PermissionRequest request;
        std::optional<RiskAssessor::Risk> risk;
        std::optional<std::string> hotkey;
        std::string sentence;
    };
    // The expected shape is the opening, the text, a closing mark, then "Risky — reason." and
    // "Press key to answer." when given. A period is added only when the text does not already end
    // in ".", "?" or "!", and it is still added after an empty summary. Several questions become a
    // count with the first question.
    const Case cases[] = {
        {"plain permission", withSummary("Run git status"), std::nullopt, std::nullopt,
         "Claude Code needs permission: Run git status."},
        {"question mark kept", withSummary("Delete the build folder?"), std::nullopt, "⌥Space",
         "Claude Code needs permission: Delete the build folder? Press ⌥Space to answer."},
        {"exclamation kept", withSummary("Ship it!"), forcePush, std::nullopt,
         "Claude Code needs permission: Ship it! Risky — force push."},
        {"period kept", withSummary("Edit main.swift."), std::nullopt, std::nullopt,
         "Claude Code needs permission: Edit main.swift."},
        {"risk and hotkey", withSummary("Run git push --force"), forcePush, "F5",
         "Claude Code needs permission: Run git push --force. Risky — force push. Press F5 to answer."},
        {"white space collapsed", withSummary("  Run\n  git \t status \u2028 "), std::nullopt, std::nullopt,
         "Claude Code needs permission: Run git status."},
        {"empty summary", withSummary(""), std::nullopt, std::nullopt, "Claude Code needs permission:."},
        {"one question", asking({"Which database should I use?"}), std::nullopt, std::nullopt,
         "Claude Code asks: Which database should I use?"},
        {"three questions", asking({"Pick a size", "Pick a colour", "Pick a day"}), forcePush, "F5",
         "Claude Code asks 3 questions, starting with: Pick a size. Risky — force push. Press F5 to answer."},
        {"question text collapsed", asking({"Which\n\nbranch?"}), std::nullopt, std::nullopt,
         "Claude Code asks: Which branch?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE tags any failure with the case name, so one bad row in the table is easy to
        // find.
        EXPECT_EQ(GateAnnouncement::text("Claude Code", c.request, c.risk, c.hotkey), c.sentence);
    }
}

TEST(GateAnnouncementTest, ClampsLongTextsToOneHundredCharacters) {
    // 150 characters of words: the cut falls at the last space within the first 100.
    const std::string summary = words({30, 30, 30, 30, 26});
    // 30+30+30+30+26 letters plus 4 spaces make 150. "aaa bbb ccc" ends at 92 characters, and the
    // next space falls after 100. So the kept text is words({30, 30, 30}), followed by "…" and the
    // period.
    ASSERT_EQ(summary.size(), 150u);
    EXPECT_EQ(GateAnnouncement::text("Codex", withSummary(summary), std::nullopt, std::nullopt),
              "Codex needs permission: " + words({30, 30, 30}) + "….");

    const std::string oneWord(150, 'x');
    // With no space to cut at, the text is cut hard after exactly 100 characters.
    EXPECT_EQ(GateAnnouncement::text("Codex", withSummary(oneWord), std::nullopt, std::nullopt),
              "Codex needs permission: " + std::string(100, 'x') + "….");

    const std::string exactly(100, 'y');
    // A text of exactly 100 characters is not clamped, so no ellipsis is added.
    EXPECT_EQ(GateAnnouncement::text("Codex", withSummary(exactly), std::nullopt, std::nullopt),
              "Codex needs permission: " + exactly + ".");

    // Characters are user-perceived: a flag counts once, and is never split.
    std::string flags;
    // Each flag is two regional-indicator code points, 8 bytes in all. 101 flags clamp to 100
    // whole flags, far past 100 bytes, which shows the count is by grapheme and not by byte or
    // code point.
    for (int i = 0; i < 101; ++i) flags += "\U0001F1EB\U0001F1F7";
    std::string cut;
    for (int i = 0; i < 100; ++i) cut += "\U0001F1EB\U0001F1F7";
    EXPECT_EQ(GateAnnouncement::text("Codex", withSummary(flags), std::nullopt, std::nullopt),
              "Codex needs permission: " + cut + "….");

    // 60 + 1 + 60 = 121 characters, and the only space sits at 60. The question clamps to the
    // first word plus "…", showing that question text is clamped the same way.
    const std::string question = words({60, 60});
    EXPECT_EQ(GateAnnouncement::text("Codex", asking({question}), std::nullopt, std::nullopt),
              "Codex asks: " + std::string(60, 'a') + "….");
}

TEST(GateAnnouncementTest, TrimsTheOpeningBeforeThePeriod) {
    // A blank agent name leaves leading spaces, and an empty text leaves the opening's trailing
    // space. Both are trimmed before the period, giving "needs permission:.".
    EXPECT_EQ(GateAnnouncement::text("  ", withSummary(""), std::nullopt, std::nullopt), "needs permission:.");
    EXPECT_EQ(GateAnnouncement::text("Codex\u3000", asking({""}), std::nullopt, std::nullopt), "Codex\u3000 asks:.");
}

}  // namespace
}  // namespace corvane
