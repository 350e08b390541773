// The core's loggers: one shared logger per category under the subsystem "com.corvane.app".
// Messages go to a sink (syslog by default, never standard output, which is the agents' reply
// channel); values marked private are redacted unless private data is enabled.
//
// Thread-safe: loggers may be used from any thread at once, so a sink is written to from several
// threads at once; a sink installed with ScopedSink takes every thread's messages.
#pragma once

#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
class Environment;
}

namespace corvane::Log {

inline constexpr std::string_view kSubsystem = "com.corvane.app";
inline constexpr std::string_view kRedacted = "<private>";

enum class Level { error };

// One interpolated value of a message. Paths and error texts are private.
struct LogValue {
    std::string text;
    bool isPrivate = true;

    bool operator==(const LogValue&) const = default;
};

LogValue privateValue(std::string text);
LogValue publicValue(std::string text);

// One message as handed to a sink, in its published form and with every value shown.
struct Entry {
    std::string subsystem;
    std::string category;
    Level level = Level::error;
    std::string message;
    std::string revealedMessage;

    bool operator==(const Entry&) const = default;
};

// Interpolates `values` in order into the "%{private}s" and "%{public}s" placeholders of
// `format` ("%%" is a literal "%"). A value is redacted when its placeholder or the value
// itself is private, unless `revealPrivate`. A placeholder without a value renders as nothing;
// values beyond the placeholders are dropped.
std::string render(std::string_view format, std::span<const LogValue> values, bool revealPrivate);

// Whether private values may be shown: CORVANE_LOG_PRIVATE is exactly "1".
bool isPrivateDataEnabled(const Environment& environment);

// Where messages go. Implementations must be safe to call from any thread and must not throw.
class Sink {
public:
    virtual ~Sink() = default;
    // Whether a message of this level would be kept; when not, it is never built.
    virtual bool isEnabled(Level level) const = 0;
    // Whether the published form of a message shows private values.
    virtual bool revealsPrivateData() const = 0;
    virtual void write(const Entry& entry) = 0;
};

// The system log: ident "corvane", facility LOG_USER, errors at LOG_ERR, each line prefixed
// "[<subsystem>:<category>] ". Private data follows the given environment.
class SyslogSink final : public Sink {
public:
    explicit SyslogSink(const Environment& environment);
    bool isEnabled(Level level) const override;
    bool revealsPrivateData() const override;
    void write(const Entry& entry) override;

    // The line written for an entry.
    static std::string line(const Entry& entry);

private:
    const Environment& environment_;
};

// Routes every logger to `sink` for the guard's lifetime, then restores the previous sink.
// The destructor waits for messages being written to the sink to finish.
class ScopedSink {
public:
    explicit ScopedSink(Sink& sink);
    ~ScopedSink();
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    Sink* previous_;
};

class Logger {
public:
    Logger(std::string subsystem, std::string category);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    bool isErrorEnabled() const;
    // Never fails; the message is rendered only when the error level is enabled.
    void error(std::string_view format, std::initializer_list<LogValue> values = {}) const;

private:
    std::string subsystem_;
    std::string category_;
};

// The shared loggers, each created on first use and kept for the life of the process.
Logger& bridge();
Logger& session();
Logger& policy();
Logger& migration();
Logger& widgets();
Logger& notch();
Logger& app();

}  // namespace corvane::Log
