/*
 * Checks the messages TrayIngestResult and TrayRelocationResult build from what succeeded and a
 * list of failures. No failures means no message, however much succeeded. One failure is named on
 * its own. Several failures are counted, and only the first is named.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Tray/TrayIngestResult.h"
#include "Tray/TrayRelocationResult.h"

namespace corvane {
namespace {

// Shared failures, each given as a file name and an error description.
const TrayIngestResult::Failure kDenied{"x.png", "Permission denied"};
const TrayIngestResult::Failure kFull{"y.mov", "No space left on device"};

TEST(TrayResultMessageTest, IngestNamesTheFirstFailureAndCountsSeveral) {
    struct Case {
        TrayIngestResult result;
        std::optional<std::string> message;
    };
    // The success count never shows in the text: rows with 0, 2 or 5 successes differ only by
    // failure count, so three failures read "3 items". Empty name and reason strings still keep
    // the fixed wording.
    const Case cases[] = {
        {{0, {}}, std::nullopt},
        {{4, {}}, std::nullopt},
        {{0, {kDenied}}, "Couldn't add x.png: Permission denied"},
        {{2, {kDenied}}, "Couldn't add x.png: Permission denied"},
        {{0, {kDenied, kFull}}, "Couldn't add 2 items — x.png: Permission denied"},
        {{5, {kDenied, kFull, kFull}}, "Couldn't add 3 items — x.png: Permission denied"},
        {{0, {{"", ""}}}, "Couldn't add : "},
        {{0, {{"caf\xe9.txt", "Permission denied"}}}, "Couldn't add caf\xEF\xBF\xBD.txt: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.value_or("no message"));
        EXPECT_EQ(c.result.message(), c.message);
    }
}

TEST(TrayResultMessageTest, RelocationNamesTheDestinationAndTheFirstFailure) {
    const TrayRelocationResult::Failure denied{"x.png", "Permission denied"};
    const TrayRelocationResult::Failure exists{"a.txt", "File exists"};
    struct Case {
        TrayRelocationResult result;
        std::optional<std::string> message;
    };
    // The third field is the destination, which appears in every relocation message. The last row
    // shows that both the file name's and the destination's bytes are rewritten too.
    const Case cases[] = {
        {{{}, {}, "Desktop"}, std::nullopt},
        {{{"a.txt", "b.txt"}, {}, "Desktop"}, std::nullopt},
        {{{}, {denied}, "Desktop"}, "Couldn't move x.png to Desktop: Permission denied"},
        {{{"b.txt"}, {denied}, "Desktop"}, "Couldn't move x.png to Desktop: Permission denied"},
        {{{}, {denied, exists}, "Desktop"}, "Couldn't move 2 items to Desktop. x.png: Permission denied"},
        {{{"b.txt"}, {exists, denied, denied}, "Projects"}, "Couldn't move 3 items to Projects. a.txt: File exists"},
        {{{}, {{"\xff", "Permission denied"}}, "D\xc3"},
         "Couldn't move \xEF\xBF\xBD to D\xEF\xBF\xBD: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.value_or("no message"));
        EXPECT_EQ(c.result.message(), c.message);
    }
}

}  // namespace
}  // namespace corvane
