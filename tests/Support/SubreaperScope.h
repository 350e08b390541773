// Makes this process the reaper of its orphaned descendants for one test, so that a child left
// behind by a process the test killed can still be waited for, and puts the previous setting back.
#pragma once

#include <sys/prctl.h>

namespace corvane {

class SubreaperScope {
public:
    SubreaperScope() {
        ::prctl(PR_GET_CHILD_SUBREAPER, &previous_);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~SubreaperScope() { ::prctl(PR_SET_CHILD_SUBREAPER, previous_); }
    SubreaperScope(const SubreaperScope&) = delete;
    SubreaperScope& operator=(const SubreaperScope&) = delete;

private:
    int previous_ = 0;
};

}  // namespace corvane
