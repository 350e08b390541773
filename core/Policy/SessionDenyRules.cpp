#include "Policy/SessionDenyRules.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "Foundation/Text.h"

namespace corvane {

namespace {

// What tells one rule from another: its canonical text, its file and its folder.
std::string keyOf(const PolicyRule& rule) {
    std::string key = rule.canonicalText();
    key.push_back('\0');
    if (rule.origin) {
        key += rule.origin->file;
        key.push_back('\0');
        if (rule.origin->folder) key += *rule.origin->folder;
    }
    return key;
}

}  // namespace

struct SessionDenyRules::State {
    struct Session {
        std::vector<PolicyRule> rules;  // in the order first met
        std::set<std::string> keys;
        std::uint64_t lastUse = 0;
    };

    std::mutex lock;
    std::map<std::string, Session> sessions;
    std::uint64_t uses = 0;

    // The session's entry, made (and room made for it) when it is new. The lock held.
    Session& session(const std::string& id) {
        auto found = sessions.find(id);
        if (found == sessions.end()) {
            if (sessions.size() >= maxSessions) {
                sessions.erase(std::min_element(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
                    return a.second.lastUse < b.second.lastUse;
                }));
            }
            found = sessions.emplace(id, Session{}).first;
        }
        found->second.lastUse = ++uses;
        return found->second;
    }
};

SessionDenyRules::SessionDenyRules() : state_(std::make_shared<State>()) {}

std::vector<PolicyRule> SessionDenyRules::keep(const std::string& session,
                                               const std::vector<PolicyRule>& current) const {
    std::set<std::string> now;
    for (const PolicyRule& rule : current) now.insert(keyOf(rule));

    const std::lock_guard guard(state_->lock);
    State::Session& kept = state_->session(session);
    std::vector<PolicyRule> gone;
    for (const PolicyRule& rule : kept.rules) {
        if (!now.contains(keyOf(rule))) gone.push_back(rule);
    }
    for (const PolicyRule& rule : current) {
        if (kept.rules.size() >= maxRulesPerSession) break;
        if (kept.keys.insert(keyOf(rule)).second) kept.rules.push_back(rule);
    }
    return gone;
}

void SessionDenyRules::lift(std::string_view file, std::string_view ruleText) const {
    std::string canonical;
    try {
        canonical = Text::nfc(PolicyRule::parse(ruleText).canonicalText());
    } catch (const PolicyRule::ParseError&) {
        return;
    }
    const std::lock_guard guard(state_->lock);
    for (auto& [id, kept] : state_->sessions) {
        std::erase_if(kept.rules, [&](const PolicyRule& rule) {
            const bool lifted =
                rule.origin && rule.origin->file == file && Text::nfc(rule.canonicalText()) == canonical;
            if (lifted) kept.keys.erase(keyOf(rule));
            return lifted;
        });
    }
}

std::size_t SessionDenyRules::sessionCount() const {
    const std::lock_guard guard(state_->lock);
    return state_->sessions.size();
}

}  // namespace corvane
