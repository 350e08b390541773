/*
 * Builds the spoken label and the route symbol for a CompactSlot. `accessibilityLabel` visits the
 * variant with one lambda per case, so a case added to `Value` without a lambda here does not
 * compile. `outputRouteSymbol` answers only for an OutputRoute slot.
 */
#include "Island/CompactSlot.h"

#include "Foundation/Numeric.h"
#include "Foundation/Overloaded.h"
#include "System/BatteryReading.h"

namespace corvane {

namespace {

using Label = std::optional<std::string>;

// The level as a whole percent, computed in single precision as the level is given; nothing when
// it is not finite or too large for an integer, so the label then tells no percent.
std::optional<std::int64_t> percent(float level) {
    // Multiplying in float before widening keeps the result as the float level gives it; 0.5f
    // gives 50.
    const float hundredfold = level * 100.0f;
    return Numeric::roundedHalfAwayFromZero(static_cast<double>(hundredfold));
}

Label outputRouteLabel(const CompactSlot::OutputRoute& route) {
    // A missing or empty name gives the generic label, and then neither mute nor level is told.
    if (!route.name || route.name->empty()) return "Output changed";
    std::string label = "Output: " + *route.name;
    // Muted replaces the percent: "Output: Desk, muted" even when a level is present.
    if (route.muted) return label + ", muted";
    // For example, name "Desk" with level 0.42 gives "Output: Desk, 42%"; an absent level gives
    // "Output: Desk".
    if (route.level) {
        if (const std::optional<std::int64_t> p = percent(*route.level)) label += ", " + std::to_string(*p) + "%";
    }
    return label;
}

}  // namespace

std::optional<std::string> CompactSlot::accessibilityLabel() const {
    return std::visit(Overloaded{
                          [](const AgentLamp& lamp) -> Label {
                              if (lamp.attention) return "Agent needs an answer";
                              return lamp.working ? "Agent working" : "Agent idle";
                          },
                          [](const SessionCount& sessions) -> Label {
                              // Only 1 takes the singular; 0 gives "0 agent sessions".
                              if (sessions.count == 1) return "1 agent session";
                              return std::to_string(sessions.count) + " agent sessions";
                          },
                          [](const OutputRoute& route) -> Label { return outputRouteLabel(route); },
                          [](const BatteryCritical& battery) -> Label {
                              // When no duration phrase comes back, the label drops the time left.
                              const std::optional<std::string> phrase = BatteryReading::duration(battery.minutes);
                              return phrase ? "Battery critical, " + *phrase + " left" : "Battery critical";
                          },
                          [](const ShelfCount& shelf) -> Label {
                              // Same singular rule as the session count: only 1 reads "file".
                              if (shelf.count == 1) return "1 file on the shelf";
                              return std::to_string(shelf.count) + " files on the shelf";
                          },
                          [](const AttentionDot&) -> Label { return "Needs an answer"; },
                          [](const CompletionTick&) -> Label { return "Session finished"; },
                          [](const Artwork&) -> Label { return "Media"; },
                          [](const Wave&) -> Label { return "Playing"; },
                          [](const MeetingIcon&) -> Label { return "Meeting soon"; },
                          [](const Empty&) -> Label { return std::nullopt; },
                          [](const Idle&) -> Label { return std::nullopt; },
                          [](const MeetingCountdown&) -> Label { return std::nullopt; },
                      },
                      value);
}

std::optional<std::string> CompactSlot::outputRouteSymbol() const {
    const auto* route = std::get_if<OutputRoute>(&value);
    if (!route) return std::nullopt;
    // Muted overrides the transport's symbol.
    if (route->muted) return "speaker.slash.fill";
    return std::string(symbol(route->transport));
}

}  // namespace corvane
