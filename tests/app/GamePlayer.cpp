/*
 * Scripts a player for in-process runs of corvane. Frame is called once per presented frame, reads
 * the game's globals (mode, published car view, road sections, name-entry words) and sets axes on
 * a VirtualDevice. A mode change stamps mode_since_, and the attract start and the pedal pumping
 * on the select screens are timed from that stamp. After a race, Attract drives the name entry.
 * With `again` set, it then clears the per-race flags and moves to the next track in Options.
 */
#include "GamePlayer.h"

#include "app/FrameObserver.h"
#include "app/Startup.h"
#include "core/GameClock.h"
#include "core/GameShared.h"
#include "game/frontend/scores/HighScoreScreens.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string_view>
#include <utility>

namespace cvn::test {
namespace {

// Full scale of SDL's signed 16-bit axis value.
constexpr float kRawFull = 32767.0f;
constexpr int kTracks = 7;
// The pedal pumped on the select screens once the wheel has settled.
constexpr std::int64_t kSelectSettleMs = 800;
constexpr std::int64_t kPumpMs = 300;
// The road followed towards the section this far ahead.
constexpr int kLookAheadSections = 4;
constexpr float kSteerGain = 3.0f;
constexpr float kRollingSpeed = 20.0f;
// The name entry: its wheel positions and zones, the pedal stroke.
constexpr int kNamePositions = 13;
constexpr int kLeftZone = 0;
constexpr int kRightZone = 10;
constexpr std::int64_t kStrokeMs = 150;
constexpr std::int64_t kAfterStrokeMs = 300;

} // namespace

void WriteRaceConfig(const std::filesystem::path& user, const RaceConfig& race)
{
    std::ostringstream toml;
    // The assets path ends in a slash, and the setup is marked complete, so the run skips the
    // first-run wizard.
    toml << "[assets]\npath = \"" << (user / "Data/").string() << "\"\nsetup_complete = true\n"
         << "[display]\nmode = \"windowed\"\nscreen_width = " << race.width
         << "\nscreen_height = " << race.height << "\n"
         << "[gameplay]\nmetric = false\nshow_damage = true\ndefault_name = \"\"\n";
    for (const std::int16_t track : race.tracks) {
        // Track indexes are zero-based, while the section names are one-based: track 1 writes
        // [gameplay.track-2].
        toml << "[gameplay.track-" << track + 1 << "]\ndifficulty = 0\nlaps = " << race.laps
             << "\n";
    }
    WriteFile(user / "corvane.toml", toml.str());
}

int RunCorvaneInProcess(std::function<bool()> observer)
{
    SetFrameObserver(std::move(observer));
    char program[] = "corvane";
    char console[] = "--console";
    char* argv[] = {program, console, nullptr};
    // argc 2 with a null-terminated argv, as main would receive them.
    const int code = RunCorvane(2, argv);
    // The observer is cleared, so a later run never calls a script whose captures may be gone.
    SetFrameObserver({});
    return code;
}

GamePlayer::GamePlayer(Options options) : options_(std::move(options)) {}

GamePlayer::~GamePlayer() = default;

void GamePlayer::Detach()
{
    wheel_.reset();
}

void GamePlayer::Steer(float wheel)
{
    // Axis 0 is the wheel: 0.5 gives 16383 (16383.5 truncated), and values beyond ±1 are clamped
    // first.
    wheel_->SetAxis(0, static_cast<std::int16_t>(std::clamp(wheel, -1.0f, 1.0f) * kRawFull));
}

void GamePlayer::Pedals(float accelerator, float brake)
{
    // The pedals rest at the top of their range.
    const auto raw = [](float down) {
        // Released gives 32767 and full down gives -32767, so half down (0.5) gives 0.
        return static_cast<std::int16_t>(kRawFull - std::clamp(down, 0.0f, 1.0f) * 2.0f * kRawFull);
    };
    wheel_->SetAxis(2, raw(accelerator));
    wheel_->SetAxis(3, raw(brake));
}

void GamePlayer::SteerToItem(int item, int n)
{
    // Centre of slot `item` mapped onto -1..1: item 3 of 7 gives 3.5 * 2 / 7 - 1 = 0, and item 0
    // of 7 gives about -0.857.
    Steer((static_cast<float>(item) + 0.5f) * 2.0f / static_cast<float>(n) - 1.0f);
}

void GamePlayer::Frame()
{
    if (!wheel_) {
        // Created lazily, on the first frame, because SDL has been initialised by then.
        wheel_ = std::make_unique<VirtualDevice>(WheelDesc());
    }
    const std::int64_t now = gGameClockMs.load(std::memory_order_relaxed);
    // mode_ starts at 0xffff, so the first frame always counts as a change and stamps mode_since_.
    if (gGameMode != mode_) {
        mode_ = gGameMode;
        mode_since_ = now;
    }
    switch (mode_) {
    case kModeAttract:
        Attract(now);
        break;
    case kModeTrackSelect:
        SteerToItem(Track(), kTracks);
        PumpPedal(now);
        break;
    case kModeCarSelect:
        // Full left: the first car, then the automatic gearbox.
        Steer(-1.0f);
        PumpPedal(now);
        break;
    case kModeRace:
        raced_ = true;
        Drive();
        break;
    default:
        Steer(0.0f);
        Pedals(0.0f, 0.0f);
        break;
    }
}

std::int16_t GamePlayer::Track() const
{
    const std::size_t count = options_.tracks.size();
    // The tracks are cycled by races done: with tracks {1, 3} and three races done, index 1 gives
    // track 3. An empty list gives track 0.
    return count == 0 ? 0 : options_.tracks[static_cast<std::size_t>(races_done_) % count];
}

void GamePlayer::Attract(std::int64_t now)
{
    if (raced_) {
        EnterName(now);
        // The post-game result put up its name entry before this mode began,
        // so none active now means none, or done.
        if (options_.again && gNameEntryActive == 0) {
            // Restamping mode_since_ makes the next start wait attract_ms again.
            ++races_done_;
            raced_ = false;
            entry_started_ = false;
            entry_done_ = false;
            wanted_zone_ = -1;
            mode_since_ = now;
        }
        return;
    }
    Steer(0.0f);
    // Released through the attract sequence, then down: a pedal start.
    Pedals(now - mode_since_ < options_.attract_ms ? 0.0f : 1.0f, 0.0f);
}

void GamePlayer::PumpPedal(std::int64_t now)
{
    const std::int64_t in = now - mode_since_;
    // Timed from the mode's start: at 800..899 ms 800/300 = 2 is even, so the pedal is up; at
    // 900..1199 ms the quotient is 3, so it is down. The pedal then alternates 300 ms down and 300
    // ms up.
    const bool down = in >= kSelectSettleMs && (in / kPumpMs) % 2 == 1;
    Pedals(down ? 1.0f : 0.0f, 0.0f);
}

void GamePlayer::Drive()
{
    const CarView& car = gCarView[gLocalSlot];
    const std::size_t count = gRoadSections.size();
    // With no road sections, the pedals stay as last set and the wheel does not move.
    if (count == 0) {
        return;
    }
    if (car.finished != 0) {
        Pedals(0.0f, 1.0f);
    } else {
        Pedals(1.0f, 0.0f);
    }
    // Simulation axes: x forward, y right; the nearest section, and one ahead.
    const Vec3& at = car.position_sim;
    std::size_t nearest = 0;
    float nearestDistance = std::numeric_limits<float>::max();
    // A linear scan over every section on every frame. Squared distances in the x/y plane are
    // enough to compare.
    for (std::size_t s = 0; s < count; ++s) {
        const float dx = gRoadSections[s].centre.x - at.x;
        const float dy = gRoadSections[s].centre.y - at.y;
        const float distance = dx * dx + dy * dy;
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = s;
        }
    }
    const auto step =
        static_cast<std::ptrdiff_t>(TrackCheckpoints().direction < 0 ? -1 : 1) * kLookAheadSections;
    // Adding count before the modulo keeps a backward step in range when count is at least the
    // look-ahead: nearest 1, step -4 and count 100 give 97.
    const auto ahead = static_cast<std::size_t>(
        (static_cast<std::ptrdiff_t>(nearest) + step + static_cast<std::ptrdiff_t>(count)) %
        static_cast<std::ptrdiff_t>(count));
    const Vec3& target = gRoadSections[ahead].centre;
    const float wantX = target.x - at.x;
    const float wantY = target.y - at.y;
    const Vec3& v = car.world_vel_sim;
    // The heading comes from the velocity, so below 20 the wheel is held centred.
    if (std::hypot(v.x, v.y) < kRollingSpeed) {
        Steer(0.0f);
        return;
    }
    // Positive: the road lies to the right of the way the car goes.
    const float angle = std::atan2(v.x * wantY - v.y * wantX, v.x * wantX + v.y * wantY);
    Steer(kSteerGain * angle);
}

