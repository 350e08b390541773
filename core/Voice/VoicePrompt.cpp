/*
 * Builds the instruction texts given to the on-device model. instructions appends the action
 * section, wrapped around a catalogue text the caller supplies, to the answering instructions.
 * classifierInstructions builds its own catalogue from the given action types. It asks only for
 * `action` and `arguments`, and tells the model to keep `answer` empty. Both texts name the reply
 * fields that VoiceReply::resolve later reads.
 */
#include "Voice/VoicePrompt.h"

#include "Voice/SpokenActionCatalog.h"

namespace corvane::VoicePrompt {

std::string actionSection(std::string_view catalogue) {
    std::string text =
        "Sometimes the speaker is not asking anything \u2014 they are telling you to do one of these, and nothing "
        "else:\n\n";
    text += catalogue;
    text +=
        "\n\nWhen that is plainly what was meant, put the name in `action`, put only that action's own fields in "
        "`arguments`, and leave `answer` empty. Otherwise leave `action` empty and answer in `answer` as above.\n\n"
        "Prefer answering. You cannot see which devices, clips or sessions exist, so pass on what was actually said "
        "and let the Mac work out whether it is real \u2014 but when you cannot tell WHICH thing was meant, or "
        "whether it was an instruction at all, answering is the right outcome and not a failure.";
    return text;
}

std::string instructions(std::string_view answering, std::string_view catalogue) {
    // Two line feeds separate the answering text from the action section.
    return std::string(answering) + "\n\n" + actionSection(catalogue);
}

// Unlike actionSection, it makes the catalogue itself from the action types and asks for no
// answer, since it only decides whether an instruction was given.
std::string classifierInstructions(const std::vector<VoiceActionType>& actions) {
    std::string text = "Someone just spoke at their Mac. Decide whether they were telling it to do one of these:\n\n";
    text += SpokenActionCatalog::promptCatalogue(actions);
    text +=
        "\n\nWhat reaches you is a raw speech transcript: expect filler, false starts and misheard words. When they "
        "were giving one of these instructions, put the name in `action` and what they said in `arguments`."
        "\n\nWhen they were asking something \u2014 how something works, what something is, why something happened "
        "\u2014 leave `action` empty. Something else answers those, and it answers them well."
        "\n\nFields carry what was SAID and nothing else. You cannot see which devices, clips or sessions exist, so a "
        "name you did not hear is one you invented: leave the field out instead. An omitted field is filled in "
        "correctly by the Mac; an invented one is wrong."
        "\n\n`answer` is always empty.";
    return text;
}

}  // namespace corvane::VoicePrompt
