/*
 * Specifies CalendarSelection, a value whose chosen field is either nullopt, meaning no pick yet
 * and every calendar read, including ones added later, or an explicit set of identifiers. setting
 * returns a changed copy, and a change from the unchosen state starts from all listed identifiers.
 * summary builds the user-facing sentence from the calendars currently listed, and stored and
 * fromStored round-trip the choice as a sorted, de-duplicated, normalized list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Calendar/CalendarSelection.h"

namespace corvane {
namespace {

using Ids = std::vector<std::string>;
const Ids kThree = {"work", "home", "birthdays"};

TEST(CalendarSelectionTest, UnchosenReadsEveryCalendarIncludingLaterOnes) {
    const CalendarSelection selection = CalendarSelection::unchosen();
    EXPECT_FALSE(selection.chosen);
    EXPECT_FALSE(selection.readsNothing());
    // While unchosen, includes accepts any identifier, listed or not, empty or made of odd bytes.
    for (const char* id : {"work", "added-later", "", "\xFF"}) EXPECT_TRUE(selection.includes(id));
    EXPECT_EQ(selection.summary(kThree), "Nobody has picked yet, so all 3 are read — including any you add later.");
    EXPECT_EQ(selection.summary({}), "Nobody has picked yet, so all 0 are read — including any you add later.");
    // An unchosen selection stores as nullopt, which fromStored maps back to unchosen.
    EXPECT_EQ(selection.stored(), std::nullopt);
}

TEST(CalendarSelectionTest, SwitchingOneOffMakesAnExplicitChoiceThatStaysExplicit) {
    const CalendarSelection off = CalendarSelection::unchosen().setting("home", false, kThree);
    EXPECT_EQ(off.chosen, (CalendarSelection::Identifiers{"work", "birthdays"}));
    EXPECT_EQ(off.summary(kThree),
              "Reading 2 of 3. Now that you have picked, a calendar added later stays off until you tick it too.");

    const CalendarSelection on = off.setting("home", true, kThree);
    EXPECT_EQ(on.chosen, (CalendarSelection::Identifiers{"work", "home", "birthdays"}));
    // Ticking the calendar back on does not return to unchosen: the choice stays explicit, so a
    // new calendar is left out.
    EXPECT_NE(on, CalendarSelection::unchosen());
    EXPECT_FALSE(on.includes("added-later"));
    EXPECT_EQ(on.summary(kThree),
              "Reading 3 of 3. Now that you have picked, a calendar added later stays off until you tick it too.");
    // The value itself is not changed.
    EXPECT_EQ(off.chosen->size(), 2u);
}

TEST(CalendarSelectionTest, SwitchingOnFromUnchosenStillChoosesEveryListedCalendar) {
    const CalendarSelection selection = CalendarSelection::unchosen().setting("work", true, kThree);
    EXPECT_EQ(selection.chosen, (CalendarSelection::Identifiers{"work", "home", "birthdays"}));
    // A calendar that is not listed can be switched on as well.
    EXPECT_TRUE(selection.setting("unlisted", true, kThree).includes("unlisted"));
    // Switching off an identifier that was never in the set gives back an equal selection.
    EXPECT_EQ(selection.setting("unlisted", false, kThree), selection);
}

TEST(CalendarSelectionTest, NothingTickedReadsNothing) {
    // An explicit empty set, unlike unchosen, reads nothing.
    const CalendarSelection empty{CalendarSelection::Identifiers{}};
    EXPECT_TRUE(empty.readsNothing());
    for (const std::string& id : kThree) EXPECT_FALSE(empty.includes(id));
    const std::string nothing = "Nothing is ticked, so the calendar shows no events. Tick one to bring it back.";
    EXPECT_EQ(empty.summary(kThree), nothing);
    // Identifiers that are no longer listed do not count.
    const CalendarSelection stale{CalendarSelection::Identifiers{"deleted-1", "deleted-2"}};
    // readsNothing only checks whether the set is empty, while summary counts just the identifiers
    // still listed, so stale ones read as nothing in the text alone.
    EXPECT_FALSE(stale.readsNothing());
    EXPECT_EQ(stale.summary(kThree), nothing);
    EXPECT_EQ(CalendarSelection::unchosen().setting("work", false, {"work"}).summary({"work"}), nothing);
}

TEST(CalendarSelectionTest, SummaryCountsListedEntriesWithDuplicates) {
    const CalendarSelection selection{CalendarSelection::Identifiers{"a", "gone"}};
    // Counting runs over the listed entries, so the duplicated "a" counts twice toward 2 of 3 and
    // the unlisted "gone" not at all.
    EXPECT_EQ(selection.summary({"a", "a", "b"}),
              "Reading 2 of 3. Now that you have picked, a calendar added later stays off until you tick it too.");
}

TEST(CalendarSelectionTest, StoredFormIsSortedAndReadsBack) {
    const CalendarSelection selection{CalendarSelection::Identifiers{"b", "a", "c"}};
    EXPECT_EQ(selection.stored(), (Ids{"a", "b", "c"}));
    EXPECT_EQ(CalendarSelection::fromStored(selection.stored()), selection);
    EXPECT_EQ(CalendarSelection::fromStored(std::nullopt), CalendarSelection::unchosen());
    // Duplicates collapse on reading back, and an empty stored list is an explicit empty choice,
    // not unchosen.
    EXPECT_EQ(CalendarSelection::fromStored(Ids{"b", "a", "b"}).stored(), (Ids{"a", "b"}));
    EXPECT_TRUE(CalendarSelection::fromStored(Ids{}).readsNothing());
    // The standard text order: by Unicode scalars of the composed form.
    EXPECT_EQ(CalendarSelection::fromStored(Ids{"\u00E9", "z", "E", "e\u0301x"}).stored(),
              (Ids{"E", "z", "\u00E9", "e\u0301x"}));
    // Canonically equivalent identifiers are one calendar.
    const CalendarSelection composed = CalendarSelection::fromStored(Ids{"caf\u00E9", "cafe\u0301"});
    // Both spellings normalize to one identifier, and includes matches either form.
    EXPECT_EQ(composed.chosen->size(), 1u);
    EXPECT_TRUE(composed.includes("cafe\u0301"));
}

}  // namespace
}  // namespace corvane
