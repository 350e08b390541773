/*
 * Stores every written entry under a mutex, and entries() returns a copy, so a test can read while
 * other threads still log.
 */
#include "Support/CapturingSink.h"

namespace corvane::Log {

CapturingSink::CapturingSink(bool revealPrivate, bool enabled) : revealPrivate_(revealPrivate), enabled_(enabled) {}

// The level is ignored, so the one flag set at construction turns all levels on or off together.
bool CapturingSink::isEnabled(Level) const { return enabled_; }

bool CapturingSink::revealsPrivateData() const { return revealPrivate_; }

void CapturingSink::write(const Entry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<Entry> CapturingSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace corvane::Log
