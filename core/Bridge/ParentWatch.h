// Tells the hook tool when the agent that started it has gone, however many threads the agent
// runs: the tool's parent, and, when that parent is a shell run only for a command ("sh -c …",
// which outlives a killed agent, waiting on for the tool), the shell's parent as well; and the
// agent's own process where the agent names it (Claude Code's CLAUDE_PID) and it is one of the
// tool's ancestors, which finds it above any wrapper script between it and the tool. Each is
// watched through a process descriptor, which becomes readable once the whole process has ended;
// where the kernel gives none, by its id, which the wait checks again and again.
//
// An agent that ended as it started the tool, before the tool could see it above, has gone as
// well when no process has the id it named (or, with process descriptors, the one that has it has
// ended) and the first process below it, the tool or the command shell it runs under (the
// orphan), was handed to its parent rather than started by it. A process begins in its forker's
// process group and session, leaves the session only for one it makes, and no id of a group or
// session is handed out while that lasts; so the orphan was handed over when:
//  - it is in the group the named, vanished agent made and its parent is not (a terminal's shell
//    starts the agent as a job);
//  - it is in a session it did not make and its parent is in another (process 1 or a subreaper,
//    such as a user's service manager, outside the terminal's session);
//  - its parent is process 1, sharing neither its group nor its session;
//  - it leads a session of its own (Claude Code starts each hook's shell so) and no process the
//    agent's relay recognises as the agent's stands above the tool (a subreaper took it in).
// A stale id under a live agent keeps the chain whole and shows none of these.
//
// What is not noticed: without the agent's own id, an agent gone before the tool started (the
// tool, or its shell, has been handed to another parent by then, which is all it can see), and an
// agent above two or more processes between it and the tool (a shell that runs a script that runs
// the tool). With it, an agent that ended as it started the tool and leaves none of the signs
// above (one that led no group of its own, whose orphan a subreaper of the orphan's own session
// took in), groups or sessions that cannot be read, and, where the tool could not read its
// ancestors as it began, one that ended before the watch began. Taken for an agent that has gone
// although none has, each only under a named id no process has: process 1 starting the tool, or
// its shell, in a session of that process's own; a parent that left its session after starting
// the tool, or put it into a group the named process made; an agent no relay recognises that
// starts the tool's shell in a session of its own. Any other named id that was none of the tool's
// ancestors as it began tells nothing at all, whether some process has it or none does (a stale
// id, one inherited from another session or of another process namespace): it neither ends the
// wait nor is watched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/SystemCall.h"
#include "Sessions/ProcessSnapshot.h"
#include "Transport/UnixSocketClient.h"

namespace corvane {

class ParentWatch {
public:
    // What the watch asks of the system; tests wrap the real one.
    class System {
    public:
        // The process group and the session a process is in, by their ids.
        struct Membership {
            std::int32_t group = 0;
            std::int32_t session = 0;

            bool operator==(const Membership&) const = default;
        };

        virtual ~System() = default;
        // This process's parent (getppid()).
        virtual std::int32_t parentID() const = 0;
        // A process descriptor of `pid` (pidfd_open()), or none with errno set.
        virtual Descriptor openDescriptor(std::int32_t pid) const = 0;
        // The parent of another process; nothing when it cannot be told.
        virtual std::optional<std::int32_t> parentOf(std::int32_t pid) const = 0;
        // The arguments another process was started with; nothing when they cannot be read.
        virtual std::optional<std::vector<std::string>> arguments(std::int32_t pid) const = 0;
        // The process group and the session of a process (getpgid(), getsid()); nothing when
        // they cannot be told.
        virtual std::optional<Membership> membership(std::int32_t pid) const = 0;

        static const System& real();
    };

    // How often the ids are checked when a process has no descriptor, in seconds: the end of the
    // agent is noticed within that time.
    static constexpr double checkInterval = 0.5;

    // How far above the tool the agent's own process is looked for.
    static constexpr int maxAgentHops = 8;

