// The state of the on-device language model as the companion reads it, with the sentence shown
// for each state around the name of the feature that needs the model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

namespace ModelAvailabilityCase {
// A state the system reported that has no case of its own.
struct Unknown {
    std::string description{};
    bool operator==(const Unknown&) const = default;
};
struct Ready {
    bool operator==(const Ready&) const = default;
};
// Apple Intelligence is turned off.
struct NeedsAppleIntelligence {
    bool operator==(const NeedsAppleIntelligence&) const = default;
};
// The device cannot run the model.
struct DeviceNotEligible {
    bool operator==(const DeviceNotEligible&) const = default;
};
// The model is still downloading.
struct ModelNotReady {
    bool operator==(const ModelNotReady&) const = default;
};
}  // namespace ModelAvailabilityCase

struct ModelAvailability {
    using Unknown = ModelAvailabilityCase::Unknown;
    using Ready = ModelAvailabilityCase::Ready;
    using NeedsAppleIntelligence = ModelAvailabilityCase::NeedsAppleIntelligence;
    using DeviceNotEligible = ModelAvailabilityCase::DeviceNotEligible;
    using ModelNotReady = ModelAvailabilityCase::ModelNotReady;
    using Value = std::variant<Unknown, Ready, NeedsAppleIntelligence, DeviceNotEligible, ModelNotReady>;

    Value value = Unknown{};

    bool operator==(const ModelAvailability&) const = default;

    bool isReady() const { return std::holds_alternative<Ready>(value); }
    // True when there is no model to wait for: Apple Intelligence is off or the device cannot
    // run it.
    bool hasNoModel() const {
        return std::holds_alternative<NeedsAppleIntelligence>(value) ||
               std::holds_alternative<DeviceNotEligible>(value);
    }

    // The sentence for the state, naming `feature` as the application words it; nothing when
    // the model is ready.
    std::optional<std::string> message(std::string_view feature) const;
};

}  // namespace corvane
