// The compact island's rules: which item the leading (left) and trailing (right) slot beside the
// notch show for one snapshot of facts, and whether the compact island has anything to show.
#pragma once

#include "Island/CompactIslandInput.h"
#include "Island/CompactSlot.h"

namespace corvane::CompactIsland {

inline constexpr double routeAcknowledgement = CompactIslandInput::routeAcknowledgement;
inline constexpr double mediaRetirement = CompactIslandInput::mediaRetirement;

CompactSlot leading(const CompactIslandInput& input);
CompactSlot trailing(const CompactIslandInput& input);
// Media that has not retired always counts; otherwise an empty or idle leading slot beside an
// empty trailing slot or a shelf count alone does not keep the compact island up.
bool hasContent(const CompactIslandInput& input);

}  // namespace corvane::CompactIsland
