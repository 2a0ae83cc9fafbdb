// A file-size limit on this process, standing in for a full disk: a write past it falls short.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace test_tools {

// Holds the limit for its lifetime. SIGXFSZ, which would end the process at the limit, is
// ignored meanwhile, so the write comes back short instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        held_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool held() const { return held_; }

private:
    struct rlimit saved_ {};
    void (*old_handler_)(int) = SIG_DFL;
    bool held_ = false;
};

}  // namespace test_tools
