#include <gtest/gtest.h>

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
        json after;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    const std::vector<Case> cases = {
        {"a member added", "{\"a\": 1}", json{{"a", 1}, {"b", 2}}},
        {"an element added", "[1]", json{1, 2}},
        {"elements moved", "[1, 2]", json{2, 1}},
        {"a container where a string was", "{\"a\": \"x\"}", json{{"a", {{"b", 1}}}}},
        {"a key named twice", "{\"a\": 1, \"a\": 2, \"b\": 3}", json{{"a", 2}}},
        {"not JSON", "{\"a\": ", json{{"a", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonTextEdit::rewritten(c.text, c.after), std::nullopt);
    }
}

}  // namespace
}  // namespace corvane
