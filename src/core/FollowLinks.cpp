#include "core/FollowLinks.h"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

namespace cvn {
namespace {

// A chain of links longer than this is taken for a loop, as the system does.
constexpr int kMaxLinkHops = 40;

std::system_error CannotFollow(int error, const std::filesystem::path& path)
{
    return std::system_error(error, std::generic_category(),
                             fmt::format("Cannot follow \"{}\"", path.string()));
}

} // namespace

std::filesystem::path FollowLinks(std::filesystem::path path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
            return path;
        }
        const std::filesystem::path to = std::filesystem::read_symlink(path, error);
        if (error) {
            throw CannotFollow(error.value() != 0 ? error.value() : EIO, path);
        }
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    throw CannotFollow(ELOOP, path);
}

} // namespace cvn
