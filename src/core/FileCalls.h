#pragma once
// The system calls behind the files the program keeps: the reads of the
// settings and the high scores, the opens and locks of the user folder's lock
// file and of a save's temporary file, the flush of every save and the free
// space the setup looks for. They sit in one table so that a test can make the
// disk fail or fill at a chosen call; the program itself only ever uses the
// system's own.

#include <cstddef>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/types.h>

namespace cvn {

struct FileCalls
{
    ssize_t (*read)(int fd, void* buffer, std::size_t bytes);
    int (*fsync)(int fd);
    int (*statvfs)(const char* path, struct statvfs* info);
    int (*open)(const char* path, int flags, mode_t mode);
    int (*flock)(int fd, int operation);
    // fcntl with a lock command (F_OFD_SETLK).
    int (*fcntlLock)(int fd, int command, struct flock* lock);
};

// The calls in use.
[[nodiscard]] const FileCalls& CurrentFileCalls();
// Puts `calls` in their place and returns the ones that were there.
FileCalls ReplaceFileCalls(const FileCalls& calls);

} // namespace cvn
