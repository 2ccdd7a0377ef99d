#include "core/FileCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace cvn {
namespace {

// open and fcntl take their last argument as "...", which a table cannot hold.
int SystemOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

int SystemFcntlLock(int fd, int command, struct flock* lock)
{
    return ::fcntl(fd, command, lock);
}

FileCalls gCalls{::read, ::fsync, ::statvfs, SystemOpen, ::flock, SystemFcntlLock};

} // namespace

const FileCalls& CurrentFileCalls()
{
    return gCalls;
}

FileCalls ReplaceFileCalls(const FileCalls& calls)
{
    const FileCalls old = gCalls;
    gCalls = calls;
    return old;
}

} // namespace cvn
