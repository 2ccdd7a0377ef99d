/*
 * InitCheckpoints fills the current track's checkpoint records and timing row at track load.
 * ResetLapState then sets the lap count, scales every bonus so a full race pays the time budget,
 * arms the first flag and builds the race route. On each tick, DetectCheckpointCrossings tests
 * every car this node simulates against its next checkpoint and advances it through
 * PassCheckpoint. It then sends pending finishes and runs the follow-ups, ending with
 * AddCheckpointBonus, which moves the bonus leader and extends gTimerDuration. Every lookup goes
 * through TrackSlot, so it reads the row of the clamped current track.
 */
#include "game/race/progress/Checkpoints.h"

// Checkpoints, laps and race timing. Each track's checkpoints come from a
// built-in table, snapped at track load to the nearest road section and given
// a crossing plane; the race timer counts down and the leading human's first
// visit of each checkpoint extends it, scaled so that a whole race pays a
// budget set by the difficulty.
//
// Kept from the arcade: track 3 races one lap more than configured (the HUD
// shows the configured count); the route runs from two sections before the
// start once round the lap and on past the loop checkpoint's second visit;
// checkpoint numbers restart at the finish so the bonus walk compares them
// within a lap.

#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/link/LinkItems.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/visuals/CarModelInstances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <span>

