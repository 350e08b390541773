// One process as a sweep of the process table saw it: which incarnation it is, its parent, its
// owner and its CPU times (or why they are missing).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "System/ProcessGroup.h"

namespace corvane {

// CPU times of one process, in seconds.
struct ProcessCPU {
    double own = 0;          // used by the process itself
    double reaped = 0;       // of finished children the system added to it, as read in the sweep
    double reapedAtEnd = 0;  // the same read again at the sweep's end; `reaped` when not read again
    double startedAt = 0;    // when it started, on the clock of ProcessSweep::takenAt

    ProcessCPU() = default;
    // `reapedAtEnd` defaults to `reaped`.
    ProcessCPU(double own, double reaped, std::optional<double> reapedAtEnd, double startedAt)
        : own(own), reaped(reaped), reapedAtEnd(reapedAtEnd.value_or(reaped)), startedAt(startedAt) {}

    bool operator==(const ProcessCPU&) const = default;
};

struct ProcessRecord {
    // One incarnation of a process: a reused pid has another start stamp.
    struct Identity {
        std::int32_t pid = 0;
        std::uint64_t started = 0;
        bool operator==(const Identity&) const = default;
    };

    class Reading {
    public:
        struct Read {
            ProcessCPU cpu;
            bool operator==(const Read&) const = default;
        };
        // The process exists but its times cannot be read.
        struct Unreadable {
            bool operator==(const Unreadable&) const = default;
        };
        // The process had ended by the time it was to be read.
        struct Vanished {
            bool operator==(const Vanished&) const = default;
        };
        using Case = std::variant<Read, Unreadable, Vanished>;

        Reading(Case value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a case is a reading
        template <class C>
        requires std::is_constructible_v<Case, C> &&(!std::is_same_v<std::decay_t<C>, Case>)Reading(C value)
            : Reading(Case(std::move(value))) {}         // NOLINT(google-explicit-constructor)
        Reading(ProcessCPU cpu) : Reading(Read{cpu}) {}  // NOLINT(google-explicit-constructor)

        const Case& value() const { return value_; }
        // The times, for a `Read` reading only.
        const ProcessCPU* cpu() const {
            const Read* read = std::get_if<Read>(&value_);
            return read ? &read->cpu : nullptr;
        }
        bool isVanished() const { return std::holds_alternative<Vanished>(value_); }

        bool operator==(const Reading&) const = default;

    private:
        Case value_;
    };

    Identity identity;
    std::int32_t parent = 0;            // the parent's pid as listed
    std::optional<ProcessGroup> group;  // a record without a group is never counted
    Reading reading = Reading::Vanished{};
    // The process ended during its sweep after an ancestor was read again, so its time is
    // already inside that ancestor's `reapedAtEnd`.
    bool foldedIntoParent = false;

    bool operator==(const ProcessRecord&) const = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::ProcessRecord::Identity> {
    std::size_t operator()(const corvane::ProcessRecord::Identity& identity) const noexcept {
        const std::uint64_t mixed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(identity.pid)) << 32) ^
                                    (identity.started * 0x9e3779b97f4a7c15ULL);
        return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }
};
