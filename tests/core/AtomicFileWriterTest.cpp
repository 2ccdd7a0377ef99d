// The writer every save goes through: what may stand at its two names, the
// replaced file's mode, its failures, the flush before the rename, and two
// writers of one file.
#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"

#include "support/FileCallFaults.h"
#include "support/FileLock.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

constexpr const char* kOldFileBytes = "the old file";
constexpr const char* kNewFileBytes = "the new file, whole";

fs::perms PermissionsOf(const fs::path& path)
{
    return fs::status(path).permissions() & fs::perms::mask;
}

class AtomicFileWriterTest : public testing::Test
{
public:
    fs::path Target() const { return dir / "saved.bin"; }
    fs::path Temporary() const { return dir / "saved.bin.tmp"; }
    fs::path Outside() const { return dir / "outside.txt"; }

    void Save(ReplacedFile kind, const std::string& bytes = kNewFileBytes)
    {
        AtomicFileWriter writer(Target(), kind);
        writer.Write(bytes);
        writer.Commit();
    }

    test::TempDir dir;
};

// Whatever stands at the two names, a link is never written through, and a
// save either leaves the old bytes or puts the whole new ones in place.
TEST_F(AtomicFileWriterTest, WhatStandsAtItsNames)
{
    struct Case
    {
        const char* name;
        ReplacedFile kind;
        std::function<void(AtomicFileWriterTest&)> arrange;
        // Empty: the save fails.
        std::string failure;
        std::function<void(AtomicFileWriterTest&)> check;
    };
    const auto plainOldTarget = [](AtomicFileWriterTest& t) {
        WriteFile(t.Target(), kOldFileBytes);
    };
    const Case cases[] = {
        {"a link at the temporary name", ReplacedFile::PlayerFile,
         [&](AtomicFileWriterTest& t) {
             plainOldTarget(t);
             WriteFile(t.Outside(), "someone else's file");
             fs::create_symlink(t.Outside(), t.Temporary());
         },
         "",
         [](AtomicFileWriterTest& t) {
             EXPECT_EQ(ReadFile(t.Outside()), "someone else's file");
             EXPECT_EQ(ReadFile(t.Target()), kNewFileBytes);
         }},
        {"a hard link at the temporary name", ReplacedFile::ProgramCopy,
         [&](AtomicFileWriterTest& t) {
             plainOldTarget(t);
             WriteFile(t.Outside(), "someone else's file");
             fs::create_hard_link(t.Outside(), t.Temporary());
         },
         "",
         [](AtomicFileWriterTest& t) {
             EXPECT_EQ(ReadFile(t.Outside()), "someone else's file");
             EXPECT_EQ(ReadFile(t.Target()), kNewFileBytes);
         }},
        {"a player's file behind a link", ReplacedFile::PlayerFile,
         [](AtomicFileWriterTest& t) {
             WriteFile(t.Outside(), kOldFileBytes);
             fs::create_symlink(t.Outside().filename(), t.Target());
         },
         "",
         [](AtomicFileWriterTest& t) {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(t.Target())));
             EXPECT_EQ(ReadFile(t.Outside()), kNewFileBytes);
             EXPECT_FALSE(fs::exists(fs::symlink_status(t.Outside().string() + ".tmp")));
         }},
        {"a player's link that points nowhere", ReplacedFile::PlayerFile,
         [](AtomicFileWriterTest& t) { fs::create_symlink(t.Outside(), t.Target()); }, "",
         [](AtomicFileWriterTest& t) {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(t.Target())));
             EXPECT_EQ(ReadFile(t.Outside()), kNewFileBytes);
         }},
        {"a program's copy at a link", ReplacedFile::ProgramCopy,
         [](AtomicFileWriterTest& t) {
             WriteFile(t.Outside(), kOldFileBytes);
             fs::create_symlink(t.Outside(), t.Target());
         },
         "",
         [](AtomicFileWriterTest& t) {
             EXPECT_FALSE(fs::is_symlink(fs::symlink_status(t.Target())));
             EXPECT_EQ(ReadFile(t.Target()), kNewFileBytes);
             EXPECT_EQ(ReadFile(t.Outside()), kOldFileBytes);
         }},
        {"a folder at the temporary name", ReplacedFile::PlayerFile,
         [&](AtomicFileWriterTest& t) {
             plainOldTarget(t);
             fs::create_directory(t.Temporary());
         },
         "Cannot write \"" + Temporary().string() + "\": Is a directory",
         [](AtomicFileWriterTest& t) {
             EXPECT_TRUE(fs::is_directory(t.Temporary()));
         }},
        {"a folder at the target", ReplacedFile::ProgramCopy,
         [](AtomicFileWriterTest& t) { fs::create_directory(t.Target()); },
         "Cannot replace \"" + Target().string() + "\": Is a directory",
         [](AtomicFileWriterTest& t) {
             EXPECT_TRUE(fs::is_directory(t.Target()));
         }},
        {"a FIFO at a player's file", ReplacedFile::PlayerFile,
         [](AtomicFileWriterTest& t) { ASSERT_EQ(::mkfifo(t.Target().c_str(), 0600), 0); },
         "Cannot replace \"" + Target().string() + "\": it is not a regular file",
         [](AtomicFileWriterTest& t) {
             EXPECT_TRUE(fs::is_fifo(t.Target()));
         }},
        {"a player's file made read-only", ReplacedFile::PlayerFile,
         [&](AtomicFileWriterTest& t) {
             plainOldTarget(t);
             fs::permissions(t.Target(), fs::perms::owner_read | fs::perms::group_read);
         },
         "Cannot replace \"" + Target().string() + "\": Permission denied",
         [](AtomicFileWriterTest& t) {
             EXPECT_EQ(PermissionsOf(t.Target()), fs::perms::owner_read | fs::perms::group_read);
         }},
        {"a program's copy made read-only", ReplacedFile::ProgramCopy,
         [&](AtomicFileWriterTest& t) {
             plainOldTarget(t);
             fs::permissions(t.Target(), fs::perms::owner_read);
         },
         "",
         [](AtomicFileWriterTest& t) {
             EXPECT_EQ(PermissionsOf(t.Target()), fs::perms::owner_read);
         }},
        {"a leftover of a run that ended early", ReplacedFile::PlayerFile,
         [&](AtomicFileWriterTest& t) {
             plainOldTarget(t);
             WriteFile(t.Temporary(), "half a file");
         },
         "",
         [](AtomicFileWriterTest&) {
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        c.arrange(*this);
        const std::string before =
            fs::is_regular_file(Target()) ? ReadFile(Target()) : std::string();
        try {
            Save(c.kind);
            EXPECT_TRUE(c.failure.empty()) << "the save succeeded";
            if (fs::is_regular_file(fs::symlink_status(Target()))) {
                EXPECT_EQ(ReadFile(Target()), kNewFileBytes);
            }
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.failure);
            if (fs::is_regular_file(Target())) {
                EXPECT_EQ(ReadFile(Target()), before);
            }
        }
        if (!fs::is_directory(Temporary())) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(Temporary()))) << "nothing left behind";
        }
        c.check(*this);
    }
}

