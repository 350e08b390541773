// The one way an agent's configuration file is rewritten: the agent never sees a half-written
// file, a link standing for the file stays a link, the file keeps its permission bits, and the
// contents from before the first rewrite stay in a backup beside it.
#pragma once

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

// Replaces the file's contents in one step. Throws SystemError (the real file is then untouched).
void replace(const std::string& path, std::string_view contents, FileInterface& files = FileInterface::real());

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
