/*
 * Maps a policy verdict on a voice proposal's request onto perform, ask or refuse, and decides
 * whether an ask offers a standing rule.
 */
#include "Voice/VoiceActionOutcome.h"

#include "Foundation/Overloaded.h"
#include "Model/PermissionRequest.h"
#include "Policy/PolicyEngine.h"
#include "Policy/RuleGeneralizer.h"

namespace corvane {

// Ask and Refused both give false here.
bool VoiceActionOutcome::performsImmediately() const { return std::holds_alternative<Perform>(value); }

VoiceActionOutcome VoiceActionOutcome::resolve(const PolicyVerdict& verdict, const PermissionRequest& request,
                                               bool offersStandingPermission) {
    return std::visit(Overloaded{
                          [](const PolicyVerdict::Allow& allow) { return VoiceActionOutcome{Perform{allow.rule}}; },
                          [](const PolicyVerdict::Deny& deny) { return VoiceActionOutcome{Refused{deny.rule}}; },
                          [&](const PolicyVerdict::Ask& ask) {
                              std::optional<RuleCandidate> always;
                              // A risk reason in the verdict blocks the offer even when the caller
                              // allows one. Without an offer, `always` stays empty.
                              if (!ask.risk && offersStandingPermission) {
                                  always = RuleGeneralizer::recommended(request);
                              }
                              return VoiceActionOutcome{Ask{ask.risk, std::move(always)}};
                          },
                      },
                      verdict.value());
}

}  // namespace corvane