namespace cvn {
namespace {

constexpr int kDefTracks = 7;
constexpr int kDifficulties = 7;
constexpr float kBaseMs = 60000.0f;
// The allowance of the last timing row, the row past the seven difficulty entries.
constexpr float kLastAllowanceMs = 5000.0f;
constexpr float kMinDirection = 0.1f;
constexpr std::int16_t kExtraLapTrack = 3;
// A car whose finished value is 255 gets no game-over screen or finish sound at its last crossing;
// it hears the checkpoint sound instead.
constexpr std::uint8_t kFinishedNoScreen = 255;
// Below this speed along the crossing direction, the finish time is not back-dated; this also
// avoids dividing by a near-zero speed.
constexpr float kMinFinishSpeed = 1.0f;
constexpr std::int32_t kAnnounceMs = 3000;
constexpr std::int32_t kTimeExtensionMs = 3000;
constexpr int kMusicStations = 7;
constexpr std::int32_t kMaxLapsAnnounced = 9;

constexpr std::uint16_t kCheckpointSound = 0x8084;
constexpr std::uint16_t kLeadSound = 0x8088;
constexpr std::uint16_t kLeadEndSound = 0x8089;
constexpr std::uint16_t kLapsLeftBase = 0x80a1;
constexpr std::uint16_t kFinishSound = 0x803c;

// CarFinished items: this node, the slot, the finish time, a spare.

struct CheckpointDef
{
    float x, y, z;
    std::int32_t radius_sq;
    std::int16_t number;
    float bonus_first_s;
    float bonus_later_s;
};

// Per-track allowances in seconds, one per difficulty, plus three checkpoint indices. These are
// the index NextCheckpoint wraps to, the index at which a lap is counted, and the index just
// before it.
struct TimingDef
{
    std::array<float, kDifficulties> allowance_s;
    std::int16_t loop_checkpoint;
    std::int16_t finish_checkpoint;
    std::int16_t prefinish_checkpoint;
};

constexpr std::array<float, kDifficulties> kAllowances{70, 50, 40, 30, 20, 15, 10};
constexpr std::array<float, kDifficulties> kTrack3Allowances{60, 40, 30, 20, 16, 12, 9};

constexpr std::array<TimingDef, kDefTracks> kTimingDefs{{
    {kAllowances, 2, 4, 3},
    {kAllowances, 0, 0, 5},
    {kAllowances, 0, 0, 8},
    {kTrack3Allowances, 1, 1, 7},
    {kAllowances, 0, 0, 3},
    {kAllowances, 0, 0, 3},
    {kAllowances, 0, 0, 5},
}};

constexpr CheckpointDef kTrack0[] = {
    {-1630, 276, 5972, 250000, 0, 0, 0},   {-1621, 78, 2640, 250000, 1, 20, 0},
    {-1988, 83, -1037, 250000, 2, 17, 17}, {-1679, 12, -2655, 250000, 3, 17, 17},
    {1389, -116, 670, 250000, 0, 19, 19},  {-491, -14, 1514, 250000, 1, 0, 17}};
constexpr CheckpointDef kTrack1[] = {
    {-420, 0, -300, 250000, 0, 18, 18},  {1140, 143, 2240, 250000, 1, 22, 17},
    {720, 0, 4320, 250000, 2, 11, 11},   {-3183, 50, 2899, 250000, 3, 18, 18},
    {-5605, 1, 1690, 250000, 4, 17, 17}, {-4176, 0, -197, 810000, 5, 16, 16}};
constexpr CheckpointDef kTrack2[] = {
    {-3067, 0, 0, 250000, 0, 16, 16},      {-5419, -31, 67, 250000, 1, 17, 12},
    {-7111, 198, 2918, 250000, 2, 20, 20}, {-7924, 173, 2962, 250000, 3, 11, 11},
    {-6376, 140, 575, 250000, 4, 24, 24},  {-4936, 61, 524, 250000, 5, 21, 21},
    {-3888, 227, 2680, 250000, 6, 13, 13}, {-1661, 258, 3104, 1000000, 7, 19, 19},
    {-2527, 290, 1359, 250000, 8, 13, 13}};
// Entries 0 and 7 share a point. Because this track loops to 1, NextCheckpoint never returns index
// 0, so entry 0 serves only as the starting point and pays no bonus.
constexpr CheckpointDef kTrack3[] = {
    {701, 112, -838, 76000, 6, 0, 0},    {517, 160, 446, 22500, 0, 12, 7},
    {-367, 350, 1705, 10000, 1, 9, 9},   {-653, 276, -347, 12000, 2, 11, 11},
    {240, 373, -1487, 62000, 3, 11, 11}, {-664, 48, 518, 16000, 4, 18, 18},
    {158, -17, -2163, 30000, 5, 13, 13}, {701, 112, -838, 76000, 6, 9, 9}};
constexpr CheckpointDef kTrack4[] = {{3690, 145, 258, 250000, 0, 18, 18},
                                     {2957, 253, 3340, 250000, 1, 22, 18},
                                     {50, 235, 2578, 250000, 2, 22, 22},
                                     {200, 145, 258, 250000, 3, 23, 23}};
constexpr CheckpointDef kTrack5[] = {{2960, 65, -20, 250000, 0, 27, 27},
                                     {4591, 20, 2581, 250000, 1, 25, 20},
                                     {1400, 350, 4458, 250000, 2, 30, 30},
                                     {0, 320, 1638, 250000, 3, 24, 24}};
constexpr CheckpointDef kTrack6[] = {
    {0, 40, 0, 10000, 0, 20, 20},         {0, 40, -2000, 10000, 1, 14, 10},
    {2458, 111, -5126, 10000, 2, 34, 34}, {60, 40, -2000, 10000, 3, 25, 25},
    {60, 40, 0, 10000, 4, 12, 12},        {1565, 380, 2201, 10000, 5, 31, 31}};

constexpr std::array<std::span<const CheckpointDef>, kDefTracks> kCheckpointDefs{
    kTrack0, kTrack1, kTrack2, kTrack3, kTrack4, kTrack5, kTrack6};

// The lap state of the race beyond the records in the header.
struct LapState
{
    std::int16_t loop_checkpoint;
    // The finish flag waiting for the first lap banner, -1 none.
    std::int32_t flag_checkpoint;
    bool lead_timer_running;
    std::int32_t lead_timer_ms;
    bool lead_announced;
    std::int32_t last_checkpoint_ms;
};

// flag_checkpoint starts at -1, so mode-2 calls of ShowLapStatus set the HUD laps directly until
// mode 0 arms the flag.
LapState gLap{0, -1, false, 0, false, 0};

// An out-of-range track index reads the first or last record row rather than outside the tables.
std::int32_t TrackSlot()
{
    return std::clamp<std::int32_t>(gTrackIndex, 0, kCheckpointTracks - 1);
}

// Resets every set to its own record row, with count 0 and forward direction. InitCheckpoints then
// fills in the count and direction of the current track only.
void PointSetsAtRecords()
{
    for (int track = 0; track < kCheckpointTracks; ++track) {
        gCheckpointSet[track] = {gCheckpointRecords[track], 0, kForward};
    }
}

bool ValidSection(std::int32_t s)
{
    return s >= 0 && static_cast<std::size_t>(s) < gRoadSections.size();
}

// A section's fixed-point position (simulation axes); zero for a section the
// road does not hold.
std::array<std::int32_t, 3> SectionUnits(std::int32_t s)
{
    if (!ValidSection(s)) {
        return {0, 0, 0};
    }
    const auto& u = gRoadSections[static_cast<std::size_t>(s)].centre_units;
    return {u[0], u[1], u[2]};
}

// Render x is simulation y, render y is negated simulation z, and render z is simulation x.
Vec3 SectionRenderPosition(std::int32_t s)
{
    const auto u = SectionUnits(s);
    return {static_cast<float>(u[1] / kRoadUnitsPerFoot),
            static_cast<float>(-(u[2] / kRoadUnitsPerFoot)),
            static_cast<float>(u[0] / kRoadUnitsPerFoot)};
}

// Horizontal render-axes (x, z) step from section a to b in feet,
// normalised when at least 0.1 ft long.
std::array<float, 2> HorizontalStep(std::int32_t a, std::int32_t b)
{
    const auto ua = SectionUnits(a);
    const auto ub = SectionUnits(b);
    std::array<float, 2> d{
        static_cast<float>(ub[1] - ua[1]) / static_cast<float>(kRoadUnitsPerFoot),
        static_cast<float>(ub[0] - ua[0]) / static_cast<float>(kRoadUnitsPerFoot)};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    // A shorter step is returned unnormalised, so a zero-length step adds nothing to the average
    // in SetCrossingFrame.
    if (length >= kMinDirection) {
        d[0] /= length;
        d[1] /= length;
    }
    return d;
}

// Averages the unit steps into and out of the section to get the road direction there. The stored
// rotation has that direction as its third row, which is what Along reads, and the horizontal
// perpendicular as its first row.
void SetCrossingFrame(Checkpoint& c, std::int16_t dir)
{
    const std::int16_t prev = PrevRoadSection(c.section, dir);
    const std::int16_t next = NextRoadSection(c.section, dir);
    const auto u = HorizontalStep(prev, c.section);
    const auto w = HorizontalStep(c.section, next);
    float dx = (u[0] + w[0]) / 2.0f;
    float dz = (u[1] + w[1]) / 2.0f;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length >= kMinDirection) {
        dx /= length;
        dz /= length;
    } else {
        dx = 0.0f;
        dz = 1.0f;
    }
    const float frame[9] = {dz, 0.0f, -dx, 0.0f, 1.0f, 0.0f, dx, 0.0f, dz};
    std::copy(std::begin(frame), std::end(frame), c.frame);
}

// The nearest section of [first, last) to the point; first when none is
// nearer than the start value. The range is kept inside the loaded road.
std::int16_t SnapToSection(const Vec3& point)
{
    const SectionRange& r = gSectionRange;
    const std::int32_t first = std::max<std::int32_t>(r.first, 0);
    const std::int32_t end =
        std::min<std::int32_t>(r.last, static_cast<std::int32_t>(gRoadSections.size()));
    std::int16_t best = r.first;
    float bestDistance = kCheckpointSnapReachSq;
    for (std::int32_t s = first; s < end; ++s) {
        const Vec3 d = SectionRenderPosition(s) - point;
        const float distance = Dot(d, d);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::int16_t>(s);
        }
    }
    return best;
}

