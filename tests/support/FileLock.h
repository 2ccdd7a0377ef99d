#pragma once
// An flock taken by the test itself, on an open of its own: another game's
// hold on a lock file, or a look at whether someone else holds one.

#include <filesystem>

namespace cvn::test {

class FileLock
{
public:
    // Opens `file`, created empty when missing; throws when it cannot.
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // flock(LOCK_EX | LOCK_NB): 0 once taken, else the system's error
    // (EWOULDBLOCK while another open holds it).
    [[nodiscard]] int TryLock();

private:
    int fd_ = -1;
};

} // namespace cvn::test
