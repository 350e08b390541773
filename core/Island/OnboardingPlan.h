// The position within the island's five onboarding steps, with the back, next and direct-jump
// moves, and whether onboarding should be offered at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Foundation/RawValue.h"
#include "Model/HookInstallStatus.h"

namespace corvane {

struct OnboardingPlan {
    enum class Step { welcome, agents, features, permissions, finish };
    static constexpr RawValueTable<Step, 5> stepRawValues{{
        {Step::welcome, "welcome"},
        {Step::agents, "agents"},
        {Step::features, "features"},
        {Step::permissions, "permissions"},
        {Step::finish, "finish"},
    }};
    static constexpr std::array<Step, 5> allSteps = stepRawValues.cases();
    static constexpr std::int64_t stepCount = 5;

    // The current step's position counting from 0. The constructor and the moves keep it within
    // 0 through 4; an index set by hand outside that range reads as the nearest end.
    std::int64_t index = 0;

    explicit OnboardingPlan(std::int64_t index = 0);
    bool operator==(const OnboardingPlan&) const = default;

    Step step() const;
    std::int64_t position() const;  // 1 through 5
    bool isFirst() const { return index == 0; }
    bool isLast() const { return index == stepCount - 1; }

    void advance();  // the next step; the last step stays
    void retreat();  // the previous step; the first step stays
    void jump(Step step);

    // Onboarding is offered until set-up is completed, unless an agent's hooks are installed
    // already (`notInstalled` and `conflict` do not stop it).
    static bool shouldPresent(bool hasCompletedSetup, const std::vector<HookInstallStatus>& hookStatuses);
};

std::string_view toString(OnboardingPlan::Step step);
template <>
std::optional<OnboardingPlan::Step> fromString<OnboardingPlan::Step>(std::string_view rawValue);

}  // namespace corvane
