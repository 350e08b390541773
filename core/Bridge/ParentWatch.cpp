#include "Bridge/ParentWatch.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "Foundation/Path.h"
#include "Sessions/LinuxProcessTable.h"

namespace corvane {

namespace {

class RealSystem final : public ParentWatch::System {
public:
    std::int32_t parentID() const override { return static_cast<std::int32_t>(::getppid()); }

    Descriptor openDescriptor(std::int32_t pid) const override {
#ifdef SYS_pidfd_open
        return Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u)));
#else
        (void)pid;
        errno = ENOSYS;
        return Descriptor();
#endif
    }

    std::optional<std::int32_t> parentOf(std::int32_t pid) const override { return LinuxProcessTable::parent(pid); }

    std::optional<std::vector<std::string>> arguments(std::int32_t pid) const override {
        return LinuxProcessTable::arguments(pid);
    }

    std::optional<Membership> membership(std::int32_t pid) const override {
        const pid_t group = ::getpgid(static_cast<pid_t>(pid));
        const pid_t session = ::getsid(static_cast<pid_t>(pid));
        if (group < 0 || session < 0) return std::nullopt;
        return Membership{.group = group, .session = session};
    }
};

// Shells that run a command given with "-c", by the names their programs go by.
constexpr std::array<std::string_view, 16> kShells = {"ash",  "bash",  "csh",  "dash",  "fish", "ksh",  "ksh93", "mksh",
                                                      "oksh", "pdksh", "posh", "rbash", "sh",   "tcsh", "yash",  "zsh"};

}  // namespace

const ParentWatch::System& ParentWatch::System::real() {
    static const RealSystem system;
    return system;
}

ParentWatch::Start ParentWatch::Start::seen(std::int32_t self, std::int32_t parent,
                                            const std::optional<ProcessSnapshot>& processes,
                                            std::optional<std::int32_t> agent) {
    Start start{.parent = parent, .agent = agent, .self = self};
    if (!processes) return start;
    if (auto entry = processes->entry(parent)) start.parentsParent = entry->ppid;
    if (agent) {
        const auto named = [&](const ProcessSnapshot::Entry& entry) { return entry.pid == *agent; };
        start.agentWasAncestor = processes->ancestor(self, maxAgentHops, named).has_value();
    }
    return start;
}

ParentWatch::ParentWatch(Start start, const System& system)
    : system_(system), parent_(start.parent), recognisedAgent_(start.recognisedAgent) {
    followParents(start.parentsParent);
    if (goneAtStart_ || !start.agent || *start.agent <= 1) return;
    if (*start.agent == parent_ || start.agent == shellParent_) return;  // watched already
    followAgent(*start.agent, start.agentWasAncestor, start.self);
}

void ParentWatch::followParents(std::optional<std::int32_t> parentsParent) {
    const Outcome parentOutcome = follow(
        parent_, [&] { return system_.parentID() == parent_ ? Outcome::watched : Outcome::gone; }, parentByID_);
    if (parentOutcome != Outcome::watched) return;

    // A shell started only to run the tool waits for it whatever becomes of the agent above it.
    const auto arguments = system_.arguments(parent_);
    if (!arguments || !isCommandShell(*arguments)) return;
    parentIsCommandShell_ = true;
    const std::optional<std::int32_t> above = system_.parentOf(parent_);
    if (!above) return;
    aboveShell_ = above;
    // Once the agent has ended, its shell has another parent.
    if (parentsParent && *parentsParent > 1 && *above != *parentsParent) {
        goneAtStart_ = true;
        return;
    }
    // Process 1 never ends, and a shell handed to it tells nothing more of its agent.
    if (*above <= 1) return;
    const Outcome aboveOutcome = follow(
        *above,
        [&] {
            const auto now = system_.parentOf(parent_);
            if (!now) return Outcome::unknown;
            return *now == *above ? Outcome::watched : Outcome::gone;
        },
        shellParentByID_);
    if (aboveOutcome == Outcome::watched) shellParent_ = above;
}

void ParentWatch::followAgent(std::int32_t agent, bool wasAncestor, std::int32_t self) {
    Descriptor descriptor = system_.openDescriptor(agent);
    const int error = errno;
    // Opened before the look up the tree: an ancestor now was one before the tool began, so the
    // descriptor is the agent's and not a later holder's of the same id.
    if (isAncestor(agent)) {
        if (descriptor.isOpen()) {
            descriptors_.push_back(std::move(descriptor));
        } else {
            agentByID_ = true;
        }
        agent_ = agent;
        return;
    }
    // Not above the tool now. An agent that was as the tool began has ended since (the tool, or
    // what stood between, was handed to another parent as it did): no process has its id any
    // more, or a descriptor of it not yet reaped tells it has ended. So has one that ended as it
    // started the tool, before the tool could see it above: then the first process below it was
    // handed over before the tool began. Any other id tells nothing, whether or not a process has
    // it: a stale one, one inherited from another session or of another process namespace, or a
    // process that has taken over the id of the agent's.
    bool ended = false;
    if (descriptor.isOpen()) {
        pollfd entry{descriptor.get(), POLLIN, 0};
        ended = ::poll(&entry, 1, 0) == 1;
    } else {
        ended = error == ESRCH || !system_.parentOf(agent);  // by its id alone: no such process
    }
    if (ended && (wasAncestor || handedOver(agent, self))) goneAtStart_ = true;
}

