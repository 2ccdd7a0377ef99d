#include "core/FileLock.h"

#include "core/FileCalls.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace cvn {
namespace {

// What a file system says when it has no flock; the OFD lock may still work.
bool FlockUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace

int TryLockFile(int fd)
{
    const FileCalls& calls = CurrentFileCalls();
    if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return 0;
    }
    if (!FlockUnsupported(errno)) {
        return errno;
    }
    // The whole file, however long it grows; l_pid must be 0 for OFD locks.
    struct flock whole
    {
    };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (calls.fcntlLock(fd, F_OFD_SETLK, &whole) == 0) {
        return 0;
    }
    // A conflicting lock is reported as either.
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
}

bool SameFileAtName(int fd, const std::filesystem::path& name)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace cvn