TEST_F(AtomicFileWriterTest, TheReplacedFilesModeIsKept)
{
    using fs::perms;
    for (const perms mode :
         {perms::owner_read | perms::owner_write,
          perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
          perms::owner_all | perms::group_write}) {
        for (const ReplacedFile kind : {ReplacedFile::PlayerFile, ReplacedFile::ProgramCopy}) {
            WriteFile(Target(), kOldFileBytes);
            fs::permissions(Target(), mode);
            Save(kind);
            EXPECT_EQ(PermissionsOf(Target()), mode) << static_cast<int>(kind);
            fs::remove(Target());
        }
    }
}

// A write or read that fails, or a flush that does, leaves the old file whole
// and nothing beside it.
TEST_F(AtomicFileWriterTest, FailuresLeaveTheOldFileWhole)
{
    const fs::path source = dir / "source.bin";
    WriteFile(source, std::string(3 << 20, 's'));
    struct Case
    {
        const char* name;
        std::function<void()> save;
        std::string failure;
    };
    test::FileCallFaults faults;
    const Case cases[] = {
        {"a write past the disk's room",
         [&] {
             test::ScopedFileSizeLimit limit(4);
             Save(ReplacedFile::PlayerFile);
         },
         "Cannot write \"" + Temporary().string() + "\": File too large"},
        {"a read that fails half-way through the rest of a file",
         [&] {
             RegularFile from(source);
             AtomicFileWriter writer(Target(), ReplacedFile::ProgramCopy);
             faults.FailRead(2, EIO);
             writer.WriteRest(from);
             writer.Commit();
         },
         "Cannot read \"" + source.string() + "\": Input/output error"},
        {"a flush that fails",
         [&] {
             faults.FailFlushes(EIO);
             Save(ReplacedFile::PlayerFile);
         },
         "Cannot write \"" + Temporary().string() + "\": Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Target(), kOldFileBytes);
        try {
            c.save();
            ADD_FAILURE() << "the save succeeded";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.failure);
        }
        faults.FailFlushes(0);
        EXPECT_EQ(ReadFile(Target()), kOldFileBytes);
        EXPECT_FALSE(fs::exists(fs::symlink_status(Temporary())));
    }
}

