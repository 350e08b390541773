#include <gtest/gtest.h>

#include "DecodeExpectations.h"
#include "Model/SessionStatus.h"

namespace corvane {
namespace {

TEST(SessionStatus, RawValuesRanksAndAttention) {
    struct Row {
        SessionStatus status;
        std::string_view raw;
        int rank;
        bool attention;
    };
    const Row rows[] = {
        {SessionStatus::starting, "starting", 1, false},
        {SessionStatus::running, "running", 1, false},
        {SessionStatus::needsAttention, "needsAttention", 0, true},
        {SessionStatus::waitingQuestion, "waitingQuestion", 0, true},
        {SessionStatus::idle, "idle", 2, false},
        {SessionStatus::done, "done", 3, false},
        {SessionStatus::error, "error", 4, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(toString(row.status), row.raw);
        EXPECT_EQ(fromString<SessionStatus>(row.raw), row.status);
        EXPECT_EQ(sortRank(row.status), row.rank);
        EXPECT_EQ(wantsAttention(row.status), row.attention);
        EXPECT_EQ(Json::decode<SessionStatus>("\"" + std::string(row.raw) + "\""), row.status);
    }
}

TEST(SessionStatus, RawValueMustMatchExactly) {
    for (std::string_view text : {"Running", "needs_attention", "NeedsAttention", "waiting", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fromString<SessionStatus>(text).has_value());
    }
}

}  // namespace
}  // namespace corvane
