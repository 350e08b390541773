// Multiple-choice questions an agent puts to the user through its question tool, as read from
// the tool's input and as carried in permission requests, the session store and the bridge.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Json.h"

namespace corvane {

// One choice of a question; identified by its label.
struct QuestionOption {
    std::string label{};
    std::optional<std::string> detail{};

    bool operator==(const QuestionOption&) const = default;
};

struct QuestionPrompt {
    std::string question{};
    std::optional<std::string> header{};  // a short title the agent gives the question
    std::vector<QuestionOption> options{};
    bool multiSelect = false;

    bool operator==(const QuestionPrompt&) const = default;

    // The prompts of a question tool's input object, in order. Malformed questions and options
    // are skipped; a malformed "questions" list as a whole yields none. Never fails.
    static std::vector<QuestionPrompt> parseAll(const nlohmann::json& toolInput);
    // The first prompt of parseAll, if any.
    static std::optional<QuestionPrompt> parse(const nlohmann::json& toolInput);
};

void fromJson(const JsonReader& r, QuestionOption& out);
void toJson(JsonWriter& w, const QuestionOption& value);
void fromJson(const JsonReader& r, QuestionPrompt& out);
void toJson(JsonWriter& w, const QuestionPrompt& value);

}  // namespace corvane
