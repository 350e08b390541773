// The note a session keeps of a question that went away without an answer from the companion.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Foundation/RawValue.h"

namespace corvane {

struct QuestionReceipt {
    enum class Reason {
        ignored,      // answered in the agent's own terminal instead
        agentExited,  // the session ended before the user answered
    };

    std::string question{};
    std::optional<std::string> header{};
    Reason reason = Reason::ignored;
    Date at{};  // when the question went away

    // What became of the question, as a title line.
    std::string_view title() const;

    bool operator==(const QuestionReceipt&) const = default;
};

std::string_view toString(QuestionReceipt::Reason reason);
template <>
std::optional<QuestionReceipt::Reason> fromString<QuestionReceipt::Reason>(std::string_view rawValue);

void fromJson(const JsonReader& r, QuestionReceipt& out);
void toJson(JsonWriter& w, const QuestionReceipt& value);

}  // namespace corvane
