#include "core/InstanceLock.h"

#include "core/FileCalls.h"
#include "core/FileLock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn {
namespace {

// Open for writing, as the fallback lock needs; O_CREAT without O_TRUNC
// leaves an existing file untouched. O_NOFOLLOW refuses a link at the name;
// O_NONBLOCK keeps a FIFO planted there from hanging the open.
constexpr int kOpenFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// Only its owner opens it: anyone who can open the file can take the lock.
constexpr mode_t kLockFileMode = 0600;
// The first open, one after what stood at the name was removed, and one after
// another start removed the file this one had just locked.
constexpr int kOpenAttempts = 3;
constexpr const char* kNotAPlainFile = "not a plain file";

std::string SystemReason(int error)
{
    return std::generic_category().message(error);
}

// The lock file open, or -1 with `error` set (0 for something at the name
// that opened but is no plain file).
int OpenPlainFile(const std::filesystem::path& file, int& error)
{
    const int fd = CurrentFileCalls().open(file.c_str(), kOpenFlags, kLockFileMode);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        return fd;
    }
    ::close(fd);
    error = 0;
    return -1;
}

// Removes what stands at the name when no game can hold the lock on it; true
// when the name is free. A plain file is removed only when the player cannot
// open it (`openError`), a folder only when empty.
bool RemoveUnlockable(const std::filesystem::path& file, int openError)
{
    struct stat info
    {
    };
    if (::lstat(file.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    if (S_ISDIR(info.st_mode)) {
        return ::rmdir(file.c_str()) == 0 || errno == ENOENT;
    }
    if (S_ISREG(info.st_mode) && openError != EACCES && openError != EPERM) {
        return false;
    }
    return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

} // namespace

InstanceLock::InstanceLock(const std::filesystem::path& file)
{
    bool removed = false;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int openError = 0;
        const int fd = OpenPlainFile(file, openError);
        if (fd < 0) {
            reason_ = openError != 0 ? SystemReason(openError) : kNotAPlainFile;
            if (removed || !RemoveUnlockable(file, openError)) {
                return;
            }
            removed = true;
            continue;
        }
        const int error = TryLockFile(fd);
        if (error == 0 && SameFileAtName(fd, file)) {
            fd_ = fd;
            state_ = InstanceLockState::Held;
            reason_.clear();
            return;
        }
        ::close(fd);
        if (error == EWOULDBLOCK) {
            state_ = InstanceLockState::HeldElsewhere;
            reason_.clear();
            return;
        }
        if (error != 0) {
            reason_ = SystemReason(error);
            return;
        }
        // Another start removed the file between the open and the lock: the
        // name holds its file now, or nothing.
    }
    reason_ = SystemReason(EAGAIN);
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace cvn
