// How files dropped on the tray come into its folder: moved or copied, under which names, and
// which need nothing because they are on the shelf already. The application lists the folder,
// performs the plan and collects what failed.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

// How the files reached the tray.
struct TrayIngestGesture {
    // A pointer drag; the files may be moved when `allowsMove` is true.
    struct Drag {
        bool allowsMove = false;
        bool operator==(const Drag&) const = default;
    };
    // Handed over other than by a pointer drag: always copied.
    struct Handoff {
        bool operator==(const Handoff&) const = default;
    };

    std::variant<Drag, Handoff> value{Handoff{}};

    static TrayIngestGesture drag(bool allowsMove) { return {Drag{allowsMove}}; }
    static TrayIngestGesture handoff() { return {Handoff{}}; }
    // A move only when the source says it allows one (silence counts as no) and Option is not
    // held: Option turns a move into a copy.
    static TrayIngestGesture fromPointerDrag(std::optional<bool> sourceAllowsMove, bool optionHeld);

    // True for a drag that may move the files.
    bool moves() const;

    bool operator==(const TrayIngestGesture&) const = default;
};

enum class TrayIngestDisposition { move, copy, refuse };

// What happens to one dropped file. Refused: a file already directly in the tray, a path that
// names no file to bring in (empty, "/", "." or ".." after standardizing, or holding NUL), and
// the tray folder or a folder holding it, which cannot go into itself.
TrayIngestDisposition decideTrayIngestDisposition(const std::string& source, const std::string& tray,
                                                  const TrayIngestGesture& gesture);

struct TrayIngestPlan {
    struct Item {
        std::string source;                                               // the dropped file
        std::string destination;                                          // its new place, directly in the tray folder
        TrayIngestDisposition disposition = TrayIngestDisposition::copy;  // move or copy, never refuse

        // The last component of the destination.
        std::string name() const;

        bool operator==(const Item&) const = default;
    };

    std::vector<Item> items;  // in the order the files were dropped

    // One item for every dropped file that is not refused and not dropped earlier in the same
    // list (the same path, standardized), named after the file's last component and made
    // unique against `existing` (the names in the tray folder) and the names planned before it.
    static TrayIngestPlan plan(const std::vector<std::string>& sources, const std::string& tray,
                               const std::set<std::string>& existing, const TrayIngestGesture& gesture);

    bool isEmpty() const { return items.empty(); }
    // Each item's name, in item order.
    std::vector<std::string> names() const;

    bool operator==(const TrayIngestPlan&) const = default;
};

}  // namespace corvane
