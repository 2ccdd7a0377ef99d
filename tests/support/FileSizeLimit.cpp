/*
 * Lowers only the soft file size limit, keeping the hard one, and ignores SIGXFSZ; the destructor
 * puts back both the limit and the old handler.
 */
#include "support/FileSizeLimit.h"

#include <csignal>
#include <stdexcept>

namespace cvn::test {

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &old_) != 0) {
        throw std::runtime_error("getrlimit failed");
    }
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        // A constructor that throws gets no destructor call, so the handler is put back here.
        std::signal(SIGXFSZ, oldHandler_);
        throw std::runtime_error("setrlimit failed");
    }
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

} // namespace cvn::test