// The new file is on the disk before it takes the name, and the folder's
// entry after: otherwise a power cut soon after a save can leave the name
// holding an empty file.
TEST_F(AtomicFileWriterTest, FlushesTheFileBeforeTheRenameAndTheFolderAfter)
{
    WriteFile(Target(), kOldFileBytes);
    test::FileCallFaults faults;
    struct Flush
    {
        fs::path what;
        std::string target;
    };
    std::vector<Flush> flushes;
    faults.OnFlush([&](const fs::path& what) { flushes.push_back({what, ReadFile(Target())}); });
    Save(ReplacedFile::PlayerFile);
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].what, Temporary());
    EXPECT_EQ(flushes[0].target, kOldFileBytes) << "flushed before the rename";
    EXPECT_EQ(flushes[1].what, dir.path());
    EXPECT_EQ(flushes[1].target, kNewFileBytes) << "the folder after it";
}

// A second writer of a file that is being written fails; it never takes away
// or publishes the first one's file. A file system that refuses flock gives
// the writers the fallback lock.
TEST_F(AtomicFileWriterTest, TwoWritersOfOneFileNeverPublishAHalfWrittenFile)
{
    for (const int flockRefusal : {0, ENOLCK, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(flockRefusal);
        test::FileCallFaults faults;
        faults.FailLocks(flockRefusal, 0);
        WriteFile(Target(), kOldFileBytes);
        {
            AtomicFileWriter first(Target(), ReplacedFile::PlayerFile);
            first.Write("the first ");
            try {
                AtomicFileWriter second(Target(), ReplacedFile::PlayerFile);
                second.Write("the second writer's file");
                second.Commit();
                ADD_FAILURE() << "two writers at once";
            } catch (const std::system_error& e) {
                EXPECT_EQ(e.code(), std::errc::device_or_resource_busy);
                EXPECT_EQ(std::string(e.what()), "Cannot write \"" + Temporary().string() +
                                                     "\": another save of \"" + Target().string() +
                                                     "\" is under way: Device or resource busy");
            }
            first.Write("writer's whole file");
            first.Commit();
        }
        EXPECT_EQ(ReadFile(Target()), "the first writer's whole file");
        Save(ReplacedFile::PlayerFile);
        EXPECT_EQ(ReadFile(Target()), kNewFileBytes) << "the next save goes ahead";
    }
}

// A leftover the player cannot open (another owner's, left by a killed run)
// is removed by its name, and the save goes ahead.
TEST_F(AtomicFileWriterTest, ALeftoverThePlayerCannotOpenIsRemovedByItsName)
{
    WriteFile(Target(), kOldFileBytes);
    WriteFile(Temporary(), "another owner's half file");
    test::FileCallFaults faults;
    faults.RefuseOpening(Temporary());
    Save(ReplacedFile::PlayerFile);
    EXPECT_EQ(ReadFile(Target()), kNewFileBytes);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Temporary())));
}

