// The one way an agent's configuration file is rewritten: the agent never sees a half-written
// file, a link standing for the file stays a link, the file keeps its permission bits, and the
// user's own contents from before install stay in a backup beside it. Another program may be
// rewriting the file at the same time (the agent, an editor, a shell's `>`): the new file takes
// the old one's place only while it is still the file and the bytes that were read, a change
// written over by another program's older copy a moment later is made again, and a file found
// empty moments after it changed is taken for one truncated to be written, and waited for.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Foundation/Date.h"
#include "Foundation/FileInterface.h"

namespace corvane {

// A configuration the installers refuse to touch (it cannot be read as what it should be, or
// the place it goes is not safe). Its text is the one description shown to the user.
class ConfigurationError : public std::runtime_error {
public:
    explicit ConfigurationError(const std::string& description) : std::runtime_error(description) {}
};

namespace ConfigFileWriter {

// The chain of links that is followed before giving up with ELOOP.
inline constexpr int kMaxLinkSteps = 32;
// Appended to the configured path to name the backup of the user's file.
inline constexpr std::string_view kBackupExtension = "corvane.bak";

// How many times the file is read and the edit made before a file that keeps changing is given up.
inline constexpr int kMaxAttempts = 5;
// How long another program is given to finish writing a file it was caught rewriting: one pause.
inline constexpr std::chrono::milliseconds kSettleTime{100};
// An empty file that changed less than this long ago is one another program emptied to write it
// (an editor, or a shell's `>`, truncates first and writes a moment later): it is taken for empty
// only once it has stayed empty and as it was for this long, counted in pauses.
inline constexpr std::chrono::milliseconds kQuietTime{1000};
// The longest such a file is waited for while it keeps changing and stays empty; then it is left
// as it is, and ConfigurationError says so.
inline constexpr std::chrono::milliseconds kLongestWait{5000};
inline constexpr int kQuietPauses = static_cast<int>(kQuietTime / kSettleTime);
inline constexpr int kMostPauses = static_cast<int>(kLongestWait / kSettleTime);

// What the new contents are, made from the file's current ones (nothing: no file is there);
// nothing leaves the file as it is. It runs again on contents read afresh when another program
// changed the file meanwhile; what it throws ends the rewrite with nothing written. It is also
// run on the file as it stands a moment after the write, only to tell whether the change is still
// there: a run that makes no change must then leave what an earlier one told its caller.
using Edit = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;
// Waits a moment (kSettleTime) before the file is read again; tests make the other program's move here.
using Pause = std::function<void()>;
// The real pause: kSettleTime.
void pauseAMoment();

// Whether contents found in the file are the user's own, with none of the system's entries in
// them: only those go into the backup, so that it never holds the system's own entries (and a
// file the system created gets none). The backup then holds the user's file as it was before
// the latest install into it: user's own contents that differ from the backup replace it (empty
// contents never replace one). Unset: any contents are, and a backup once made is kept.
using IsUsersOwn = std::function<bool(std::string_view contents)>;

// Reads the file, makes its new contents with `edit` and puts them in its place in one step,
// unless the file changed since it was read: then it is read again and edited afresh, at most
// kMaxAttempts times, after which ConfigurationError is thrown. First the temporary files a run
// killed before it could clean up left beside the file, its link and its backup are taken away,
// once they are older than a minute by `clock` (FileInterface::removeStaleTemporaryFiles). The file taken out by the
// swap is looked at once more where the file system can swap two names, so a write landing just before the swap is seen
// too. A pause after the write, the file is looked at again: another program that read it before the swap may have
// written its own copy back over it, and when the edit changes what it wrote, the attempt is made again (within the
// same kMaxAttempts). An empty file that changed within kQuietTime of `clock`'s now is waited for first (see
// waitWhileBeingWritten). Throws SystemError when the file cannot be read or written, ConfigurationError, and what
// `edit` throws; the real file is then untouched.
void update(const std::string& path, const Edit& edit, FileInterface& files = FileInterface::real(),
            const Pause& pause = pauseAMoment, const IsUsersOwn& isUsersOwn = {},
            const Clock& clock = *SystemClock::shared());

// Replaces the file's contents in one step, whatever they were (a file that cannot be read is no
// reason not to). Throws SystemError or ConfigurationError (the real file is then untouched).
void replace(const std::string& path, std::string_view contents, FileInterface& files = FileInterface::real(),
             const Pause& pause = pauseAMoment, const IsUsersOwn& isUsersOwn = {},
             const Clock& clock = *SystemClock::shared());

// Returns once the file is not one another program is caught writing: at once unless it is
// empty and changed within kQuietTime of `clock`'s now; such a file is read again after each
// pause until it holds bytes, is gone, or has stayed empty and as it was for kQuietPauses
// pauses. Throws ConfigurationError when it keeps changing and stays empty for kMostPauses.
void waitWhileBeingWritten(const std::string& path, const FileInterface& files = FileInterface::real(),
                           const Pause& pause = pauseAMoment, const Clock& clock = *SystemClock::shared());

// Removes the file at the configured path when it holds exactly `leftEmpty` (what the system
// leaves of a file once its own entries are out) and no backup stands beside it: a file the user
// had was backed up when the system first wrote into it, so this one was created by the system
// and holds nothing of the user's. Where a link stands for the file, the file it leads to is the
// one looked at and removed, and the link stays. A file with other contents or one beside a
// backup stays. The file is moved aside first and looked at again there, so another program's
// write just before the move is seen, and the file goes back in its place. Once it is gone, the
// folders a rewrite made for it (kMadeFolderNote) go too, from its own upward, each while it
// holds nothing but that note. True when the file was removed; a failure leaves the file (or a
// folder) and is no error.
bool removeIfCreatedEmpty(const std::string& configured, std::string_view leftEmpty,
                          FileInterface& files = FileInterface::real());

// The note a rewrite leaves in each folder it makes for the file it writes (the agent's own
// folder, where the user had none), so that the folder can go with the file once nothing else is
// in it; a folder that was there before never holds one from the system.
inline constexpr std::string_view kMadeFolderNote = ".made-by-corvane-setup";

// The file that is really written for a configured path: every link resolved, including a
// chain of links ending at a file that does not exist yet. Throws SystemError (ELOOP after
// kMaxLinkSteps links, or a link that cannot be read).
std::string realFile(const std::string& path, const FileInterface& files = FileInterface::real());

// Creates a new file (nothing may be there yet) with mode 0600 whatever the umask, writes and
// syncs it; on failure nothing is left behind and SystemError is thrown.
void createPrivateFile(const std::string& path, std::string_view contents,
                       FileInterface& files = FileInterface::real());

// Where the backup of a configured path goes: beside the path as given, not its link target.
std::string backupPath(const std::string& path);

}  // namespace ConfigFileWriter
}  // namespace corvane
