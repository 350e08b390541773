// A clipboard history file, as any bytes, loaded by the store from a real folder that holds one
// image. Loading never fails: a file it cannot decode is moved aside whole and gives an empty
// history, and so does a first save of a store that never loaded; one it loads keeps only images
// whose files are there, in history order, saves, and loads back equal.
#include <string>

#include "Clipboard/ClipboardStore.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "FuzzTarget.h"

namespace corvane::fuzz {
namespace {

// The one image file there is; items may name it or any other.
constexpr std::string_view kImageName = "3F2504E0-4F89-41D3-9A0C-0305E82C3301.png";
constexpr Date kNow{1751234567890.0};

void checkItems(const ClipboardHistory& history) {
    require(ClipboardHistory(history.items) == history, "a loaded history is in history order");
    for (const ClipboardItem& item : history.items) {
        if (const auto file = item.imageFile()) require(*file == kImageName, "only images whose files are there load");
        require(Text::isValidUtf8(item.preview()), "a preview is UTF-8");
        require(Text::isValidUtf8(item.sizeLabel()), "a size label is UTF-8");
        (void)item.searchableText();
        (void)item.textKind();
    }
}

// A store that never loaded finds the damaged file before its first save and copies it aside.
void checkFirstSaveKeeps(const ScratchFolder& scratch, const std::string& historyFile, const std::string& contents,
                         const std::string& earlierCopy) {
    FileSystem::writeFileAtomically(historyFile, contents, 0600);
    ClipboardStore(historyFile).save(ClipboardHistory{}, kNow);
    bool kept = false;
    for (const std::string& name : FileSystem::listFolder(scratch.path())) {
        const std::string path = scratch.file(name);
        if (path == earlierCopy || !name.starts_with(std::string(ClipboardStore::fileName) + ".damaged-")) continue;
        kept = FileSystem::readFile(path) == contents;
    }
    require(kept, "a first save copies a damaged file aside whole");
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const ScratchFolder& scratch = ScratchFolder::shared();
    scratch.clear();
    const std::string images = scratch.file(ClipboardStore::imagesFolderName);
    FileSystem::createDirectories(images, 0700);
    FileSystem::writeFileAtomically(Path::join(images, kImageName), "\x89PNG", 0600);
    const std::string contents(textOf(data, size));
    const std::string historyFile = scratch.write(ClipboardStore::fileName, contents);

    const ClipboardStore store(historyFile);
    const ClipboardStore::LoadResult loaded = store.load(kNow);
    switch (loaded.status) {
        case ClipboardStore::LoadStatus::loaded: break;
        case ClipboardStore::LoadStatus::damaged:
            require(loaded.history.items.empty(), "a damaged file gives an empty history");
            require(loaded.damagedFileCopy.has_value(), "a damaged file is moved aside");
            require(FileSystem::readFile(*loaded.damagedFileCopy) == contents, "the moved copy holds the whole file");
            require(!FileSystem::fileExists(historyFile), "a damaged file is not left for the next save");
            require(!loaded.allowsPruning(), "a damaged file's images are not pruned");
            checkFirstSaveKeeps(scratch, historyFile, contents, *loaded.damagedFileCopy);
            return 0;
        case ClipboardStore::LoadStatus::missing:
        case ClipboardStore::LoadStatus::unreadable: broken("a readable file is read");
    }
    checkItems(loaded.history);

    store.save(loaded.history);
    const std::string saved = FileSystem::readFile(historyFile).value_or("");
    const ClipboardStore::LoadResult again = store.load(kNow);
    require(again.status == ClipboardStore::LoadStatus::loaded, "a saved history loads");
    require(again.history == loaded.history, "a saved history loads back equal");
    store.save(again.history);
    require(FileSystem::readFile(historyFile) == saved, "saving is stable");
    return 0;
}
