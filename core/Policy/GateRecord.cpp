/*
 * Builds log records from live requests and turns a record back into a request for rule matching.
 * It also reads and writes records field by field. The JSON keys here are the gate file's format,
 * so renaming one breaks reading files already written.
 */
#include "Policy/GateRecord.h"

#include "Policy/PolicyRule.h"
#include "Policy/RiskAssessor.h"

namespace corvane {

GateRecord GateRecord::fromRequest(const PermissionRequest& request, GateOutcome outcome,
                                   std::optional<std::string> agent, Date decidedAt) {
    GateRecord record;
    // A fresh id each call, so two records of the same request still differ and never compare
    // equal by operator==.
    record.id = Uuid::random();
    record.toolName = request.toolName;
    record.subject = PolicyRule::subject(request);
    record.ruleText = PolicyRule::exactRuleText(request);
    record.outcome = outcome;
    // The reason is kept only when the assessor reports a risk; otherwise riskReason stays empty.
    if (auto risk = RiskAssessor::assess(request)) record.riskReason = std::move(risk->reason);
    record.agent = std::move(agent);
    record.decidedAt = decidedAt;
    return record;
}

PermissionRequest GateRecord::asRequest() const {
    // The request's id is the record's id as a string and its rule text is the stored ruleText; a
    // record with no subject yields a request with neither command nor target.
    return PermissionRequest(id.uuidString(), toolName, ruleText, std::nullopt, std::nullopt, subject, std::nullopt,
                             subject, std::nullopt, decidedAt);
}

void fromJson(const JsonReader& r, GateRecord& out) {
    // Fills a local record and assigns it only at the end, so if reading a required field throws,
    // `out` keeps its old value.
    GateRecord record;
    record.id = r.required<Uuid>("id");
    record.toolName = r.required<std::string>("toolName");
    // Subject, riskReason and agent are optional, matching the empty optionals that toJson may
    // write for them.
    record.subject = r.optional<std::string>("subject");
    record.ruleText = r.required<std::string>("ruleText");
    record.outcome = r.required<GateOutcome>("outcome");
    record.riskReason = r.optional<std::string>("riskReason");
    record.agent = r.optional<std::string>("agent");
    record.decidedAt = r.required<Date>("decidedAt");
    out = std::move(record);
}

void toJson(JsonWriter& w, const GateRecord& value) {
    w.emptyObject();
    w.field("id", value.id);
    w.field("toolName", value.toolName);
    w.field("subject", value.subject);
    w.field("ruleText", value.ruleText);
    w.field("outcome", value.outcome);
    w.field("riskReason", value.riskReason);
    w.field("agent", value.agent);
    w.field("decidedAt", value.decidedAt);
}

}  // namespace corvane
