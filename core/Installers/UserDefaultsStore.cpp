/*
 * Keeps preference domains either in an in-memory map or as one JSON object file per domain.
 * In-memory stores opened from one another share one map of domain objects. The file store reads
 * its whole file on every call. Reads treat an unreadable or non-object file as empty, while set
 * and remove read strictly and throw, so such a file is never replaced. Each change rewrites the
 * file whole with mode 0600.
 */
#include "Installers/UserDefaultsStore.h"

#include <map>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/Path.h"

namespace corvane {

UserDefaultsStore::~UserDefaultsStore() = default;

// --- In memory

struct InMemoryUserDefaults::Domains {
    std::map<std::string, nlohmann::json, std::less<>> byName;

    nlohmann::json& domain(const std::string& name) {
        // try_emplace leaves an existing domain alone and adds an empty object otherwise, so even
        // a read through value() or persistentDomain() puts the domain into the map.
        auto [it, inserted] = byName.try_emplace(name, nlohmann::json::object());
        return it->second;
    }
};

InMemoryUserDefaults::InMemoryUserDefaults(std::string domain)
    : InMemoryUserDefaults(std::make_shared<Domains>(), std::move(domain)) {}

InMemoryUserDefaults::InMemoryUserDefaults(std::shared_ptr<Domains> domains, std::string domain)
    : domains_(std::move(domains)), domain_(std::move(domain)) {}

std::optional<nlohmann::json> InMemoryUserDefaults::value(std::string_view key) const {
    const nlohmann::json& values = domains_->domain(domain_);
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return *found;
}

void InMemoryUserDefaults::set(std::string_view key, const nlohmann::json& value) {
    domains_->domain(domain_)[std::string(key)] = value;
}

void InMemoryUserDefaults::remove(std::string_view key) { domains_->domain(domain_).erase(std::string(key)); }

nlohmann::json InMemoryUserDefaults::persistentDomain() const { return domains_->domain(domain_); }

std::unique_ptr<UserDefaultsStore> InMemoryUserDefaults::openDomain(std::string_view name) const {
    // Plain new because the constructor that shares the domains is private, where make_unique
    // cannot reach it; the new store shares this one's map.
    return std::unique_ptr<UserDefaultsStore>(new InMemoryUserDefaults(domains_, std::string(name)));
}

// --- One JSON file per domain

namespace {

// The domain's values; a missing file is empty. Throws when the file cannot be read or holds
// something other than a JSON object.
nlohmann::json load(const FileInterface& files, const std::string& path) {
    const std::optional<std::string> contents = files.readFile(path);
    if (!contents) return nlohmann::json::object();
    nlohmann::json values = Json::parse(*contents);
    if (!values.is_object())
        throw DecodeError(DecodeError::Kind::typeMismatch, {}, path + " does not hold a JSON object");
    return values;
}

nlohmann::json loadQuietly(const FileInterface& files, const std::string& path) {
    try {
        return load(files, path);
    } catch (const std::exception&) {
        return nlohmann::json::object();
    }
}

void save(FileInterface& files, const std::string& path, const nlohmann::json& values) {
    files.writeFileAtomically(path, Json::dump(values, {.style = JsonStyle::prettySorted}), 0600);
}

}  // namespace

// filePath_ is built from folder_ rather than the parameter, which has been moved from by then;
// this holds only because folder_ is declared before filePath_.
JsonFileUserDefaults::JsonFileUserDefaults(std::string folder, std::string domain, FileInterface& files)
    : folder_(std::move(folder)), filePath_(Path::join(folder_, domain + ".json")), files_(&files) {}

std::optional<nlohmann::json> JsonFileUserDefaults::value(std::string_view key) const {
    const nlohmann::json values = loadQuietly(*files_, filePath_);
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return *found;
}

void JsonFileUserDefaults::set(std::string_view key, const nlohmann::json& value) {
    // load, not loadQuietly: a file that cannot be read or parsed throws here instead of being
    // overwritten by one holding only this key.
    nlohmann::json values = load(*files_, filePath_);
    values[std::string(key)] = value;
    save(*files_, filePath_, values);
}

void JsonFileUserDefaults::remove(std::string_view key) {
    nlohmann::json values = load(*files_, filePath_);
    // A key that is not there writes nothing, so no file is created just to remove it.
    if (values.erase(std::string(key)) == 0) return;
    save(*files_, filePath_, values);
}

nlohmann::json JsonFileUserDefaults::persistentDomain() const { return loadQuietly(*files_, filePath_); }

std::unique_ptr<UserDefaultsStore> JsonFileUserDefaults::openDomain(std::string_view name) const {
    // These names are refused; any other becomes "<name>.json" in the same folder, read through
    // the same file interface.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return nullptr;
    return std::make_unique<JsonFileUserDefaults>(folder_, std::string(name), *files_);
}

}  // namespace corvane
