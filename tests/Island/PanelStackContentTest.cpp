/*
 * Checks PanelStackContent::resolve, which picks from four flags what the panel stack shows: the
 * tab, attention only, or nothing.
 */
#include <gtest/gtest.h>

#include "Island/PanelStackContent.h"

namespace corvane {
namespace {

using C = PanelStackContent;

TEST(PanelStackContentTest, ResolveOrder) {
    struct Case {
        bool dictating, answering, demandsAttention, onboarding;
        C content;
    };
    // In these rows, onboarding shows attention only when attention is demanded and nothing
    // otherwise. Outside onboarding, answering hides the tab and shows attention only when not
    // also dictating. Without answering the tab shows whatever the other flags are.
    const Case cases[] = {
        {false, false, false, false, C::tab},        {false, false, true, false, C::tab},
        {true, false, true, true, C::attentionOnly},  // onboarding with attention, even while dictating
        {true, true, false, true, C::none},          {false, false, false, true, C::none},
        {true, true, false, false, C::none},         {true, true, true, false, C::none},
        {true, false, false, false, C::tab},         {true, false, true, false, C::tab},
        {false, true, false, false, C::none},        {false, true, true, false, C::attentionOnly},
    };
    for (const Case& c : cases) {
        // The trace prints the four flags as digits in field order, so a failing row can be found.
        SCOPED_TRACE(testing::Message() << c.dictating << c.answering << c.demandsAttention << c.onboarding);
        EXPECT_EQ(C::resolve({.dictating = c.dictating,
                              .answering = c.answering,
                              .demandsAttention = c.demandsAttention,
                              .onboarding = c.onboarding}),
                  c.content);
    }
}

}  // namespace
}  // namespace corvane
