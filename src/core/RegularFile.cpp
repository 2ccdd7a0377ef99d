/*
 * Opens a file read-only, then checks that it is regular with fstat on the opened descriptor, so
 * the file checked is the file read. Read loops until the buffer is full or the file ends.
 * ReadRegularFile builds on it: it reads 64 KiB pieces until a short one marks the end, and
 * refuses a file that passes a byte limit.
 */
#include "core/RegularFile.h"

#include "core/FileCalls.h"

#include <fmt/format.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn {
namespace {

// Without O_NONBLOCK the open of a FIFO waits for a writer that never comes;
// a regular file reads the same either way.
constexpr int kOpenForReading = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr std::size_t kReadPieceBytes = 64 * 1024;

[[noreturn]] void FailRead(const std::filesystem::path& path, int error)
{
    throw std::system_error(error, std::generic_category(),
                            fmt::format("Cannot read \"{}\"", path.string()));
}

} // namespace

RegularFile::RegularFile(std::filesystem::path path) : path_(std::move(path))
{
    fd_ = ::open(path_.c_str(), kOpenForReading);
    if (fd_ < 0) {
        FailRead(path_, errno);
    }
    struct stat info
    {
    };
    if (::fstat(fd_, &info) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd_);
        FailRead(path_, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw std::runtime_error(
            fmt::format("Cannot read \"{}\": it is not a regular file", path_.string()));
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

RegularFile::~RegularFile()
{
    ::close(fd_);
}

std::size_t RegularFile::Read(std::span<std::uint8_t> buffer)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got =
            CurrentFileCalls().read(fd_, buffer.data() + filled, buffer.size() - filled);
        // A read interrupted by a signal is retried. Any other failure throws, so a short result
        // never hides an error.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            FailRead(path_, errno);
        }
        // Zero bytes means the end of the file, so the buffer is returned partly filled.
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

void RegularFile::Seek(std::uint64_t offset)
{
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        FailRead(path_, errno);
    }
}

std::string ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    RegularFile file(path);
    std::string text;
    std::uint8_t piece[kReadPieceBytes];
    // The size is not trusted: the file may grow while it is read.
    for (;;) {
        const std::size_t got = file.Read(piece);
        // Checked before appending, so the text never grows past maxBytes. With maxBytes 100 and
        // 70 bytes held, a piece of 40 throws.
        if (text.size() + got > maxBytes) {
            throw std::runtime_error(fmt::format(
                "Cannot read \"{}\": it holds more than {} bytes, far more than such a file can",
                path.string(), maxBytes));
        }
        text.append(reinterpret_cast<const char*>(piece), got);
        // A file of exactly 64 KiB takes one more pass, whose read returns 0 and ends the loop.
        if (got < sizeof piece) {
            return text;
        }
    }
}

} // namespace cvn