// Another process's clean-up between the writer's create and its lock (it
// took the new file for a leftover) removes the name, and maybe another
// writer makes its own file there and locks it. The writer never goes on with
// a file that has lost its name: it makes its file again, or finds the other
// save under way.
TEST_F(AtomicFileWriterTest, AFileRemovedBetweenItsCreateAndItsLockIsNotWrittenOn)
{
    struct Case
    {
        const char* what;
        bool othersFileMade;
    };
    for (const Case& c : {Case{"the name removed", false},
                          Case{"the name removed and another's file locked there", true}}) {
        SCOPED_TRACE(c.what);
        WriteFile(Target(), kOldFileBytes);
        test::FileCallFaults faults;
        std::optional<test::FileLock> other;
        bool cleanedUp = false;
        faults.OnLock([&](const fs::path& locked) {
            if (locked != Temporary() || cleanedUp) {
                return;
            }
            cleanedUp = true;
            fs::remove(Temporary());
            if (c.othersFileMade) {
                other.emplace(Temporary());
                ASSERT_EQ(other->TryLock(), 0);
            }
        });
        try {
            Save(ReplacedFile::PlayerFile);
            EXPECT_FALSE(c.othersFileMade) << "saved beside another save";
            EXPECT_EQ(ReadFile(Target()), kNewFileBytes);
            EXPECT_FALSE(fs::exists(fs::symlink_status(Temporary())));
        } catch (const std::system_error& e) {
            EXPECT_TRUE(c.othersFileMade) << e.what();
            EXPECT_EQ(e.code(), std::errc::device_or_resource_busy) << e.what();
            EXPECT_EQ(ReadFile(Target()), kOldFileBytes);
            EXPECT_TRUE(fs::is_regular_file(Temporary())) << "the other's file was removed";
        }
        other.reset();
        fs::remove(Temporary());
    }
}

// Commit renames only the writer's own file: when the temporary name has lost
// it (another program, one that could not open or lock it, removed it and
// maybe made its own there), the save fails and the old file stays.
TEST_F(AtomicFileWriterTest, CommitNeverPublishesAFileItDidNotWrite)
{
    struct Case
    {
        const char* what;
        const char* othersFile; // made at the name, or nullptr
    };
    for (const Case& c : {Case{"the name removed", nullptr},
                          Case{"another's file at the name", "another's half file"}}) {
        SCOPED_TRACE(c.what);
        WriteFile(Target(), kOldFileBytes);
        try {
            AtomicFileWriter writer(Target(), ReplacedFile::PlayerFile);
            writer.Write(kNewFileBytes);
            fs::remove(Temporary());
            if (c.othersFile != nullptr) {
                WriteFile(Temporary(), c.othersFile);
            }
            writer.Commit();
            ADD_FAILURE() << "published";
        } catch (const std::system_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot write \"" + Temporary().string() +
                                                 "\": another program removed or replaced it: "
                                                 "Stale file handle");
        }
        EXPECT_EQ(ReadFile(Target()), kOldFileBytes);
        if (c.othersFile != nullptr) {
            EXPECT_EQ(ReadFile(Temporary()), c.othersFile) << "left to the one who made it";
        }
        fs::remove(Temporary());
    }
}

// Once the new file has the name the save is done: a folder flush that fails
// after the rename is a warning with its reason, not a failed save.
TEST_F(AtomicFileWriterTest, AFolderFlushThatFailsAfterTheRenameIsAWarning)
{
    WriteFile(Target(), kOldFileBytes);
    test::FileCallFaults faults;
    test::LogCapture log;
    faults.FailFlush(2, EACCES);
    Save(ReplacedFile::PlayerFile);
    EXPECT_EQ(faults.Flushes(), 2);
    EXPECT_EQ(ReadFile(Target()), kNewFileBytes);
    EXPECT_TRUE(log.Contains("[W] Saved \"" + Target().string() + "\", but cannot flush the " +
                             "folder \"" + dir.path().string() + "\": Permission denied"))
        << log.Text();
}

} // namespace
} // namespace cvn
