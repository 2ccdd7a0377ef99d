#pragma once
// The exclusive lock that the user folder's lock file and a save's temporary
// file are held by. It belongs to the open of the file, not to the process,
// so a second open, even in the same process, is refused while the first
// holds it, and the system drops it however the process ends.

#include <filesystem>

namespace cvn {

// Locks the whole of the open file `fd` without waiting: with flock, or, on a
// file system that refuses flock (some network and FUSE ones), with an
// open-file-description lock (fcntl F_OFD_SETLK), which needs `fd` open for
// writing. Returns 0 once taken, EWOULDBLOCK while another open holds it, or
// the system's reason that neither lock can be had.
[[nodiscard]] int TryLockFile(int fd);

// Whether `name` is, itself (not through a link), the file open as `fd`: a
// lock is only worth having on the file that its name still holds.
[[nodiscard]] bool SameFileAtName(int fd, const std::filesystem::path& name);

} // namespace cvn
