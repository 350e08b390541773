/*
 * Checks PermissionQueue, an ordered queue of permission requests with ids, through append,
 * remove, takeFront, iteration, copying and a JSON round trip. bashRequest builds a request whose
 * command defaults to the one the first test reads back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionEvents.h"
#include "Sessions/PermissionQueue.h"

namespace corvane {
namespace {

using testsupport::bashRequest;

std::vector<std::string> ids(const PermissionQueue& queue) {
    std::vector<std::string> result;
    for (const PermissionRequest& request : queue) result.push_back(request.id);
    return result;
}

// append returns false and leaves the queue unchanged when the id is already queued, so the first
// a keeps its command. remove returns whether anything went. An id taken from the front may be
// appended again, at the back.
TEST(PermissionQueueTest, KeepsOrderRefusesAQueuedIdAndTakesFromTheFront) {
    PermissionQueue queue;
    EXPECT_TRUE(queue.append(bashRequest("a")));
    EXPECT_TRUE(queue.append(bashRequest("b")));
    EXPECT_FALSE(queue.append(bashRequest("a", "another command")));
    EXPECT_TRUE(queue.append(bashRequest("c")));
    EXPECT_EQ(ids(queue), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(queue.front().command, "npm test");

    EXPECT_TRUE(queue.remove("b"));
    EXPECT_FALSE(queue.remove("b"));
    EXPECT_FALSE(queue.contains("b"));
    EXPECT_EQ(queue.takeFront().id, "a");
    EXPECT_FALSE(queue.contains("a"));
    EXPECT_TRUE(queue.append(bashRequest("a")));  // taken out, it may queue again
    EXPECT_EQ(ids(queue), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(queue.size(), 2u);
}

// Building from a list keeps duplicate ids, unlike append. Each remove drops the oldest match, so
// the second a survives the first remove.
TEST(PermissionQueueTest, AStoredQueueWithAnIdTwiceLosesTheOlderFirst) {
    PermissionQueue queue{bashRequest("a", "first"), bashRequest("b"), bashRequest("a", "second")};
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_TRUE(queue.remove("a"));
    EXPECT_EQ(ids(queue), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(std::next(queue.begin())->command, "second");
    EXPECT_TRUE(queue.contains("a"));
    EXPECT_TRUE(queue.remove("a"));
    EXPECT_FALSE(queue.contains("a"));
}

// A copy changes independently of its source. The JSON form is the same array that a vector of the
// requests gives, and it decodes back to an equal queue.
TEST(PermissionQueueTest, CopiesAreIndependentAndTheJsonIsAnArrayInOrder) {
    const PermissionQueue original{bashRequest("a"), bashRequest("b")};
    PermissionQueue copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_TRUE(copy.remove("a"));
    EXPECT_TRUE(copy.append(bashRequest("c")));
    EXPECT_EQ(ids(original), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ids(copy), (std::vector<std::string>{"b", "c"}));
    copy = original;
    EXPECT_EQ(copy.takeFront().id, "a");

    const std::string text = Json::encode(original, JsonOutput{});
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text, Json::encode(std::vector<PermissionRequest>(original.begin(), original.end()), JsonOutput{}));
    EXPECT_EQ(Json::decode<PermissionQueue>(text), original);
}

}  // namespace
}  // namespace corvane
