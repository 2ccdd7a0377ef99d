#include "support/FileCallFaults.h"

#include <cerrno>
#include <string>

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
    std::function<void(const std::filesystem::path&)> onFlush;
    std::optional<std::uint64_t> freeBytes;
    std::uint64_t blockBytes = 0;
};

Faults gFaults;

ssize_t CountedRead(int fd, void* buffer, std::size_t bytes)
{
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
        gFaults.onFlush(DescriptorPath(fd));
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
    if (result == 0 && gFaults.freeBytes) {
        info->f_frsize = gFaults.blockBytes;
        info->f_bsize = gFaults.blockBytes;
        info->f_bavail = *gFaults.freeBytes / gFaults.blockBytes;
        info->f_bfree = info->f_bavail;
    }
    return result;
}

} // namespace

FileCallFaults::FileCallFaults()
{
    gFaults = Faults{};
    gFaults.system = CurrentFileCalls();
    replaced_ = ReplaceFileCalls({CountedRead, CountedFlush, ReportedSpace});
}

FileCallFaults::~FileCallFaults()
{
    static_cast<void>(ReplaceFileCalls(replaced_));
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
    gFaults.failingRead = gFaults.reads + number;
    gFaults.readError = error;
}

void FileCallFaults::FailFlushes(int error)
{
    gFaults.flushError = error;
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

std::filesystem::path DescriptorPath(int fd)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

} // namespace cvn::test
