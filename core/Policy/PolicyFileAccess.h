// The small steps of the system's file calls that the policy file's reading and its edits share.
#pragma once

#include <string>

#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"

namespace corvane::PolicyFileAccess {

// The system-call steps, from their one home.
using SystemCall::isMissing;
using SystemCall::openAt;
using SystemCall::statusOf;

// The folder of a path; "." for a path without one, which the system reads as the current folder.
inline std::string folderOf(const std::string& path) {
    const std::string folder = Path::parent(path);
    return folder.empty() ? "." : folder;
}

}  // namespace corvane::PolicyFileAccess
