#pragma once
// The front-end test harness: runs the game flow frame by frame with no
// window, GPU, clock thread or input device, and records what the game did.
// Later screen work (HUD, select screens, attract and high scores) builds its
// tests on it.
//
// What it sets up (the constructor) and undoes (the destructor):
// - every front-end, race and shared game global back to process start;
// - an asset sandbox (a temp folder published as the AssetFolder, also the
//   temp user folder `harness.user`) with a folder "FRONTEND" registered and
//   pinned as loader 0: FONT1, FONT1YEL, FONT1RED and FONT3 (256x64), DIGIT0
//   to DIGIT9 (256x128: ten cells and more of every sheet), COUNTDOWN1-3,
//   BLACK2, a 256x256 sprite sheet "SHEET64", each layout texture the kit's
//   screens name and its "J" variant, and the loading screen's letter objects.
//   Options::missing leaves textures out, so the lookups' missing paths run
//   (SetTexture(..., true) throws for a missing one); Options::extra adds some.
// - a screen layout of 1280x720 (gScreenLayout43: left 160, scale 1.875);
// - a track "TRACKS/TRACK1" (an oval) and the drones' weights file, so races
//   load through the real race code;
// - one 1920x1080 display for the configuration to look at;
// - fake controls (FakeControls) in place of the input manager;
// - a fake load worker (FakeLoadJobs) in place of the TransferManager;
// - texture banks served from FRONTEND (Options::failing_banks fail), movie
//   frames from FakeMovieFrames on the harness clock, and highscores.bin in
//   the sandbox;
// - a sound recorder, and a link bus in place of the packet driver (the real
//   link runs; what it sends comes back to it as the loopback does) with a
//   clock-stamped log of the events sent;
// - the game-clock wait replaced by one that moves the harness clock on.
//
// Time: the clocks move only when the test says so. SetClock sets both
// gGameClockMs and gClockNowMs; Advance(ms) moves both (gClockNowMs keeps the
// fraction, gGameClockMs whole ms); SetFrameMs sets gSmoothedFrameMs. A wait
// on the game clock (WaitTenMs, the sound reset's 100 ms) moves the clock on
// at once, as a running clock thread would.
//
// Frames: InitGame() runs the game's start-up with the harness as its host.
// Frame(ms) moves the clock by ms, runs UpdateGame (the simulation mutex
// held, as in the program), then clears this frame's pressed and released
// bits. RunFrames(n, ms) repeats it; RunUntil(done, limit, ms) runs frames
// until done() holds (false after limit frames).
//
// Input: controls.Press(bits) makes the bits pressed (and held) in the next
// frame, controls.Release(bits) released in the next frame, controls.Hold
// and controls.Drop change the held bits without an edge. SetAccelerator
// writes gAccelerator4096; SetGear what ReadGearSelection reads.
//
// What the test sees: sounds.Take() / sounds.Words() (the sound words sent),
// TimedSounds() (each with the game clock when it was sent), LinkEvents()
// (the link events sent but heartbeats, each with the clock of its frame),
// link.Sent() (every message, with its items), and DumpBlits(): one line per live blit in list
// order with texture, x, y, w, h, hidden, fade, mirror, depth, the source
// rectangle, user and cache words. ExpectGolden(name, text) compares text
// with tests/game/frontend/golden/<name>.txt; CVN_UPDATE_GOLDEN=1 rewrites it.
//
//   test::FrontendHarness harness;
//   harness.InitGame();
//   harness.controls.Press(kControlRadio);
//   harness.Frame();
//   EXPECT_EQ(harness.sounds.Words(), ...);
//   harness.ExpectGolden("radio_overlay", harness.DumpBlits());

#include "LinkTestKit.h"

#include "core/Config.h"
#include "core/GameHost.h"
#include "fixtures/AssetFolderFixture.h"
#include "game/frontend/attract/Movies.h"
#include "game/frontend/kit/LoadJobs.h"
#include "input/CabinetInputs.h"
#include "support/FakeDisplays.h"
#include "support/SoundWordRecorder.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace cvn::test {

class FakeControls final : public ControlSource
{
public:
    ControlBits Held() const override { return held_; }
    ControlBits Pressed() const override { return pressed_; }
    ControlBits Released() const override { return released_; }
    uint8_t Gear() const override { return gear_; }

    void Press(ControlBits bits)
    {
        pressed_ |= bits;
        held_ |= bits;
    }
    void Release(ControlBits bits)
    {
        released_ |= bits;
        held_ &= ~bits;
    }
    void Hold(ControlBits bits) { held_ |= bits; }
    void Drop(ControlBits bits) { held_ &= ~bits; }
    void SetGear(uint8_t gear) { gear_ = gear; }
    static void SetAccelerator(std::int16_t value);
    // The filtered wheel in the middle of item of a choice among n (k = 1).
    static void SetWheelItem(int item, int n);
    // The end of a frame: the edges are gone.
    void EndFrame()
    {
        pressed_ = 0;
        released_ = 0;
    }

private:
    ControlBits held_ = 0;
    ControlBits pressed_ = 0;
    ControlBits released_ = 0;
    uint8_t gear_ = 0;
};