    // What the tool knew of its surroundings as it began.
    struct Start {
        std::int32_t parent = 0;  // getppid() then
        // That parent's own parent as then seen, when known.
        std::optional<std::int32_t> parentsParent{};
        // The agent's own process as the agent named it, when it did.
        std::optional<std::int32_t> agent{};
        // Whether the named agent was one of the tool's ancestors (within `maxAgentHops`) then.
        bool agentWasAncestor = false;
        // The tool's own id (getpid()); 0 when not known.
        std::int32_t self = 0;
        // The nearest of the tool's ancestors that the agent's relay recognised as the agent's
        // process then, when one was.
        std::optional<std::int32_t> recognisedAgent{};

        // What the tool `self`, started by `parent`, knew as it began, from the table of its own
        // and its ancestors' processes it read then (nothing when it could not), and the id the
        // agent named.
        static Start seen(std::int32_t self, std::int32_t parent, const std::optional<ProcessSnapshot>& processes,
                          std::optional<std::int32_t> agent);
    };

    // Starts watching. A parent, or a shell's parent, found changed since the start has gone
    // already, and so has a named agent that was one of the tool's ancestors as it began and
    // has ended since (no process has its id any more, or the one that has it has ended). A
    // process is watched through a descriptor only once it is seen to still be the one meant
    // (the agent: one of the tool's ancestors now, within `maxAgentHops`), never one that has
    // taken over the id of a process that has gone. A named agent that is none of the tool's
    // ancestors, and was none as it began, is never watched; it has gone only where it ended as
    // it started the tool, as told above, and else tells nothing, whatever has that id.
    explicit ParentWatch(Start start, const System& system = System::real());
    ParentWatch(const ParentWatch&) = delete;
    ParentWatch& operator=(const ParentWatch&) = delete;

    // For the socket client's wait: the descriptors, and the check of the ids when some process
    // has none. Valid while this watch lives.
    UnixSocketClient::Watch watch() const;

    // The process descriptors held, one per process watched through one; closed as the watch ends.
    const std::vector<Descriptor>& descriptors() const { return descriptors_; }

    // Whether a watched process is known to have gone: it had gone before the watch began, or it
    // is watched by its id and its id now tells so.
    bool gone() const;

    // Whether these are the arguments of a shell run only for a command: a shell by its
    // program's name, given "-c" (alone or among other one-letter options) before any operand.
    static bool isCommandShell(const std::vector<std::string>& arguments);

private:
    enum class Outcome { watched, gone, unknown };
    // Watches `pid`, which `stillMeant` tells is still the process meant once its descriptor is
    // open; `byID` is set when the kernel gives no descriptor.
    template <class StillMeant>
    Outcome follow(std::int32_t pid, StillMeant stillMeant, bool& byID);
    void followParents(std::optional<std::int32_t> parentsParent);
    void followAgent(std::int32_t agent, bool wasAncestor, std::int32_t self);
    // Whether the first process below the named agent, the tool `self` or the command shell it
    // runs under, was handed to the parent it has now rather than started by it.
    bool handedOver(std::int32_t agent, std::int32_t self) const;
    // Whether `pid` is the parent or one of the parent's ancestors, within `maxAgentHops`.
    bool isAncestor(std::int32_t pid) const;

    const System& system_;
    std::int32_t parent_;
    bool parentIsCommandShell_ = false;
    std::optional<std::int32_t> aboveShell_;   // the parent of a parent that is a command shell
    std::optional<std::int32_t> shellParent_;  // that one, when watched
    std::optional<std::int32_t> agent_;        // the named agent, when watched apart from those two
    std::optional<std::int32_t> recognisedAgent_;
    std::vector<Descriptor> descriptors_;
    bool parentByID_ = false;
    bool shellParentByID_ = false;
    bool agentByID_ = false;
    bool goneAtStart_ = false;
};

}  // namespace corvane