// A positive dot product with this direction means a point lies past the checkpoint's crossing
// plane.
Vec3 Along(const Checkpoint& c)
{
    return {c.frame[6], c.frame[7], c.frame[8]};
}

std::int16_t RaceLaps()
{
    return CurrentTrackTiming().laps;
}

// Bonus sum of a whole race (before scaling), ms.
float RaceBonusSum()
{
    const TrackTiming& timing = CurrentTrackTiming();
    if (gCheckpointCount == 0) {
        return 0.0f;
    }
    const std::int16_t finish = timing.finish_checkpoint;
    const std::int16_t laps = timing.laps;
    float sum = 0.0f;
    std::int16_t k = 1;
    // The kMaxCheckpoints guard ends the walk even when the loop never reaches the finish index.
    for (int n = 0; n < kMaxCheckpoints && k != finish; ++n, k = NextCheckpoint(k)) {
        sum += TrackCheckpoint(k).bonus_first_ms;
    }
    if (laps > 1) {
        sum += TrackCheckpoint(finish).bonus_first_ms;
        float later = 0.0f;
        k = NextCheckpoint(finish);
        for (int n = 0; n < kMaxCheckpoints && k != finish; ++n, k = NextCheckpoint(k)) {
            later += TrackCheckpoint(k).bonus_later_ms;
        }
        sum +=
            static_cast<float>(laps - 2) * (later + TrackCheckpoint(finish).bonus_later_ms) + later;
        sum += TrackCheckpoint(finish).bonus_later_ms;
    } else {
        sum += TrackCheckpoint(finish).bonus_first_ms;
    }
    return sum;
}

// Feet between two sections, truncated; the squares are taken in 64 bits so
// sections far apart do not overflow.
std::uint32_t SectionGap(std::int32_t a, std::int32_t b)
{
    const auto ua = SectionUnits(a);
    const auto ub = SectionUnits(b);
    std::uint64_t squared = 0;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t d = static_cast<std::int64_t>(ub[i]) - ua[i];
        squared += static_cast<std::uint64_t>(d * d);
    }
    const auto root =
        static_cast<std::uint64_t>(static_cast<float>(std::sqrt(static_cast<double>(squared))));
    return static_cast<std::uint32_t>(root / kRoadUnitsPerFoot);
}

