/*
 * Implements the helpers every fuzz target shares: `broken` reports a property and aborts,
 * `firstLineAndRest` splits an input at its first line feed, and `ScratchFolder` is one temporary
 * folder per process. The folder is made by `mkdtemp` the first time `shared` is called, emptied
 * by `clear` between inputs, and removed with its contents by the destructor.
 */
#include "FuzzTarget.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Path.h"

namespace corvane::fuzz {

void broken(std::string_view property) {
    // The precision `%.*s` prints exactly `size` bytes, since a string_view need not end in a NUL.
    std::fprintf(stderr, "broken property: %.*s\n", static_cast<int>(property.size()), property.data());
    std::abort();
}

std::pair<std::string_view, std::string_view> firstLineAndRest(std::string_view input) {
    const std::size_t newline = input.find('\n');
    // "ab\ncd" splits into "ab" and "cd"; "ab" alone gives "ab" and an empty rest.
    if (newline == std::string_view::npos) return {input, {}};
    return {input.substr(0, newline), input.substr(newline + 1)};
}

ScratchFolder& ScratchFolder::shared() {
    static ScratchFolder folder;
    return folder;
}

ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = Path::join(base != nullptr && *base != '\0' ? base : "/tmp", "corvane-fuzz-XXXXXX");
    // `mkdtemp` overwrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated
    // copy of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) broken("a scratch folder can be made");
    path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    // Errors are swallowed so the destructor never throws at process exit.
    try {
        FileSystem::removeTree(path_);
    } catch (...) {
    }
}

std::string ScratchFolder::file(std::string_view name) const { return Path::join(path_, name); }

std::string ScratchFolder::write(std::string_view name, std::string_view contents) const {
    const std::string path = file(name);
    FileSystem::writeFileAtomically(path, contents, 0600);
    return path;
}

void ScratchFolder::clear() const {
    // Only the entries are removed, so the folder and `path_` stay valid for the next input.
    for (const std::string& name : FileSystem::listFolder(path_)) FileSystem::removeTree(Path::join(path_, name));
}

}  // namespace corvane::fuzz
