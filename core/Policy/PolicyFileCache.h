// Policy files as last parsed, so that a request does not parse the same unchanged files again:
// an entry is reused only while the file opened has the same identity (device, inode, size,
// modification and change times to the nanosecond). An edit is seen on the very next request,
// and a removed or replaced file is read again.
//
// File times come from a clock coarser than a nanosecond on many systems (a kernel tick, or a
// whole second on some file systems), so two edits in quick succession can share every field of
// the identity. A file whose change time is within `settleSeconds` of the moment it was opened
// is therefore parsed again next time; only a file that has stood still that long is reused.
//
// Thread-safe: one cache may be used from several threads at once; a parse holds its lock, so
// other callers wait for it rather than parse the same file beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "Foundation/Date.h"
#include "Foundation/SystemError.h"
#include "Policy/Policy.h"
#include "Policy/PolicyFile.h"
#include "Policy/PolicyParser.h"

namespace corvane {

class PolicyFileCache {
public:
    // How long a file's change time must lie before it was opened for its parse to be kept.
    static constexpr double settleSeconds = 3;
    // The most files kept; the one used least recently makes room.
    static constexpr std::size_t capacity = 64;

    PolicyFileCache();  // on the system's clock
    explicit PolicyFileCache(std::shared_ptr<const Clock> clock);
    // A copy keeps the clock and starts empty: what was parsed is no part of a value.
    PolicyFileCache(const PolicyFileCache& other);
    PolicyFileCache& operator=(const PolicyFileCache& other);
    bool operator==(const PolicyFileCache&) const { return true; }

    // The time to note before opening a file, for `policy`.
    Date now() const { return clock_->now(); }

    // The policy of a file opened at `openedAt` (see `now`): the one parsed before when the file
    // has not changed since, else parsed now. Throws what parsing throws (PolicyParser::ParseError,
    // SystemError), also when that is what the unchanged file gave before. Safe from any thread.
    std::shared_ptr<const Policy> policy(const PolicyFile& file, Date openedAt);
    // Drops what is kept of a file that is no longer there.
    void forget(const std::string& path);

    // How many times a file was read and parsed, rather than reused.
    std::uint64_t parses() const;

private:
    using Outcome = std::variant<std::shared_ptr<const Policy>, PolicyParser::ParseError, SystemError>;
    struct Entry {
        PolicyFile::Identity identity;
        Outcome outcome;
        std::uint64_t lastUse = 0;
    };

    // Reads and parses the file (the lock held).
    Outcome parse(const PolicyFile& file);
    // The policy of an outcome, or its error thrown again.
    static std::shared_ptr<const Policy> replay(const Outcome& outcome);

    std::shared_ptr<const Clock> clock_;
    mutable std::mutex lock_;
    std::map<std::string, Entry> entries_;
    std::uint64_t uses_ = 0;
    std::uint64_t parses_ = 0;
};

}  // namespace corvane
