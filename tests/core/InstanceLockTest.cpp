#include "core/InstanceLock.h"

#include "support/FileLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <ostream>

namespace cvn {

void PrintTo(InstanceLockState state, std::ostream* out)
{
    constexpr const char* kNames[] = {"Held", "HeldElsewhere", "Unavailable"};
    *out << kNames[static_cast<int>(state)];
}

namespace {

namespace fs = std::filesystem;
using test::TempDir;

class InstanceLockTest : public testing::Test
{
protected:
    fs::path LockFile() const { return temp / kInstanceLockName; }
    TempDir temp;
};

// A second lock from another open of the file, even in the same process, is
// refused while the first is held: the lock belongs to the open, where a
// record lock (fcntl) would belong to the process and be granted again.
TEST_F(InstanceLockTest, ASecondLockIsHeldElsewhereUntilTheFirstGoes)
{
    auto first = std::make_unique<InstanceLock>(LockFile());
    ASSERT_EQ(first->State(), InstanceLockState::Held) << first->Reason();
    {
        InstanceLock second(LockFile());
        EXPECT_EQ(second.State(), InstanceLockState::HeldElsewhere) << second.Reason();
    }
    test::FileLock other(LockFile());
    EXPECT_EQ(other.TryLock(), EWOULDBLOCK) << "a refused start took the first one's lock";

    first.reset();
    EXPECT_EQ(other.TryLock(), 0) << "released when its holder goes";
    InstanceLock afterOther(LockFile());
    EXPECT_EQ(afterOther.State(), InstanceLockState::HeldElsewhere);
    EXPECT_TRUE(fs::is_regular_file(LockFile())) << "never removed";
}

// An existing lock file is locked as it is: never truncated or written, by
// the holder or by a start that finds it held.
TEST_F(InstanceLockTest, AnExistingFileKeepsItsBytesAndTime)
{
    test::WriteFile(LockFile(), "left by hand");
    const fs::file_time_type written = fs::last_write_time(LockFile()) - std::chrono::hours(1);
    fs::last_write_time(LockFile(), written);

    InstanceLock holder(LockFile());
    ASSERT_EQ(holder.State(), InstanceLockState::Held) << holder.Reason();
    InstanceLock refused(LockFile());
    EXPECT_EQ(refused.State(), InstanceLockState::HeldElsewhere);
    EXPECT_EQ(test::ReadFile(LockFile()), "left by hand");
    EXPECT_EQ(fs::last_write_time(LockFile()), written);
}

// A link at the lock's name is not followed: no file is created or locked
// where it points, and the link stays.
TEST_F(InstanceLockTest, ALinkAtTheNameIsNeitherFollowedNorReplaced)
{
    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case
    {
        const char* what;
        bool targetExists;
    };
    for (const Case& c : {Case{"a dangling link", false}, Case{"a link to a file", true}}) {
        SCOPED_TRACE(c.what);
        const fs::path target = elsewhere / "target";
        fs::remove(target);
        fs::remove(LockFile());
        if (c.targetExists) {
            test::WriteFile(target, "someone else's");
        }
        fs::create_symlink(target, LockFile());

        InstanceLock lock(LockFile());
        EXPECT_EQ(lock.State(), InstanceLockState::Unavailable);
        EXPECT_FALSE(lock.Reason().empty());
        EXPECT_TRUE(fs::is_symlink(LockFile()));
        EXPECT_EQ(fs::exists(target), c.targetExists);
        if (c.targetExists) {
            test::FileLock other(target);
            EXPECT_EQ(other.TryLock(), 0) << "the link's target was locked";
            EXPECT_EQ(test::ReadFile(target), "someone else's");
        }
    }
}

// A folder the file cannot be made in leaves the lock unavailable with the
// system's reason, not held elsewhere: the program then starts without it.
TEST_F(InstanceLockTest, AFolderThatCannotHoldTheFileGivesTheReason)
{
    test::WriteFile(temp / "a-file", "");
    struct Case
    {
        fs::path folder;
        const char* reason;
    };
    for (const Case& c : {Case{temp / "missing", "No such file or directory"},
                          Case{temp / "a-file", "Not a directory"}}) {
        SCOPED_TRACE(c.folder.string());
        InstanceLock lock(c.folder / kInstanceLockName);
        EXPECT_EQ(lock.State(), InstanceLockState::Unavailable);
        EXPECT_EQ(lock.Reason(), c.reason);
    }
}

} // namespace
} // namespace cvn
