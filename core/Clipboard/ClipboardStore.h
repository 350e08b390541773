// Keeps the clipboard history across launches: the whole history in "clipboard.json" in the
// state folder, rewritten atomically, and each copied image as a file of its own in
// "clipboard-images" beside it. Every file is private (0600) from its first byte, every folder
// it creates 0700. A history file that cannot be used is never saved over before it is copied
// aside. Nothing here runs on its own; the application decides when to call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "Clipboard/ClipboardHistory.h"
#include "Foundation/Bytes.h"
#include "Foundation/Date.h"
#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"

namespace corvane {

class ClipboardStore {
public:
    static constexpr std::string_view fileName = "clipboard.json";
    static constexpr std::string_view imagesFolderName = "clipboard-images";
    // A history file that could not be used is kept beside it under its name, this marker and
    // a UTC time stamp: "clipboard.json.damaged-20250314T092653Z".
    static constexpr std::string_view damagedMarker = ".damaged-";

    enum class LoadStatus {
        loaded,      // the file was read whole
        missing,     // there was no file: a first launch, or the user removed it
        unreadable,  // the file is there but could not be read (a folder, no permission)
        damaged,     // the file could not be decoded; it was moved aside when that worked
    };

    struct LoadResult {
        ClipboardHistory history{};
        LoadStatus status = LoadStatus::missing;
        // Where the damaged file now is; absent when nothing was damaged or it could not be
        // moved (it then stays in place).
        std::optional<std::string> damagedFileCopy{};

        bool operator==(const LoadResult&) const = default;

        // Whether image files that the loaded history does not name are truly orphans and may
        // be pruned: not after a history that could not be read, whose images they may be.
        bool allowsPruning() const { return status == LoadStatus::loaded || status == LoadStatus::missing; }
        // Whether the file that could not be used stays in place without a copy, so that saves
        // are refused (KeptFileError) until it can be copied aside.
        bool blocksSaves() const {
            return status == LoadStatus::unreadable || (status == LoadStatus::damaged && !damagedFileCopy);
        }
    };

    // A save refused because the history file in place could not be used and cannot be copied
    // aside: writing over it would lose the user's history for good.
    class KeptFileError : public std::runtime_error {
    public:
        // `readable`: the file was read, but could not be copied aside.
        KeptFileError(std::string path, int code, bool readable);

        std::string path;  // the history file that is kept
        int code;          // the errno of reading it or of copying it aside
    };

    // "clipboard.json" in the state folder.
    static std::string defaultFilePath(const Environment& environment = Environment::process());

    // Touches no file. `files` must outlive the store.
    explicit ClipboardStore(std::string filePath, FileInterface& files = FileInterface::real());

    // Equal when they keep the same file on the same file system and know the same of it: a
    // store that keeps a damaged file in place refuses saves that another would write.
    bool operator==(const ClipboardStore&) const = default;

    const std::string& filePath() const { return filePath_; }
    // "clipboard-images" in the folder of the history file.
    const std::string& imagesFolder() const { return imagesFolder_; }

    // The folder of the history file, with the home folder written as "~" when the folder is
    // it or lies inside it (whole components: "/home/al" is not inside "/home/alice").
    std::string displayDirectory(const Environment& environment = Environment::process()) const;
    std::string displayFileName() const;
    std::string displayImagesName() const;

    // Reads the history, never failing: no file or an unreadable one gives an empty history;
    // an undecodable one is moved aside (0600), logged, and gives an empty history. Image
    // items whose files are gone (or whose names are no plain file names) are dropped; the
    // rest comes back in history order. `now` stamps the name of a damaged file's copy. A
    // file that could not be used and stays in place is remembered for save.
    LoadResult load(Date now) const;
    LoadResult load() const;
    // Writes the whole history (compact, sorted keys, "/" escaped, dates in milliseconds),
    // creating the folder and the image folder first. A store that has not looked at the file
    // yet first reads it as load does, so a damaged one is copied aside (`now` stamps the
    // copy's name) before anything is written. When a file it could not use stays in place,
    // that file is first copied aside; while that cannot be done, KeptFileError is thrown and
    // the file is kept as it is. Otherwise throws the encoder's or the file system's error;
    // the previous file then stays.
    void save(const ClipboardHistory& history, Date now) const;
    void save(const ClipboardHistory& history) const;
    // Writes image bytes under a new name, an upper-case UUID, "." and the extension as given,
    // and returns the name. An extension holding "/" or a NUL byte, which would lead out of the
    // image folder, is refused with SystemError EINVAL.
    std::string writeImage(const Bytes& bytes, std::string_view extension) const;
    // The image's path, only for a plain file name (not empty, ".", "..", nor holding "/" or
    // NUL); anything else names no image.
    std::optional<std::string> imagePath(std::string_view name) const;
    // Every entry of the image folder, hidden ones included, by name: a regular file's size, 0
    // for anything else. Empty when the folder cannot be listed.
    std::map<std::string, std::int64_t> imageSizes() const;
    // Removes one image; silent when it is missing, cannot be removed or the name is no plain
    // file name.
    void deleteImage(std::string_view name) const;
    // Removes every entry of the image folder (files, hidden files, folders with their
    // contents) not named in `keeping`, and counts them, those that could not be removed
    // included. Call it only after a load that allowsPruning().
    std::int64_t pruneOrphanedImages(const std::set<std::string>& keeping) const;
    // Removes the image folder with everything in it; silent on any failure.
    void deleteAllImages() const;

private:
    // What the store knows of the history file in place.
    struct Unchecked {  // nothing yet: it has not been read since the store was made
        bool operator==(const Unchecked&) const = default;
    };
    struct Usable {  // missing, loaded, copied aside or written by this store
        bool operator==(const Usable&) const = default;
    };
    struct Kept {  // it could not be used nor copied aside; `foundAt` stamps the copy's name
        Date foundAt;
        bool operator==(const Kept&) const = default;
    };
    using FileState = std::variant<Unchecked, Usable, Kept>;

    // Load's reading and decoding, images not yet checked; records what it found.
    LoadResult readHistory(Date now) const;
    void setKeptFileAside(Date foundAt) const;

    std::string filePath_;
    std::string imagesFolder_;
    FileInterface* files_;
    // The application serialises its calls, so load and save may change it.
    mutable FileState fileState_ = Unchecked{};
};

}  // namespace corvane
