/*
 * Keeps the clipboard history in one JSON file with a folder of image files beside it, all through
 * the FileInterface given to the constructor. fileState_ records what the store knows of the file
 * on disk: Usable, Kept (it could not be read, or a damaged copy could not be set aside) or
 * Unchecked. save uses it so that a file that may hold the only copy of a history is never
 * overwritten: while Unchecked it reads the file first, and while Kept it copies the file aside,
 * or throws KeptFileError, before writing. load drops image items whose file name is not a plain
 * name or whose file is gone. The image functions work on the folder by bare file names.
 */
#include "Clipboard/ClipboardStore.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/JsonStore.h"
#include "Foundation/Locations.h"
#include "Foundation/Log.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"

namespace corvane {

namespace {

// Files are readable and writable by their owner only, and folders open to their owner only.
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

// Names read from the history file are joined to the image folder only as one plain component.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// "20250314T092653Z": the date in UTC, whatever the process's time zone. A date that is not a
// number or lies outside the years 1970 to 9999 stamps as 1970.
std::string utcStamp(Date date) {
    double ms = date.millisecondsSince1970;
    if (!std::isfinite(ms) || ms < 0 || ms > 253'402'300'799'000.0) ms = 0;
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds{static_cast<std::int64_t>(ms)}};
    const sys_days day = floor<days>(time);
    const year_month_day ymd{day};
    // The time of day is taken from what is left after the whole days, so hours, minutes and
    // seconds are in UTC.
    const hh_mm_ss<seconds> clock{floor<seconds>(time - day)};
    char text[32];
    // Within the accepted range the year always has four digits, and the result is sixteen
    // characters, well inside the buffer.
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// Where a history file that could not be used went: its copy, or why none could be made.
struct SetAside {
    // copy is set on success; otherwise error and reason tell why no copy was made.
    std::optional<std::string> copy{};
    int error = 0;
    std::string reason{};
};

// Copies the contents to a new private file beside the history file, never replacing one, then
// removes the history file, so that no save can overwrite what the user may still recover.
SetAside setAside(FileInterface& files, const std::string& filePath, std::string_view contents, Date foundAt) {
    // The copy is named after the history file, the damaged marker and the stamp; later tries add
    // "-2" up to "-100".
    const std::string base = filePath + std::string(ClipboardStore::damagedMarker) + utcStamp(foundAt);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string copy = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        try {
            files.createFileExclusively(copy, contents, kPrivateFile);
        } catch (const SystemError& error) {
            // Only a taken name moves on to the next suffix; any other error gives up at once.
            if (error.code == EEXIST) continue;
            return SetAside{std::nullopt, error.code, error.what()};
        }
        try {
            // The history file is removed only after its copy exists, so its contents are always
            // in at least one file.
            files.removeFile(filePath);
        } catch (const SystemError&) {
            // The copy is safe; the file stays too and the next save replaces it.
        }
        return SetAside{copy};
    }
    // All 100 names being taken is reported as EEXIST.
    return SetAside{std::nullopt, EEXIST, "every name for a copy is taken"};
}

// The message tells apart a file that could not be read at all from one that was read but could
// not be copied.
std::string keptFileDescription(const std::string& path, int code, bool readable) {
    const std::string reason = std::generic_category().message(code);
    if (!readable)
        return "The clipboard history was not saved: " + path + " could not be read (" + reason +
               "), so it is kept as it is.";
    return "The clipboard history was not saved: " + path + " could not be loaded and could not be copied aside (" +
           reason + "), so it is kept as it is.";
}

}  // namespace

ClipboardStore::KeptFileError::KeptFileError(std::string path, int code, bool readable)
    : std::runtime_error(keptFileDescription(path, code, readable)), path(std::move(path)), code(code) {}

std::string ClipboardStore::defaultFilePath(const Environment& environment) {
    return Locations::stateFile(environment, fileName);
}

// The images folder sits in the same folder as the history file. Only a pointer to files is
// stored, so it must outlive the store.
ClipboardStore::ClipboardStore(std::string filePath, FileInterface& files)
    : filePath_(std::move(filePath)),
      imagesFolder_(Path::join(Path::parent(filePath_), imagesFolderName)),
      files_(&files) {}