void GamePlayer::EnterName(std::int64_t now)
{
    if (gNameEntryActive == 0) {
        // Done is only reported for an entry that actually started.
        entry_done_ = entry_started_;
        Steer(0.0f);
        Pedals(0.0f, 0.0f);
        return;
    }
    if (gNameEntryPageHead == nullptr || gNameEntryStarted == 0) {
        return;
    }
    entry_started_ = true;
    if (pedal_down_since_ >= 0) {
        // One stroke holds the pedal for 150 ms, releases it, then waits 300 ms before the next
        // decision.
        if (now - pedal_down_since_ >= kStrokeMs) {
            Pedals(0.0f, 0.0f);
            pedal_down_since_ = -1;
            wait_until_ = now + kAfterStrokeMs;
        }
        return;
    }
    if (now < wait_until_) {
        return;
    }
    const std::string_view entered(gEnteredName, static_cast<std::size_t>(gEnteredNameLength));
    // Delete when the entered text is not a prefix of the name, end when it is the whole name, and
    // otherwise the strip position of the next letter.
    int target = kStripDelete;
    if (entered == options_.name) {
        target = kStripEnd;
    } else if (std::string_view(options_.name).starts_with(entered)) {
        target = static_cast<int>(NameStrip.find(options_.name[entered.size()]));
    }
    const int zone = gWheelZone;
    // The first decision adopts the wheel's current zone as the one wanted.
    if (wanted_zone_ < 0) {
        wanted_zone_ = zone;
    }
    // The wanted zone moves only after the wheel has reached the previous one, so the wheel passes
    // through the zones one at a time.
    if (zone == wanted_zone_) {
        const int cursor = gNameCursor;
        if (cursor == target) {
            // Out of a repeat zone first (that step keeps the cursor), then the pedal.
            if (zone == kLeftZone) {
                wanted_zone_ = kLeftZone + 1;
            } else if (zone == kRightZone) {
                wanted_zone_ = kRightZone - 1;
            } else {
                Pedals(1.0f, 0.0f);
                pedal_down_since_ = now;
            }
        } else if (cursor < target && zone < kRightZone) {
            ++wanted_zone_;
        } else if (cursor > target && zone > kLeftZone) {
            --wanted_zone_;
        }
    }
    // Wheel position p of 13: p <= 1 the left zone, 2..10 zones 1..9, p >= 11 the right one.
    const int position = wanted_zone_ == kLeftZone    ? 1
                         : wanted_zone_ == kRightZone ? kNamePositions - 2
                                                      : wanted_zone_ + 1;
    // For example, zone 5 gives position 6 and (6.5) * 2 / 13 - 1 = 0; the left zone gives
    // position 1, which is about -0.77.
    SteerToItem(position, kNamePositions);
}

} // namespace cvn::test
