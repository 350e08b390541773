// Named domains of user preferences (keys with JSON values), as the companion application keeps
// them. The identity migration copies the former domain into the current one through this.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/FileInterface.h"

namespace corvane {

class UserDefaultsStore {
public:
    virtual ~UserDefaultsStore();

    // The value stored under the key, when there is one.
    virtual std::optional<nlohmann::json> value(std::string_view key) const = 0;
    // Stores a value; may throw when it cannot be kept.
    virtual void set(std::string_view key, const nlohmann::json& value) = 0;
    // Removes the key; a missing key is no error. May throw like set.
    virtual void remove(std::string_view key) = 0;
    // Every key of this domain with its value, as one JSON object (empty when there is nothing).
    virtual nlohmann::json persistentDomain() const = 0;
    // Another domain of the same kind, by name; null when no domain of that name can be opened.
    virtual std::unique_ptr<UserDefaultsStore> openDomain(std::string_view name) const = 0;
};

// Domains held in memory; every store opened from one another shares their domains. Like every
// value here, it is used from one place at a time.
class InMemoryUserDefaults final : public UserDefaultsStore {
public:
    explicit InMemoryUserDefaults(std::string domain);

    std::optional<nlohmann::json> value(std::string_view key) const override;
    void set(std::string_view key, const nlohmann::json& value) override;
    void remove(std::string_view key) override;
    nlohmann::json persistentDomain() const override;
    std::unique_ptr<UserDefaultsStore> openDomain(std::string_view name) const override;

    struct Domains;

private:
    InMemoryUserDefaults(std::shared_ptr<Domains> domains, std::string domain);
    std::shared_ptr<Domains> domains_;
    std::string domain_;
};

// One JSON file per domain, "<domain>.json" in a folder, rewritten whole, privately and
// atomically on every change. A file that cannot be read or parsed reads as an empty domain,
// but is never overwritten by a change (the change throws instead).
class JsonFileUserDefaults final : public UserDefaultsStore {
public:
    // The domain's file in `folder`, read and written through `files`.
    JsonFileUserDefaults(std::string folder, std::string domain, FileInterface& files = FileInterface::real());

    const std::string& filePath() const { return filePath_; }

    std::optional<nlohmann::json> value(std::string_view key) const override;
    void set(std::string_view key, const nlohmann::json& value) override;
    void remove(std::string_view key) override;
    nlohmann::json persistentDomain() const override;
    // Null for a name that is empty, ".", ".." or holds a "/".
    std::unique_ptr<UserDefaultsStore> openDomain(std::string_view name) const override;

private:
    std::string folder_;
    std::string filePath_;
    FileInterface* files_;
};

}  // namespace corvane
