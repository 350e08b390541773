/*
 * Checks that DiagnosticsFormatter renders a DiagnosticsReport as an aligned text block, that each
 * report state has a fixed label, and that DiagnosticsHealth turns a report into ordered rows
 * graded fact, fault or unknown, with a remedy on faults. Most cases start from typical(), a fully
 * populated report, and overwrite single fields to reach the other wordings. The expected strings
 * are exact, so spacing, separators and singular or plural forms are all part of what is checked.
 */
#include <gtest/gtest.h>

#include "System/DiagnosticsFormatter.h"
#include "System/DiagnosticsHealth.h"
#include "System/DiagnosticsReport.h"

namespace corvane {
namespace {

using Permission = DiagnosticsReport::Permission;
using PermissionState = DiagnosticsReport::PermissionState;
using Hook = DiagnosticsReport::Hook;
using HookState = DiagnosticsReport::HookState;
using Updater = DiagnosticsReport::UpdaterState;
using SecureInput = DiagnosticsReport::SecureInputState;
using Widget = DiagnosticsReport::WidgetState;
using Row = DiagnosticsHealth::Row;
using Severity = DiagnosticsHealth::Severity;
using Remedy = DiagnosticsHealth::Remedy;

// Notch present, two displays, two permissions, two hooks and three widgets with Calendar off. The
// Codex hook goes through hookState from a Conflict status. The updater is configured with
// automatic checks off and secure input is off, so the formatter writes no secure-input line.
DiagnosticsReport typical() {
    return DiagnosticsReport{
        "1.4.2 (87)",
        "15.1 (24B83)",
        "MacBook Pro (14-inch, 2023)",
        true,
        2,
        {Permission{"Accessibility", PermissionState::allowed}, Permission{"Microphone", PermissionState::notAsked}},
        {Hook{"Claude Code", HookState::installed},
         Hook{"Codex", DiagnosticsReport::hookState(HookInstallStatus::Conflict{"a foreign [hooks] table"})}},
        Updater::Configured{false},
        {Widget{"CPU", true}, Widget{"Calendar", false}, Widget{"Battery", true}},
        SecureInput::Off{},
    };
}

// Labels are padded to the longest label shown plus two spaces: "Permissions" is 11 characters, so
// "Version" (7) is followed by 6 spaces. Enabled widgets are joined by ", " in report order, and
// disabled ones follow after "· off:".
TEST(DiagnosticsFormatterTest, ReportWithoutSecureInputPadsLabelsToEleven) {
    EXPECT_EQ(DiagnosticsFormatter::text(typical()),
              "Corvane diagnostics\n"
              "  Version      1.4.2 (87)\n"
              "  macOS        15.1 (24B83)\n"
              "  Mac          MacBook Pro (14-inch, 2023) · notch yes · 2 displays\n"
              "  Permissions  Accessibility allowed · Microphone not asked\n"
              "  Hooks        Claude Code installed · Codex conflict\n"
              "  Updater      configured, automatic checks off\n"
              "  Widgets      CPU, Battery · off: Calendar");
}

// Emptying both lists gives "none", and one display takes the singular "display". Adding the
// 12-character "Secure input" label widens every label column to 14, so "Version" is now followed
// by 7 spaces. A holder of nullopt gives the "could not be identified" wording.
TEST(DiagnosticsFormatterTest, SecureInputAddsALineAndWidensTheLabels) {
    DiagnosticsReport report = typical();
    report.permissions.clear();
    report.hooks.clear();
    report.hasNotch = false;
    report.displayCount = 1;
    report.hardware = "Mac mini (2024)";
    report.updater = Updater::NotBundled{};
    report.widgets = {Widget{"CPU", false}, Widget{"Calendar", false}};
    report.secureInput = SecureInput::On{std::nullopt};
    EXPECT_EQ(DiagnosticsFormatter::text(report),
              "Corvane diagnostics\n"
              "  Version       1.4.2 (87)\n"
              "  macOS         15.1 (24B83)\n"
              "  Mac           Mac mini (2024) · notch no · 1 display\n"
              "  Permissions   none\n"
              "  Hooks         none\n"
              "  Updater       not applicable (running from source)\n"
              "  Widgets       none on · off: CPU, Calendar\n"
              "  Secure input  ON, held by an app that could not be identified — key chords are invisible to the hold "
              "monitor");

    // The rest is checked by substring, because only the changed lines matter here.
    report.secureInput = SecureInput::On{"1Password"};
    report.updater = Updater::NotConfigured{};
    report.widgets.clear();
    report.displayCount = 0;
    const std::string text = DiagnosticsFormatter::text(report);
    EXPECT_NE(text.find("\n  Updater       not configured in this build\n"), std::string::npos);
    EXPECT_NE(text.find("\n  Widgets       none\n"), std::string::npos);
    // Zero takes the plural, like two: only a count of one is singular.
    EXPECT_NE(text.find("· notch no · 0 displays\n"), std::string::npos);
    EXPECT_TRUE(
        text.ends_with("\n  Secure input  ON, held by 1Password — key chords are invisible to the hold monitor"));
}

TEST(DiagnosticsReportTest, StateLabels) {
    EXPECT_EQ(label(PermissionState::allowed), "allowed");
    EXPECT_EQ(label(PermissionState::notAllowed), "not allowed");
    EXPECT_EQ(label(PermissionState::notAsked), "not asked");
    EXPECT_EQ(label(PermissionState::restricted), "restricted");
    EXPECT_EQ(label(PermissionState::asksOnFirstUse), "asks on first use");
    EXPECT_EQ(label(HookState::installed), "installed");
    EXPECT_EQ(label(HookState::notInstalled), "not installed");
    EXPECT_EQ(label(HookState::conflict), "conflict");
    EXPECT_EQ(Updater(Updater::Configured{true}).label(), "configured, automatic checks on");
    EXPECT_EQ(Updater(Updater::Configured{false}).label(), "configured, automatic checks off");
    EXPECT_EQ(SecureInput(SecureInput::Off{}).label(), "off");

    // The Conflict's text is dropped here: typical() passes one with text and still gets plain
    // HookState::conflict.
    EXPECT_EQ(DiagnosticsReport::hookState(HookInstallStatus::Installed{}), HookState::installed);
    EXPECT_EQ(DiagnosticsReport::hookState(HookInstallStatus::NotInstalled{}), HookState::notInstalled);
    EXPECT_EQ(DiagnosticsReport::hookState(HookInstallStatus::Conflict{}), HookState::conflict);
}

// Hooks come first, each titled with " hooks" appended, then permissions in report order, then one
// Updates row. With secure input off there is no secure-input row. Not asked, not allowed,
// restricted, conflict and not installed are faults with a settings remedy. "Asks on first use" is
// only unknown.
TEST(DiagnosticsHealthTest, RowsForHooksPermissionsAndUpdates) {
    DiagnosticsReport report = typical();
    report.hooks.push_back(Hook{"Cursor", HookState::notInstalled});
    report.permissions.push_back(Permission{"Screen Recording", PermissionState::notAllowed});
    report.permissions.push_back(Permission{"Input Monitoring", PermissionState::restricted});
    report.permissions.push_back(Permission{"Calendars", PermissionState::asksOnFirstUse});
    const DiagnosticsHealth health = DiagnosticsHealth::from(report);
    const std::vector<Row> expected = {
        {"Claude Code hooks", "installed", Severity::fact, std::nullopt},
        {"Codex hooks", "conflict", Severity::fault, Remedy::agentsSettings},
        {"Cursor hooks", "not installed", Severity::fault, Remedy::agentsSettings},
        {"Accessibility", "allowed", Severity::fact, std::nullopt},
        {"Microphone", "not asked", Severity::fault, Remedy::permissionsSettings},
        {"Screen Recording", "not allowed", Severity::fault, Remedy::permissionsSettings},
        {"Input Monitoring", "restricted", Severity::fault, Remedy::permissionsSettings},
        {"Calendars", "asks on first use", Severity::unknown, std::nullopt},
        {"Updates", "checks when you ask", Severity::fact, std::nullopt},
    };
    // Nine rows: three hooks, five permissions and Updates.
    EXPECT_EQ(health.rows, expected);
    // faults() keeps only the fault rows, in row order: indices 1, 2, 4, 5 and 6.
    EXPECT_EQ(health.faults(), (std::vector<Row>{expected[1], expected[2], expected[4], expected[5], expected[6]}));
    EXPECT_FALSE(health.isHealthy());
    // id() is the row's title, with no kind prefix.
    EXPECT_EQ(health.rows[0].id(), "Claude Code hooks");
}

// A default report has no hooks or permissions, so the Updates row is the only row. Its unknown
// cases still count as healthy.
TEST(DiagnosticsHealthTest, UpdaterAndSecureInputRows) {
    struct Case {
        Updater updater;
        Row expected;
    };
    const Case cases[] = {
        {Updater::Configured{true}, {"Updates", "checks automatically", Severity::fact, std::nullopt}},
        {Updater::Configured{false}, {"Updates", "checks when you ask", Severity::fact, std::nullopt}},
        {Updater::NotBundled{}, {"Updates", "running from source", Severity::unknown, std::nullopt}},
        {Updater::NotConfigured{}, {"Updates", "not configured in this build", Severity::unknown, std::nullopt}},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the expected detail, so the failing updater case can be
        // identified.
        SCOPED_TRACE(c.expected.detail);
        DiagnosticsReport report;
        report.updater = c.updater;
        EXPECT_EQ(DiagnosticsHealth::from(report).rows, std::vector<Row>{c.expected});
        EXPECT_TRUE(DiagnosticsHealth::from(report).isHealthy());
    }

    // Turning secure input on appends a second row after Updates. It has unknown severity and no
    // remedy, so the report stays healthy.
    DiagnosticsReport report;
    report.secureInput = SecureInput::On{std::nullopt};
    DiagnosticsHealth health = DiagnosticsHealth::from(report);
    ASSERT_EQ(health.rows.size(), 2u);
    EXPECT_EQ(health.rows[1],
              (Row{"Secure input", "on — another app is hiding key presses, so a chord cannot cancel a hold",
                   Severity::unknown, std::nullopt}));
    EXPECT_TRUE(health.isHealthy());
    report.secureInput = SecureInput::On{"Terminal"};
    EXPECT_EQ(DiagnosticsHealth::from(report).rows[1].detail,
              "on — Terminal is hiding key presses, so a chord cannot cancel a hold");
}

}  // namespace
}  // namespace corvane
