#include "assets/AssetFile.h"

#include "assets/AssetFolder.h"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace cvn {
namespace {

const AssetFolder& RequireAssetFolder()
{
    const AssetFolder* folder = AssetFolder::Get();
    if (folder == nullptr) {
        throw std::runtime_error("No asset folder is open");
    }
    return *folder;
}

} // namespace

AssetFile::AssetFile(const std::filesystem::path& relativePath)
{
    const AssetFolder& folder = RequireAssetFolder();
    path_ = folder.GetPath(relativePath);
    // A folder opens like a file and fails only at its first read; a pipe
    // would hold the open. A status that cannot be read is left to the open.
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(path_, statusError);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw std::ios_base::failure(
            fmt::format("{}: unable to open the file: it is not a regular file", path_.string()));
    }
    folder.OpenFile(stream_, relativePath, std::ios_base::binary | std::ios_base::ate);
    if (!stream_.is_open()) {
        throw std::ios_base::failure(fmt::format("{}: unable to open the file", path_.string()));
    }
    const std::streamoff end = stream_.tellg();
    if (end < 0) {
        throw std::ios_base::failure(fmt::format("{}: unable to read the file", path_.string()));
    }
    size_ = static_cast<std::uint64_t>(end);
    stream_.exceptions(std::ios_base::eofbit | std::ios_base::failbit | std::ios_base::badbit);
}

std::vector<std::uint8_t> AssetFile::Read(std::int64_t offset, std::int64_t count,
                                          std::size_t recordSize, std::string_view what)
{
    if (count < 0) {
        Fail(fmt::format("{} has a negative count ({})", what, count));
    }
    if (offset < 0) {
        Fail(fmt::format("{} has a negative offset ({})", what, offset));
    }
    // Counts are at most 32-bit and records small, so the product cannot overflow.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * recordSize;
    const auto start = static_cast<std::uint64_t>(offset);
    // An empty table may sit anywhere, as a seek past the end reads nothing.
    if (bytes != 0 && (start > size_ || bytes > size_ - start)) {
        throw std::ios_base::failure(
            fmt::format("{}: {} ({} bytes at offset {}) runs past the end of the file ({} bytes)",
                        path_.string(), what, bytes, offset, size_));
    }
    std::vector<std::uint8_t> data(bytes);
    if (bytes != 0) {
        try {
            stream_.seekg(offset);
            stream_.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(bytes));
        } catch (const std::ios_base::failure& failure) {
            // The file changed since it was measured, or the system failed the
            // read; the stream's own text names neither the file nor the table.
            stream_.clear();
            throw std::ios_base::failure(
                fmt::format("{}: {} could not be read: {}", path_.string(), what, failure.what()),
                failure.code());
        }
    }
    return data;
}

void AssetFile::Fail(std::string_view fault) const
{
    throw std::runtime_error(fmt::format("{}: {}", path_.string(), fault));
}

} // namespace cvn
