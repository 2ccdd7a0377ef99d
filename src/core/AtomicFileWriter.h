#pragma once
// A file replaced whole or not at all. The new contents go to a temporary file
// beside the target, created new: never opened through a link or over
// anything already at its name, so a link planted there cannot point the
// write at another file. Commit renames it over the target, which replaces a
// link at the target itself and leaves what it pointed to alone. A writer
// that is not committed removes its temporary file.
//
// Failures throw std::system_error with the system's reason, such as
// "Cannot write "<temporary file>": No space left on device".

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string_view>

namespace cvn {

class AtomicFileWriter
{
public:
    // Creates `temp`. Something left at that name by an earlier run (a file, a
    // link) is removed first; a folder there is not and fails the write.
    AtomicFileWriter(std::filesystem::path target, std::filesystem::path temp);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::span<const std::uint8_t> bytes);
    void Write(std::string_view text);
    // The rest of `in`, to its end; a read that fails first throws
    // std::system_error "Cannot read "<from>"".
    void WriteRest(std::istream& in, const std::filesystem::path& from);
    // Closes the temporary file and renames it over the target.
    void Commit();

private:
    [[noreturn]] void Fail(const std::filesystem::path& file, int error) const;
    void Close();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// Copies `source` over `target` by way of `temp` and an AtomicFileWriter, so
// a link at the target is replaced, not written through. A source that
// cannot be read throws std::filesystem::filesystem_error of "copy_file".
void CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        const std::filesystem::path& temp);

} // namespace cvn
