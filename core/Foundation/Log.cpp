/*
 * Routes every logger's messages through one process-wide sink slot guarded by a shared mutex:
 * loggers hold it shared while they pick and write to the active sink, and ScopedSink holds it
 * exclusively to swap the slot and to restore it. An empty slot means the syslog sink, built on
 * first use from the process environment. Each message is rendered twice by render, once with the
 * sink's privacy setting and once fully revealed.
 */
#include "Foundation/Log.h"

#include <syslog.h>

#include <shared_mutex>
#include <utility>

#include "Foundation/Environment.h"

namespace corvane::Log {

namespace {

constexpr std::string_view kPrivatePlaceholder = "%{private}s";
constexpr std::string_view kPublicPlaceholder = "%{public}s";

// The sink every logger writes to. Loggers hold the lock shared while they write, so
// replacing the sink waits until no message is half-way into the old one.
struct SinkState {
    std::shared_mutex mutex;
    Sink* installed = nullptr;  // nullptr: the system log
};

SinkState& sinkState() {
    static SinkState state;
    return state;
}

Sink& systemSink() {
    static SyslogSink sink(Environment::process());
    return sink;
}

// Called only with the mutex held, so the slot cannot change while the chosen sink is in use.
Sink& activeSink(const SinkState& state) { return state.installed ? *state.installed : systemSink(); }

}  // namespace

LogValue privateValue(std::string text) { return LogValue{std::move(text), true}; }
LogValue publicValue(std::string text) { return LogValue{std::move(text), false}; }

// Walks the format once, checking for a placeholder at each position before copying a byte.
// Example: "open %{public}s: %{private}s" with privateValue("a") and publicValue("b"),
// revealPrivate false, renders "open <private>: <private>", since the first value itself is
// private and the second slot is; with revealPrivate it renders "open a: b".
std::string render(std::string_view format, std::span<const LogValue> values, bool revealPrivate) {
    std::string out;
    out.reserve(format.size());
    auto next = values.begin();
    std::size_t i = 0;
    while (i < format.size()) {
        const std::string_view rest = format.substr(i);
        const bool isPrivateSlot = rest.starts_with(kPrivatePlaceholder);
        if (isPrivateSlot || rest.starts_with(kPublicPlaceholder)) {
            if (next != values.end()) {
                const bool redact = (isPrivateSlot || next->isPrivate) && !revealPrivate;
                out += redact ? std::string(kRedacted) : next->text;
                ++next;
            }
            // The placeholder is consumed even with no value left, so it renders as nothing.
            i += isPrivateSlot ? kPrivatePlaceholder.size() : kPublicPlaceholder.size();
        } else if (rest.starts_with("%%")) {
            out += '%';
            i += 2;
        } else {
            // A lone '%' that starts neither a known placeholder nor "%%" is copied as is.
            out += format[i];
            ++i;
        }
    }
    return out;
}

bool isPrivateDataEnabled(const Environment& environment) { return environment.get("CORVANE_LOG_PRIVATE") == "1"; }

// --- SyslogSink

SyslogSink::SyslogSink(const Environment& environment) : environment_(environment) {}

bool SyslogSink::isEnabled(Level level) const {
    // Error is the only level; it is enabled when syslog's current mask lets LOG_ERR through.
    switch (level) {
        case Level::error:
            // setlogmask(0) reads the mask without changing it.
            return (setlogmask(0) & LOG_MASK(LOG_ERR)) != 0;
    }
    return false;
}

bool SyslogSink::revealsPrivateData() const { return isPrivateDataEnabled(environment_); }

std::string SyslogSink::line(const Entry& entry) {
    return "[" + entry.subsystem + ":" + entry.category + "] " + entry.message;
}

void SyslogSink::write(const Entry& entry) {
    static std::once_flag opened;
    // openlog runs once per process, on the first write from any thread.
    std::call_once(opened, [] { openlog("corvane", LOG_PID, LOG_USER); });
    // The text is passed as an argument, never as the format: paths may hold '%'.
    syslog(LOG_USER | LOG_ERR, "%s", line(entry).c_str());
}

// --- ScopedSink

ScopedSink::ScopedSink(Sink& sink) {
    SinkState& state = sinkState();
    std::unique_lock lock(state.mutex);
    // The exclusive lock waits for every logger holding it shared, so no message is mid-write when
    // the slot changes; the previous sink is kept for the destructor.
    previous_ = std::exchange(state.installed, &sink);
}

ScopedSink::~ScopedSink() {
    SinkState& state = sinkState();
    std::unique_lock lock(state.mutex);
    state.installed = previous_;
}

// --- Logger

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

bool Logger::isErrorEnabled() const {
    SinkState& state = sinkState();
    std::shared_lock lock(state.mutex);
    return activeSink(state).isEnabled(Level::error);
}

void Logger::error(std::string_view format, std::initializer_list<LogValue> values) const {
    try {
        SinkState& state = sinkState();
        std::shared_lock lock(state.mutex);
        Sink& sink = activeSink(state);
        if (!sink.isEnabled(Level::error)) {
            return;
        }
        // The published message follows the sink's privacy setting; the second rendering always
        // shows every value.
        Entry entry{subsystem_, category_, Level::error, render(format, values, sink.revealsPrivateData()),
                    render(format, values, true)};
        sink.write(entry);
    } catch (...) {
        // A failure to log (out of memory, a failing lock) must never become the caller's failure.
    }
}

// --- The shared loggers

Logger& bridge() {
    // Function-local statics are initialized once, thread-safely, on the first call.
    static Logger logger(std::string(kSubsystem), "bridge");
    return logger;
}

Logger& session() {
    static Logger logger(std::string(kSubsystem), "session");
    return logger;
}

Logger& policy() {
    static Logger logger(std::string(kSubsystem), "policy");
    return logger;
}

Logger& migration() {
    static Logger logger(std::string(kSubsystem), "migration");
    return logger;
}

Logger& widgets() {
    static Logger logger(std::string(kSubsystem), "widgets");
    return logger;
}

Logger& notch() {
    static Logger logger(std::string(kSubsystem), "notch");
    return logger;
}

Logger& app() {
    static Logger logger(std::string(kSubsystem), "app");
    return logger;
}

}  // namespace corvane::Log
