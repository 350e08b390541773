/*
 * Checks how AgentsPresence decides whether to show agents. An explicit choice decides alone;
 * without one, the hook install statuses decide. The Basis it returns records which of these
 * applied.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Sessions/AgentsPresence.h"

namespace corvane {
namespace {

using B = AgentsPresence::Basis;

const HookInstallStatus installed = HookInstallStatus::Installed{};
const HookInstallStatus notInstalled = HookInstallStatus::NotInstalled{};
const HookInstallStatus conflict = HookInstallStatus::Conflict{"config.toml holds hooks the setup did not write"};

// Each row goes through basis, showsAgents and resolve, so resolve must agree with the basis it
// would give. A conflict status counts as installed hooks, and an empty status list counts the
// same as none installed.
TEST(AgentsPresence, ChoiceWinsThenHooksDecide) {
    struct Case {
        std::string name;
        std::optional<bool> choice;
        std::vector<HookInstallStatus> statuses;
        B expected;
        bool shows;
    };
    const std::vector<Case> cases = {
        {"hidden by choice with hooks everywhere", false, {installed, installed}, B{B::Chosen{false}}, false},
        {"shown by choice without hooks", true, {}, B{B::Chosen{true}}, true},
        {"a conflict counts as hooks", std::nullopt, {notInstalled, conflict}, B{B::HooksInstalled{}}, true},
        {"one agent installed", std::nullopt, {notInstalled, installed}, B{B::HooksInstalled{}}, true},
        {"nothing installed", std::nullopt, {notInstalled, notInstalled}, B{B::NoHooksInstalled{}}, false},
        {"no agents", std::nullopt, {}, B{B::NoHooksInstalled{}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const B basis = AgentsPresence::basis(c.choice, c.statuses);
        EXPECT_EQ(basis, c.expected);
        EXPECT_EQ(basis.showsAgents(), c.shows);
        EXPECT_EQ(AgentsPresence::resolve(c.choice, c.statuses), c.shows);
    }
}

// isDerived is true only for the two bases that come from hook statuses, never for a choice. The
// last check shows that Chosen compares by its value.
TEST(AgentsPresence, OnlyDefaultsAreDerived) {
    EXPECT_FALSE(B{B::Chosen{true}}.isDerived());
    EXPECT_FALSE(B{B::Chosen{false}}.isDerived());
    EXPECT_TRUE(B{B::HooksInstalled{}}.isDerived());
    EXPECT_TRUE(B{B::NoHooksInstalled{}}.isDerived());
    EXPECT_NE(B{B::Chosen{true}}, B{B::Chosen{false}});
}

}  // namespace
}  // namespace corvane
