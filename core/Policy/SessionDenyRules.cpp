#include "Policy/SessionDenyRules.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Foundation/Sha256.h"
#include "Foundation/Text.h"

namespace corvane {

namespace {

// What tells one rule from another: its canonical text, its file and its folder.
std::string keyOf(const PolicyRule& rule) {
    const std::string canonical = rule.canonicalText();
    std::string key;
    // Made to its size: a key is kept for as long as its rule.
    key.reserve(canonical.size() + 2 +
                (rule.origin ? rule.origin->file.size() + rule.origin->folder.value_or("").size() : 0));
    key += canonical;
    key.push_back('\0');
    if (rule.origin) {
        key += rule.origin->file;
        key.push_back('\0');
        if (rule.origin->folder) key += *rule.origin->folder;
    }
    return key;
}

// The longest session id kept as it is. A call names its session with an id of any length; a
// longer one is kept as its digest, behind a NUL no id this short can match, so that calls with
// long ids take no more room than others and cannot fill the bound in a few calls.
constexpr std::size_t kLongestKeptId = 64;

std::string sessionKey(const std::string& id) {
    if (id.size() <= kLongestKeptId) return id;
    return std::string(1, '\0') + Sha256::hexDigest(id);
}

// The bytes an entry takes in its map beside what it holds: the node and its share of buckets.
constexpr std::size_t kEntryBytes = 64;

std::size_t textBytes(const PolicyRule& rule) {
    std::size_t bytes = rule.text.size() + rule.tool.size() + (rule.pattern ? rule.pattern->size() : 0);
    if (rule.origin) bytes += rule.origin->file.size() + (rule.origin->folder ? rule.origin->folder->size() : 0);
    return bytes;
}

}  // namespace

struct SessionDenyRules::State {
    // One rule, kept once for every list that holds it.
    struct Rule {
        PolicyRule rule;
        const std::string* key = nullptr;  // its key in `rules`
        std::size_t lists = 0;             // the lists that hold it
        std::uint64_t mark = 0;            // scratch of one operation, under the lock
    };
    using Rules = std::vector<Rule*>;
    // Lists are told apart by the rules they hold, in order.
    struct RulesOrder {
        bool operator()(const Rules& a, const Rules& b) const {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), std::less<Rule*>{});
        }
    };
    using Lists = std::map<Rules, std::size_t, RulesOrder>;  // each list and the sessions that hold it
    struct Session {
        Lists::iterator list;  // the rules it met, in the order first met; never empty
        std::uint64_t started = 0;
        Date judged;
    };
    using Sessions = std::unordered_map<std::string, Session>;

    explicit State(std::size_t bound) : bound(bound) {}

    const std::size_t bound;
    std::mutex lock;
    std::unordered_map<std::string, Rule> rules;
    Lists lists;
    Sessions sessions;
    std::size_t bytes = 0;
    std::uint64_t starts = 0;
    std::uint64_t marks = 0;

    static std::size_t listBytes(const Rules& list) {
        return kEntryBytes + sizeof(Lists::value_type) + list.size() * sizeof(Rule*);
    }
    static std::size_t sessionBytes(const std::string& id) {
        return kEntryBytes + sizeof(Sessions::value_type) + id.size();
    }

    // The rule's one entry, made when new (held by no list yet).
    Rule* intern(const PolicyRule& rule) {
        std::string key = keyOf(rule);
        const auto found = rules.find(key);
        if (found != rules.end()) return &found->second;
        const std::size_t size = kEntryBytes + sizeof(Rule) + key.size() + textBytes(rule);
        const auto made = rules.emplace(std::move(key), Rule{rule}).first;
        made->second.key = &made->first;
        bytes += size;
        return &made->second;
    }

    // The list of these rules, made when new, held once more.
    Lists::iterator hold(Rules list) {
        const auto [entry, made] = lists.try_emplace(std::move(list), 0);
        if (made) {
            for (Rule* rule : entry->first) ++rule->lists;
            bytes += listBytes(entry->first);
        }
        ++entry->second;
        return entry;
    }

    // Lets go of one hold of the list; what no one holds any more goes.
    void release(Lists::iterator list) {
        if (--list->second > 0) return;
        for (Rule* rule : list->first) {
            if (--rule->lists > 0) continue;
            bytes -= kEntryBytes + sizeof(Rule) + rule->key->size() + textBytes(rule->rule);
            rules.erase(rules.find(*rule->key));
        }
        bytes -= listBytes(list->first);
        lists.erase(list);
    }

    // The session now keeps `list`; with none it is dropped. Gives the session that follows.
    Sessions::iterator replace(Sessions::iterator session, Rules list) {
        if (list.empty()) return drop(session);
        return assign(session, hold(std::move(list)));
    }
    // The session now keeps a list held for it already. Gives the session that follows.
    Sessions::iterator assign(Sessions::iterator session, Lists::iterator held) {
        release(std::exchange(session->second.list, held));
        return std::next(session);
    }
    // The session keeps nothing any more. Gives the session that follows.
    Sessions::iterator drop(Sessions::iterator session) {
        const Lists::iterator previous = session->second.list;
        bytes -= sessionBytes(session->first);
        const auto next = sessions.erase(session);
        release(previous);
        return next;
    }

    void makeRoom(Date now, const FileRules& fileRules) {
        if (bytes <= bound) return;
        const std::size_t target = bound - bound / 8;
        for (const Sessions::iterator session : idleSessionsHeldByTheirFiles(now, fileRules)) {
            if (bytes <= target) return;
            drop(session);
        }
        std::vector<Sessions::iterator> order;
        order.reserve(sessions.size());
        for (auto session = sessions.begin(); session != sessions.end(); ++session) order.push_back(session);
        std::sort(order.begin(), order.end(), [](const Sessions::iterator& a, const Sessions::iterator& b) {
            return a->second.started > b->second.started;
        });
        for (const Sessions::iterator session : order) {
            if (bytes <= target) return;
            letGoOfFilesMetLast(session, target);
        }
    }

    // The sessions not judged for a while whose every rule its file holds now, the least
    // recently judged first.
    std::vector<Sessions::iterator> idleSessionsHeldByTheirFiles(Date now, const FileRules& fileRules) {
        std::vector<Sessions::iterator> idle;
        if (!fileRules) return idle;
        for (auto session = sessions.begin(); session != sessions.end(); ++session) {
            if (now.secondsSince(session->second.judged) > idleSeconds) idle.push_back(session);
        }
        if (idle.empty()) return idle;
        // Each file is read once, whatever number of rules and sessions name it.
        std::set<std::pair<std::string, std::optional<std::string>>> files;
        for (const Sessions::iterator& session : idle) {
            for (const Rule* rule : session->second.list->first) {
                if (rule->rule.origin) files.emplace(rule->rule.origin->file, rule->rule.origin->folder);
            }
        }
        const std::uint64_t held = ++marks;
        for (const auto& file : files) {
            for (const PolicyRule& rule : fileRules(PolicyRule::Origin{file.first, file.second})) {
                if (const auto found = rules.find(keyOf(rule)); found != rules.end()) found->second.mark = held;
            }
        }
        std::erase_if(idle, [held](const Sessions::iterator& session) {
            const Rules& list = session->second.list->first;
            return !std::all_of(list.begin(), list.end(), [held](const Rule* rule) { return rule->mark == held; });
        });
        std::sort(idle.begin(), idle.end(), [](const Sessions::iterator& a, const Sessions::iterator& b) {
            return a->second.judged < b->second.judged;
        });
        return idle;
    }

    // Takes from the session the rules of the files it met last until the bound holds again: one
    // file, then two more, four more and so on, so that a session that met many files is cut
    // short in a few steps; the file it met first goes only once it is the last, and with it the
    // session.
    void letGoOfFilesMetLast(Sessions::iterator session, std::size_t target) {
        using File = std::optional<std::pair<std::string_view, std::optional<std::string_view>>>;
        for (std::size_t batch = 1; bytes > target; batch *= 2) {
            const Rules& list = session->second.list->first;
            // Each rule's file, ranked by when the session first met it.
            std::map<File, std::size_t> ranks;
            std::vector<std::size_t> rankOf;
            rankOf.reserve(list.size());
            for (const Rule* rule : list) {
                File file;
                if (rule->rule.origin) file.emplace(rule->rule.origin->file, rule->rule.origin->folder);
                rankOf.push_back(ranks.try_emplace(file, ranks.size()).first->second);
            }
            const std::size_t kept = ranks.size() == 1 ? 0 : ranks.size() - std::min(batch, ranks.size() - 1);
            Rules rest;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (rankOf[i] < kept) rest.push_back(list[i]);
            }
            const bool emptied = rest.empty();
            replace(session, std::move(rest));
            if (emptied) return;
        }
    }
};

