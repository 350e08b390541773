// Copies an earlier clipboard item again, chosen by its position, by text it contains (its
// source app's name included), or the newest when nothing says which.
#pragma once

#include <optional>
#include <vector>

#include "Model/VoiceActionCatalog.h"
#include "Voice/VoiceActionType.h"

namespace corvane {

struct VoiceClipboardAction {
    static const VoiceAction& description() { return VoiceActionCatalog::clipboard(); }
    static const std::vector<VoiceTrigger>& triggers();
    // "index" (a spoken position) decides alone when it is given; otherwise the first item whose
    // folded searchable text contains the folded "query", else the position the query names;
    // with neither, the first item. A text item's preview of up to 48 characters is quoted in the
    // summary; a longer one becomes the detail.
    static std::optional<ActionProposal> propose(const VoiceArguments& arguments, const VoiceContext& context);
};

}  // namespace corvane
