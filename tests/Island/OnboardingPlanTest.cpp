/*
 * Checks OnboardingPlan, a cursor over five fixed steps held as a signed index. Construction
 * clamps the index into range. An index set by hand outside the range is clamped only when read:
 * step and position report the nearest step, and advance and retreat move from that clamped step.
 * shouldPresent decides from a set-up flag and each hook's install status whether onboarding is
 * shown at all.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Island/OnboardingPlan.h"

namespace corvane {
namespace {

using Step = OnboardingPlan::Step;

// The int64 extremes show that clamping and moving do not overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(OnboardingPlanTest, StepsWithRawValues) {
    const std::pair<Step, std::string> steps[] = {
        {Step::welcome, "welcome"},         {Step::agents, "agents"}, {Step::features, "features"},
        {Step::permissions, "permissions"}, {Step::finish, "finish"},
    };
    // A plan built at each index reports that step and a one-based position.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto& [step, raw] = steps[i];
        SCOPED_TRACE(raw);
        EXPECT_EQ(OnboardingPlan::allSteps[i], step);
        EXPECT_EQ(toString(step), raw);
        EXPECT_EQ(fromString<Step>(raw), step);
        const OnboardingPlan plan(static_cast<std::int64_t>(i));
        EXPECT_EQ(plan.step(), step);
        EXPECT_EQ(plan.position(), static_cast<std::int64_t>(i) + 1);
    }
    // Only exact raw values parse. Another letter case or extra text gives nullopt.
    for (const char* other : {"Welcome", "finished", "", "welcome "}) EXPECT_EQ(fromString<Step>(other), std::nullopt);
    EXPECT_EQ(OnboardingPlan::stepCount, 5);
}

TEST(OnboardingPlanTest, ConstructionClamps) {
    // Out-of-range indices are clamped at construction: below zero to 0, above four to the last
    // step.
    EXPECT_EQ(OnboardingPlan(-3).index, 0);
    EXPECT_EQ(OnboardingPlan(9).index, 4);
    EXPECT_EQ(OnboardingPlan(kMin).index, 0);
    EXPECT_EQ(OnboardingPlan(kMax).index, 4);
    const OnboardingPlan start;
    EXPECT_EQ(start.step(), Step::welcome);
    EXPECT_TRUE(start.isFirst());
    EXPECT_FALSE(start.isLast());
}

TEST(OnboardingPlanTest, MovesStayWithinTheSteps) {
    OnboardingPlan plan(4);
    EXPECT_TRUE(plan.isLast());
    // advance on the last step stays there, and retreat on the first stays at 0.
    plan.advance();
    EXPECT_EQ(plan.index, 4);
    EXPECT_TRUE(plan.isLast());
    plan.retreat();
    EXPECT_EQ(plan.step(), Step::permissions);

    OnboardingPlan first;
    first.retreat();
    EXPECT_EQ(first.index, 0);
    first.advance();
    EXPECT_EQ(first.step(), Step::agents);

    // jump sets the index straight to the step's place, so permissions is index 3 and position 4.
    first.jump(Step::permissions);
    EXPECT_EQ(first.index, 3);
    EXPECT_EQ(first.position(), 4);
    first.jump(Step::welcome);
    EXPECT_TRUE(first.isFirst());
}

TEST(OnboardingPlanTest, IndexSetByHandOutsideTheSteps) {
    struct Case {
        std::int64_t index;
        Step step;
        std::int64_t position, afterAdvance, afterRetreat;
    };
    const Case cases[] = {
        {kMax, Step::finish, 5, 4, 3},
        {9, Step::finish, 5, 4, 3},
        {-1, Step::welcome, 1, 1, 0},
        {kMin, Step::welcome, 1, 1, 0},
    };
    // With the index out of range, isFirst and isLast are both false, yet step and position read
    // the clamped step. advance and retreat start from it, so kMax advances to 4 and retreats to
    // 3, and kMin advances to 1 and retreats to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        OnboardingPlan plan;
        plan.index = c.index;
        EXPECT_EQ(plan.step(), c.step);
        EXPECT_EQ(plan.position(), c.position);
        EXPECT_FALSE(plan.isFirst());
        EXPECT_FALSE(plan.isLast());
        OnboardingPlan advanced = plan;
        advanced.advance();
        EXPECT_EQ(advanced.index, c.afterAdvance);
        OnboardingPlan retreated = plan;
        retreated.retreat();
        EXPECT_EQ(retreated.index, c.afterRetreat);
    }
}

TEST(OnboardingPlanTest, ShouldPresentUntilSetUpOrAnInstalledHook) {
    const HookInstallStatus installed = HookInstallStatus::Installed{};
    const HookInstallStatus notInstalled = HookInstallStatus::NotInstalled{};
    const HookInstallStatus conflict = HookInstallStatus::Conflict{"a foreign hook"};
    // Once set up, onboarding is never presented. Otherwise it is presented until any hook reports
    // Installed, and a Conflict counts no more than NotInstalled.
    EXPECT_FALSE(OnboardingPlan::shouldPresent(true, {}));
    EXPECT_FALSE(OnboardingPlan::shouldPresent(true, {notInstalled, conflict}));
    EXPECT_TRUE(OnboardingPlan::shouldPresent(false, {}));
    EXPECT_TRUE(OnboardingPlan::shouldPresent(false, {notInstalled, conflict}));
    EXPECT_FALSE(OnboardingPlan::shouldPresent(false, {notInstalled, conflict, installed}));
    EXPECT_FALSE(OnboardingPlan::shouldPresent(false, {installed}));
}

}  // namespace
}  // namespace corvane
