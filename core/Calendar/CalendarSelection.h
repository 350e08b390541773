// Which of the user's calendars are read. Nobody having picked yet (read every calendar,
// including those added later) is kept apart from an explicit choice, which reads exactly the
// chosen calendars; the settings page words the difference.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct CalendarSelection {
    // Identifiers in the standard text order (canonically equivalent ones are one identifier).
    struct TextOrder {
        bool operator()(std::string_view a, std::string_view b) const;
        using is_transparent = void;
    };
    using Identifiers = std::set<std::string, TextOrder>;

    // Absent: nobody has picked yet. Present: exactly these calendars are read (none when empty).
    std::optional<Identifiers> chosen{};

    bool operator==(const CalendarSelection&) const = default;

    static CalendarSelection unchosen() { return {}; }
    // The selection from its stored form: an absent list is `unchosen`, a list the set of its
    // identifiers (duplicates collapse).
    static CalendarSelection fromStored(const std::optional<std::vector<std::string>>& stored);

    // An explicit choice of no calendar.
    bool readsNothing() const { return chosen && chosen->empty(); }
    bool includes(std::string_view calendar) const;
    // The selection with one calendar switched on or off. An unchosen selection starts from
    // every calendar listed now; the result is always an explicit choice. The calendar need not
    // be listed.
    CalendarSelection setting(std::string_view calendar, bool reads, const std::vector<std::string>& listed) const;
    // The settings page's sentence, counting the calendars listed now (duplicates counted).
    std::string summary(const std::vector<std::string>& listed) const;
    // The stored form: absent when unchosen, else the chosen identifiers in ascending order.
    std::optional<std::vector<std::string>> stored() const;
};

}  // namespace corvane
