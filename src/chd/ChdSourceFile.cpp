/*
 * Wraps a read-only descriptor whose size is taken once at open. Holds checks ranges against that
 * size, and ReadAt fills a buffer with pread, which leaves the descriptor's position alone.
 */
#include "chd/ChdSourceFile.h"

#include "chd/ChdError.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn {

ChdSourceFile::ChdSourceFile(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw ChdFailure(errno == ENOENT ? ChdError::FileNotFound : ChdError::ReadError);
    }
    struct stat status
    {
    };
    // Only a regular file has a meaningful st_size. The descriptor is closed here because no
    // destructor runs when a constructor throws.
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd_);
        throw ChdFailure(ChdError::ReadError);
    }
    size_ = static_cast<uint64_t>(status.st_size);
}

ChdSourceFile::~ChdSourceFile()
{
    ::close(fd_);
}

void ChdSourceFile::ReadAt(uint64_t offset, std::span<uint8_t> target) const
{
    if (!Holds(offset, target.size())) {
        throw ChdFailure(ChdError::Truncated);
    }
    size_t done = 0;
    // pread may return fewer bytes than asked, so it is called until the span is full.
    while (done < target.size()) {
        ssize_t got = ::pread(fd_, target.data() + done, target.size() - done,
                              static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw ChdFailure(ChdError::ReadError);
        }
        if (got == 0) {
            // The file shrank after it was opened.
            throw ChdFailure(ChdError::Truncated);
        }
        done += static_cast<size_t>(got);
    }
}

} // namespace cvn
