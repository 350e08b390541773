// Which files a git command would change, told by git's own records: the working tree's files, the
// index, HEAD and the commits the command takes content from (see GitCommand). The records are
// read with git's plumbing, run so that no program a repository's settings name runs (no hook,
// filter, file-system monitor, pager, editor or fetch), and so that nothing is written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Shell/GitCommand.h"

namespace corvane::GitRecords {

// The files the records are read for.
struct Watched {
    // Whether a file, by its absolute path in the working tree, is one.
    std::function<bool(const std::string&)> holds;
    // Those known below an absolute folder (the working tree's top), absolute, whether they are
    // there or not: git may make them.
    std::function<std::vector<std::string>(const std::string&)> below;
};

struct Changes {
    // False when what the command changes cannot be told (git cannot be run or read, a commit
    // it needs is none, a name may make a branch of a remote one): it may change any file.
    bool told = true;
    // The watched files it may change, absolute.
    std::vector<std::string> files;
};

// What the command, run in the absolute folder (its "-C" folders followed), may change of the
// watched files of the working tree that holds the folder; nothing in a folder that is in none.
// `environment` gives HOME and XDG_CONFIG_HOME (the user's settings, and the files they have git
// ignore). git is the system's own (in /usr/bin, /bin, /usr/local/bin or /opt/homebrew/bin, in
// folders only root may write); where there is none, what the command changes cannot be told.
Changes changedBy(const GitCommand::Change& change, const std::string& folder, const Watched& watched,
                  const Environment& environment, const FileInterface& files);

}  // namespace corvane::GitRecords
