#include "Sessions/LinuxProcessTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <vector>

#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"

namespace corvane::LinuxProcessTable {

namespace {

// "/proc/<pid>/stat" is one short line; its name field holds at most 64 bytes.
constexpr std::size_t kMaxStatBytes = 4096;
// The major device number of the Unix98 pseudo-terminals, "/dev/pts/<minor>".
constexpr unsigned kPseudoTerminalMajor = 136;

// A file of the process table read whole, at most `limit` bytes of it; nothing on any failure,
// which is how a process that ends while it is read shows.
std::optional<std::string> readUpTo(const std::string& path, std::size_t limit) {
    const Descriptor file(SystemCall::openAt(AT_FDCWD, path, O_RDONLY | O_NOCTTY));
    if (!file.isOpen()) return std::nullopt;
    std::string data;
    std::array<char, 4096> chunk;
    while (data.size() < limit) {
        const ssize_t count = ::read(file.get(), chunk.data(), std::min(chunk.size(), limit - data.size()));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        data.append(chunk.data(), static_cast<std::size_t>(count));
    }
    return data;
}

template <class Integer>
std::optional<Integer> integer(std::string_view text) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// What "/proc/<pid>/stat" tells: "pid (name) state ppid pgrp session tty_nr …", where the name
// may hold spaces and parentheses of its own.
struct Status {
    std::string name;
    char state = 0;
    std::int32_t ppid = 0;
    std::uint32_t terminal = 0;  // the device number, encoded as the kernel shows it; 0 for none
};

std::optional<Status> parseStatus(std::string_view text) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Status status;
    status.name = std::string(text.substr(open + 1, close - open - 1));
    std::array<std::string_view, 5> fields;  // state, ppid, pgrp, session, tty_nr
    std::size_t position = close + 1;
    for (std::string_view& field : fields) {
        while (position < text.size() && text[position] == ' ') ++position;
        const std::size_t end = std::min(text.find(' ', position), text.size());
        if (end == position) return std::nullopt;
        field = text.substr(position, end - position);
        position = end;
    }
    const auto ppid = integer<std::int32_t>(fields[1]);
    const auto terminal = integer<std::int64_t>(fields[4]);
    if (fields[0].size() != 1 || !ppid || !terminal) return std::nullopt;
    status.state = fields[0].front();
    status.ppid = *ppid;
    status.terminal = static_cast<std::uint32_t>(*terminal);
    return status;
}

// --- Terminal names, found the way /bin/ps finds them: the kernel's driver table, the
// process's standard error, the usual names, and the descriptor a shell keeps its terminal on;
// every name is taken only when the device file it names is that very terminal.

struct Device {
    unsigned major = 0;
    unsigned minor = 0;
};

bool isDevice(const std::string& path, Device device) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && ::major(status.st_rdev) == device.major &&
           ::minor(status.st_rdev) == device.minor;
}

// One line of "/proc/tty/drivers": "name /dev/path major minors type", minors "a-b" or "a".
struct Driver {
    std::string path;
    unsigned major = 0;
    unsigned firstMinor = 0;
    unsigned lastMinor = 0;
};