SessionDenyRules::SessionDenyRules(std::size_t bound) : state_(std::make_shared<State>(bound)) {}

std::vector<PolicyRule> SessionDenyRules::keep(const std::string& session, const std::vector<PolicyRule>& current,
                                               Date now, const FileRules& fileRules) const {
    const std::string key = sessionKey(session);
    State& state = *state_;
    const std::lock_guard guard(state.lock);
    // The rules in force, each once, in order.
    const std::uint64_t inForce = ++state.marks;
    State::Rules met;
    met.reserve(current.size());
    for (const PolicyRule& rule : current) {
        State::Rule* entry = state.intern(rule);
        if (entry->mark == inForce) continue;
        entry->mark = inForce;
        met.push_back(entry);
    }

    auto found = state.sessions.find(key);
    if (found == state.sessions.end()) {
        // A session that met no rule keeps nothing, and takes no room.
        if (met.empty()) return {};
        state.sessions.emplace(key, State::Session{state.hold(std::move(met)), ++state.starts, now});
        state.bytes += State::sessionBytes(key);
        state.makeRoom(now, fileRules);
        return {};
    }
    found->second.judged = now;
    const State::Rules& kept = found->second.list->first;
    std::vector<PolicyRule> gone;
    for (const State::Rule* rule : kept) {
        if (rule->mark != inForce) gone.push_back(rule->rule);
    }
    const std::uint64_t inKept = ++state.marks;
    for (State::Rule* rule : kept) rule->mark = inKept;
    State::Rules grown;
    for (State::Rule* rule : met) {
        if (rule->mark == inKept) continue;
        if (grown.empty()) grown = kept;
        grown.push_back(rule);
    }
    if (!grown.empty()) {
        state.replace(found, std::move(grown));
        state.makeRoom(now, fileRules);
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
    State& state = *state_;
    const std::lock_guard guard(state.lock);
    const std::uint64_t lifted = ++state.marks;
    bool any = false;
    for (auto& entry : state.rules) {
        const PolicyRule& rule = entry.second.rule;
        if (rule.origin && rule.origin->file == file && Text::nfc(rule.canonicalText()) == canonical) {
            entry.second.mark = lifted;
            any = true;
        }
    }
    if (!any) return;
    // Sessions share lists: what each list becomes is worked out once. The lists worked out are
    // held until the end, so that no list made meanwhile can take the place of one let go.
    struct Outcome {
        bool changed = false;
        std::optional<State::Lists::iterator> becomes;  // none: the session keeps nothing
    };
    std::map<const State::Rules*, Outcome> outcomes;
    std::vector<State::Lists::iterator> pinned;
    for (auto session = state.sessions.begin(); session != state.sessions.end();) {
        const State::Lists::iterator list = session->second.list;
        auto outcome = outcomes.find(&list->first);
        if (outcome == outcomes.end()) {
            Outcome made;
            State::Rules rest;
            for (State::Rule* rule : list->first) {
                if (rule->mark == lifted)
                    made.changed = true;
                else
                    rest.push_back(rule);
            }
            if (made.changed) {
                ++list->second;
                pinned.push_back(list);
                if (!rest.empty()) made.becomes = state.hold(std::move(rest));
            }
            outcome = outcomes.emplace(&list->first, made).first;
        }
        if (!outcome->second.changed) {
            ++session;
        } else if (!outcome->second.becomes) {
            session = state.drop(session);
        } else {
            ++(*outcome->second.becomes)->second;
            session = state.assign(session, *outcome->second.becomes);
        }
    }
    for (const auto& outcome : outcomes) {
        if (outcome.second.becomes) state.release(*outcome.second.becomes);
    }
    for (const State::Lists::iterator list : pinned) state.release(list);
}

std::size_t SessionDenyRules::sessionCount() const {
    const std::lock_guard guard(state_->lock);
    return state_->sessions.size();
}

std::size_t SessionDenyRules::bytes() const {
    const std::lock_guard guard(state_->lock);
    return state_->bytes;
}

}  // namespace corvane