// With home "/home/u/", the folder "/home/u/.state" is shown as "~/.state", while "/home/uv" is
// shown whole because the character after the home must be a slash.
std::string ClipboardStore::displayDirectory(const Environment& environment) const {
    std::string folder = Path::parent(filePath_);
    const std::optional<std::string> home = Locations::homeFolder(environment);
    if (!home) return folder;
    std::string_view homeFolder = *home;
    while (homeFolder.size() > 1 && homeFolder.back() == '/') homeFolder.remove_suffix(1);
    // A home folder of "/" would put every path inside it; such a home is not abbreviated.
    if (homeFolder.empty() || homeFolder == "/") return folder;
    if (folder == homeFolder) return "~";
    // starts_with and the failed equality above mean folder is longer than the home, so the index
    // is in range.
    if (folder.starts_with(homeFolder) && folder[homeFolder.size()] == '/') {
        std::string shown = "~";
        shown.append(folder, homeFolder.size());
        return shown;
    }
    return folder;
}

std::string ClipboardStore::displayFileName() const { return Path::lastComponent(filePath_); }

std::string ClipboardStore::displayImagesName() const { return Path::lastComponent(imagesFolder_); }

ClipboardStore::LoadResult ClipboardStore::load() const { return load(SystemClock().now()); }

// Three outcomes: a read failure marks the file Kept and returns unreadable; no file returns
// missing; contents that do not decode are set aside and returned as damaged.
ClipboardStore::LoadResult ClipboardStore::readHistory(Date now) const {
    std::optional<std::string> contents;
    try {
        contents = files_->readFile(filePath_);
    } catch (const SystemError&) {
        // Whatever the file holds, it may be the only copy of the history.
        fileState_ = Kept{now};
        // Marking the file Kept makes the next save try to set it aside before writing.
        return LoadResult{ClipboardHistory{}, LoadStatus::unreadable, std::nullopt};
    }
    fileState_ = Usable{};
    if (!contents) return LoadResult{ClipboardHistory{}, LoadStatus::missing, std::nullopt};

    try {
        return LoadResult{Json::decode<ClipboardHistory>(*contents), LoadStatus::loaded, std::nullopt};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // Kept before anything else, so that the history is never lost to the next save.
        SetAside aside = setAside(*files_, filePath_, *contents, now);
        // When the copy worked the original is gone and the state stays Usable; otherwise Kept
        // stops the next save from overwriting it.
        if (aside.copy) {
            Log::widgets().error("moved corrupt clipboard cache to %{private}s", {Log::privateValue(*aside.copy)});
        } else {
            fileState_ = Kept{now};
            Log::widgets().error("could not move corrupt clipboard cache at %{private}s aside: %{private}s",
                                 {Log::privateValue(filePath_), Log::privateValue(aside.reason)});
        }
        Log::widgets().error("ignoring corrupt clipboard cache at %{private}s: %{private}s",
                             {Log::privateValue(filePath_), Log::privateValue(error.what())});
        // A damaged result carries the copy's path when one was made, so the caller can tell the
        // user where it went.
        return LoadResult{ClipboardHistory{}, LoadStatus::damaged, std::move(aside.copy)};
    }
}

ClipboardStore::LoadResult ClipboardStore::load(Date now) const {
    LoadResult result = readHistory(now);
    if (result.status != LoadStatus::loaded) return result;
    std::vector<ClipboardItem> items = std::move(result.history.items);
    // Drops image items whose name is not a plain file name or whose file no longer exists, then
    // the constructor sorts what is left into history order.
    std::erase_if(items, [this](const ClipboardItem& item) {
        const auto* image = std::get_if<ClipboardItem::Payload::Image>(&item.payload.value);
        if (image == nullptr) return false;
        const std::optional<std::string> path = imagePath(image->file);
        return !path || !files_->fileExists(*path);
    });
    return LoadResult{ClipboardHistory(std::move(items)), LoadStatus::loaded, std::nullopt};
}

// Throws with readable false when the file cannot be read, and with readable true when no copy can
// be made; a file that has disappeared needs no copy. The state becomes Usable only after one of
// those two succeeds.
void ClipboardStore::setKeptFileAside(Date foundAt) const {
    std::optional<std::string> contents;
    try {
        contents = files_->readFile(filePath_);
    } catch (const SystemError& error) {
        throw KeptFileError(filePath_, error.code, false);
    }
    if (contents) {
        const SetAside aside = setAside(*files_, filePath_, *contents, foundAt);
        if (!aside.copy) throw KeptFileError(filePath_, aside.error, true);
        Log::widgets().error("moved corrupt clipboard cache to %{private}s", {Log::privateValue(*aside.copy)});
    }
    fileState_ = Usable{};
}

