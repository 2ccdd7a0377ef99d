#pragma once
// Where a link at a player's file leads: saves and set-asides act on the file
// itself, so that the link stays a link.

#include <filesystem>

namespace cvn {

// The file a link at `path` leads to, through any chain of links; `path`
// itself when it is no link, and the name a link that points nowhere gives.
// A chain that leads round in a loop throws std::system_error (ELOOP), as
// does a link that cannot be read.
[[nodiscard]] std::filesystem::path FollowLinks(std::filesystem::path path);

} // namespace cvn
