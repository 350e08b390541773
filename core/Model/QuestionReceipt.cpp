/*
 * Gives a question receipt its title line, maps its reason to and from the raw strings used in
 * JSON, and reads and writes the receipt as a JSON object. fromJson fills a fresh value field by
 * field and assigns it to out only after all four fields are read.
 */
#include "Model/QuestionReceipt.h"

namespace corvane {

std::string_view QuestionReceipt::title() const {
    switch (reason) {
        case Reason::ignored: return "Asked in its terminal instead";
        case Reason::agentExited: return "Exited before you answered";
    }
    // Reached only for a value outside the enum's two cases; such a value gets the same title as
    // ignored.
    return "Asked in its terminal instead";
}

// The raw strings each reason is written as and read back from; renaming one stops older stored
// text from matching and fromString then gives nothing.
constexpr RawValueTable<QuestionReceipt::Reason, 2> kReasonRawValues({
    {QuestionReceipt::Reason::ignored, "ignored"},
    {QuestionReceipt::Reason::agentExited, "agentExited"},
});

std::string_view toString(QuestionReceipt::Reason reason) { return kReasonRawValues.toString(reason); }

template <>
std::optional<QuestionReceipt::Reason> fromString<QuestionReceipt::Reason>(std::string_view rawValue) {
    return kReasonRawValues.fromString(rawValue);
}

void fromJson(const JsonReader& r, QuestionReceipt& out) {
    QuestionReceipt value;
    value.question = r.required<std::string>("question");
    value.header = r.optional<std::string>("header");
    value.reason = r.required<QuestionReceipt::Reason>("reason");
    value.at = r.required<Date>("at");
    out = std::move(value);
}

void toJson(JsonWriter& w, const QuestionReceipt& value) {
    w.emptyObject();
    w.field("question", value.question);
    w.field("header", value.header);
    w.field("reason", value.reason);
    w.field("at", value.at);
}

}  // namespace corvane
