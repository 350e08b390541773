// The companion's set of agent sessions, keyed by session id, with the reducer that turns the
// stream of agent events into what the island shows, the queries the island reads, and the
// housekeeping that keeps the list tidy. Everything here is a pure function of the state and
// its arguments: no clock, no files, no process table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Model/AgentEvent.h"
#include "Model/PermissionRequest.h"
#include "Sessions/AgentSession.h"

namespace corvane {

struct SessionState {
    // A permission card: the session and its pending request.
    struct FocusedGate {
        std::string sessionID{};
        std::string requestID{};
        bool operator==(const FocusedGate&) const = default;
    };

    // The limits the reducer cuts prompt and reply lines and derived titles to.
    static constexpr std::size_t lineLimit = 200;
    static constexpr std::size_t titleLimit = 60;

    std::map<std::string, AgentSession> sessions{};

    bool operator==(const SessionState&) const = default;

    // --- The reducer
    // Applies one event to the session it names (creating it on its first event). The result
    // names the sessions the event showed to be replaced (ended as stale terminal siblings), in
    // ascending order; usually empty. Never fails: stale or unmatched events are ignored.
    std::vector<std::string> apply(const AgentEvent& event);

    // --- Lines (limits count grapheme clusters)
    // The summary shown while `card` waits, with the number of requests queued behind it.
    static std::string waitingLine(const PermissionRequest& card, std::int64_t behind);
    // Agent markdown as one line: fences, tables and rules dropped, heading marks removed,
    // bullets as "· ", cut at `limit` with "…".
    static std::string displayLine(std::string_view text, std::size_t limit);
    // White space collapsed into single spaces, cut at `limit` with "…".
    static std::string oneLine(std::string_view text, std::size_t limit);
    // A title from a prompt, cut at a word boundary when one lies in its second half.
    static std::string promptTitle(std::string_view prompt, std::size_t limit);

    // --- Queries, in display order: attention first, then by latest activity, then by id.
    std::vector<AgentSession> ordered() const;
    // The first session in display order with a pending request.
    std::optional<FocusedGate> focusedGate() const;
    // A session whose card was replaced since `shownBefore` (taken from shownCards) was read;
    // never one whose card is new.
    std::optional<FocusedGate> promotedGate(const std::map<std::string, std::string>& shownBefore) const;
    // Session id to pending request id, for every session with a pending request.
    std::map<std::string, std::string> shownCards() const;
    // Sessions that wait on the user.
    std::int64_t attentionCount() const;

    // --- Housekeeping. Durations are seconds; a session is older than D when
    //     now - lastActivity > D.
    // Quiet sessions whose agent process cannot be watched on its own (none known, no tty, or
    // shared with another session). Waiting and finished sessions are never named.
    std::vector<AgentSession> ttlEvictionCandidates(Date now, double olderThan) const;
    // Starting or running sessions that have gone quiet.
    std::vector<AgentSession> idleDemotionCandidates(Date now, double olderThan) const;
    // A restored set: old finished sessions dropped; no gate, question or receipt carried over;
    // waiting states idle; prompt lines and derived titles cleaned of host material.
    SessionState preparedForRestore(Date now, double retention) const;
    // Removes finished sessions older than `olderThan`; the number removed.
    std::int64_t prune(Date now, double olderThan);
};

void fromJson(const JsonReader& r, SessionState& out);
void toJson(JsonWriter& w, const SessionState& value);

}  // namespace corvane
