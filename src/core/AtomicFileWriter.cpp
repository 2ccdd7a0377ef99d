#include "core/AtomicFileWriter.h"

#include "core/FileCalls.h"
#include "core/FileLock.h"
#include "core/FollowLinks.h"
#include "core/RegularFile.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;

// O_EXCL refuses any name that is taken, a dangling link included; O_NOFOLLOW
// says so for links outright.
constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// For writing, as the fallback lock needs.
constexpr int kOpenLeftover = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr mode_t kFileMode = 0666; // narrowed by the umask, as any new file
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::size_t kCopyPieceBytes = 1 << 20;
// Claims of the temporary name lost to a concurrent save's clean-up.
constexpr int kClaimAttempts = 8;

std::system_error SystemError(int error, std::string what)
{
    // A call that failed without a system error says so plainly.
    return std::system_error(error != 0 ? error : EIO, std::generic_category(), std::move(what));
}

// 0 once the folder's entries are on the disk, else the system's reason. A
// file system that cannot flush folders has its renames as safe as they get.
int FlushFolderEntries(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), kOpenFolder);
    if (fd < 0) {
        return errno;
    }
    const int flushed = CurrentFileCalls().fsync(fd);
    const int error = errno;
    ::close(fd);
    return flushed == 0 || error == EINVAL ? 0 : error;
}

// The folder's name to open: "." for a file named without one.
fs::path FolderName(const fs::path& folder)
{
    return folder.empty() ? fs::path(".") : folder;
}

// What the writer must keep of the file it replaces: its mode, when there is
// a file. Throws when nothing may replace what is there.
std::optional<mode_t> CheckReplaced(const fs::path& destination, ReplacedFile kind)
{
    struct stat info
    {
    };
    if (::lstat(destination.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw SystemError(errno, fmt::format("Cannot replace \"{}\"", destination.string()));
    }
    if (S_ISDIR(info.st_mode)) {
        throw SystemError(EISDIR, fmt::format("Cannot replace \"{}\"", destination.string()));
    }
    if (kind == ReplacedFile::ProgramCopy) {
        return S_ISREG(info.st_mode) ? std::optional(info.st_mode & kPermissionBits) : std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        throw std::runtime_error(
            fmt::format("Cannot replace \"{}\": it is not a regular file", destination.string()));
    }
    // The mode bits decide for root as well, for whom access() always agrees.
    if ((info.st_mode & kAnyWriteBit) == 0 || ::access(destination.c_str(), W_OK) != 0) {
        throw SystemError(EACCES, fmt::format("Cannot replace \"{}\"", destination.string()));
    }
    return info.st_mode & kPermissionBits;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const fs::path& target, ReplacedFile kind)
    : destination_(kind == ReplacedFile::PlayerFile ? FollowLinks(target) : target)
{
    temp_ = destination_;
    temp_ += kTemporaryFileSuffix;
    keptMode_ = CheckReplaced(destination_, kind);
    ClaimTemporaryName();
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) {
        // Another's file at the name is left to its writer.
        if (SameFileAtName(fd_, temp_)) {
            ::unlink(temp_.c_str());
        }
        ::close(fd_);
    }
}

void AtomicFileWriter::Fail(const fs::path& file, int error) const
{
    throw SystemError(error, fmt::format("Cannot write \"{}\"", file.string()));
}

void AtomicFileWriter::ClaimTemporaryName()
{
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        fd_ = CurrentFileCalls().open(temp_.c_str(), kCreateNew, kFileMode);
        if (fd_ >= 0) {
            // A file system without locks still gets its saves: Commit's
            // check keeps them from publishing another's file.
            const bool locked = TryLockFile(fd_) != EWOULDBLOCK;
            if (locked && SameFileAtName(fd_, temp_)) {
                return;
            }
            // Another save took the new file for a leftover before it was
            // locked; it is gone or going.
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        if (errno != EEXIST) {
            Fail(temp_, errno);
        }
        if (!RemoveLeftover()) {
            throw SystemError(EBUSY, fmt::format("Cannot write \"{}\": another save of \"{}\" is "
                                                 "under way",
                                                 temp_.string(), destination_.string()));
        }
    }
    Fail(temp_, EAGAIN);
}

