#include "Policy/ProjectCheckout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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

// A configuration file read as git reads it (its "config.c"), byte by byte: the settings in
// order, each by its full name ("section.name", or "section.subsection.name" with the subsection
// as written; section and name lowered) and its value (nothing for a name alone), or, where git
// refuses a line and with it the whole file, a refusal.
class ConfigReader {
public:
    explicit ConfigReader(std::string_view text) : text_(text) {
        if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);  // a byte order mark
    }

    // Hands each setting to `setting`; false when git refuses the file.
    template <class Setting>
    bool read(Setting setting) {
        std::string section;  // "section." of the latest header
        bool comment = false;
        while (true) {
            const char c = next();
            if (c == '\n') {
                if (ended_) return true;
                comment = false;
                continue;
            }
            if (comment || Text::isAsciiBlankOrLineEnd(c)) continue;
            if (c == '#' || c == ';') {
                comment = true;
                continue;
            }
            if (c == '[') {
                if (!header(section)) return false;
                continue;
            }
            if (!Text::isAsciiLetter(c)) return false;
            std::string name = section + Text::lowercasedAscii(c);
            std::optional<std::string> value;
            if (!nameAndValue(name, value)) return false;
            setting(name, value);
        }
    }

private:
    static bool isNameByte(char c) { return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '-'; }

    // The next byte, CR LF read as LF; LF for ever once the text has ended.
    char next() {
        if (position_ >= text_.size()) {
            ended_ = true;
            return '\n';
        }
        const char c = text_[position_++];
        if (c == '\r' && position_ < text_.size() && text_[position_] == '\n') {
            ++position_;
            return '\n';
        }
        return c;
    }

    // After "[": "[section]", "[section.subsection]" (all of it lowered) or "[section "subsection"]".
    bool header(std::string& section) {
        section.clear();
        while (true) {
            const char c = next();
            if (ended_) return false;
            if (c == ']') break;
            if (Text::isAsciiBlankOrLineEnd(c)) {
                if (!subsection(section, c)) return false;
                break;
            }
            if (!isNameByte(c) && c != '.') return false;
            section += Text::lowercasedAscii(c);
        }
        if (section.empty()) return false;
        section += '.';
        return true;
    }

    // After the blank `c` that ends a section's name: blanks, then "\"subsection\"]", where "\\"
    // takes the next byte as it is.
    bool subsection(std::string& section, char c) {
        do {
            if (c == '\n') return false;
            c = next();
        } while (Text::isAsciiBlankOrLineEnd(c));
        if (c != '"') return false;
        section += '.';
        while (true) {
            c = next();
            if (c == '\n') return false;
            if (c == '"') break;
            if (c == '\\') {
                c = next();
                if (c == '\n') return false;
            }
            section += c;
        }
        return next() == ']';
    }

    // The rest of a name begun in `name`, then either the end of the line or "=" and a value.
    bool nameAndValue(std::string& name, std::optional<std::string>& value) {
        char c = next();
        for (; !ended_ && isNameByte(c); c = next()) name += Text::lowercasedAscii(c);
        while (c == ' ' || c == '\t') c = next();
        if (c == '\n') return true;
        if (c != '=') return false;
        value = this->value();
        return value.has_value();
    }

    // A value up to its line's end: blanks around it dropped and those within it kept as spaces,
    // unless quoted; a comment from "#" or ";" outside quotes; "\" before a line break continuing
    // the value on the next line, whatever that line starts with, and before "t", "b", "n", "\"
    // or a quote escaping it; nothing for an unknown escape or a quote left open.
    std::optional<std::string> value() {
        std::string value;
        bool quoted = false;
        bool comment = false;
        std::size_t blanks = 0;
        while (true) {
            char c = next();
            if (c == '\n') {
                if (quoted) return std::nullopt;
                return value;
            }
            if (comment) continue;
            if (Text::isAsciiBlankOrLineEnd(c) && !quoted) {
                if (!value.empty()) ++blanks;
                continue;
            }
            if (!quoted && (c == '#' || c == ';')) {
                comment = true;
                continue;
            }
            value.append(std::exchange(blanks, 0), ' ');
            if (c == '\\') {
                switch (c = next()) {
                    case '\n': continue;
                    case 't': c = '\t'; break;
                    case 'b': c = '\b'; break;
                    case 'n': c = '\n'; break;
                    case '\\':
                    case '"': break;
                    default: return std::nullopt;
                }
                value += c;
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            value += c;
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
    bool ended_ = false;
};

// Git's reading of a whole number setting (an "int"): blanks, a sign, decimal digits, "0x" and
// hexadecimal ones or "0" and octal ones, then nothing or one of the units "k", "m", "g"; nothing
// when it is none, or out of an int's range.
std::optional<std::int64_t> gitInteger(std::string_view text) {
    constexpr std::int64_t kLargest = 2147483647;
    std::size_t at = 0;
    while (at < text.size() && Text::isAsciiWhiteSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int base = 10;
    if (at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        Text::isAsciiHexDigit(text[at + 2])) {
        base = 16;
        at += 2;
    } else if (at < text.size() && text[at] == '0') {
        base = 8;
    }
    const std::size_t digits = at;
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const int digit = Text::asciiHexValue(text[at]);
        if (digit < 0 || digit >= base) break;
        magnitude = std::min(magnitude * base + digit, kLargest + 1);
    }
    if (at == digits) return std::nullopt;
    const std::string unit = Text::lowercasedAscii(text.substr(at));
    const std::int64_t factor = unit.empty()  ? 1
                                : unit == "k" ? 1 << 10
                                : unit == "m" ? 1 << 20
                                : unit == "g" ? 1 << 30
                                              : 0;
    if (factor == 0 || magnitude > kLargest / factor) return std::nullopt;
    return (negative ? -magnitude : magnitude) * factor;
}

// Git's reading of a boolean setting: a name alone is true; "true", "yes", "on" and a whole
// number other than 0 are; "false", "no", "off", nothing and 0 are not; anything else is refused.
// The value ends at its first zero byte, as git's does.
std::optional<bool> gitBoolean(const std::optional<std::string>& value) {
    if (!value) return true;
    const std::string_view text(value->c_str());
    const std::string lowered = Text::lowercasedAscii(text);
    if (lowered == "true" || lowered == "yes" || lowered == "on") return true;
    if (lowered.empty() || lowered == "false" || lowered == "no" || lowered == "off") return false;
    const std::optional<std::int64_t> number = gitInteger(text);
    if (!number) return std::nullopt;
    return *number != 0;
}

// Whether git takes the repository for a bare one: its configuration sets "core.bare" true, the
// last setting winning. A configuration that cannot be read whole, or that git refuses (a line,
// or a value of "core.bare"), tells nothing of it: not bare, so that the worktree keeps its main
// checkout's rules. Files the configuration includes are not read.
bool isBare(const std::string& gitFolder, const FileInterface& files) {
    const std::optional<std::string> config = smallFile(Path::join(gitFolder, "config"), maxConfigSize, files);
    if (!config) return false;
    bool bare = false;
    bool refused = false;
    const bool read = ConfigReader(*config).read([&](const std::string& name, const std::optional<std::string>& value) {
        if (name != "core.bare") return;
        const std::optional<bool> setting = gitBoolean(value);
        refused = refused || !setting;
        bare = setting.value_or(bare);
    });
    return read && !refused && bare;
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