// Walks the road from two sections before checkpoint 0, adding up distances in feet. Each time it
// reaches the expected checkpoint's section, it records that route index. It ends when the
// checkpoint passed before the one just reached has been seen twice. On track 4 it marks 0, 1, 2
// and 3, passes 0 again, sets marked on reaching 1 and stops at 2, which is the last entry.
// Otherwise the route fills all kRaceRouteEntries places.
void BuildRaceRoute()
{
    const CheckpointSet& set = TrackCheckpoints();
    RaceRoute& route = gRaceRoute;
    route = RaceRoute{};
    bool visited[kMaxCheckpoints] = {};
    std::int16_t s =
        PrevRoadSection(PrevRoadSection(TrackCheckpoint(0).section, set.direction), set.direction);
    route.section[0] = s;
    route.distance[0] = 0;
    // Index 2 is checkpoint 0's own section, because the route starts two PrevRoadSection steps
    // behind it.
    route.checkpoint_entry[0] = 2;
    std::int16_t expected = NextCheckpoint(0);
    std::int16_t previous = 0;
    int k = 1;
    bool marked = false;
    route.length = kRaceRouteEntries;
    for (int j = 1; j < kRaceRouteEntries; ++j) {
        const std::int16_t next = NextRoadSection(s, set.direction);
        route.distance[j] = static_cast<std::uint16_t>(route.distance[j - 1] + SectionGap(s, next));
        route.section[j] = next;
        s = next;
        if (s != TrackCheckpoint(expected).section) {
            continue;
        }
        // Checkpoint entries past kMaxCheckpoints are dropped, but the walk goes on.
        if (k < kMaxCheckpoints) {
            route.checkpoint_entry[k++] = static_cast<std::int16_t>(j);
        }
        const auto p =
            static_cast<std::size_t>(std::clamp<std::int16_t>(previous, 0, kMaxCheckpoints - 1));
        if (visited[p]) {
            if (marked) {
                route.length = static_cast<std::int16_t>(j + 1);
                return;
            }
            marked = true;
        } else {
            visited[p] = true;
        }
        previous = expected;
        expected = NextCheckpoint(previous);
    }
}

// PassCheckpoint calls this for the local car at the finish. ShowLapStatus mode 2 first updates
// the HUD or places the pending flag. Then one left plays the last-lap sound and places the flag,
// two to nine left play that count's sound, and zero ends the race for this player.
void AnnounceLapsLeft(CarState& car, const Checkpoint& finish, std::int32_t left)
{
    ShowLapStatus(2, left);
    if (left == 1) {
        SetFinishFlagMarker(finish.position, 0);
        SendSoundCommand(static_cast<std::uint16_t>(kLapsLeftBase + 1));
        return;
    }
    if (left >= 2 && left <= kMaxLapsAnnounced) {
        SendSoundCommand(static_cast<std::uint16_t>(kLapsLeftBase + left));
        return;
    }
    if (left == 0 && gCarView[car.slot].finished != kFinishedNoScreen) {
        ShowGameOverScreen(1);
        for (int station = 0; station < kMusicStations; ++station) {
            StopTrackMusic(station);
        }
        SendSoundCommand(kFinishSound);
        return;
    }
    // This is reached with more than nine laps left, with a negative count, or on the last
    // crossing of a car whose finished value is 255.
    SendSoundCommand(kCheckpointSound);
}

// The finish time inside the frame: the race time less the time the car took
// from the plane to where it is now.
void NoteFinishTime(const CarState& car, const Checkpoint& finish)
{
    CarView& view = gCarView[car.slot];
    const Vec3 along = Along(finish);
    const float speed = Dot(view.velocity, along);
    std::int32_t time = GetTimerElapsed();
    if (speed > kMinFinishSpeed) {
        const float past = Dot(view.position - finish.position, along);
        // For example, being 20 ft past at 40 ft/s back-dates the finish by half a second. The
        // clamp keeps the float-to-integer conversion in range, and the unsigned subtraction wraps
        // instead of overflowing.
        const float ms = std::clamp(kMsPerSecond * past / speed, -1.0e9f, 1.0e9f);
        time = static_cast<std::int32_t>(static_cast<std::uint32_t>(time) -
                                         static_cast<std::uint32_t>(static_cast<std::int32_t>(ms)));
    }
    // SendPendingFinishes sends an event for every slot whose finish_pending is non-zero.
    view.finish_pending = time;
}

