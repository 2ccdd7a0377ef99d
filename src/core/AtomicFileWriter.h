#pragma once
// A file replaced whole or not at all, and durably. The new contents go to a
// temporary file beside the file they replace, named for it ("<name>.tmp"),
// created new: never opened through a link or over anything already at its
// name. Commit flushes it to the disk, renames it over the file and flushes
// the folder, so after a power cut the name holds the old file or the whole
// new one. A writer that is not committed removes its temporary file.
//
// The temporary file is locked while its writer lives (see core/FileLock.h).
// A second writer of the same file finds the lock and fails, so it can never
// take away or publish a file that another is still writing; a temporary file
// left by a run that ended early carries no lock and is removed by the next
// save, by its name when the player cannot open it. Whatever the locks, Commit
// renames only while the temporary name still holds this writer's own file.
//
// Failures throw std::system_error with the system's reason, such as
// "Cannot write "<temporary file>": No space left on device", or
// std::runtime_error when a player's file is not a regular file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include <sys/types.h>

namespace cvn {

class RegularFile;

// What the replaced file is to the player.
enum class ReplacedFile
{
    // The player's own file (the settings, the high scores). A link at its
    // name stays: the save goes to the file it points to, or, for a link that
    // points nowhere, to the name it points to. A file the player cannot
    // write is not replaced.
    PlayerFile,
    // A copy the program makes (the extracted game files, the audio ROMs). A
    // link at its name is replaced itself; what it pointed to is left alone.
    ProgramCopy,
};

inline constexpr const char* kTemporaryFileSuffix = ".tmp";

class AtomicFileWriter
{
public:
    AtomicFileWriter(const std::filesystem::path& target, ReplacedFile kind);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // The file Commit replaces: the target, or the file a link there points to.
    const std::filesystem::path& Destination() const { return destination_; }

    void Write(std::span<const std::uint8_t> bytes);
    void Write(std::string_view text);
    // The rest of `from`, to its end.
    void WriteRest(RegularFile& from);
    // Flushes the temporary file, renames it over the destination and
    // flushes the folder. Fails when the temporary name no longer holds this
    // writer's file. A folder flush that fails after the rename is logged as
    // a warning: the file is saved.
    void Commit();

private:
    [[noreturn]] void Fail(const std::filesystem::path& file, int error) const;
    void ClaimTemporaryName();
    bool RemoveLeftover();
    bool RemoveUnlockedLeftover(int fd);

    std::filesystem::path destination_;
    std::filesystem::path temp_;
    // The replaced file's mode, given to the new one.
    std::optional<mode_t> keptMode_;
    int fd_ = -1;
};

// Flushes a folder's entries to the disk, so that a file renamed or a folder
// made in it survives a power cut. A file system that cannot flush folders is
// no error; another failure throws std::system_error naming the folder.
void FlushFolder(const std::filesystem::path& folder);

// Copies `source` over `target` by way of an AtomicFileWriter. A source that
// cannot be opened throws std::filesystem::filesystem_error of "copy_file".
void CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        ReplacedFile kind);

} // namespace cvn
