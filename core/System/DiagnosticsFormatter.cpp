/*
 * Builds the copyable diagnostics text. Small helpers turn the machine, permissions, hooks and
 * widgets into one value string each, and text() lays every value out as a label and value row
 * under the header. Each helper joins its parts with " · " or ", " and falls back to "none" when
 * it has nothing to list, so those rows never come out empty.
 */
#include "System/DiagnosticsFormatter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace corvane::DiagnosticsFormatter {

namespace {

// The separator goes only between parts, so a single part comes back as it is and no parts give an
// empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

std::string machineLine(const DiagnosticsReport& report) {
    const std::string displays =
        report.displayCount == 1 ? "1 display" : std::to_string(report.displayCount) + " displays";
    // With hardware text H, a notch and 2 displays this gives "H · notch yes · 2 displays"; a
    // count of 0 still reads "0 displays".
    return joined({report.hardware, report.hasNotch ? "notch yes" : "notch no", displays}, " · ");
}

std::string permissionsLine(const DiagnosticsReport& report) {
    if (report.permissions.empty()) return "none";
    std::vector<std::string> parts;
    for (const auto& permission : report.permissions) {
        parts.push_back(permission.name + " " + std::string(label(permission.state)));
    }
    return joined(parts, " · ");
}

std::string hooksLine(const DiagnosticsReport& report) {
    if (report.hooks.empty()) return "none";
    std::vector<std::string> parts;
    for (const auto& hook : report.hooks) parts.push_back(hook.agent + " " + std::string(label(hook.state)));
    return joined(parts, " · ");
}

std::string widgetsLine(const DiagnosticsReport& report) {
    std::vector<std::string> enabled;
    std::vector<std::string> disabled;
    for (const auto& widget : report.widgets) (widget.isEnabled ? enabled : disabled).push_back(widget.name);
    // With nothing disabled, only the enabled names are listed. Otherwise the disabled ones follow
    // " · off: ". For example, enabled A with disabled B and C gives "A · off: B, C", and disabled
    // B alone gives "none on · off: B".
    if (disabled.empty()) return enabled.empty() ? "none" : joined(enabled, ", ");
    return (enabled.empty() ? std::string("none on") : joined(enabled, ", ")) + " · off: " + joined(disabled, ", ");
}

}  // namespace

std::string text(const DiagnosticsReport& report) {
    std::vector<std::pair<std::string_view, std::string>> rows = {
        {"Version", report.version},      {"macOS", report.macOS},
        {"Mac", machineLine(report)},     {"Permissions", permissionsLine(report)},
        {"Hooks", hooksLine(report)},     {"Updater", report.updater.label()},
        {"Widgets", widgetsLine(report)},
    };
    // Secure input gets a row only while it is on, so the off state adds nothing to the text.
    if (report.secureInput.on()) rows.emplace_back("Secure input", report.secureInput.label());

    std::size_t width = 0;
    // The width counts bytes, which equals columns only because the labels are ASCII. It is 11
    // ("Permissions"), or 12 once the "Secure input" row is present.
    for (const auto& row : rows) width = std::max(width, row.first.size());  // the labels are ASCII

    std::string result(header);
    for (const auto& [label, value] : rows) {
        result += "\n  ";
        result += label;
        // Each label is padded to that width and followed by two spaces, so all values start in
        // one column. With a width of 11, "Mac" gets 8 spaces of padding.
        result.append(width - label.size(), ' ');
        result += "  ";
        result += value;
    }
    return result;
}

}  // namespace corvane::DiagnosticsFormatter