bool ParentWatch::handedOver(std::int32_t agent, std::int32_t self) const {
    if (parentIsCommandShell_ && !aboveShell_) return false;
    const std::int32_t orphan = parentIsCommandShell_ ? parent_ : self;
    const std::int32_t adopter = parentIsCommandShell_ ? *aboveShell_ : parent_;
    if (orphan <= 1 || adopter <= 0) return false;  // 0: a parent outside the tool's process namespace
    const std::optional<System::Membership> own = system_.membership(orphan);
    const std::optional<System::Membership> adopters = system_.membership(adopter);
    if (!own || !adopters) return false;
    // In the group the vanished agent made, which its parent is not in: forked by another member
    // of it. In a session it did not make, which its parent is not in: forked in that session by
    // another process. Below process 1, in neither its group nor its session: not started by
    // process 1 in them, and not in a group of its own within its session either (only one that
    // process 1 started in a session of its own would look the same).
    if (own->group == agent && adopters->group != agent) return true;
    if (own->session != orphan && own->session != adopters->session) return true;
    if (adopter == 1) return own->group != adopters->group && own->session != adopters->session;
    // A shell the agent started in a session of its own (Claude Code starts each hook's shell so)
    // keeps nothing of the agent's group or session. Its parent now is no process the relay
    // recognises as the agent's, nor is any other above the tool: a subreaper (a user's service
    // manager) took it in.
    return own->session == orphan && !recognisedAgent_;
}

bool ParentWatch::isAncestor(std::int32_t pid) const {
    std::optional<std::int32_t> step = parent_;
    for (int hop = 0; hop < maxAgentHops && step && *step > 1; ++hop) {
        if (*step == pid) return true;
        step = system_.parentOf(*step);
    }
    return false;
}

template <class StillMeant>
ParentWatch::Outcome ParentWatch::follow(std::int32_t pid, StillMeant stillMeant, bool& byID) {
    Descriptor descriptor = system_.openDescriptor(pid);
    const int error = errno;
    const Outcome outcome = stillMeant();
    if (outcome != Outcome::watched) {
        if (outcome == Outcome::gone) goneAtStart_ = true;
        return outcome;
    }
    if (descriptor.isOpen()) {
        descriptors_.push_back(std::move(descriptor));
    } else if (error == ESRCH) {
        goneAtStart_ = true;
        return Outcome::gone;
    } else {
        byID = true;  // a kernel without process descriptors, or one that will not give them
    }
    return Outcome::watched;
}

UnixSocketClient::Watch ParentWatch::watch() const {
    UnixSocketClient::Watch result;
    for (const Descriptor& descriptor : descriptors_) result.descriptors.push_back(descriptor.get());
    if (goneAtStart_ || parentByID_ || shellParentByID_ || agentByID_) result.happened = [this] { return gone(); };
    result.checkInterval = checkInterval;
    return result;
}

bool ParentWatch::gone() const {
    if (goneAtStart_) return true;
    if (parentByID_ && system_.parentID() != parent_) return true;
    if (shellParentByID_) {
        const auto now = system_.parentOf(parent_);
        if (now && now != shellParent_) return true;
    }
    // Once the agent has ended, whatever stood below it has been handed to another parent.
    if (agentByID_ && !isAncestor(*agent_)) return true;
    return false;
}

bool ParentWatch::isCommandShell(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return false;
    std::string name = Path::lastComponent(arguments.front());
    if (name.starts_with('-')) name.erase(0, 1);  // a login shell
    bool known = false;
    for (const std::string_view shell : kShells) known = known || name == shell;
    if (!known) return false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option.size() < 2 || (option[0] != '-' && option[0] != '+') || option == "--") return false;
        if (option.starts_with("--")) continue;  // a long option, such as "--login" or "--norc"
        if (option[0] == '-' && option.find('c') != std::string_view::npos) return true;
        // "-o pipefail", "+O extglob": the option's value follows.
        if (option.back() == 'o' || option.back() == 'O') ++i;
    }
    return false;
}

}  // namespace corvane
