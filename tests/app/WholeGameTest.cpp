// The whole game as a player meets it, on the synthetic data set: the setup
// wizard installs it from the drive images (a corvane process answered
// unattended), then corvane runs in this process with a virtual wheel and
// pedals through attract, the selects, a three-lap race against the drones,
// the results and the name entry to the high-score page, and a restart keeps
// the entry. Each screen is saved as a picture for a person to look at.

#include "GamePlayer.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/ProgramInfo.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/scores/HighScoreScreens.h"
#include "game/frontend/scores/HighScores.h"
#include "scene/FramePictures.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"
#include "support/TestOutput.h"
#include "support/XWindowControl.h"
#include "synth/SynthData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 1;
// The track raced (its checkpoints run round the synthetic ring) and the laps.
constexpr std::int16_t kTrack = 1;
constexpr int kLaps = 3;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
// The in-process game gives up before the test's time-out would.
constexpr auto kPlayLimit = std::chrono::seconds(250);
constexpr std::int64_t kScreenSettleMs = 1000;
constexpr std::int64_t kRaceShotMs = 5000;
constexpr std::int64_t kTablePageMs = 3000;
constexpr auto kRestartRun = std::chrono::seconds(6);
constexpr float kAudible = 1.0e-4f;

// The synthetic set, its drive images and audio ROMs, written once for the suite.
class WholeGame : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        files_ = std::make_unique<test::TempDir>();
        synth::WriteSyntheticData(files_->path() / "set", kSeed);
        drives_ = synth::WriteDriveFiles(files_->path() / "set", files_->path() / "drive");
    }
    static void TearDownTestSuite() { files_.reset(); }

    // The first-run setup in a corvane process: the intro, the main drive,
    // the four audio ROMs, the earlier drive (Yes), and Cancel on the last box
    // so the program ends once the files are in.
    static void Install(const fs::path& home, const fs::path& main, const fs::path& earlier)
    {
        std::string roms;
        for (const char* name : {"audio.u62", "audio.u61", "audio.u53", "audio.u49"}) {
            roms += (roms.empty() ? "" : "|") + (files_->path() / "drive" / name).string();
        }
        test::ProcessOptions options;
        options.env["XDG_DATA_HOME"] = home.string();
        options.env["CORVANE_DIALOG_ANSWER"] = "5,4,1";
        options.env["CORVANE_FILE_DIALOG_ANSWERS"] =
            main.string() + "\n" + roms + "\n" + earlier.string() + "\n";
        options.timeout = std::chrono::seconds(120);
        const test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_NE(r.err.find("[dialog] Corvane Setup: Setup is complete."), std::string::npos)
            << r.err;
        const std::string config = test::ReadFile(home / "Corvane/corvane.toml");
        ASSERT_NE(config.find("setup_complete = true"), std::string::npos) << config;
    }

    static std::unique_ptr<test::TempDir> files_;
    static synth::DriveFiles drives_;
};

std::unique_ptr<test::TempDir> WholeGame::files_;
synth::DriveFiles WholeGame::drives_;

// "Game mode a -> b" lines of a log, as the modes reached from the first on.
std::vector<int> LoggedModes(const std::string& log)
{
    std::vector<int> modes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("Game mode ");
        const std::size_t arrow = line.find(" -> ", at);
        if (at == std::string::npos || arrow == std::string::npos) {
            continue;
        }
        if (modes.empty()) {
            modes.push_back(std::atoi(line.c_str() + at + 10));
        }
        modes.push_back(std::atoi(line.c_str() + arrow + 4));
    }
    return modes;
}

// The largest sample and the count of audible ones in bytes [from, to) of
// SDL's disk output (32-bit floats).
std::pair<float, std::size_t> Loudness(const fs::path& file, std::size_t from, std::size_t to)
{
    const std::string bytes = test::ReadFile(file);
    to = std::min(to, bytes.size());
    float largest = 0.0f;
    std::size_t audible = 0;
    for (std::size_t at = from - from % sizeof(float); at + sizeof(float) <= to;
         at += sizeof(float)) {
        float sample = 0.0f;
        std::memcpy(&sample, bytes.data() + at, sizeof sample);
        largest = std::max(largest, std::fabs(sample));
        audible += std::fabs(sample) > kAudible ? 1 : 0;
    }
    return {largest, audible};
}

