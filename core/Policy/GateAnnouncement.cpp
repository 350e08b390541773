/*
 * Builds the announcement in two steps. opening() names the agent and either the question or the
 * permission summary, each clamped to one line. text() then trims that opening and closes it with
 * a full stop unless it already ends in punctuation. Last, it appends the optional risk and hotkey
 * clauses.
 */
#include "Policy/GateAnnouncement.h"

#include "Foundation/Text.h"
#include "Model/PermissionRequest.h"

namespace corvane::GateAnnouncement {

namespace {

// One line of at most `clampLimit` characters, cut at a word where it can be.
std::string clamp(std::string_view text) {
    std::string collapsed = Text::collapseWhiteSpace(text);
    if (Text::graphemeCount(collapsed, clampLimit + 1) <= clampLimit) return collapsed;
    std::string head = Text::graphemePrefix(collapsed, clampLimit);
    // Cuts back to the last space so no word is left half read; with no space in the head, the
    // hard cut at the limit stays.
    if (const std::size_t space = head.rfind(' '); space != std::string::npos) head.resize(space);
    return Text::trimHorizontalWhiteSpace(head) + std::string(Text::kEllipsis);
}

std::string opening(std::string_view agent, const PermissionRequest& request) {
    std::string out(agent);
    if (request.question) {
        const std::size_t count = request.questions().size();
        // Both zero and one question read as "asks:", so a request whose question list is empty
        // still gets the single-question wording.
        if (count < 2) {
            out += " asks: ";
        } else {
            out += " asks " + std::to_string(count) + " questions, starting with: ";
        }
        out += clamp(request.question->question);
    } else {
        out += " needs permission: " + clamp(request.summary);
    }
    return out;
}

}  // namespace

std::string text(std::string_view agent, const PermissionRequest& request,
                 const std::optional<RiskAssessor::Risk>& risk, const std::optional<std::string>& hotkey) {
    std::string sentence = Text::trimSeparatorsAndLineBreaks(opening(agent, request));
    // E.g. "Claude Code asks: Proceed?" keeps its question mark, while "… needs permission: Run
    // ls" gains "."; an empty sentence stays empty.
    if (!sentence.empty() && sentence.back() != '.' && sentence.back() != '?' && sentence.back() != '!') {
        sentence += ".";
    }
    if (risk) sentence += " Risky — " + risk->reason + ".";
    if (hotkey) sentence += " Press " + *hotkey + " to answer.";
    return sentence;
}

}  // namespace corvane::GateAnnouncement
