#pragma once
// A file opened for reading only when it is a regular file: a FIFO, device,
// socket or folder at its name is refused at once, never waited on or read
// without end. A read that fails is an error, never an early end of the file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace cvn {

class RegularFile
{
public:
    // Follows links. Throws std::system_error naming the file with the
    // system's reason when it cannot be opened (ENOENT for a missing file or
    // a link that points nowhere), and std::runtime_error when it is not a
    // regular file.
    explicit RegularFile(std::filesystem::path path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The size when it was opened.
    [[nodiscard]] std::uint64_t Size() const { return size_; }
    // Fills `buffer` from the current position; fewer bytes only at the end
    // of the file. A failed read throws std::system_error "Cannot read ...".
    [[nodiscard]] std::size_t Read(std::span<std::uint8_t> buffer);
    void Seek(std::uint64_t offset);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The whole file. One that holds more than `maxBytes` throws
// std::runtime_error rather than take the memory.
[[nodiscard]] std::string ReadRegularFile(const std::filesystem::path& path,
                                          std::uint64_t maxBytes);

} // namespace cvn
