/*
 * Answers environment questions two ways: ProcessEnvironment reads the live process through getenv
 * and asks the user database for the home folder via getpwuid_r, while MapEnvironment answers from
 * a map and a home folder kept in memory. Environment::process hands out one shared
 * ProcessEnvironment, and nonEmpty treats an empty value from either as unset.
 */
#include "Foundation/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace corvane {

Environment::~Environment() = default;

std::optional<std::string> Environment::userDatabaseHome() const {
    // sysconf gives -1 when the system suggests no size, and 4096 bytes are used then.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        int result = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit, so the buffer doubles while it is under 1,048,576
        // bytes (4096, 8192, and so on); ERANGE at that size falls through to nothing.
        if (result == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // No entry for the real user (result 0 but found null), any other error, or an empty home
        // folder all give nothing.
        if (result != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
            return std::nullopt;
        return std::string(found->pw_dir);
    }
}

const Environment& Environment::process() {
    static const ProcessEnvironment environment;
    return environment;
}

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    // A name holding NUL or "=" can never be set; getenv would look up something else.
    if (name.empty() || name.find('\0') != std::string_view::npos || name.find('=') != std::string_view::npos)
        return std::nullopt;
    // The copy into a std::string supplies the terminating NUL that a string_view need not have.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

MapEnvironment::MapEnvironment(std::initializer_list<std::pair<const std::string, std::string>> values)
    : values_(values.begin(), values.end()) {}

void MapEnvironment::set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }

void MapEnvironment::unset(std::string_view name) {
    if (auto it = values_.find(name); it != values_.end()) values_.erase(it);
}

void MapEnvironment::setUserDatabaseHome(std::optional<std::string> home) { userDatabaseHome_ = std::move(home); }

std::optional<std::string> MapEnvironment::get(std::string_view name) const {
    if (auto it = values_.find(name); it != values_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> MapEnvironment::userDatabaseHome() const { return userDatabaseHome_; }

std::optional<std::string> nonEmpty(const Environment& environment, std::string_view name) {
    auto value = environment.get(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace corvane