std::vector<Driver> parseDrivers(std::string_view text) {
    std::vector<Driver> drivers;
    while (!text.empty()) {
        const std::size_t newline = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(std::min(newline + 1, text.size()));
        std::array<std::string_view, 4> words;
        std::size_t count = 0;
        for (std::size_t position = 0; count < words.size();) {
            while (position < line.size() && line[position] == ' ') ++position;
            if (position >= line.size()) break;
            const std::size_t end = std::min(line.find(' ', position), line.size());
            words[count++] = line.substr(position, end - position);
            position = end;
        }
        if (count < words.size()) continue;
        const std::string_view minors = words[3];
        const std::size_t dash = minors.find('-');
        const auto major = integer<unsigned>(words[2]);
        const auto first = integer<unsigned>(minors.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : integer<unsigned>(minors.substr(dash + 1));
        if (!major || !first || !last) continue;
        drivers.push_back(Driver{std::string(words[1]), *major, *first, *last});
    }
    return drivers;
}

class Reader {
public:
    explicit Reader(const Folders& folders) : folders_(folders) {}

    std::optional<ProcessSnapshot::Entry> entry(std::int32_t pid) {
        const std::string folder = Path::join(folders_.proc, std::to_string(pid));
        const auto stat = readUpTo(folder + "/stat", kMaxStatBytes);
        if (!stat) return std::nullopt;
        const auto status = parseStatus(*stat);
        if (!status) return std::nullopt;
        // Ended since its status was read: no arguments, as /bin/ps would find then.
        const std::string arguments = readUpTo(folder + "/cmdline", maxCommandBytes).value_or(std::string());
        ProcessSnapshot::Entry entry;
        entry.pid = pid;
        entry.ppid = status->ppid;
        entry.tty = terminal(folder, status->terminal);
        entry.command = command(arguments, status->name, status->state == 'Z');
        return entry;
    }

private:
    std::optional<std::string> terminal(const std::string& folder, std::uint32_t encoded) {
        if (encoded == 0) return std::nullopt;
        const Device device{(encoded >> 8) & 0xfff, (encoded & 0xff) | ((encoded >> 12) & 0xfff00)};
        if (device.major == kPseudoTerminalMajor) {
            if (auto name = named("pts/" + std::to_string(device.minor), device)) return name;
        }
        if (auto name = fromDrivers(device)) return name;
        if (auto name = linked(folder + "/fd/2", device)) return name;
        if (auto name = guessed(device)) return name;
        return linked(folder + "/fd/255", device);
    }

    // "/dev/" and the name, when the device file of that name is the terminal.
    std::optional<std::string> named(const std::string& name, Device device) const {
        if (!isDevice(Path::join(folders_.dev, name), device)) return std::nullopt;
        return "/dev/" + name;
    }

    std::optional<std::string> fromDrivers(Device device) {
        if (!drivers_)
            drivers_ = parseDrivers(readUpTo(Path::join(folders_.proc, "tty/drivers"), 1 << 16).value_or(""));
        for (const Driver& driver : *drivers_) {
            if (driver.major != device.major || device.minor < driver.firstMinor || device.minor > driver.lastMinor)
                continue;
            if (!driver.path.starts_with("/dev/")) continue;
            const std::string base = driver.path.substr(5);
            const bool folder = isFolder(Path::join(folders_.dev, base));
            const std::string minor = std::to_string(device.minor);
            if (auto name = named(folder ? base + "/" + minor : base + minor, device)) return name;
            if (!folder) {
                if (auto name = named(base, device)) return name;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> guessed(Device device) const {
        if (device.major == 4) {
            return named(
                device.minor < 64 ? "tty" + std::to_string(device.minor) : "ttyS" + std::to_string(device.minor - 64),
                device);
        }
        if (device.major > kPseudoTerminalMajor && device.major < kPseudoTerminalMajor + 8 && device.minor < 256) {
            return named("pts/" + std::to_string((device.major - kPseudoTerminalMajor) * 256 + device.minor), device);
        }
        return std::nullopt;
    }

    // The file a descriptor of the process is open on, when that is the terminal.
    static std::optional<std::string> linked(const std::string& descriptor, Device device) {
        int error = 0;
        std::optional<std::string> path = SystemCall::readLinkAt(AT_FDCWD, descriptor, error);
        if (!path || !path->starts_with('/') || !isDevice(*path, device)) return std::nullopt;
        return path;
    }

    static bool isFolder(const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    const Folders& folders_;
    std::optional<std::vector<Driver>> drivers_;
};

// --- The command column. /bin/ps treats a command line twice before it shows it: as it reads
// it, control characters become "?" and, from a byte that cannot begin a UTF-8 sequence or a
// sequence cut short by the end, every byte above 0x7F becomes "?" and every control character
// "."; as it prints, each byte that does not begin a valid character and each character that
// cannot be printed becomes one "?".

int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return -1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return -1;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool isPlainText(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

void maskAsRead(std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequenceLength(lead);
        if (length < 0 || i + static_cast<std::size_t>(length) > text.size()) {
            for (; i < text.size(); ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                if (c > 0x7F) {
                    text[i] = '?';
                } else if (isControl(c)) {
                    text[i] = '.';
                }
            }
            return;
        }
        if (isControl(lead)) text[i] = '?';
        i += static_cast<std::size_t>(length);
    }
}

// The length of the valid character at the front of `text` and the character; 0 when the
// front is no valid character (a stray or missing continuation byte, an overlong form, a
// surrogate). Values above U+10FFFF are read as characters, as the C library reads them.
std::size_t decode(std::string_view text, char32_t& character) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    const int length = sequenceLength(lead);
    if (length < 0 || static_cast<std::size_t>(length) > text.size()) return 0;
    char32_t value = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[static_cast<std::size_t>(length)] || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    character = value;
    return static_cast<std::size_t>(length);
}

// Characters no terminal prints: the C1 controls, the line and paragraph separators, the
// noncharacters and values beyond Unicode. The C library's table also counts code points not yet
// assigned; they are kept here, where no table of Unicode is at hand, and can be no agent's name.
bool isPrintable(char32_t c) {
    if (c < 0x80) return !isControl(static_cast<unsigned char>(c));
    if (c <= 0x9F || c == 0x2028 || c == 0x2029) return false;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
    return c <= 0x10FFFF;
}

std::string maskAsPrinted(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        char32_t character = 0;
        const std::size_t length = decode(text, character);
        if (length == 0) {
            shown += '?';
            text.remove_prefix(1);
            continue;
        }
        if (isPrintable(character)) {
            shown += text.substr(0, length);
        } else {
            shown += '?';
        }
        text.remove_prefix(length);
    }
    return shown;
}

}  // namespace

std::string command(std::string_view arguments, std::string_view name, bool zombie) {
    std::string text;
    if (arguments.empty()) {
        std::string masked(name);
        maskAsRead(masked);
        text = "[" + masked + "]" + (zombie ? " <defunct>" : "");
    } else {
        const std::size_t last = arguments.find_last_not_of('\0');
        if (last == std::string_view::npos) return "?";
        text = std::string(arguments.substr(0, last + 1));
        for (char& c : text) {
            if (c == '\0' || c == '\n') c = ' ';
        }
        // A command line rewritten in place may lack its final zero byte; a space there goes.
        if (arguments.back() != '\0' && text.back() == ' ') text.pop_back();
        if (text.empty()) return "?";
        maskAsRead(text);
    }
    std::string shown = isPlainText(text) ? std::move(text) : maskAsPrinted(text);
    shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
    return shown;
}

std::optional<ProcessSnapshot::Entry> entry(std::int32_t pid, const Folders& folders) {
    Reader reader(folders);
    return reader.entry(pid);
}

std::optional<std::int32_t> parent(std::int32_t pid, const Folders& folders) {
    const auto stat = readUpTo(Path::join(folders.proc, std::to_string(pid)) + "/stat", kMaxStatBytes);
    if (!stat) return std::nullopt;
    const auto status = parseStatus(*stat);
    if (!status) return std::nullopt;
    return status->ppid;
}

std::optional<std::vector<std::string>> arguments(std::int32_t pid, const Folders& folders) {
    const auto text = readUpTo(Path::join(folders.proc, std::to_string(pid)) + "/cmdline", maxCommandBytes);
    if (!text) return std::nullopt;
    std::vector<std::string> result;
    std::string_view rest = *text;
    while (!rest.empty()) {
        // A command line rewritten in place may lack its final zero byte.
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        result.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return result;
}

std::optional<ProcessSnapshot> lineage(std::int32_t pid, int maxHops, const Folders& folders) {
    Reader reader(folders);
    auto own = reader.entry(pid);
    if (!own) return std::nullopt;
    std::vector<ProcessSnapshot::Entry> entries{*own};
    std::int32_t next = own->ppid;
    for (int hops = 0; hops < maxHops && next > 1; ++hops) {
        auto ancestor = reader.entry(next);
        if (!ancestor) break;
        next = ancestor->ppid;
        entries.push_back(std::move(*ancestor));
    }
    return ProcessSnapshot(entries);
}

}  // namespace corvane::LinuxProcessTable
