/*
 * Holds which calendars are read as an optional ordered set of identifiers: absent means every
 * calendar is read, present means exactly its members. fromStored and stored convert to and from
 * the saved list. setting always returns an explicit set, seeded from the calendars listed now
 * when nothing was chosen. summary words either state for the settings page.
 */
#include "Calendar/CalendarSelection.h"

#include <algorithm>
#include <cstddef>

#include "Foundation/Text.h"

namespace corvane {

// Delegates to the canonical text comparison, so identifiers that differ only in Unicode
// composition compare equal and take one slot in the set.
bool CalendarSelection::TextOrder::operator()(std::string_view a, std::string_view b) const {
    return Text::canonicallyLess(a, b);
}

CalendarSelection CalendarSelection::fromStored(const std::optional<std::vector<std::string>>& stored) {
    if (!stored) return unchosen();
    return CalendarSelection{Identifiers(stored->begin(), stored->end())};
}

// An unchosen selection includes any calendar, even one that is not listed yet.
bool CalendarSelection::includes(std::string_view calendar) const { return !chosen || chosen->contains(calendar); }

CalendarSelection CalendarSelection::setting(std::string_view calendar, bool reads,
                                             const std::vector<std::string>& listed) const {
    // Example: unchosen with listed {A, B, C}, switching B off yields the explicit {A, C}, which
    // will not include a calendar D added later.
    Identifiers next = chosen ? *chosen : Identifiers(listed.begin(), listed.end());
    if (reads) {
        next.emplace(calendar);
    } else if (const auto found = next.find(calendar); found != next.end()) {
        next.erase(found);
    }
    return CalendarSelection{std::move(next)};
}

std::string CalendarSelection::summary(const std::vector<std::string>& listed) const {
    const std::string all = std::to_string(listed.size());
    if (!chosen) return "Nobody has picked yet, so all " + all + " are read — including any you add later.";
    const std::size_t read =
        std::count_if(listed.begin(), listed.end(), [&](const std::string& id) { return chosen->contains(id); });
    if (read == 0) return "Nothing is ticked, so the calendar shows no events. Tick one to bring it back.";
    return "Reading " + std::to_string(read) + " of " + all +
           ". Now that you have picked, a calendar added later stays off until you tick it too.";
}

std::optional<std::vector<std::string>> CalendarSelection::stored() const {
    if (!chosen) return std::nullopt;
    return std::vector<std::string>(chosen->begin(), chosen->end());
}

}  // namespace corvane
