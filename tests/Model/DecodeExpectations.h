// Table helpers for the model tests: what a JSON text must fail with when decoded.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Json.h"

namespace corvane::testsupport {

struct DecodeFailureCase {
    std::string name;
    std::string json;
    DecodeError::Kind kind;
    std::string path;  // as describeCodingPath renders it
    std::optional<std::string> description = std::nullopt;
};

// The error of decoding `json` as T, or nothing (with a test failure) when it decodes.
template <class T>
std::optional<DecodeError> decodeFailure(std::string_view json) {
    try {
        (void)Json::decode<T>(json);
    } catch (const DecodeError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded without error: " << json;
    return std::nullopt;
}

template <class T>
void expectDecodeFailures(const std::vector<DecodeFailureCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.json);
        auto error = decodeFailure<T>(c.json);
        if (!error) continue;
        EXPECT_EQ(error->kind, c.kind) << error->what();
        EXPECT_EQ(describeCodingPath(error->codingPath), c.path) << error->what();
        if (c.description) {
            EXPECT_EQ(error->description, *c.description);
        }
    }
}

// Encodes compact in declaration order, as the bridge does (without escaping slashes).
template <class T>
std::string compactJson(const T& value) {
    return Json::encode(value, JsonOutput{JsonStyle::compact, false});
}

template <class T>
T roundTripped(const T& value) {
    return Json::decode<T>(compactJson(value));
}

}  // namespace corvane::testsupport
