#include "core/AtomicFileWriter.h"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace cvn {
namespace {

// O_EXCL refuses any name that is taken, a dangling link included; O_NOFOLLOW
// says so for links outright.
constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kFileMode = 0666; // narrowed by the umask, as any new file
constexpr std::size_t kCopyPieceBytes = 1 << 20;

} // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, std::filesystem::path temp)
    : target_(std::move(target)), temp_(std::move(temp))
{
    fd_ = ::open(temp_.c_str(), kCreateNew, kFileMode);
    if (fd_ < 0 && errno == EEXIST) {
        // Left by a run that ended before its rename. Removing the name
        // removes a link, never what it points to.
        if (::unlink(temp_.c_str()) != 0) {
            Fail(temp_, errno);
        }
        fd_ = ::open(temp_.c_str(), kCreateNew, kFileMode);
    }
    if (fd_ < 0) {
        Fail(temp_, errno);
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!committed_) {
        Close();
        ::unlink(temp_.c_str());
    }
}

void AtomicFileWriter::Fail(const std::filesystem::path& file, int error) const
{
    // A stream or call that failed without a system error says so plainly.
    throw std::system_error(error != 0 ? error : EIO, std::generic_category(),
                            fmt::format("Cannot write \"{}\"", file.string()));
}

void AtomicFileWriter::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void AtomicFileWriter::Write(std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, at, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            Fail(temp_, written < 0 ? errno : ENOSPC);
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
}

void AtomicFileWriter::Write(std::string_view text)
{
    Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void AtomicFileWriter::WriteRest(std::istream& in, const std::filesystem::path& from)
{
    std::vector<std::uint8_t> piece(kCopyPieceBytes);
    while (in) {
        in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        Write(std::span(piece.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad() || !in.eof()) {
        throw std::system_error(EIO, std::generic_category(),
                                fmt::format("Cannot read \"{}\"", from.string()));
    }
}

void AtomicFileWriter::Commit()
{
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        Fail(temp_, errno);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(),
                                fmt::format("Cannot replace \"{}\"", target_.string()));
    }
    committed_ = true;
}

void CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        const std::filesystem::path& temp)
{
    errno = 0;
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw std::filesystem::filesystem_error(
            "copy_file", source, target,
            std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    }
    AtomicFileWriter out(target, temp);
    out.WriteRest(in, source);
    out.Commit();
}

} // namespace cvn
