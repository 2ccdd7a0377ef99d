/*
 * For the life of a FileCallFaults object, the program's file calls are replaced with wrappers for
 * read, fsync, statvfs, open, flock and fcntl locks. The constructor clears the file-wide gFaults
 * state and saves the calls it replaces. The destructor restores those calls, closes any held
 * descriptor and clears the state. Each wrapper either sets errno and fails, alters a result, or
 * forwards to the saved call. All instances share one state.
 */
#include "support/FileCallFaults.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace cvn::test {
namespace {

struct Faults
{
    FileCalls system{};
    int reads = 0;
    int flushes = 0;
    int failingRead = 0;
    int readError = 0;
    int flushError = 0;
    int failingFlush = 0;
    int failingFlushError = 0;
    std::function<void(const std::filesystem::path&)> onFlush;
    std::optional<std::uint64_t> freeBytes;
    std::uint64_t blockBytes = 0;
    // Held open so that its number is not given to a file made after it.
    int refusedFd = -1;
    struct stat refused
    {
    };
    int flockError = 0;
    int ofdError = 0;
    std::function<void(const std::filesystem::path&)> onLock;
};

Faults gFaults;

ssize_t CountedRead(int fd, void* buffer, std::size_t bytes)
{
    // The count is raised before the comparison, so the first read is 1 and a failingRead of 0
    // never matches. Only the targeted read fails; later reads go through.
    if (++gFaults.reads == gFaults.failingRead) {
        errno = gFaults.readError;
        return -1;
    }
    return gFaults.system.read(fd, buffer, bytes);
}

int CountedFlush(int fd)
{
    ++gFaults.flushes;
    if (gFaults.onFlush) {
        // The hook runs before any failure is chosen, so it also sees flushes that fail.
        gFaults.onFlush(DescriptorPath(fd));
    }
    // The one-off failure is checked first, so that numbered flush reports failingFlushError even
    // when flushError is also set.
    if (gFaults.flushes == gFaults.failingFlush) {
        errno = gFaults.failingFlushError;
        return -1;
    }
    if (gFaults.flushError != 0) {
        errno = gFaults.flushError;
        return -1;
    }
    return gFaults.system.fsync(fd);
}

int ReportedSpace(const char* path, struct statvfs* info)
{
    const int result = gFaults.system.statvfs(path, info);
    // Values are changed only after the real call succeeds. blockBytes is the divisor, so it must
    // be nonzero. For example, 10000 bytes with 4096-byte blocks reports 2 blocks, which is 8192
    // bytes rounded down.
    if (result == 0 && gFaults.freeBytes) {
        info->f_frsize = gFaults.blockBytes;
        info->f_bsize = gFaults.blockBytes;
        info->f_bavail = *gFaults.freeBytes / gFaults.blockBytes;
        info->f_bfree = info->f_bavail;
    }
    return result;
}

// An open of an existing file reaches the refused one; O_EXCL never does.
int GuardedOpen(const char* path, int flags, mode_t mode)
{
    struct stat info
    {
    };
    // The match is by device and inode, so any path reaching the same file is refused. A path
    // whose stat fails goes through.
    if (gFaults.refusedFd >= 0 && (flags & O_EXCL) == 0 && ::stat(path, &info) == 0 &&
        info.st_dev == gFaults.refused.st_dev && info.st_ino == gFaults.refused.st_ino) {
        errno = EACCES;
        return -1;
    }
    return gFaults.system.open(path, flags, mode);
}

int FailingFlock(int fd, int operation)
{
    // The hook sees every lock attempt, including the ones then failed.
    if (gFaults.onLock) {
        gFaults.onLock(DescriptorPath(fd));
    }
    if (gFaults.flockError != 0) {
        errno = gFaults.flockError;
        return -1;
    }
    return gFaults.system.flock(fd, operation);
}

int FailingFcntlLock(int fd, int command, struct flock* lock)
{
    if (gFaults.ofdError != 0) {
        errno = gFaults.ofdError;
        return -1;
    }
    return gFaults.system.fcntlLock(fd, command, lock);
}

} // namespace

FileCallFaults::FileCallFaults()
{
    gFaults = Faults{};
    gFaults.system = CurrentFileCalls();
    // The wrappers forward to the calls installed before them, so they stack on any earlier
    // replacement.
    replaced_ = ReplaceFileCalls(
        {CountedRead, CountedFlush, ReportedSpace, GuardedOpen, FailingFlock, FailingFcntlLock});
}

FileCallFaults::~FileCallFaults()
{
    // Calls are restored before the state is cleared, so no wrapper runs with an empty system
    // table.
    static_cast<void>(ReplaceFileCalls(replaced_));
    if (gFaults.refusedFd >= 0) {
        ::close(gFaults.refusedFd);
    }
    gFaults = Faults{};
}

int FileCallFaults::Reads() const
{
    return gFaults.reads;
}

int FileCallFaults::Flushes() const
{
    return gFaults.flushes;
}

void FileCallFaults::Reset()
{
    gFaults.reads = 0;
    gFaults.flushes = 0;
}

void FileCallFaults::FailRead(int number, int error)
{
    // The target counts from the reads so far. After 3 reads, FailRead(2, EIO) fails the 5th read.
    // Reset zeroes the counts but keeps the target.
    gFaults.failingRead = gFaults.reads + number;
    gFaults.readError = error;
}

void FileCallFaults::FailFlushes(int error)
{
    gFaults.flushError = error;
}

void FileCallFaults::FailFlush(int number, int error)
{
    gFaults.failingFlush = gFaults.flushes + number;
    gFaults.failingFlushError = error;
}

void FileCallFaults::OnFlush(std::function<void(const std::filesystem::path&)> hook)
{
    gFaults.onFlush = std::move(hook);
}

void FileCallFaults::SetFreeSpace(std::uint64_t bytes, std::uint64_t blockBytes)
{
    gFaults.freeBytes = bytes;
    gFaults.blockBytes = blockBytes;
}

void FileCallFaults::RefuseOpening(const std::filesystem::path& path)
{
    // O_PATH needs no read permission on the file. With O_NOFOLLOW, a symbolic link is held as
    // itself.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &gFaults.refused) != 0) {
        throw std::system_error(errno, std::generic_category(), path.string());
    }
    // Only one file is refused at a time; a new refusal replaces the old one.
    if (gFaults.refusedFd >= 0) {
        ::close(gFaults.refusedFd);
    }
    gFaults.refusedFd = fd;
}

void FileCallFaults::FailLocks(int flockError, int ofdError)
{
    gFaults.flockError = flockError;
    gFaults.ofdError = ofdError;
}

void FileCallFaults::OnLock(std::function<void(const std::filesystem::path&)> hook)
{
    gFaults.onLock = std::move(hook);
}

std::filesystem::path DescriptorPath(int fd)
{
    std::error_code error;
    // The error_code form returns an empty path instead of throwing, so hooks can receive an empty
    // path.
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

} // namespace cvn::test