// Plays the lead sound once when the viewed car reaches first place outside a demo, then the end
// sound after 3000 ms. The announcement rearms only after the viewed car leaves first place, so
// holding the lead never repeats it.
void UpdateLeadAnnouncement()
{
    const std::int32_t now = GameClockLow();
    if (gLap.lead_timer_running && now - gLap.lead_timer_ms > kAnnounceMs) {
        gLap.lead_timer_running = false;
        SendSoundCommand(kLeadEndSound);
    }
    if (gViewedSlot < 0 || gViewedSlot >= kCarSlots) {
        return;
    }
    if (gCarView[gViewedSlot].place == 0 && gDemoRace == 0) {
        if (!gLap.lead_announced && !gLap.lead_timer_running) {
            gLap.lead_timer_running = true;
            gLap.lead_timer_ms = now;
            gLap.lead_announced = true;
            SendSoundCommand(kLeadSound);
        }
    } else if (gCarView[gViewedSlot].place != 0) {
        gLap.lead_announced = false;
    }
}

void SendPendingFinishes()
{
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        const std::int32_t pending = gCarView[slot].finish_pending;
        if (pending == 0) {
            continue;
        }
        const LinkEventItem items[] = {
            {kKeyNode, gLocalSlot}, {kKeySlot, slot}, {kKeyTime, pending}, {kKeyMark, 0}};
        SendLinkEvent(kCarFinishedEvent, items);
    }
}

// Only these cars are tested for crossings. Other cars take their checkpoint from the view in
// AddCheckpointBonus.
bool SimulatedHere(const CarState& car)
{
    return car.drone_here != 0 || car.slot == gLocalSlot;
}

} // namespace

std::uint32_t gCheckpointCount = 0;
RaceRoute gRaceRoute{};
Checkpoint gCheckpointRecords[kCheckpointTracks][kMaxCheckpoints];
// InitCheckpoints never fills a row at or past kDefTracks, so the last set keeps count 0.
CheckpointSet gCheckpointSet[kCheckpointTracks] = {
    {gCheckpointRecords[0], 0, kForward}, {gCheckpointRecords[1], 0, kForward},
    {gCheckpointRecords[2], 0, kForward}, {gCheckpointRecords[3], 0, kForward},
    {gCheckpointRecords[4], 0, kForward}, {gCheckpointRecords[5], 0, kForward},
    {gCheckpointRecords[6], 0, kForward}, {gCheckpointRecords[7], 0, kForward}};
TrackTiming gTrackTiming[kCheckpointTracks];
BonusLeader gBonusLeader{0, 1, 0, 0};
std::uint32_t gTimeBudget = 0;
std::int16_t gHudLaps = 0;
std::uint8_t gHumansFinished = 0;
std::uint16_t gFinalStretch = 0;

// Runs at track load. It resets every set, fills the current track's timing from the table
// (allowances in ms, with the last row fixed at 5000), and snaps each built-in point to the
// nearest section, mirroring x on mirrored tracks.
void InitCheckpoints()
{
    const std::int32_t t = TrackSlot();
    PointSetsAtRecords();
    TrackTiming& timing = gTrackTiming[t];
    // base_ms is set even for tracks without a table; ResetLapState subtracts it from the bonus
    // sum.
    std::fill(std::begin(timing.base_ms), std::end(timing.base_ms), kBaseMs);
    if (t >= kDefTracks) {
        return;
    }
    const TimingDef& def = kTimingDefs[static_cast<std::size_t>(t)];
    for (int i = 0; i < kDifficulties; ++i) {
        timing.time_ms[i] = def.allowance_s[static_cast<std::size_t>(i)] * kMsPerSecond;
    }
    timing.time_ms[kTimingRows - 1] = kLastAllowanceMs;
    timing.loop_checkpoint = def.loop_checkpoint;
    timing.finish_checkpoint = def.finish_checkpoint;
    timing.prefinish_checkpoint = def.prefinish_checkpoint;

    const std::span<const CheckpointDef> defs = kCheckpointDefs[static_cast<std::size_t>(t)];
    CheckpointSet& set = gCheckpointSet[t];
    set.count = static_cast<std::uint16_t>(defs.size());
    int backwards = 0;
    for (std::size_t k = 0; k < defs.size(); ++k) {
        Checkpoint& c = gCheckpointRecords[t][k];
        c = Checkpoint{};
        c.number = defs[k].number;
        c.radius_sq = defs[k].radius_sq;
        c.bonus_first_ms = defs[k].bonus_first_s * kMsPerSecond;
        c.bonus_later_ms = defs[k].bonus_later_s * kMsPerSecond;
        const float x = gTrackMirrored != 0 ? -defs[k].x : defs[k].x;
        c.section = SnapToSection({x, defs[k].y, defs[k].z});
        // One drop in section index is expected where the lap wraps. Two or more mark a backward
        // track: sections 10, 40, 80, 5 stay forward, but 80, 40, 10, 90 go backward.
        if (k > 0 && c.section < gCheckpointRecords[t][k - 1].section) {
            ++backwards;
        }
    }
    set.direction = backwards < 2 ? kForward : kBackward;
    // Frames are built in a second pass because SetCrossingFrame needs the direction, which is
    // only known once every checkpoint is snapped.
    for (std::size_t k = 0; k < defs.size(); ++k) {
        Checkpoint& c = gCheckpointRecords[t][k];
        c.position = SectionRenderPosition(c.section);
        SetCrossingFrame(c, set.direction);
    }
}