// Load jobs that finish when the test says so, with synthetic results: one
// unread loader per folder (a failed job's too), registered at the next index
// when installed.
class FakeLoadJobs final : public LoadJobService
{
public:
    struct Job
    {
        std::vector<std::string> folders;
        LoadJobFlags flags;
        bool done = false;
        bool failed = false;
    };

    std::int32_t Submit(std::vector<std::string> folders, LoadJobFlags flags) override;
    bool IsDone(std::int32_t id) const override;
    std::unique_ptr<LoadResult> Take(std::int32_t id) override;
    std::vector<std::int32_t> Install(LoadResult& result) override;

    // Marks every pending job done (failed: its result says so).
    void FinishAll(bool failed = false);
    void Finish(std::int32_t id, bool failed = false);

    std::map<std::int32_t, Job> jobs;
    // Loader indices handed out by Install, in order.
    std::vector<std::int32_t> installed;
    // Where a car folder's 29 parts are written when a job first asks for it
    // (the race set-up finds every part by name); null serves empty folders.
    const fixtures::AssetSandbox* sandbox = nullptr;

private:
    std::int32_t next_ = 1;
};

// Movie folders of synthetic frames: folder texture counts as the test sets
// them (else the movie's frame count), handles (frame n, loader), every call
// recorded.
class FakeMovieFrames final : public MovieFrameSource
{
public:
    std::int32_t Open(std::string_view folder, std::uint64_t count) override;
    std::int32_t TextureCount(std::int32_t loader) override;
    ObjectHandle Texture(std::int32_t loader, std::int32_t n) override;
    void Upload(std::int32_t loader, std::int32_t n) override;
    void ReleaseTexture(ObjectHandle texture) override;
    void ReleaseLoader(std::int32_t loader) override;

    std::map<std::string, std::int32_t> texture_counts;
    std::set<std::string> failing;
    std::map<std::int32_t, std::pair<std::string, std::uint64_t>> opened;
    std::vector<std::string> calls;

private:
    std::int32_t next_loader_ = 100;
};

struct TimedSound
{
    std::int64_t clock;
    std::vector<std::uint16_t> words;
};

struct TimedLinkEvent
{
    std::int64_t clock;
    std::uint16_t event;
};

class FrontendHarness : private GameHost
{
public:
    struct Options
    {
        std::set<std::string> missing;
        // Extra textures: name, width, height (replacing a served one of the
        // same name).
        std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>> extra;
        // Texture bank folders ("ATTRACT", "HISCORE", "HUD") that fail to load.
        std::set<std::string> failing_banks;
        std::uint32_t width = 1280;
        std::uint32_t height = 720;
    };

    FrontendHarness();
    explicit FrontendHarness(const Options& options);
    ~FrontendHarness();
    FrontendHarness(const FrontendHarness&) = delete;
    FrontendHarness& operator=(const FrontendHarness&) = delete;

    // Time.
    static void SetClock(std::int64_t ms);
    static void Advance(double ms);
    static void SetFrameMs(double ms);
    [[nodiscard]] static std::int64_t Now();

    // Frames.
    void InitGame();
    // The folder "FRONTEND" registered and pinned again (the game's start-up
    // clears every loader).
    static void ReloadFrontendFolder();
    // For tests that run the screens without a harness (the link tests):
    // the folder "FRONTEND" written into their sandbox, registered and
    // pinned, and the harness's screen layout.
    static void UseFrontendFolder(const fixtures::AssetSandbox& sandbox);
    static void UseFrontendFolder(const fixtures::AssetSandbox& sandbox, const Options& options);
    void Frame(double ms = kFrameMs);
    void RunFrames(int count, double ms = kFrameMs);
    bool RunUntil(const std::function<bool()>& done, int limit, double ms = kFrameMs);

    // Records.
    [[nodiscard]] std::vector<TimedSound> TimedSounds();
    [[nodiscard]] std::vector<TimedLinkEvent> LinkEvents() const { return links_; }
    [[nodiscard]] static std::string DumpBlits();
    static void ExpectGolden(const std::string& name, const std::string& text);

    static constexpr double kFrameMs = 1000.0 / 60.0;

    // Before the configuration, which looks at the displays.
    FakeDisplays displays{OneHdDisplay()};
    fixtures::AssetSandbox sandbox;
    FakeControls controls;
    FakeLoadJobs loads;
    FakeMovieFrames movies;
    SoundWordRecorder sounds;
    LinkBus link;
    Config config;

private:
    Config& GetConfig() override { return config; }
    void StartClockThread() override {}
    void NoteLinkEvents();

    std::mutex simulationMutex_;
    std::vector<TimedLinkEvent> links_;
    std::size_t linkEventsSeen_ = 0;
};

} // namespace cvn::test
