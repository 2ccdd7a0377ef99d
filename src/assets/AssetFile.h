#pragma once
// A binary asset file opened through the AssetFolder for the object and texture
// readers. The arcade data is untrusted: every read is checked against the
// file's size before anything is allocated for it, so a bogus count or offset
// can neither over-read nor ask for a huge buffer.
//
// Failures keep the stream failure the readers have always raised
// (std::ios_base::failure, itself a std::runtime_error) for a missing file and
// for a read past the end; other faults raise std::runtime_error. Every message
// starts with the file's path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace cvn {

class AssetFile
{
public:
    // Opens assets path / relativePath in binary mode; the stream then raises its
    // failure exception on any failed read.
    explicit AssetFile(const std::filesystem::path& relativePath);

    const std::filesystem::path& GetPath() const { return path_; }
    std::uint64_t GetSize() const { return size_; }

    // Reads count records of recordSize bytes at offset. A negative offset or
    // count raises std::runtime_error, a range past the end of the file
    // std::ios_base::failure; "what" names the table in the message.
    std::vector<std::uint8_t> Read(std::int64_t offset, std::int64_t count, std::size_t recordSize,
                                   std::string_view what);

    // Raises std::runtime_error "<path>: <fault>".
    [[noreturn]] void Fail(std::string_view fault) const;

private:
    std::filesystem::path path_;
    std::ifstream stream_;
    std::uint64_t size_ = 0;
};

} // namespace cvn