// Returns the raw table points, unmirrored and unsnapped, or an empty list for a track without a
// table.
std::vector<Vec3> BuiltInCheckpointPositions(int track)
{
    std::vector<Vec3> positions;
    if (track < 0 || track >= kDefTracks) {
        return positions;
    }
    for (const CheckpointDef& def : kCheckpointDefs[static_cast<std::size_t>(track)]) {
        positions.push_back({def.x, def.y, def.z});
    }
    return positions;
}

void ResetLapState()
{
    const std::int32_t t = TrackSlot();
    TrackTiming& timing = gTrackTiming[t];
    gBonusLeader = {0, 1, 0, 0};
    gCheckpointCount = TrackCheckpoints().count;
    gHumansFinished = 0;
    gFinalStretch = 0;
    gLap.loop_checkpoint = timing.loop_checkpoint;

    // A tournament lap option of 1 or more overrides the track's configured laps.
    const std::int32_t option = TournamentLapsOption();
    std::int32_t laps = IsTournamentMode() && option >= 1
                            ? option
                            : gTrackLaps[static_cast<std::size_t>(std::clamp<std::int32_t>(
                                  t, 0, static_cast<std::int32_t>(kTrackCount) - 1))];
    if (t == kExtraLapTrack) {
        ++laps;
    }
    timing.laps = static_cast<std::int16_t>(std::clamp<std::int32_t>(laps, 0, INT16_MAX));

    const float sum = RaceBonusSum();
    const std::int32_t d =
        std::clamp<std::int32_t>(gTrackDifficulty[static_cast<std::size_t>(std::clamp<std::int32_t>(
                                     t, 0, static_cast<std::int32_t>(kTrackCount) - 1))],
                                 0, kTimingRows - 1);
    // The budget is the bonus sum less the 60000 ms base plus the difficulty's allowance. Bonuses
    // summing to 247000 ms with a 70000 ms allowance give 257000 ms, and each bonus is then scaled
    // by 257000/247000 so a whole race pays exactly the budget.
    const float budget = sum - timing.base_ms[d] + timing.time_ms[d];
    gTimeBudget = static_cast<std::uint32_t>(std::clamp(budget, 0.0f, 4.0e9f));
    if (sum > 0.0f) {
        const float scale = static_cast<float>(gTimeBudget) / sum;
        // Scales every record of the row in place, empty entries included.
        for (int k = 0; k < kMaxCheckpoints; ++k) {
            gCheckpointRecords[t][k].bonus_first_ms *= scale;
            gCheckpointRecords[t][k].bonus_later_ms *= scale;
        }
    }
    // Mode 0 only stores the finish index; the first lap banner (mode 2) later places the flag
    // there.
    ShowLapStatus(0, timing.finish_checkpoint);
    BuildRaceRoute();
}

// Only a car's next checkpoint is tested, so a car advances at most one checkpoint per call. The
// follow-up steps run after all crossings of the tick.
void DetectCheckpointCrossings()
{
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        CarState& car = gCarState[slot];
        if (car.live == 0 || !SimulatedHere(car) || car.place_state != kRacing) {
            continue;
        }
        const Checkpoint& k = TrackCheckpoint(car.next_checkpoint);
        const Vec3& p = gCarView[slot].position;
        const float dx = p.x - k.position.x;
        const float dz = p.z - k.position.z;
        // The radius is compared with the horizontal distance only, ignoring height. The dot
        // product with Along counts a crossing only on the far side of the plane.
        if (dx * dx + dz * dz < static_cast<float>(k.radius_sq) &&
            Dot(p - k.position, Along(k)) > 0.0f) {
            PassCheckpoint(car);
        }
    }
    SendPendingFinishes();
    UpdateRaceProgress();
    SortPlaces();
    UpdateLeadAnnouncement();
    AddCheckpointBonus();
}

