#include "core/InstanceLock.h"

#include "support/FileCallFaults.h"
#include "support/FileLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

#include <sys/stat.h>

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

// Whatever no game can hold the lock on is removed from the name and the lock
// file made there: the first start holds it and a second is refused. A link's
// target is neither locked nor touched.
TEST_F(InstanceLockTest, WhatCannotHoldTheLockIsReplacedByTheLockFile)
{
    const fs::path target = temp / "elsewhere";
    struct Case
    {
        const char* what;
        std::function<void(const fs::path&, test::FileCallFaults&)> arrange;
    };
    const Case cases[] = {
        {"a link to a file",
         [&](const fs::path& name, test::FileCallFaults&) {
             test::WriteFile(target, "someone else's");
             fs::create_symlink(target, name);
         }},
        {"a dangling link",
         [&](const fs::path& name, test::FileCallFaults&) {
             fs::create_symlink(target, name);
         }},
        {"an empty folder",
         [](const fs::path& name, test::FileCallFaults&) {
             fs::create_directory(name);
         }},
        {"a socket",
         [](const fs::path& name, test::FileCallFaults&) {
             test::MakeSocketName(name);
         }},
        {"a FIFO",
         [](const fs::path& name, test::FileCallFaults&) {
             ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
         }},
        {"another owner's 0600 file",
         [](const fs::path& name, test::FileCallFaults& faults) {
             test::WriteFile(name, "");
             faults.RefuseOpening(name);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(LockFile());
        fs::remove(target);
        test::FileCallFaults faults;
        c.arrange(LockFile(), faults);
        const bool targetExisted = fs::exists(target);

        InstanceLock first(LockFile());
        EXPECT_EQ(first.State(), InstanceLockState::Held) << first.Reason();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(LockFile())));
        InstanceLock second(LockFile());
        EXPECT_EQ(second.State(), InstanceLockState::HeldElsewhere) << second.Reason();
        EXPECT_EQ(fs::exists(target), targetExisted);
        if (targetExisted) {
            test::FileLock other(target);
            EXPECT_EQ(other.TryLock(), 0) << "the link's target was locked";
            EXPECT_EQ(test::ReadFile(target), "someone else's");
        }
    }
}

// A folder with entries may be anyone's: it stays, and the lock is unavailable.
TEST_F(InstanceLockTest, AFolderWithEntriesIsLeftAlone)
{
    test::WriteFile(LockFile() / "kept", "kept");
    InstanceLock lock(LockFile());
    EXPECT_EQ(lock.State(), InstanceLockState::Unavailable);
    EXPECT_EQ(lock.Reason(), "Is a directory");
    EXPECT_EQ(test::ReadFile(LockFile() / "kept"), "kept");
}

// A file system that refuses flock still holds one game per folder, with the
// fallback lock; only when that is refused too is the lock unavailable.
TEST_F(InstanceLockTest, AFileSystemWithoutFlockGetsTheFallbackLock)
{
    for (const int refusal : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(refusal);
        test::FileCallFaults faults;
        faults.FailLocks(refusal, 0);
        auto first = std::make_unique<InstanceLock>(LockFile());
        ASSERT_EQ(first->State(), InstanceLockState::Held) << first->Reason();
        {
            InstanceLock second(LockFile());
            EXPECT_EQ(second.State(), InstanceLockState::HeldElsewhere) << second.Reason();
        }
        first.reset();
        InstanceLock afterFirst(LockFile());
        EXPECT_EQ(afterFirst.State(), InstanceLockState::Held) << "released when its holder goes";
    }
    test::FileCallFaults faults;
    faults.FailLocks(ENOLCK, ENOLCK);
    InstanceLock lock(LockFile());
    EXPECT_EQ(lock.State(), InstanceLockState::Unavailable);
    EXPECT_EQ(lock.Reason(), "No locks available");
}

// Another start that removed the file between this one's open and its lock
// (it found something else there) leaves this one holding a file without a
// name; it opens the name again, so two starts never both hold a lock.
TEST_F(InstanceLockTest, AFileRemovedBeforeItWasLockedIsOpenedAgain)
{
    test::FileCallFaults faults;
    bool removed = false;
    faults.OnLock([&](const fs::path&) {
        if (!removed) {
            removed = true;
            fs::remove(LockFile());
        }
    });
    InstanceLock first(LockFile());
    ASSERT_TRUE(removed);
    EXPECT_EQ(first.State(), InstanceLockState::Held) << first.Reason();
    InstanceLock second(LockFile());
    EXPECT_EQ(second.State(), InstanceLockState::HeldElsewhere) << second.Reason();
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
