/*
 * Builds an application record and sorts its process identifiers, so the same identifiers in any
 * order compare equal.
 */
#include "Audio/AudibleApp.h"

#include <algorithm>
#include <utility>

namespace corvane {

AudibleApp::AudibleApp(std::string bundleID, std::vector<std::int32_t> pids, std::string name)
    : bundleID(std::move(bundleID)), pids(std::move(pids)), name(std::move(name)) {
    // The member needs this-> here because the moved-from parameter shadows it.
    std::sort(this->pids.begin(), this->pids.end());
}

}  // namespace corvane