void PassCheckpoint(CarState& car)
{
    const TrackTiming& timing = CurrentTrackTiming();
    const bool atFinish = car.next_checkpoint == timing.finish_checkpoint;
    if (atFinish) {
        // The lap counts when the finish index is reached, so left below is the number of laps
        // remaining after this crossing.
        car.lap = static_cast<std::int8_t>(car.lap + 1);
    }
    car.checkpoint = car.next_checkpoint;
    car.next_checkpoint = NextCheckpoint(car.checkpoint);
    // Lap and checkpoint advance even for an out-of-range slot; only the per-slot effects below
    // are skipped.
    if (car.slot < 0 || car.slot >= kCarSlots) {
        return;
    }
    const Checkpoint& passed = TrackCheckpoint(car.checkpoint);
    const std::int32_t left = timing.laps - car.lap;
    if (car.slot == gLocalSlot) {
        if (atFinish) {
            AnnounceLapsLeft(car, passed, left);
        } else {
            if (car.checkpoint == timing.prefinish_checkpoint && left == 1) {
                ApplyFinishTexture();
            }
            SendSoundCommand(kCheckpointSound);
        }
        // Recomputed on each local crossing, so it is 1 only between the pre-finish checkpoint of
        // the last lap and the next crossing.
        gFinalStretch = car.checkpoint == timing.prefinish_checkpoint && left == 1 ? 1 : 0;
    }
    if (car.slot == gViewedSlot) {
        ShowCheckpointTime();
        gLap.last_checkpoint_ms = GameClockLow();
    }
    // The finished check keeps a car that already has a result from getting a second finish time.
    if (atFinish && left == 0 && gCarView[car.slot].finished == 0) {
        NoteFinishTime(car, passed);
    }
}

// Moves the single bonus leader forward one checkpoint for each human car that has reached it. The
// payment goes into gTimerDuration. advance is a credit counted against payments: with advance
// 1000, a 3000 bonus pays 2000 and clears it; with advance 5000, the same bonus pays nothing and
// leaves 2000.
void AddCheckpointBonus()
{
    const TrackTiming& timing = CurrentTrackTiming();
    // The lap the leader will be on after paying next: one more when next is the finish.
    const auto lapsAfter = [&timing] {
        return static_cast<std::int16_t>(gBonusLeader.laps +
                                         (gBonusLeader.next == timing.finish_checkpoint ? 1 : 0));
    };
    bool lastPaid = false;
    bool anyQualified = false;
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot < 0 || slot >= kCarSlots) {
            continue;
        }
        CarState& car = gCarState[slot];
        const CarView& view = gCarView[slot];
        // Cars simulated elsewhere take their checkpoint from the view, so the lap logic sees the
        // remote node's progress.
        if (!SimulatedHere(car)) {
            car.checkpoint = view.checkpoint;
            car.next_checkpoint = NextCheckpoint(car.checkpoint);
        }
        if (car.driver != kHumanDriver) {
            continue;
        }
        const std::int16_t after = lapsAfter();
        const bool qualifies = view.lap > after ||
                               (view.lap == after && TrackCheckpoint(view.checkpoint).number >=
                                                         TrackCheckpoint(gBonusLeader.next).number);
        // The crossing of the finish that ends the race pays nothing.
        const bool finalCrossing =
            gBonusLeader.next == timing.finish_checkpoint && after == timing.laps;
        if (!qualifies || finalCrossing) {
            continue;
        }
        const Checkpoint& next = TrackCheckpoint(gBonusLeader.next);
        const float bonus = gBonusLeader.laps == 0 ? next.bonus_first_ms : next.bonus_later_ms;
        const auto b = static_cast<std::uint32_t>(std::clamp(bonus, 0.0f, 4.0e9f));
        anyQualified = true;
        if (gBonusLeader.advance <= b) {
            const std::uint32_t paid = b - gBonusLeader.advance;
            gTimerDuration =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(gTimerDuration) + paid);
            gBonusLeader.total += paid;
            gBonusLeader.advance = 0;
            lastPaid = true;
        } else {
            gBonusLeader.advance -= b;
            lastPaid = false;
        }
        gBonusLeader.laps = after;
        gBonusLeader.next = NextCheckpoint(gBonusLeader.next);
    }
    // The sound and extension banner follow the last qualifying car: nothing plays if its step was
    // swallowed by the credit.
    if (anyQualified && lastPaid) {
        SendSoundCommand(kSoundTimerTick);
        ShowTimeExtension(kTimeExtensionMs);
    }
}

