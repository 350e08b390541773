/*
 * Chooses what the two slots beside the notch show for one CompactIslandInput snapshot, each slot
 * by its own fixed order of cases, and whether the compact island has anything to show. `leading`
 * asks `agentItem` first, then falls back to paused artwork, a relocated meeting icon and the idle
 * glyph. `hasContent` calls both `leading` and `trailing`, so changing either order also changes
 * when the compact island stays up.
 */
#include "Island/CompactIsland.h"

namespace corvane::CompactIsland {

namespace {

// The agents' item of the leading slot, when one shows.
std::optional<CompactSlot> agentItem(const CompactIslandInput& input) {
    // A due completion tick wins over the lamp, even while a session needs the user.
    if (input.agentsEnabled) {
        if (input.completionTick) return CompactSlot::CompletionTick{};
        if (input.attentionCount > 0) return CompactSlot::AgentLamp{true, input.anyRunning};
        if (input.sessionCount > 0) return CompactSlot::AgentLamp{false, input.anyRunning};
        return std::nullopt;
    }
    // Switched off, the agents still show when a session needs the user.
    if (input.attentionCount > 0) {
        // With agents switched off, a session count alone shows nothing here; only attention does.
        if (input.completionTick) return CompactSlot::CompletionTick{};
        return CompactSlot::AgentLamp{true, input.anyRunning};
    }
    return std::nullopt;
}

}  // namespace

CompactSlot leading(const CompactIslandInput& input) {
    if (std::optional<CompactSlot> agents = agentItem(input)) return std::move(*agents);
    // Playing media gets no leading item (the trailing slot shows its wave); paused media keeps
    // its artwork until `showsMedia` turns false, 900 seconds after the pause.
    if (input.showsMedia() && !input.mediaPlaying) return CompactSlot::Artwork{};  // paused, until it retires
    // The trailing slot then carries the battery warning, so the meeting moves here.
    if (input.meetingSoon && input.batteryCritical) return CompactSlot::MeetingIcon{};
    return CompactSlot::Idle{};
}

CompactSlot trailing(const CompactIslandInput& input) {
    // Attention takes this slot first, whether or not agents are switched on.
    if (input.attentionCount > 0) return CompactSlot::AttentionDot{};
    if (input.acknowledgingRoute()) {
        return CompactSlot::OutputRoute{input.outputDeviceName, input.outputTransport, input.outputLevel,
                                        input.outputMuted};
    }
    if (input.batteryCritical) return CompactSlot::BatteryCritical{input.batteryMinutesRemaining};
    if (input.meetingSoon) return CompactSlot::MeetingCountdown{};
    if (input.mediaPlaying) return CompactSlot::Wave{};
    // A session count appears only with agents switched on.
    if (input.agentsEnabled && input.sessionCount > 0) return CompactSlot::SessionCount{input.sessionCount};
    // A count of 0, or a negative one, falls through to Empty.
    if (input.shelfCount >= 1) return CompactSlot::ShelfCount{input.shelfCount};
    return CompactSlot::Empty{};
}

bool hasContent(const CompactIslandInput& input) {
    // Media that has not retired keeps the island up, even when both slots are resting.
    if (input.showsMedia()) return true;
    const CompactSlot lead = leading(input);
    const CompactSlot trail = trailing(input);
    const bool restingLead = lead.is<CompactSlot::Empty>() || lead.is<CompactSlot::Idle>();
    const bool quietTrail = trail.is<CompactSlot::ShelfCount>() || trail.is<CompactSlot::Empty>();
    // For example, leading Idle with trailing ShelfCount{3} gives false, while Idle with trailing
    // Wave gives true.
    return !(restingLead && quietTrail);
}

}  // namespace corvane::CompactIsland
