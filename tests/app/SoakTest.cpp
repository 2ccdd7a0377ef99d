// The whole game played over and over for a set time, for the thread checker
// and for memory: attract, a one-lap race on one synthetic ring track and
// then the other, the name entry, attract again, while a game pad is plugged
// in and pulled out every few seconds on the main thread. Loads (attract
// pages, race sets) are in flight around the plugs. The log must stay free
// of errors, and once the first race has warmed the caches the process's
// resident memory must stay flat.
//
// CVN_SOAK_SECONDS sets the play time (60 by default; the 30-minute run is
// this test with 1800).

#include "GamePlayer.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "support/TempDir.h"
#include "synth/SynthData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cvn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 1;
// Two ring tracks (their laps count), raced in turn so race sets are freed
// and loaded again.
const std::vector<std::int16_t> kTracks{1, 5};
constexpr int kLaps = 1;
constexpr int kDefaultSeconds = 60;
constexpr std::int64_t kAttractMs = 1500;
// One letter: the name entry is part of the loop, not most of it.
constexpr const char* kName = "A";
constexpr auto kPlugEvery = std::chrono::milliseconds(2500);
// A busy machine may not reach a race within the soak's length: the loop goes
// on until it has, up to this much longer.
constexpr auto kRacePatience = std::chrono::seconds(120);
// Resident memory may grow this much from the second race to the last.
constexpr double kFlatGrowth = 1.05;
// The second race's sample is the baseline; the last must come after it.
constexpr std::size_t kBaselineRace = 1;

int SoakSeconds()
{
    const char* text = std::getenv("CVN_SOAK_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : kDefaultSeconds;
}

// This process's resident set, bytes.
std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0;
    std::size_t resident = 0;
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t CountLines(const std::string& log, const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++count;
    }
    return count;
}

TEST(Soak, AttractRaceAttractWithPadsComingAndGoing)
{
    test::TempDir home;
    const std::filesystem::path user = home / "Corvane";
    synth::WriteSyntheticData(user / "Data", kSeed);
    test::WriteRaceConfig(user, {kTracks, kLaps, 640, 480});
    const test::ScopedEnv dataHome("XDG_DATA_HOME", home.path().string());
    const test::ScopedEnv audioDriver("SDL_AUDIODRIVER", "dummy");
    const test::ScopedEnv answers("CORVANE_DIALOG_ANSWER", "0");

    const auto length = std::chrono::seconds(SoakSeconds());
    test::GamePlayer player(
        {.tracks = kTracks, .attract_ms = kAttractMs, .name = kName, .again = true});
    std::unique_ptr<test::VirtualDevice> pad;
    int plugs = 0;
    bool raced = false;
    std::vector<std::size_t> resident;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastPlug = start;
    const int code = test::RunCorvaneInProcess([&] {
        player.Frame();
        raced = raced || gGameMode == kModeRace;
        if (static_cast<std::size_t>(player.RacesDone()) > resident.size()) {
            resident.push_back(ResidentBytes());
            std::printf(
                "race %zu done at %llds: resident %.1f MiB\n", resident.size(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count()),
                static_cast<double>(resident.back()) / (1024.0 * 1024.0));
            std::fflush(stdout);
        }
        const Clock::time_point now = Clock::now();
        if (now - lastPlug >= kPlugEvery) {
            lastPlug = now;
            if (pad) {
                pad.reset();
            } else {
                pad = std::make_unique<test::VirtualDevice>(test::PadDesc());
                ++plugs;
            }
        }
        if (now - start >= length && (raced || now - start >= length + kRacePatience)) {
            pad.reset();
            player.Detach();
            return false;
        }
        return true;
    });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(raced) << "the soak never reached a race";
    const std::string log = test::ReadFile(user / "Logs/corvane.log");
    EXPECT_EQ(log.find("[E]"), std::string::npos) << log;
    // Every pull but perhaps the last (made as the game ends) reached the game.
    EXPECT_GE(CountLines(log, "SDL: Removed controller"),
              static_cast<std::size_t>(std::max(plugs - 1, 0)))
        << plugs << " pads plugged in";

    if (resident.size() > kBaselineRace + 1) {
        const std::size_t baseline = resident[kBaselineRace];
        EXPECT_LE(static_cast<double>(resident.back()), static_cast<double>(baseline) * kFlatGrowth)
            << "resident memory grew from " << baseline << " bytes after race " << kBaselineRace + 1
            << " to " << resident.back() << " after race " << resident.size();
    } else {
        std::printf("%zu races done: the memory check needs %zu\n", resident.size(),
                    kBaselineRace + 2);
    }
}

} // namespace
} // namespace cvn
