/*
 * Proposes routing sound to one listed output device. The trigger fills "device", and propose
 * matches that text against the context's outputs by name.
 */
#include "Voice/VoiceAudioOutputAction.h"

#include "Voice/VoiceMatch.h"

namespace corvane {

const std::vector<VoiceTrigger>& VoiceAudioOutputAction::triggers() {
    static const std::vector<VoiceTrigger> list{
        {{"put", "switch", "move", "send", "play", "route", "output", "swap", "change", "pon", "cambia", "manda",
          "mueve", "pasa", "saca"},
         {"sound", "audio", "output", "music", "volume", "it", "this", "everything", "sonido", "salida", "musica",
          "volumen", "esto", "todo"},
         {"on", "to", "through", "onto", "via", "over", "en", "a", "al", "por"},
         VoiceTrigger::Placement::afterPreposition,
         "device"},
    };
    return list;
}

std::optional<ActionProposal> VoiceAudioOutputAction::propose(const VoiceArguments& arguments,
                                                              const VoiceContext& context) {
    const std::string_view device = argumentText(arguments, "device");
    // An empty device proposes nothing, without consulting the device list.
    if (device.empty()) return std::nullopt;
    const std::optional<AudioOutputDevice> found =
        VoiceMatch::unique(device, context.audioOutputs, [](const AudioOutputDevice& output) { return output.name; });
    if (!found) return std::nullopt;
    // The subject and summary use the device's listed name, not the spoken text, and the effect
    // selects the device by its uid.
    return ActionProposal{description().toolName, found->name, "Send sound to " + found->name, std::nullopt,
                          VoiceEffect{VoiceEffect::SelectAudioOutput{found->uid}}};
}

}  // namespace corvane
