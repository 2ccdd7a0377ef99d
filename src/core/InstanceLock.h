#pragma once
// One game per user folder: an exclusive lock (see core/FileLock.h) on a file
// in it, taken when the object is made and held for as long as it lives (the
// system drops it however the process ends). The file is created when missing
// and is otherwise left as it is: nothing is written to it, and a plain file
// there is never removed, since a start that removed it would let the next one
// lock a new file beside a game still holding the old one.
//
// What cannot be opened as a plain file at the name (a link, dangling or not,
// an empty folder, a socket, FIFO or device node, or a file the player cannot
// open, such as another owner's) is removed once and the file made anew. No
// game can hold the lock on such a thing: the lock is only ever taken on a
// plain file opened without following links, so removing it takes nothing
// from a running game. A folder with entries is left alone.

#include <filesystem>
#include <string>

namespace cvn {

// The lock file's name in the user folder.
inline constexpr const char* kInstanceLockName = "corvane.lock";

enum class InstanceLockState
{
    Held,          // this object holds the lock
    HeldElsewhere, // another open of the file holds it: a game runs on the folder
    Unavailable,   // the file could not be opened or locked; see Reason()
};

class InstanceLock
{
public:
    // A link at `file` is never followed: no file is created or locked where
    // it points.
    explicit InstanceLock(const std::filesystem::path& file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    [[nodiscard]] InstanceLockState State() const { return state_; }
    // The system's reason when the lock is unavailable, such as "Permission
    // denied"; empty otherwise.
    [[nodiscard]] const std::string& Reason() const { return reason_; }

private:
    int fd_ = -1;
    InstanceLockState state_ = InstanceLockState::Unavailable;
    std::string reason_;
};

} // namespace cvn
