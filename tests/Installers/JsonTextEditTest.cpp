/*
 * Checks JsonTextEdit, which edits a JSON text so it holds a new value while changing only the
 * bytes that differ, and which finds keys named twice. rewritten gives edited text only when the
 * new value can be reached by taking members or elements out and changing values in place. Adding,
 * reordering, duplicate keys, unparseable text, or a value that would not read back the same all
 * give nullopt, so the caller writes the value anew. repeatedKey names the first key that repeats
 * inside one object, with its line. Each test loops over a table of named cases under
 * SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Installers/JsonTextEdit.h"

namespace corvane {
namespace {

using nlohmann::json;

// A change kept byte for byte: everything it leaves alone stays as the text had it.
TEST(JsonTextEditTest, WhatTheChangeLeavesAloneKeepsItsBytes) {
    struct Case {
        const char* name;
        std::string text;
        // The value the text should hold once edited. The json type keeps object keys in its own
        // sorted order, so the first case passes even though the text lists "b" before "a": order
        // in the text is kept, not compared.
        json after;
        // The exact bytes wanted, including whitespace, line endings and the byte-order mark. When
        // a member goes, the comma and line beside it go with it: removing the last member also
        // drops the comma before it and keeps the "\r\n" endings.
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nothing changed", "{ \"b\" :1,\"a\":[ 1 ,2] }\n", json{{"a", {1, 2}}, {"b", 1}},
         "{ \"b\" :1,\"a\":[ 1 ,2] }\n"},
        {"a middle member taken out", "{\n  \"z\": 1,\n  \"hooks\": {},\n  \"a\": 2\n}", json{{"z", 1}, {"a", 2}},
         "{\n  \"z\": 1,\n  \"a\": 2\n}"},
        {"the first member taken out", "{\n  \"hooks\": 0,\n  \"z\": 1\n}\n", json{{"z", 1}}, "{\n  \"z\": 1\n}\n"},
        {"the last member taken out", "{\r\n\t\"z\": 1,\r\n\t\"hooks\": 0\r\n}\r\n", json{{"z", 1}},
         "{\r\n\t\"z\": 1\r\n}\r\n"},
        {"every member taken out", "  {\n  \"hooks\": 0\n}  ", json::object(), "  {}  "},
        {"a string changed in place", "{\"s\": {\"command\": \"a/b\", \"type\": \"command\"}, \"m\": 1}",
         json{{"m", 1}, {"s", {{"command", "x/y \"q\""}, {"type", "command"}}}},
         "{\"s\": {\"command\": \"x/y \\\"q\\\"\", \"type\": \"command\"}, \"m\": 1}"},
        {"elements taken out of an array", "[1, {\"x\": 2}, 3, 4]", json{1, 3}, "[1, 3]"},
        {"an element changed in place among equal ones", "[ {\"a\": 1, \"b\": 2}, 5 ]", json{{{"a", 1}}, 5},
         "[ {\"a\": 1}, 5 ]"},
        {"a value emptied", "{\"a\": [1, 2]}", json{{"a", json::array()}}, "{\"a\": []}"},
        {"a value of another kind", "{\"a\": [1, 2]}", json{{"a", "x"}}, "{\"a\": \"x\"}"},
        {"escaped keys", "{\"\\u0041\": 1, \"b\": 2}", json{{"A", 1}}, "{\"\\u0041\": 1}"},
        {"an element taken out beside one changed in place", "[1, [2, 3]]", json::array({json{2}}), "[[2]]"},
        {"of two groups, the one that keeps the most changed in place",
         "[\n  {\"hooks\": [{\"command\": \"ours\"}]},\n  {\"hooks\": [{\"command\": \"theirs\"}, {\"command\": "
         "\"ours\"}]}\n]",
         json::array({{{"hooks", json::array({{{"command", "theirs"}}})}}}),
         "[\n  {\"hooks\": [{\"command\": \"theirs\"}]}\n]"},
        {"a byte-order mark", "\xEF\xBB\xBF{\n  \"z\": 1,\n  \"hooks\": 0\n}\n", json{{"z", 1}},
         "\xEF\xBB\xBF{\n  \"z\": 1\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optionals, so a nullopt result fails against the expected text rather
        // than being skipped.
        EXPECT_EQ(JsonTextEdit::rewritten(c.text, c.after), c.expected);
    }
}

// A change that adds, moves or builds anew is no change kept byte for byte.
TEST(JsonTextEditTest, AChangeThatAddsOrMovesIsLeftToBeWrittenAnew) {
    struct Case {
        const char* name;
        std::string text;
        json after;
    };
    // A key named twice gives nullopt even though the target could be had by dropping one of them.
    // Growing an array while shrinking one of its elements also gives nullopt.
    const std::vector<Case> cases = {
        {"a member added", "{\"a\": 1}", json{{"a", 1}, {"b", 2}}},
        {"an element added", "[1]", json{1, 2}},
        {"elements moved", "[1, 2]", json{2, 1}},
        {"a container where a string was", "{\"a\": \"x\"}", json{{"a", {{"b", 1}}}}},
        {"a key named twice", "{\"a\": 1, \"a\": 2, \"b\": 3}", json{{"a", 2}}},
        {"not JSON", "{\"a\": ", json{{"a", 1}}},
        {"more elements than were there, beside one taken out", "[1, [2, 3]]", json{json{2}, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonTextEdit::rewritten(c.text, c.after), std::nullopt);
    }
}

// The text given reads back as the value meant: a value the JSON layer cannot write as it is (a
// string that is not UTF-8, a number JSON has no word for) gives none.
TEST(JsonTextEditTest, WhatDoesNotReadBackAsTheValueMeantIsNotGiven) {
    // Both values differ from the text in "a" and drop "c". rewritten refuses them rather than
    // give text that would not parse back to the value meant.
    const std::vector<std::pair<const char*, json>> cases = {
        {"a string that is not UTF-8", json{{"a", "caf\xE9"}, {"b", 1}}},
        {"a number JSON has no word for", json{{"a", std::numeric_limits<double>::infinity()}, {"b", 1}}},
    };
    for (const auto& [name, after] : cases) {
        SCOPED_TRACE(name);
        // One source text serves both cases, so only the unwritable value differs between them.
        EXPECT_EQ(JsonTextEdit::rewritten("{\"a\": \"x\", \"b\": 1, \"c\": 2}", after), std::nullopt);
    }
}

TEST(JsonTextEditTest, TheFirstKeyNamedTwiceIsFoundWithItsLine) {
    struct Case {
        const char* name;
        std::string text;
        // nullopt when no single object repeats a key. The same key in sibling or nested objects
        // is not a repeat. nullopt also when the text does not parse.
        std::optional<JsonTextEdit::RepeatedKey> repeated;
    };
    const std::vector<Case> cases = {
        {"none", "{\"a\": {\"a\": 1}, \"b\": [{\"a\": 1}, {\"a\": 2}]}", std::nullopt},
        {"at the top", "{\n  \"model\": \"a\",\n  \"x\": 1,\n  \"model\": \"b\"\n}",
         JsonTextEdit::RepeatedKey{"model", 4}},
        {"the earlier of two, in an inner object", "\xEF\xBB\xBF{\"b\": 1,\n\"env\": {\"X\": 1,\n\"X\": 2},\n\"b\": 2}",
         JsonTextEdit::RepeatedKey{"X", 3}},
        {"an escaped spelling of the same key", "[{\"A\": 1, \"\\u0041\": 2}]", JsonTextEdit::RepeatedKey{"A", 1}},
        {"not JSON", "{\"a\": 1, \"a\": ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonTextEdit::repeatedKey(c.text), c.repeated);
    }
}

}  // namespace
}  // namespace corvane
