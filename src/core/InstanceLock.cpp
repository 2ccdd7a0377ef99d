#include "core/InstanceLock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cvn {
namespace {

// Read-only is enough for flock, and O_CREAT without O_TRUNC leaves an
// existing file untouched. O_NOFOLLOW refuses a link at the name; O_NONBLOCK
// keeps a FIFO planted there from hanging the open.
constexpr int kOpenFlags = O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// Only its owner opens it: anyone who can read the file can take the lock.
constexpr mode_t kLockFileMode = 0600;

std::string SystemReason(int error)
{
    return std::generic_category().message(error);
}

} // namespace

InstanceLock::InstanceLock(const std::filesystem::path& file)
{
    fd_ = ::open(file.c_str(), kOpenFlags, kLockFileMode);
    if (fd_ < 0) {
        reason_ = SystemReason(errno);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = InstanceLockState::Held;
        return;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        state_ = InstanceLockState::HeldElsewhere;
    } else {
        reason_ = SystemReason(error);
    }
    ::close(fd_);
    fd_ = -1;
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace cvn
