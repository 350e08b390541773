// Whether an agent runs the managed hook entries an installer wrote. Claude Code runs them as
// soon as they are written; Codex runs a hook only once the user has trusted it in its hooks
// review, and keeps that trust by the hook's position in the file.
#pragma once

namespace corvane {

enum class HookTrust {
    notNeeded,       // the agent runs the entries as written
    notTrusted,      // the agent has no trust record for at least one managed hook
    trustedEarlier,  // every managed hook has a trust record; whether each still matches the
                     // command now written there cannot be told, and the agent asks again if not
    unknown,         // the configuration does not tell
};

}  // namespace corvane
