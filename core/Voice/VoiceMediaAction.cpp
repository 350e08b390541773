/*
 * Turns a spoken transport word into a media effect. The single trigger captures the verb itself,
 * which needs an object word such as "music" after it. command maps the first recognized word to a
 * command through a fixed word table, and propose wraps that command with a fixed summary without
 * reading the context.
 */
#include "Voice/VoiceMediaAction.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "Voice/VoiceMatch.h"

namespace corvane {

namespace {

using CommandWords = std::pair<VoiceMediaCommand, std::vector<std::string_view>>;

// Every trigger verb appears here, so a verb captured by the trigger always yields a command;
// "back" is listed but is not a trigger verb.
const std::array<CommandWords, 4>& commandWords() {
    static const std::array<CommandWords, 4> table{{
        {VoiceMediaCommand::pause, {"pause", "stop", "pausa", "para", "deten"}},
        {VoiceMediaCommand::play, {"play", "resume", "pon", "reanuda", "continua"}},
        {VoiceMediaCommand::next, {"next", "skip", "siguiente", "salta"}},
        {VoiceMediaCommand::previous, {"previous", "back", "anterior"}},
    }};
    return table;
}

std::string_view summary(VoiceMediaCommand command) {
    switch (command) {
        case VoiceMediaCommand::play: return "Resume playback";
        case VoiceMediaCommand::pause: return "Pause playback";
        case VoiceMediaCommand::next: return "Skip to the next track";
        case VoiceMediaCommand::previous: return "Go back a track";
    }
    // Reached only for a value outside the enum after the exhaustive switch, and falls back to
    // play's summary.
    return "Resume playback";
}

}  // namespace

const std::vector<VoiceTrigger>& VoiceMediaAction::triggers() {
    static const std::vector<VoiceTrigger> list{
        {{"play", "pause", "resume", "stop", "skip", "next", "previous", "pausa", "para", "deten", "pon", "reanuda",
          "continua", "salta", "siguiente", "anterior"},
         {"music", "song", "track", "playback", "it", "this", "audio", "podcast", "video", "musica", "cancion", "tema",
          "pista", "esto"},
         {},
         VoiceTrigger::Placement::theVerb,
         "command"},
    };
    return list;
}

std::optional<VoiceMediaCommand> VoiceMediaAction::command(std::string_view text) {
    for (const std::string& word : VoiceMatch::words(VoiceMatch::fold(text))) {
        for (const auto& [command, words] : commandWords()) {
            if (std::find(words.begin(), words.end(), word) != words.end()) return command;
        }
    }
    return std::nullopt;
}

std::optional<ActionProposal> VoiceMediaAction::propose(const VoiceArguments& arguments, const VoiceContext&) {
    // The captured verb is looked up, and finding no command means no proposal.
    const std::optional<VoiceMediaCommand> found = command(argumentText(arguments, "command"));
    if (!found) return std::nullopt;
    // toString's raw value, such as "pause", goes in as the proposal's second field, and no detail
    // is given.
    return ActionProposal{description().toolName, std::string(toString(*found)), std::string(summary(*found)),
                          std::nullopt, VoiceEffect{VoiceEffect::Media{*found}}};
}

}  // namespace corvane