void ClipboardStore::save(const ClipboardHistory& history) const { save(history, SystemClock().now()); }

void ClipboardStore::save(const ClipboardHistory& history, Date now) const {
    // The history is encoded before any file is touched.
    const std::string bytes = Json::encode(history, JsonOutput{JsonStyle::compactSorted, /*escapeSlashes=*/true});
    // Only readHistory's effect on fileState_ is wanted here; if the file turns out damaged, it is
    // already set aside there.
    if (std::holds_alternative<Unchecked>(fileState_)) readHistory(now);
    // A KeptFileError thrown here ends the save before anything is written.
    if (const Kept* kept = std::get_if<Kept>(&fileState_)) setKeptFileAside(kept->foundAt);
    // The images folder is made here as well, with the private mode, before the history is
    // written.
    files_->createDirectories(imagesFolder_, kPrivateFolder);
    JsonStore::write(filePath_, bytes, *files_);
}

// Rejects an extension containing a slash or NUL with EINVAL. The file gets a random UUID name and
// is written atomically; the bare name returned is what an Image payload stores.
std::string ClipboardStore::writeImage(const Bytes& bytes, std::string_view extension) const {
    if (extension.find('/') != std::string_view::npos || extension.find('\0') != std::string_view::npos) {
        throwSystemError(EINVAL, "write", imagesFolder_);
    }
    const std::string folder = Path::parent(filePath_);
    // The history's own folder is created first, with the same private mode, before the images
    // folder inside it.
    if (!folder.empty()) files_->createDirectories(folder, kPrivateFolder);
    files_->createDirectories(imagesFolder_, kPrivateFolder);
    std::string name = Uuid::random().uuidString() + "." + std::string(extension);
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    files_->writeFileAtomically(Path::join(imagesFolder_, name), contents, kPrivateFile);
    return name;
}

// Callers take nullopt as "no such image" and skip the name.
std::optional<std::string> ClipboardStore::imagePath(std::string_view name) const {
    if (!isPlainFileName(name)) return std::nullopt;
    return Path::join(imagesFolder_, name);
}

// Lists the whole folder, not just the history's images. Entries that are not regular files, and
// sizes that cannot be read, count as 0, and an unlistable folder gives an empty map.
std::map<std::string, std::int64_t> ClipboardStore::imageSizes() const {
    std::map<std::string, std::int64_t> sizes;
    std::vector<std::string> names;
    try {
        names = files_->listFolder(imagesFolder_);
    } catch (const SystemError&) {
        return sizes;
    }
    for (std::string& name : names) {
        const std::string path = Path::join(imagesFolder_, name);
        std::int64_t size = 0;
        try {
            if (files_->isRegularFile(path)) size = static_cast<std::int64_t>(files_->fileSize(path).value_or(0));
        } catch (const SystemError&) {
            // A size that cannot be read counts as none.
        }
        sizes.emplace(std::move(name), size);
    }
    return sizes;
}

// Unsafe names are ignored, and a failed removal is not reported.
void ClipboardStore::deleteImage(std::string_view name) const {
    const std::optional<std::string> path = imagePath(name);
    if (!path) return;
    try {
        files_->removeFile(*path);
    } catch (const SystemError&) {
        // An image that cannot be removed is left for the next prune.
    }
}

// Removes every folder entry whose name is not in keeping and returns how many removals it
// attempted, since removeQuietly reports no failures.
std::int64_t ClipboardStore::pruneOrphanedImages(const std::set<std::string>& keeping) const {
    std::vector<std::string> names;
    try {
        names = files_->listFolder(imagesFolder_);
    } catch (const SystemError&) {
        return 0;
    }
    std::int64_t count = 0;
    for (const std::string& name : names) {
        if (keeping.contains(name)) continue;
        files_->removeQuietly(Path::join(imagesFolder_, name));
        ++count;
    }
    return count;
}

// Removes the whole images folder; writeImage and save create it again when needed.
void ClipboardStore::deleteAllImages() const { files_->removeQuietly(imagesFolder_); }

}  // namespace corvane
