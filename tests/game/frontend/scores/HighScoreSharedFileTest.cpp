// highscores.bin saved by more than one process (two games on one folder
// where the one-game lock cannot be had): a save reads the file only once it
// holds the file's temporary name, so no save drops another's times, and a
// save that finds another under way waits for it a moment.
#include "FrontendHarness.h"
#include "core/AtomicFileWriter.h"
#include "fixtures/HighScoreFileWriter.h"
#include "game/frontend/scores/HighScores.h"
#include "support/LogCapture.h"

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
    int start[2];
    int claimed[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(claimed), 0);
    const pid_t other = StartChild(start, [&] {
        AtomicFileWriter file(File(), ReplacedFile::PlayerFile);
        const char done = 1;
        static_cast<void>(::write(claimed[1], &done, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 0;
    });
    ASSERT_GT(other, 0);
    ::close(start[0]);
    ::close(start[1]);
    char done = 0;
    ASSERT_EQ(::read(claimed[0], &done, 1), 1);
    gHighScoreTable[2][0].time_ms = 65000;
    EXPECT_TRUE(SaveHighScoreTrack(2));
    EXPECT_EQ(FileTime(fixtures::ReadFileBytes(File()), 2, 0), 65000u);
    EXPECT_EQ(ExitCode(other), 0);
    ::close(claimed[0]);
    ::close(claimed[1]);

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

} // namespace
} // namespace cvn