std::size_t FileSize(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<std::size_t>(size);
}

// What the player sees: the mode, told apart in attract by its pages.
std::string ScreenName(const test::GamePlayer& player)
{
    switch (gGameMode) {
    case kModeAttract:
        if (gNameEntryPageHead) {
            return "name-entry";
        }
        if (player.NameEntryDone() && gTablePageHead) {
            return "high-score-page";
        }
        return player.Raced() ? "attract-after-race" : "attract";
    case kModeTrackSelect:
        return "track-select";
    case kModeCarSelect:
        return "car-select";
    case kModeRace:
        return "race";
    case kModeRaceOver:
        return "race-over";
    case kModeGameOver:
        return "results";
    case kModePostGame:
        return "post-game";
    case kModeRaceLoad:
        return "race-load";
    case kModeRaceStart:
        return "race-start";
    case kModeRaceCountdown:
        return "countdown";
    default:
        return "mode-" + std::to_string(gGameMode);
    }
}

TEST_F(WholeGame, InstallThenRaceIntoTheHighScores)
{
    test::TempDir home;
    const fs::path user = home / "Corvane";
    ASSERT_NO_FATAL_FAILURE(Install(home.path(), drives_.mainRaw, drives_.earlierRaw));
    test::WriteRaceConfig(user, {{kTrack}, kLaps, kWindowWidth, kWindowHeight});

    const fs::path pictures = test::TestOutputFolder();
    const fs::path audio = home / "audio.f32";
    const test::ScopedEnv dataHome("XDG_DATA_HOME", home.path().string());
    const test::ScopedEnv audioDriver("SDL_AUDIODRIVER", "disk");
    const test::ScopedEnv audioFile("SDL_DISKAUDIOFILE", audio.string());
    const test::ScopedEnv answers("CORVANE_DIALOG_ANSWER", "0");

    test::GamePlayer player({.tracks = {kTrack}});
    test::XWindowControl x;
    std::string screen;
    std::int64_t screenSince = 0;
    bool shot = false;
    int shots = 0;
    std::vector<std::string> screens;
    std::size_t raceAudioFrom = 0;
    std::size_t raceAudioTo = 0;
    bool tableShowsEntry = false;
    const Clock::time_point start = Clock::now();
    const int code = test::RunCorvaneInProcess([&] {
        player.Frame();
        const std::int64_t now = gGameClockMs.load(std::memory_order_relaxed);
        const std::string seen = ScreenName(player);
        if (seen != screen) {
            if (seen == "race") {
                raceAudioFrom = FileSize(audio);
            } else if (screen == "race") {
                raceAudioTo = FileSize(audio);
            }
            screen = seen;
            screenSince = now;
            shot = false;
            screens.push_back(seen);
        }
        // One picture of each screen once it settled (at once for a frame's screen).
        const bool oneFrame =
            gGameMode == kModeRaceStart || gGameMode == kModePostGame || gGameMode == kModeRaceOver;
        const std::int64_t settle = screen == "race" ? kRaceShotMs : kScreenSettleMs;
        if (!shot && (oneFrame || now - screenSince >= settle)) {
            shot = true;
            if (x.Connected() && x.FindWindow(kProgramTitle)) {
                char prefix[8];
                std::snprintf(prefix, sizeof prefix, "%02d-", shots++);
                test::SavePicture(x.ReadImage(), pictures / (prefix + screen + ".png"));
            }
        }
        const bool done = screen == "high-score-page" && now - screenSince >= kTablePageMs;
        if (done) {
            // The raced track's page, its first row the entry.
            tableShowsEntry = AttractTableTrack(gAttractShownPhase) == kTrack &&
                              std::strcmp(gHighScoreTable[kTrack][0].name, "CVN") == 0;
        }
        if (done || Clock::now() - start > kPlayLimit) {
            player.Detach();
            return false;
        }
        return true;
    });

    EXPECT_EQ(code, 0);
    std::string seenScreens;
    for (const std::string& s : screens) {
        seenScreens += s + " ";
    }
    EXPECT_EQ(screen, "high-score-page") << "screens: " << seenScreens;
    EXPECT_TRUE(player.NameEntryDone()) << seenScreens;
    EXPECT_TRUE(tableShowsEntry);

    const std::string log = test::ReadFile(user / "Logs/corvane.log");
    EXPECT_EQ(LoggedModes(log),
              (std::vector<int>{kModeAttract, kModeTrackSelect, kModeCarSelect, kModeRaceLoad,
                                kModeRaceCountdown, kModeRaceStart, kModeRace, kModeRaceOver,
                                kModeGameOver, kModePostGame, kModeAttract}))
        << log;
    EXPECT_EQ(log.find("[E]"), std::string::npos) << log;
    // Every picture and model a screen asked for is in the synthetic set.
    EXPECT_EQ(log.find("nable to find"), std::string::npos) << log;
    if (const char* validation = std::getenv("CVN_VALIDATION_LOG")) {
        const std::string findings = test::ReadFile(validation);
        EXPECT_EQ(findings.find("Validation Error"), std::string::npos) << findings;
        EXPECT_EQ(findings.find("Validation Warning"), std::string::npos) << findings;
    }
    ASSERT_GT(raceAudioTo, raceAudioFrom);
    const auto [largest, audible] = Loudness(audio, raceAudioFrom, raceAudioTo);
    EXPECT_GT(largest, kAudible);
    EXPECT_GT(audible, (raceAudioTo - raceAudioFrom) / sizeof(float) / 4)
        << "the race is heard most of the time";

    // A restart: the program runs on the file it left, which holds the entry.
    test::ProcessOptions options;
    options.env["XDG_DATA_HOME"] = home.path().string();
    options.env["CORVANE_DIALOG_ANSWER"] = "0";
    const Clock::time_point restart = Clock::now();
    options.terminateWhen = [&](int) {
        return Clock::now() - restart > kRestartRun;
    };
    const test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string again = test::ReadFile(user / "Logs/corvane.log");
    EXPECT_EQ(again.find("[E]"), std::string::npos) << again;
    const std::string scores = test::ReadFile(user / "highscores.bin");
    ASSERT_EQ(scores.size(), kHighScoreFileBytes);
    const std::size_t row = static_cast<std::size_t>(kTrack) * kHighScoreTrackBytes;
    EXPECT_EQ(scores.substr(row + 4, 4), std::string("CVN\0", 4));
}

// The CHD images install exactly the files the raw ones do.
TEST_F(WholeGame, TheChdImagesInstallTheSameFilesAsTheRawOnes)
{
    if (drives_.mainChd.empty()) {
        GTEST_SKIP() << "chdman is not installed";
    }
    test::TempDir raw;
    test::TempDir chd;
    ASSERT_NO_FATAL_FAILURE(Install(raw.path(), drives_.mainRaw, drives_.earlierRaw));
    ASSERT_NO_FATAL_FAILURE(Install(chd.path(), drives_.mainChd, drives_.earlierChd));
    const auto rawFiles = test::ReadFolderFiles(raw / "Corvane/Data");
    const auto chdFiles = test::ReadFolderFiles(chd / "Corvane/Data");
    EXPECT_GT(rawFiles.size(), 300u);
    ASSERT_EQ(rawFiles.size(), chdFiles.size());
    for (const auto& [name, bytes] : rawFiles) {
        const auto other = chdFiles.find(name);
        ASSERT_NE(other, chdFiles.end()) << name;
        EXPECT_TRUE(other->second == bytes) << name;
    }
}

} // namespace
} // namespace cvn
