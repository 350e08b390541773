/*
 * Builds, in one pass over the gate log, one entry per rule text: each automatic allow or denial
 * adds a match, and each always-allow moves the authored time to the earliest seen; other outcomes
 * create no entry.
 */
#include "Policy/RuleProvenance.h"

#include <algorithm>

#include "Policy/GateLog.h"

namespace corvane {

std::map<std::string, RuleProvenance> RuleProvenance::index(const GateLog& log) {
    std::map<std::string, RuleProvenance> result;
    for (const GateRecord& record : log.records) {
        switch (record.outcome) {
            case GateOutcome::autoAllowed:
            case GateOutcome::autoDenied: ++result[record.ruleText].matches; break;
            case GateOutcome::alwaysAllowed: {
                std::optional<Date>& authored = result[record.ruleText].authoredAt;
                // The earliest wins, whatever order the log holds.
                authored = authored ? std::min(*authored, record.decidedAt) : record.decidedAt;
                break;
            }
            case GateOutcome::allowedOnce:
            case GateOutcome::denied:
            case GateOutcome::deferred: break;
        }
    }
    return result;
}

}  // namespace corvane
