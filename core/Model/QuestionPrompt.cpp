/*
 * Turns a tool's raw input JSON into question prompts, dropping malformed entries instead of
 * failing the whole input. parseAll walks the "questions" array, parsePrompt checks each entry,
 * and parseOption checks each option, each level discarding what it cannot use. The stored form
 * read and written by fromJson and toJson is strict instead: it requires its keys and names the
 * option text "detail".
 */
#include "Model/QuestionPrompt.h"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

// The tool's own form names the option text "description"; the stored form says "detail".
std::optional<QuestionOption> parseOption(const nlohmann::json& object) {
    // The label must be a non-empty string; an option without one is dropped.
    auto label = object.find("label");
    if (label == object.end() || !label->is_string()) return std::nullopt;
    QuestionOption option;
    option.label = label->get<std::string>();
    if (option.label.empty()) return std::nullopt;
    auto description = object.find("description");
    // An empty description is treated as none: {"label":"Yes","description":""} gives option Yes
    // with no detail.
    if (description != object.end() && description->is_string() &&
        !description->get_ref<const std::string&>().empty()) {
        option.detail = description->get<std::string>();
    }
    return option;
}

bool isListOfObjects(const nlohmann::json& value) {
    // An empty array passes, while one non-object element rejects the whole list rather than just
    // that element.
    if (!value.is_array()) return false;
    for (const auto& element : value) {
        if (!element.is_object()) return false;
    }
    return true;
}

std::optional<QuestionPrompt> parsePrompt(const nlohmann::json& object) {
    auto question = object.find("question");
    if (question == object.end() || !question->is_string()) return std::nullopt;
    auto options = object.find("options");
    // A number among the options rejects the whole prompt, while an object with a bad label only
    // loses that option.
    if (options == object.end() || !isListOfObjects(*options)) return std::nullopt;

    QuestionPrompt prompt;
    prompt.question = question->get<std::string>();
    for (const auto& element : *options) {
        if (auto option = parseOption(element)) prompt.options.push_back(std::move(*option));
    }
    // A prompt whose options all failed to parse is dropped.
    if (prompt.options.empty()) return std::nullopt;

    auto header = object.find("header");
    if (header != object.end() && header->is_string()) prompt.header = header->get<std::string>();
    auto multiSelect = object.find("multiSelect");
    // Only a real boolean true counts; a missing key or the string "true" gives false.
    prompt.multiSelect = multiSelect != object.end() && multiSelect->is_boolean() && multiSelect->get<bool>();
    return prompt;
}

}  // namespace

std::vector<QuestionPrompt> QuestionPrompt::parseAll(const nlohmann::json& toolInput) {
    std::vector<QuestionPrompt> prompts;
    // Input that is not an object, or lacks a valid "questions" list, gives no prompts.
    if (!toolInput.is_object()) return prompts;
    auto questions = toolInput.find("questions");
    if (questions == toolInput.end() || !isListOfObjects(*questions)) return prompts;
    for (const auto& element : *questions) {
        if (auto prompt = parsePrompt(element)) prompts.push_back(std::move(*prompt));
    }
    return prompts;
}

std::optional<QuestionPrompt> QuestionPrompt::parse(const nlohmann::json& toolInput) {
    // Parses every prompt but keeps only the first.
    auto prompts = parseAll(toolInput);
    if (prompts.empty()) return std::nullopt;
    return std::move(prompts.front());
}

void fromJson(const JsonReader& r, QuestionOption& out) {
    QuestionOption value;
    value.label = r.required<std::string>("label");
    value.detail = r.optional<std::string>("detail");
    out = std::move(value);
}

void toJson(JsonWriter& w, const QuestionOption& value) {
    w.emptyObject();
    w.field("label", value.label);
    w.field("detail", value.detail);
}

void fromJson(const JsonReader& r, QuestionPrompt& out) {
    QuestionPrompt value;
    value.question = r.required<std::string>("question");
    value.header = r.optional<std::string>("header");
    value.options = r.required<std::vector<QuestionOption>>("options");
    // Unlike the tool's form, the stored form requires multiSelect and gives it no default.
    value.multiSelect = r.required<bool>("multiSelect");
    out = std::move(value);
}

void toJson(JsonWriter& w, const QuestionPrompt& value) {
    w.emptyObject();
    w.field("question", value.question);
    w.field("header", value.header);
    w.field("options", value.options);
    w.field("multiSelect", value.multiSelect);
}

}  // namespace corvane