// Mode 0 arms the flag at a checkpoint index. Mode 2 either places that armed flag or shows value
// as the HUD laps. Other modes do nothing.
void ShowLapStatus(int mode, std::int32_t value)
{
    if (mode == 0) {
        gLap.flag_checkpoint = value;
        return;
    }
    if (mode != 2) {
        return;
    }
    if (gLap.flag_checkpoint >= 0) {
        const std::int16_t laps = RaceLaps();
        const auto hidden = static_cast<std::uint8_t>(gDemoRace != 0 || laps >= 2 ? 1 : 0);
        SetFinishFlagMarker(TrackCheckpoint(gLap.flag_checkpoint).position, hidden);
        gLap.flag_checkpoint = -1;
        // After the flag is placed, the call's value is ignored. Track 3 configured for 2 laps
        // races 3 but shows 2.
        gHudLaps = static_cast<std::int16_t>(laps - (TrackSlot() == kExtraLapTrack ? 1 : 0));
        return;
    }
    gHudLaps = static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

void ResetCheckpointTimer()
{
    gLap.lead_timer_running = false;
    gLap.lead_timer_ms = 0;
    gLap.lead_announced = false;
    gLap.last_checkpoint_ms = GameClockLow();
}

// Wraps past the last loaded checkpoint to the loop checkpoint, not to 0: track 0 goes from 5 to
// 2. With a count of 0, every index wraps.
std::int16_t NextCheckpoint(std::int16_t i)
{
    if (static_cast<std::int64_t>(i) + 1 < static_cast<std::int64_t>(gCheckpointCount)) {
        return static_cast<std::int16_t>(i + 1);
    }
    return CurrentTrackTiming().loop_checkpoint;
}
// Input outside the range is clamped first; the max keeps the clamp valid when last is below
// first. With first 0, last 99 and loop 10, forward 99 goes to 10 and backward 0 goes to 10, or to
// 99 when the loop is the first section. An unknown direction returns s unchanged.
std::int16_t NextRoadSection(std::int16_t s, std::int16_t dir)
{
    const SectionRange& r = gSectionRange;
    const auto section = std::clamp<std::int16_t>(s, r.first, std::max(r.first, r.last));
    if (dir == kForward) {
        return section + 1 > r.last ? r.loop : static_cast<std::int16_t>(section + 1);
    }
    if (dir == kBackward) {
        if (section - 1 >= r.first) {
            return static_cast<std::int16_t>(section - 1);
        }
        return r.loop == r.first ? r.last : r.loop;
    }
    return s;
}

// Undoes NextRoadSection: forward, the loop section steps back to last, and otherwise the result
// never drops below first. Backward, the loop section returns to first, and otherwise the result
// never goes past last.
std::int16_t PrevRoadSection(std::int16_t s, std::int16_t dir)
{
    const SectionRange& r = gSectionRange;
    const auto section = std::clamp<std::int16_t>(s, r.first, std::max(r.first, r.last));
    if (dir == kForward) {
        if (section == r.loop) {
            return r.last;
        }
        return std::max<std::int16_t>(static_cast<std::int16_t>(section - 1), r.first);
    }
    if (dir == kBackward) {
        if (section == r.loop && r.loop != r.first) {
            return r.first;
        }
        return std::min<std::int16_t>(static_cast<std::int16_t>(section + 1), r.last);
    }
    return s;
}

const CheckpointSet& TrackCheckpoints()
{
    return gCheckpointSet[TrackSlot()];
}

// An index outside the row, such as -1, reads entry 0 or the last entry.
const Checkpoint& TrackCheckpoint(std::int32_t k)
{
    return gCheckpointRecords[TrackSlot()][std::clamp<std::int32_t>(k, 0, kMaxCheckpoints - 1)];
}

const TrackTiming& CurrentTrackTiming()
{
    return gTrackTiming[TrackSlot()];
}

// Zeros every record and timing row, including bonuses scaled by ResetLapState, and restores the
// starting values of the lap, bonus and budget globals.
void ResetCheckpointState()
{
    gCheckpointCount = 0;
    gRaceRoute = RaceRoute{};
    for (auto& records : gCheckpointRecords) {
        std::fill(std::begin(records), std::end(records), Checkpoint{});
    }
    std::fill(std::begin(gTrackTiming), std::end(gTrackTiming), TrackTiming{});
    PointSetsAtRecords();
    gBonusLeader = {0, 1, 0, 0};
    gTimeBudget = 0;
    gHudLaps = 0;
    gHumansFinished = 0;
    gFinalStretch = 0;
    gLap = LapState{0, -1, false, 0, false, 0};
}

} // namespace cvn
