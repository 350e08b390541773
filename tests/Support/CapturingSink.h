// A log sink that keeps every entry in memory, so that tests can read what was logged.
//
// Thread-safe: it is written to from any thread that logs while the test reads its entries.
#pragma once

#include <mutex>
#include <vector>

#include "Foundation/Log.h"

namespace corvane::Log {

class CapturingSink final : public Sink {
public:
    explicit CapturingSink(bool revealPrivate = false, bool enabled = true);
    bool isEnabled(Level level) const override;
    bool revealsPrivateData() const override;
    void write(const Entry& entry) override;

    std::vector<Entry> entries() const;

private:
    bool revealPrivate_;
    bool enabled_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace corvane::Log
