/*
 * Keeps the onboarding position as an index into allSteps. Every read and every move clamps the
 * stored index first, so an index set by hand still maps to a step. Step names convert to and from
 * strings through the shared raw-value table.
 */
#include "Island/OnboardingPlan.h"

#include <algorithm>
#include <cstddef>

namespace corvane {

namespace {

constexpr std::int64_t kLast = OnboardingPlan::stepCount - 1;

// Clamping comes before any move, so the ends of the integer range never overflow.
std::int64_t clampedIndex(std::int64_t index) { return std::clamp<std::int64_t>(index, 0, kLast); }

}  // namespace

OnboardingPlan::OnboardingPlan(std::int64_t index) : index(clampedIndex(index)) {}

OnboardingPlan::Step OnboardingPlan::step() const { return allSteps[static_cast<std::size_t>(clampedIndex(index))]; }

std::int64_t OnboardingPlan::position() const { return clampedIndex(index) + 1; }

// With index set by hand to 9, the inner clamp gives 4 and the outer clamp holds 5 back at 4, so
// advancing past the end stays on the last step.
void OnboardingPlan::advance() { index = clampedIndex(clampedIndex(index) + 1); }

void OnboardingPlan::retreat() { index = clampedIndex(clampedIndex(index) - 1); }

void OnboardingPlan::jump(Step target) {
    const auto found = std::find(allSteps.begin(), allSteps.end(), target);
    // A step not found in allSteps restarts at index 0.
    index = found == allSteps.end() ? 0 : found - allSteps.begin();
}

bool OnboardingPlan::shouldPresent(bool hasCompletedSetup, const std::vector<HookInstallStatus>& hookStatuses) {
    if (hasCompletedSetup) return false;
    // An empty status list counts as nothing installed, so onboarding is offered.
    return std::none_of(hookStatuses.begin(), hookStatuses.end(),
                        [](const HookInstallStatus& status) { return status.isInstalled(); });
}

std::string_view toString(OnboardingPlan::Step step) { return OnboardingPlan::stepRawValues.toString(step); }

template <>
std::optional<OnboardingPlan::Step> fromString<OnboardingPlan::Step>(std::string_view rawValue) {
    return OnboardingPlan::stepRawValues.fromString(rawValue);
}

}  // namespace corvane
