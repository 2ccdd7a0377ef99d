/*
 * Each object owns one descriptor on the lock file, and TryLock takes a non-blocking exclusive
 * flock on it that lasts until the destructor closes it.
 */
#include "FileLock.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cvn::test {
namespace {

constexpr mode_t kFileMode = 0600;

} // namespace

FileLock::FileLock(const std::filesystem::path& file)
{
    // A read-only descriptor is enough for flock.
    fd_ = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd_ < 0) {
        throw std::runtime_error("cannot open " + file.string());
    }
}

FileLock::~FileLock()
{
    ::close(fd_);
}

int FileLock::TryLock()
{
    return ::flock(fd_, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

} // namespace cvn::test
