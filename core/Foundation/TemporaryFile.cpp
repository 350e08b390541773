/*
 * Draws random hidden names for temporary files beside a target, recognizes such names again, and
 * retries creation when a drawn name is already taken. pathBeside and isPathFor both build on
 * stemFor, so the layout is fixed in one place: a dot, the target's name cut to kNameBytes, a dot,
 * kDigits lowercase hex digits, then kExtension.
 */
#include "Foundation/TemporaryFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>

#include "Foundation/Path.h"
#include "Foundation/SystemError.h"

namespace corvane::TemporaryFile {

namespace {

constexpr std::size_t kNameBytes = 200;
constexpr std::size_t kDigits = 16;
constexpr std::string_view kExtension = ".tmp";

// What every temporary name beside `path` starts with: "." + its name + ".".
std::string stemFor(std::string_view path) {
    std::string name = Path::lastComponent(path);
    if (name.size() > kNameBytes) name.resize(kNameBytes);
    return "." + name + ".";
}

}  // namespace

std::string pathBeside(std::string_view path) {
    // One generator per thread, seeded once from random_device, so threads draw names without
    // sharing state or locking.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char digits[kDigits + 1];
    // %016llx zero-pads to exactly 16 lowercase hex digits, e.g. 0xab becomes 00000000000000ab,
    // which is the length isPathFor requires.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(generator()));
    return Path::join(Path::parent(path), stemFor(path) + digits + std::string(kExtension));
}

bool isPathFor(std::string_view candidate, std::string_view path) {
    if (Path::parent(candidate) != Path::parent(path)) return false;
    const std::string name = Path::lastComponent(candidate);
    const std::string stem = stemFor(path);
    // The length is checked first: for "a/notes.txt" the stem ".notes.txt." has 11 bytes, so a
    // match has exactly 11 + 16 + 4 = 31.
    if (name.size() != stem.size() + kDigits + kExtension.size() || !name.starts_with(stem) ||
        !name.ends_with(kExtension))
        return false;
    const std::string_view digits = std::string_view(name).substr(stem.size(), kDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); });
}

std::string createBeside(std::string_view path, const std::function<void(const std::string&)>& create) {
    // Up to nine tries: attempts 0 to 7 draw again on EEXIST, and the ninth failure is passed on.
    for (int attempt = 0;; ++attempt) {
        std::string temporary = pathBeside(path);
        try {
            create(temporary);
            return temporary;
        } catch (const SystemError& error) {
            // Another writer's temporary file with the same name: draw another.
            if (error.code == EEXIST && attempt < 8) continue;
            // A name drawn at random tells the reader nothing: the folder it was to be made in does.
            if (error.path == temporary) {
                // An empty parent means the current folder, which is reported as ".".
                const std::string folder = Path::parent(temporary);
                throwSystemError(error.code, "create a file in", folder.empty() ? "." : folder);
            }
            throw;
        }
    }
}

}  // namespace corvane::TemporaryFile
