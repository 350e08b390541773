#include "Policy/ProjectCheckout.h"

#include "Foundation/FileInterface.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/Text.h"

namespace corvane::ProjectCheckout {

namespace {

// A regular file's first `limit` bytes; nothing when it is missing, no regular file (a FIFO is
// never opened to wait on), longer than that, or cannot be read.
std::optional<std::string> smallFile(const std::string& path, std::size_t limit, const FileInterface& files) {
    if (!files.isRegularFile(path)) return std::nullopt;
    try {
        std::optional<std::string> text = files.readFileRange(path, 0, limit + 1);
        if (!text || text->size() > limit) return std::nullopt;
        return text;
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

// The path one of git's small files holds after `prefix`, less the line breaks at its end, read
// in `base` when relative; nothing when the file does not hold one.
std::optional<std::string> pathIn(const std::string& file, std::string_view prefix, const std::string& base,
                                  const FileInterface& files) {
    std::optional<std::string> text = smallFile(file, maxPathFileSize, files);
    if (!text || !text->starts_with(prefix)) return std::nullopt;
    std::string path = text->substr(prefix.size());
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty() || path.find_first_of(std::string_view("\0\n", 2)) != std::string::npos) return std::nullopt;
    return Path::isAbsolute(path) ? path : Path::join(base, path);
}

bool sameFile(const std::string& a, const std::string& b, const FileInterface& files) {
    const std::optional<FileVersion> first = files.fileVersion(a);
    const std::optional<FileVersion> second = files.fileVersion(b);
    return first && second && first->device == second->device && first->inode == second->inode;
}

// Git's reading of a boolean value: "true", "yes", "on" or a number other than 0.
bool isTrue(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    const std::string lowered = Text::lowercasedAscii(value);
    if (lowered == "true" || lowered == "yes" || lowered == "on") return true;
    if (value.empty()) return false;
    bool nonZero = false;
    for (const char c : value) {
        if (!Text::isAsciiDigit(c)) return false;
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

// Whether the repository's configuration makes it bare ("bare" true in "[core]", the last
// setting winning); a configuration that cannot be read whole counts as bare, nothing being
// known of it.
bool isBare(const std::string& gitFolder, const FileInterface& files) {
    const std::optional<std::string> read = smallFile(Path::join(gitFolder, "config"), maxConfigSize, files);
    if (!read) return true;
    const std::string config = Text::sanitized(*read);
    bool bare = false;
    bool inCore = false;
    std::string_view rest = config;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = Text::withoutSurroundingWhiteSpace(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.starts_with('[')) {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) return true;
            inCore = Text::lowercasedAscii(Text::withoutSurroundingWhiteSpace(line.substr(1, close - 1))) == "core";
            line = Text::withoutSurroundingWhiteSpace(line.substr(close + 1));
        }
        if (!inCore || line.empty()) continue;
        std::size_t nameEnd = 0;
        while (nameEnd < line.size() &&
               (Text::isAsciiLetter(line[nameEnd]) || Text::isAsciiDigit(line[nameEnd]) || line[nameEnd] == '-')) {
            ++nameEnd;
        }
        if (Text::lowercasedAscii(line.substr(0, nameEnd)) != "bare") continue;
        std::string_view value = Text::withoutSurroundingWhiteSpace(line.substr(nameEnd));
        if (value.empty() || value.front() == '#' || value.front() == ';') {
            bare = true;  // a name alone is true
            continue;
        }
        if (value.front() != '=') continue;
        value = value.substr(1);
        value = Text::withoutSurroundingWhiteSpace(value.substr(0, value.find_first_of("#;")));
        bare = isTrue(value);
    }
    return bare;
}

}  // namespace

std::optional<std::string> mainCheckout(std::string_view root, const FileInterface& files) {
    if (!Path::isAbsolute(root)) return std::nullopt;
    const std::string dotGit = Path::join(root, ".git");
    const std::optional<std::string> named = pathIn(dotGit, "gitdir: ", std::string(root), files);
    const std::optional<std::string> entry = named ? files.realPath(*named) : std::nullopt;
    if (!entry || !files.isDirectory(*entry)) return std::nullopt;
    const std::string worktrees = Path::parent(*entry);
    if (Path::lastComponent(worktrees) != "worktrees") return std::nullopt;

    const std::optional<std::string> common = pathIn(Path::join(*entry, "commondir"), "", *entry, files);
    const std::optional<std::string> gitFolder = common ? files.realPath(*common) : std::nullopt;
    if (!gitFolder || *gitFolder != Path::parent(worktrees) || Path::lastComponent(*gitFolder) != ".git") {
        return std::nullopt;
    }
    const std::optional<std::string> back = pathIn(Path::join(*entry, "gitdir"), "", *entry, files);
    if (!back || !sameFile(*back, dotGit, files) || isBare(*gitFolder, files)) return std::nullopt;
    return Path::parent(*gitFolder);
}

std::string project(std::string_view root, const FileInterface& files) {
    return mainCheckout(root, files).value_or(std::string(root));
}

}  // namespace corvane::ProjectCheckout
