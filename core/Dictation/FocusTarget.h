// Whether the focused accessibility element, or one of its focused descendants, is something
// dictated text can be typed into. The companion reads the element tree into snapshots.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct FocusTarget {
    // One accessibility element's own attributes, as the application read them.
    struct Element {
        std::string role{};  // the accessibility role, such as "AXTextField"
        bool isEnabled = false;
        std::optional<bool> declaresEditable{};  // the element's own statement, when it makes one
        bool valueIsSettable = false;
        bool hasSelectedTextRange = false;
        bool isFocused = false;  // focused within its parent

        bool operator==(const Element&) const = default;
    };

    // One element with the elements below it. A tree of any depth is copied, compared and
    // destroyed without recursion, so a deep one cannot exhaust the stack.
    struct Snapshot : Element {
        std::vector<Snapshot> children{};  // in the order read

        Snapshot() = default;
        explicit Snapshot(Element element, std::vector<Snapshot> children = {});
        Snapshot(const Snapshot& other);
        Snapshot(Snapshot&& other) noexcept = default;
        Snapshot& operator=(const Snapshot& other);
        Snapshot& operator=(Snapshot&& other) noexcept = default;
        ~Snapshot();

        bool operator==(const Snapshot& other) const;
    };

    // The text-editing roles.
    static constexpr std::array<std::string_view, 5> editableRoles = {"AXTextField", "AXTextArea", "AXComboBox",
                                                                      "AXSecureTextField", "AXSearchField"};
    // How many levels below the focused element the search descends.
    static constexpr int maximumDepth = 6;

    // Whether one element, taken alone, is an editable target.
    static bool isEditable(const Snapshot& element);
    // Whether the element or one of its focused descendants, at most `depth` levels down, is an
    // editable target. Children that are not focused are never searched.
    static bool containsEditableTarget(const Snapshot& element, int depth);
};

}  // namespace corvane
