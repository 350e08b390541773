// Caps the size of files this process may write for one test (a full disk in small) and puts the
// previous cap back: a write past the cap fails with EFBIG instead of raising SIGXFSZ. The cap
// binds every user, the superuser too.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace corvane {

class FileSizeCapScope {
public:
    explicit FileSizeCapScope(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit capped = previous_;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCapScope() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeCapScope(const FileSizeCapScope&) = delete;
    FileSizeCapScope& operator=(const FileSizeCapScope&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

}  // namespace corvane
