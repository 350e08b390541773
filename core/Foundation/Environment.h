// The one way the system reads its environment: variables and the user database's home
// folder. Tests hand a MapEnvironment to every lookup instead of touching the process.
//
// Safe to read from several threads at once: the process's environment is read from any thread
// (the system log looks up CORVANE_LOG_PRIVATE for each message), as nothing in the system
// changes its variables. A MapEnvironment must not be changed while another thread reads it.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

class Environment {
public:
    virtual ~Environment();
    // The variable's value when it is set (an empty value counts as set).
    virtual std::optional<std::string> get(std::string_view name) const = 0;
    // The home folder the user database gives the process's real user, when it names one.
    virtual std::optional<std::string> userDatabaseHome() const;
    // The process's own environment.
    static const Environment& process();
};

// Reads the live process environment (getenv) and the real user database.
class ProcessEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override;
};

// A settable environment for tests. Its user database names no home folder unless one is set,
// so a test never depends on the account it runs under.
class MapEnvironment final : public Environment {
public:
    MapEnvironment() = default;
    MapEnvironment(std::initializer_list<std::pair<const std::string, std::string>> values);

    void set(std::string name, std::string value);
    void unset(std::string_view name);
    void setUserDatabaseHome(std::optional<std::string> home);

    std::optional<std::string> get(std::string_view name) const override;
    std::optional<std::string> userDatabaseHome() const override;

private:
    std::map<std::string, std::string, std::less<>> values_;
    std::optional<std::string> userDatabaseHome_;
};

// The variable's value when it is set and not empty.
std::optional<std::string> nonEmpty(const Environment& environment, std::string_view name);

}  // namespace corvane
