/*
 * Maps each media command to its raw string and back, with toString and the fromString
 * specialization reading one four-entry table so both directions stay in step.
 */
#include "Voice/VoiceEffect.h"

namespace corvane {

constexpr RawValueTable<VoiceMediaCommand, 4> kVoiceMediaCommandRawValues({
    {VoiceMediaCommand::play, "play"},
    {VoiceMediaCommand::pause, "pause"},
    {VoiceMediaCommand::next, "next"},
    {VoiceMediaCommand::previous, "previous"},
});

std::string_view toString(VoiceMediaCommand command) { return kVoiceMediaCommandRawValues.toString(command); }

template <>
std::optional<VoiceMediaCommand> fromString<VoiceMediaCommand>(std::string_view rawValue) {
    return kVoiceMediaCommandRawValues.fromString(rawValue);
}

}  // namespace corvane
