/*
 * Proposes running one of the user's Shortcuts by its spoken name. The triggers take the name
 * either between a verb and "shortcut" or after "called" or "named". propose accepts a name only
 * when VoiceMatch::unique picks exactly one of the context's shortcuts, and labels the run with
 * that shortcut's own name.
 */
#include "Voice/VoiceShortcutAction.h"

#include "Voice/VoiceMatch.h"

namespace corvane {

const std::vector<VoiceTrigger>& VoiceShortcutAction::triggers() {
    // Both triggers share these verbs and object words and differ only in where the name sits.
    static const std::vector<std::string> verbs{"run",  "launch",  "start", "trigger", "execute", "do",
                                                "play", "ejecuta", "corre", "lanza",   "inicia"};
    static const std::vector<std::string> objects{"shortcut", "shortcuts", "atajo", "atajos"};
    static const std::vector<VoiceTrigger> list{
        {verbs, objects, {}, VoiceTrigger::Placement::betweenVerbAndObject, "name"},
        {verbs, objects, {"called", "named", "llamado", "llamada"}, VoiceTrigger::Placement::afterPreposition, "name"},
    };
    return list;
}

std::optional<ActionProposal> VoiceShortcutAction::propose(const VoiceArguments& arguments,
                                                           const VoiceContext& context) {
    const std::string_view name = argumentText(arguments, "name");
    // Returns early with no Shortcuts or with a name that folds to nothing.
    if (context.shortcuts.empty() || VoiceMatch::fold(name).empty()) return std::nullopt;
    const std::optional<std::string> found =
        VoiceMatch::unique(name, context.shortcuts, [](const std::string& shortcut) { return shortcut; });
    if (!found) return std::nullopt;
    return ActionProposal{description().toolName, *found, "Run the " + *found + " shortcut", std::nullopt,
                          VoiceEffect{VoiceEffect::RunShortcut{*found}}};
}

}  // namespace corvane
