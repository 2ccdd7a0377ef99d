// highscores.bin saved by more than one process (two games on one folder
// where the one-game lock cannot be had): a save, or a load that must replace
// the file, reads it only once it holds the file's temporary name, so none
// drops another's times, and one that finds another under way waits for it a
// moment.
#include "FrontendHarness.h"
#include "core/AtomicFileWriter.h"
#include "core/DamagedFileCopy.h"
#include "fixtures/HighScoreFileWriter.h"
#include "game/frontend/scores/HighScores.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;

constexpr int kWriters = 4;
constexpr int kRounds = 20;
constexpr std::uint32_t kFirstTimeMs = 61000;
constexpr int kNoRoundSaved = 0;
constexpr std::chrono::milliseconds kClaimHeld{300};

// A child process that waits for the go of `start` (its write end closed),
// runs `work` and ends with its result as the exit code.
pid_t StartChild(int start[2], const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(start[1]);
        char go = 0;
        static_cast<void>(::read(start[0], &go, 1));
        ::_exit(work());
    }
    return pid;
}

// Another game's save under way: a child process that claims the file,
// holds the claim a moment (what the waits are tested against), lets
// `finish` commit or not, and ends. Returns once the claim is held; -1 when
// the child never held it.
pid_t StartSaveUnderWay(const fs::path& file, const std::function<void(AtomicFileWriter&)>& finish)
{
    int claimed[2];
    if (::pipe(claimed) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(claimed[0]);
        {
            AtomicFileWriter writer(file, ReplacedFile::PlayerFile);
            const char held = 1;
            static_cast<void>(::write(claimed[1], &held, 1));
            std::this_thread::sleep_for(kClaimHeld);
            finish(writer);
        }
        ::_exit(0);
    }
    ::close(claimed[1]);
    char held = 0;
    const bool claimedInTime = pid > 0 && ::read(claimed[0], &held, 1) == 1;
    ::close(claimed[0]);
    return claimedInTime ? pid : -1;
}

int ExitCode(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::uint32_t TimeOfRound(int round)
{
    return kFirstTimeMs + static_cast<std::uint32_t>(round);
}

std::uint32_t FileTime(const std::string& bytes, int track, int row)
{
    return fixtures::HighScoreFileTime(bytes, static_cast<std::size_t>(track),
                                       static_cast<std::size_t>(row));
}

class HighScoreSharedFileTest : public testing::Test
{
protected:
    fs::path File() const { return harness.sandbox.Root() / "highscores.bin"; }

    test::FrontendHarness harness;
};

// Each writer enters a faster time on a track of its own, round after round;
// every time a save reported saved is in the file at the end.
TEST_F(HighScoreSharedFileTest, WritersOfOneFileKeepEachOthersTimes)
{
    LoadHighScores();
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int track = 0; track < kWriters; ++track) {
        writers.push_back(StartChild(start, [track] {
            int saved = kNoRoundSaved;
            for (int round = 0; round < kRounds; ++round) {
                gHighScoreTable[track][round].time_ms = TimeOfRound(round);
                if (SaveHighScoreTrack(static_cast<std::int16_t>(track))) {
                    saved = round + 1;
                }
            }
            return saved;
        }));
        ASSERT_GT(writers.back(), 0);
    }
    ::close(start[0]);
    ::close(start[1]); // go
    std::vector<int> saved;
    for (const pid_t writer : writers) {
        saved.push_back(ExitCode(writer));
    }
    const std::string bytes = fixtures::ReadFileBytes(File());
    for (int track = 0; track < kWriters; ++track) {
        SCOPED_TRACE(track);
        ASSERT_GT(saved[track], kNoRoundSaved) << "the writer saved nothing";
        for (int round = 0; round < saved[track]; ++round) {
            EXPECT_EQ(FileTime(bytes, track, round), TimeOfRound(round)) << "round " << round;
        }
    }
}

// Another save under way is waited for while it lasts a moment; one that does
// not end in time fails the save, which keeps the time in memory and says why.
TEST_F(HighScoreSharedFileTest, ASaveWaitsAMomentForAnotherUnderWay)
{
    LoadHighScores();
    const pid_t other = StartSaveUnderWay(File(), [](AtomicFileWriter&) {});
    ASSERT_GT(other, 0);
    gHighScoreTable[2][0].time_ms = 65000;
    EXPECT_TRUE(SaveHighScoreTrack(2));
    EXPECT_EQ(FileTime(fixtures::ReadFileBytes(File()), 2, 0), 65000u);
    EXPECT_EQ(ExitCode(other), 0);

    test::LogCapture log;
    AtomicFileWriter endless(File(), ReplacedFile::PlayerFile);
    gHighScoreTable[2][0].time_ms = 64000;
    EXPECT_FALSE(SaveHighScoreTrack(2));
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, 64000u);
    EXPECT_EQ(FileTime(fixtures::ReadFileBytes(File()), 2, 0), 65000u);
    EXPECT_TRUE(log.Contains("[E] Unable to save the high scores to \"" + File().string() + "\"") &&
                log.Contains("another save of"))
        << log.Text();
}

// A load that finds the file damaged while another game's save is under way
// waits for that save and reads what it wrote, rather than setting aside or
// replacing the other game's fresh table.
TEST_F(HighScoreSharedFileTest, ALoadThatFindsTheFileDamagedKeepsAnotherGamesSaveUnderWay)
{
    const std::string damaged(5000, 'x');
    test::WriteFile(File(), damaged);
    fixtures::HighScoreFileWriter table;
    table.Row(3, 0, {.time_ms = 70000, .name = "OTHER"});
    // The other game's save finds the file damaged too: it sets the file
    // aside and writes its own table.
    const pid_t other = StartSaveUnderWay(File(), [&](AtomicFileWriter& file) {
        std::string fault;
        static_cast<void>(MoveDamagedFileAside(File(), fault));
        file.Write(table.Bytes());
        file.Commit();
    });
    ASSERT_GT(other, 0);
    LoadHighScores();
    EXPECT_EQ(ExitCode(other), 0);
    EXPECT_EQ(gHighScoreTable[3][0].time_ms, 70000u);
    EXPECT_STREQ(gHighScoreTable[3][0].name, "OTHER");
    EXPECT_EQ(fixtures::ReadFileBytes(File()), table.Bytes());
    EXPECT_EQ(fixtures::ReadFileBytes(DamagedFileCopyPath(File(), 0)), damaged);
}

} // namespace
} // namespace cvn
