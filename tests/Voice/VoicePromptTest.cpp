/*
 * Pins, byte for byte, the prompt text VoicePrompt builds for the model that answers speech and
 * for the one that only classifies it. The constants hold the fixed paragraphs. actionSection,
 * instructions and classifierInstructions join them with a catalogue of offered actions from
 * SpokenActionCatalog, separating paragraphs with a blank line, so any wording change must be
 * mirrored in these constants.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Text.h"
#include "Voice/SpokenActionCatalog.h"
#include "Voice/VoiceClipboardAction.h"
#include "Voice/VoicePrompt.h"

namespace corvane {
namespace {

// These three paragraphs are emitted by actionSection in this order, with the catalogue placed
// between the first and the second.
const std::string kAction1 =
    "Sometimes the speaker is not asking anything \u2014 they are telling you to do one of these, and nothing else:";
const std::string kAction2 =
    "When that is plainly what was meant, put the name in `action`, put only that action's own fields in `arguments`, "
    "and leave `answer` empty. Otherwise leave `action` empty and answer in `answer` as above.";
const std::string kAction3 =
    "Prefer answering. You cannot see which devices, clips or sessions exist, so pass on what was actually said and "
    "let the Mac work out whether it is real \u2014 but when you cannot tell WHICH thing was meant, or whether it was "
    "an instruction at all, answering is the right outcome and not a failure.";
// The catalogue goes between kClassifierLead and kClassifier1, and kClassifier4 closes the prompt.
const std::string kClassifierLead =
    "Someone just spoke at their Mac. Decide whether they were telling it to do one of these:";
const std::string kClassifier1 =
    "What reaches you is a raw speech transcript: expect filler, false starts and misheard words. When they were "
    "giving one of these instructions, put the name in `action` and what they said in `arguments`.";
const std::string kClassifier2 =
    "When they were asking something \u2014 how something works, what something is, why something happened \u2014 "
    "leave `action` empty. Something else answers those, and it answers them well.";
const std::string kClassifier3 =
    "Fields carry what was SAID and nothing else. You cannot see which devices, clips or sessions exist, so a name you "
    "did not hear is one you invented: leave the field out instead. An omitted field is filled in correctly by the "
    "Mac; an invented one is wrong.";
const std::string kClassifier4 = "`answer` is always empty.";

TEST(VoicePromptTest, ActionSectionBytes) {
    const std::string catalogue = "- Voice.X(a) \u2014 Does x.";
    // Parts are joined by "\n\n" with no leading or trailing line feed.
    EXPECT_EQ(VoicePrompt::actionSection(catalogue),
              kAction1 + "\n\n" + catalogue + "\n\n" + kAction2 + "\n\n" + kAction3);
    // An empty catalogue is not skipped: its two separators meet and leave four line feeds in a
    // row.
    EXPECT_EQ(VoicePrompt::actionSection(""), kAction1 + "\n\n\n\n" + kAction2 + "\n\n" + kAction3);
}

TEST(VoicePromptTest, InstructionsAppendTheSection) {
    // The catalogue is whatever offered(true) yields; its exact text does not matter here because
    // both sides of the comparison use it.
    const std::string catalogue = SpokenActionCatalog::promptCatalogue(SpokenActionCatalog::offered(true));
    EXPECT_EQ(VoicePrompt::instructions("Answer well.", catalogue),
              "Answer well.\n\n" + VoicePrompt::actionSection(catalogue));
    // Empty answering instructions still leave the two line feeds in front.
    EXPECT_EQ(VoicePrompt::instructions("", catalogue), "\n\n" + VoicePrompt::actionSection(catalogue));
}

TEST(VoicePromptTest, ClassifierInstructionsBytes) {
    const std::vector<VoiceActionType> actions{VoiceActionType::of<VoiceClipboardAction>()};
    // Each classifier paragraph is separated by a blank line, and the text ends with kClassifier4
    // with no line feed after it.
    const std::string expected = kClassifierLead + "\n\n" + SpokenActionCatalog::promptCatalogue(actions) + "\n\n" +
                                 kClassifier1 + "\n\n" + kClassifier2 + "\n\n" + kClassifier3 + "\n\n" + kClassifier4;
    EXPECT_EQ(VoicePrompt::classifierInstructions(actions), expected);
    // With no actions the catalogue is empty, so four line feeds follow the lead, just as in
    // actionSection.
    EXPECT_TRUE(VoicePrompt::classifierInstructions({}).starts_with(kClassifierLead + "\n\n\n\n" + kClassifier1));
    EXPECT_EQ(VoicePrompt::maximumClassifierTokens, 512);
    // The field names keep their backquotes; the dashes are em dashes.
    EXPECT_NE(expected.find("`action`"), std::string::npos);
    EXPECT_NE(kClassifier2.find(" \u2014 how"), std::string::npos);
}

}  // namespace
}  // namespace corvane
