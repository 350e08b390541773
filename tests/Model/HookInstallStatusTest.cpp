#include <gtest/gtest.h>

#include <optional>

#include "Model/HookInstallStatus.h"

namespace corvane {
namespace {

TEST(HookInstallStatus, EqualityComparesCaseAndConflictText) {
    const HookInstallStatus installed = HookInstallStatus::Installed{};
    const HookInstallStatus notInstalled = HookInstallStatus::NotInstalled{};
    const HookInstallStatus conflictA = HookInstallStatus::Conflict{"hooks table written by hand"};
    const HookInstallStatus conflictB = HookInstallStatus::Conflict{"another hooks table"};
    EXPECT_EQ(installed, HookInstallStatus(HookInstallStatus::Installed{}));
    EXPECT_NE(installed, notInstalled);
    EXPECT_EQ(conflictA, HookInstallStatus(HookInstallStatus::Conflict{"hooks table written by hand"}));
    EXPECT_NE(conflictA, conflictB);
    EXPECT_TRUE(installed.isInstalled());
    EXPECT_TRUE(notInstalled.isNotInstalled());
    EXPECT_FALSE(conflictA.isInstalled() || conflictA.isNotInstalled());
    EXPECT_EQ(conflictA.conflict(), "hooks table written by hand");
    EXPECT_EQ(installed.conflict(), std::nullopt);
}

}  // namespace
}  // namespace corvane