bool AtomicFileWriter::RemoveLeftover()
{
    struct stat info
    {
    };
    if (::lstat(temp_.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        Fail(temp_, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        Fail(temp_, EISDIR);
    }
    if (S_ISREG(info.st_mode)) {
        // A save under way holds the lock on its file; one that ended early
        // left it unlocked.
        const int fd = CurrentFileCalls().open(temp_.c_str(), kOpenLeftover, 0);
        if (fd >= 0) {
            return RemoveUnlockedLeftover(fd);
        }
        if (errno == ENOENT || errno == ELOOP) {
            return true; // changed meanwhile: look again
        }
        // A file the player cannot open (another owner's) goes by its name:
        // the folder is the player's, and a writer still at work on it fails
        // its Commit.
        if (errno != EACCES && errno != EPERM) {
            Fail(temp_, errno);
        }
    }
    // A link, FIFO, socket or device node is never opened: removing the name
    // removes a link, never what it points to.
    if (::unlink(temp_.c_str()) != 0 && errno != ENOENT) {
        Fail(temp_, errno);
    }
    return true;
}

bool AtomicFileWriter::RemoveUnlockedLeftover(int fd)
{
    if (TryLockFile(fd) == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    if (SameFileAtName(fd, temp_) && ::unlink(temp_.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        ::close(fd);
        Fail(temp_, error);
    }
    ::close(fd);
    return true;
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

void AtomicFileWriter::WriteRest(RegularFile& from)
{
    std::vector<std::uint8_t> piece(kCopyPieceBytes);
    for (;;) {
        const std::size_t got = from.Read(piece);
        Write(std::span(piece.data(), got));
        if (got < piece.size()) {
            return;
        }
    }
}

void AtomicFileWriter::Commit()
{
    if (keptMode_ && ::fchmod(fd_, *keptMode_) != 0) {
        Fail(temp_, errno);
    }
    if (CurrentFileCalls().fsync(fd_) != 0) {
        Fail(temp_, errno);
    }
    // Renamed while still locked, and only while the name holds this
    // writer's file: a clean-up by another (one that could not open or lock
    // the file) may have put its own there.
    if (!SameFileAtName(fd_, temp_)) {
        throw SystemError(ESTALE, fmt::format("Cannot write \"{}\": another program removed or "
                                              "replaced it",
                                              temp_.string()));
    }
    if (::rename(temp_.c_str(), destination_.c_str()) != 0) {
        throw SystemError(errno, fmt::format("Cannot replace \"{}\"", destination_.string()));
    }
    // The data is on the disk, so closing has nothing left to report.
    ::close(fd_);
    fd_ = -1;
    // The new file has the name: the save is done, though a power cut may
    // yet undo the rename.
    const fs::path folder = FolderName(destination_.parent_path());
    if (const int error = FlushFolderEntries(folder); error != 0) {
        spdlog::warn("Saved \"{}\", but cannot flush the folder \"{}\": {}", destination_.string(),
                     folder.string(), std::generic_category().message(error));
    }
}

void FlushFolder(const fs::path& folder)
{
    const fs::path name = FolderName(folder);
    if (const int error = FlushFolderEntries(name); error != 0) {
        throw SystemError(error, fmt::format("Cannot flush the folder \"{}\"", name.string()));
    }
}

void CopyFileAtomically(const fs::path& source, const fs::path& target, ReplacedFile kind)
{
    std::optional<RegularFile> in;
    try {
        in.emplace(source);
    } catch (const std::system_error& e) {
        throw fs::filesystem_error("copy_file", source, target, e.code());
    } catch (const std::exception&) {
        throw fs::filesystem_error("copy_file", source, target,
                                   std::make_error_code(std::errc::invalid_argument));
    }
    AtomicFileWriter out(target, kind);
    out.WriteRest(*in);
    out.Commit();
}

} // namespace cvn
