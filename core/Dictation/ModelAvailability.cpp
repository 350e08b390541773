/*
 * Builds the sentence for each availability state by visiting the variant. The feature name
 * appears as given, or with its first letter uppercased where it opens a sentence.
 */
#include "Dictation/ModelAvailability.h"

#include "Foundation/Overloaded.h"
#include "Foundation/Text.h"

namespace corvane {

std::optional<std::string> ModelAvailability::message(std::string_view feature) const {
    // A std::string copy, so that string literals can be joined to it with operator+.
    const std::string name(feature);
    return std::visit(Overloaded{
                          [&](const Unknown& unknown) -> std::optional<std::string> {
                              // Unknown appends the system's description after an em dash: feature
                              // "cleanup" with description "X" gives "Cleanup is unavailable — X".
                              return Text::uppercasingFirst(feature) + " is unavailable \u2014 " + unknown.description;
                          },
                          [](const Ready&) -> std::optional<std::string> { return std::nullopt; },
                          [&](const NeedsAppleIntelligence&) -> std::optional<std::string> {
                              return "Turn on Apple Intelligence in System Settings to enable " + name + ".";
                          },
                          [&](const DeviceNotEligible&) -> std::optional<std::string> {
                              return "This Mac can't run Apple's on-device model, so " + name + " is unavailable.";
                          },
                          [&](const ModelNotReady&) -> std::optional<std::string> {
                              return "Apple's on-device model is still downloading. " +
                                     Text::uppercasingFirst(feature) + " will start working once it finishes.";
                          },
                      },
                      value);
}

}  // namespace corvane
