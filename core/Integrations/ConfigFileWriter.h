// The one way an agent's configuration file is rewritten: the agent never sees a half-written
// file, a link standing for the file stays a link, the file keeps its permission bits, and the
// contents from before the first rewrite stay in a backup beside it. Another program may be
// rewriting the file at the same time (the agent, an editor, a shell's `>`): the new file takes
// the old one's place only while it is still the file and the bytes that were read, and a file
// read with no bytes is looked at again a moment later, for it may be one truncated to be written.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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
// Appended to the configured path to name the one-time backup.
inline constexpr std::string_view kBackupExtension = "corvane.bak";

// How many times the file is read and the edit made before a file that keeps changing is given up.
inline constexpr int kMaxAttempts = 5;
// How long another program is given to finish writing a file it was caught rewriting.
inline constexpr std::chrono::milliseconds kSettleTime{100};

// What the new contents are, made from the file's current ones (nothing: no file is there);
// nothing leaves the file as it is. It runs again on contents read afresh when another program
// changed the file meanwhile; what it throws ends the rewrite with nothing written.
using Edit = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;
// Waits a moment before the file is read again; tests make the other program's move here.
using Pause = std::function<void()>;
// The real pause: kSettleTime.
void pauseAMoment();

// Whether contents found in the file are the user's own, from before the system first wrote
// into it: only those go into the backup, so that it never holds the system's own entries (and
// a file the system created gets none). Unset: any contents are.
using IsUsersOwn = std::function<bool(std::string_view contents)>;

// Reads the file, makes its new contents with `edit` and puts them in its place in one step,
// unless the file changed since it was read: then it is read again and edited afresh, at most
// kMaxAttempts times, after which ConfigurationError is thrown. Throws SystemError when the
// file cannot be read or written, and what `edit` throws; the real file is then untouched.
void update(const std::string& path, const Edit& edit, FileInterface& files = FileInterface::real(),
            const Pause& pause = pauseAMoment, const IsUsersOwn& isUsersOwn = {});

// Replaces the file's contents in one step, whatever they were (a file that cannot be read is no
// reason not to). Throws SystemError or ConfigurationError (the real file is then untouched).
void replace(const std::string& path, std::string_view contents, FileInterface& files = FileInterface::real(),
             const Pause& pause = pauseAMoment, const IsUsersOwn& isUsersOwn = {});

// Removes the file at the configured path when it holds exactly `leftEmpty` (what the system
// leaves of a file once its own entries are out) and no backup stands beside it: a file the user
// had was backed up when the system first wrote into it, so this one was created by the system
// and holds nothing of the user's. A link, a file with other contents or one beside a backup
// stays. True when it was removed; a failure to remove leaves the file and is no error.
bool removeIfCreatedEmpty(const std::string& path, std::string_view leftEmpty,
                          FileInterface& files = FileInterface::real());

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
