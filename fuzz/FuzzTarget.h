// What every fuzz target shares: the entry point that libFuzzer (or the corpus replay) calls
// with one input, the way a target stops on a broken property, and a private scratch folder for
// the targets that go through real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Runs one input; returns 0. A broken property aborts, so libFuzzer keeps the input as a crash
// and the replay test fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace corvane::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Names the broken property on standard error and aborts.
[[noreturn]] void broken(std::string_view property);

inline void require(bool holds, std::string_view property) {
    if (!holds) broken(property);
}

// The input's first line (without its line feed) and everything after it; the whole input and
// nothing when it holds no line feed.
std::pair<std::string_view, std::string_view> firstLineAndRest(std::string_view input);

// A folder of this process's own under $TMPDIR (else /tmp), made on first use and removed with
// everything in it when the process ends normally.
class ScratchFolder {
public:
    static ScratchFolder& shared();

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const;
    // Writes `contents` as the file `name` in the folder (0600); its path.
    std::string write(std::string_view name, std::string_view contents) const;
    // Removes everything inside the folder, so each input starts from an empty one.
    void clear() const;

    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    ScratchFolder();
    std::string path_;
};

}  // namespace corvane::fuzz
