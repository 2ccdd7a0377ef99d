// The track's ambient sound sources (a fixed table per track: crowds, birds,
// water) and the dynamic sources that track items add: each starts while the
// listener is inside its radius and stops outside it.
//
// Kept from the arcade: a source starts only while at most one source (of
// either kind) plays, so up to two play at once; ambient rows are placed with
// the track's x negated on a mirrored track, the items' sources are not (they
// come from the loaded, already mirrored world); the final stretch silences
// both kinds.

#include "audio/SoundCommands.h"
#include "core/GameShared.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/sound/SoundDriverState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvn {
namespace {

struct AmbientRow
{
    std::int16_t track;
    std::uint16_t start;
    std::uint16_t stop;
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::int64_t radius_sq;
};

constexpr AmbientRow kAmbientRows[] = {
    {0, 0x803E, 0x803F, -1623, 152, 4080, 1000000}, {0, 0x8044, 0x8045, -2003, 0, -1796, 302500},
    {0, 0x80F2, 0x804E, 381, -149, -1632, 12100},   {0, 0x80F4, 0x804E, 808, -68, 1844, 22500},
    {0, 0x80EF, 0x804E, -2053, 44, -2330, 32400},   {1, 0x803E, 0x803F, -3493, 145, 321, 243049},
    {1, 0x808D, 0x8045, -4130, 65, 895, 19600},     {1, 0x804D, 0x804E, -4960, 4, 2700, 846400},
    {1, 0x80EE, 0x8045, 1143, 48, 2317, 3600},      {1, 0x80F4, 0x8045, -6360, 70, 2763, 25600},
    {1, 0x80F0, 0x8045, -8021, 132, 3449, 25600},   {1, 0x80F3, 0x8045, -2980, 108, -62, 25600},
    {2, 0x80F3, 0x804E, -5216, 29, 317, 25600},     {2, 0x80F2, 0x804E, -7275, 220, 2182, 48400},
    {2, 0x80EF, 0x804E, -2261, 486, 3745, 19600},   {2, 0x80F1, 0x804E, -1472, 237, 1829, 32400},
    {3, 0x80EE, 0x804E, 42, 252, -1633, 12100},     {3, 0x80EF, 0x804E, 55, 556, -87, 8100},
    {3, 0x80F1, 0x804E, -704, 230, -1405, 28900},   {3, 0x803E, 0x803F, -561, 314, -105, 90000},
    {4, 0x803E, 0x803F, 4125, 193, 1439, 202500},   {4, 0x80EE, 0x804E, 3895, 146, 1433, 25600},
    {4, 0x80F1, 0x804E, 1990, 426, 3207, 32400},    {4, 0x80F3, 0x804E, 346, 240, 71, 25600},
    {4, 0x80F0, 0x804E, 1482, 244, 9, 25600},       {5, 0x803E, 0x803F, 5226, 27, 2839, 562500},
    {5, 0x8044, 0x8045, 4041, 67, 222, 422500},     {5, 0x80F3, 0x804E, 2207, 183, 4487, 32400},
    {5, 0x80EE, 0x804E, -192, 405, 540, 25600},     {5, 0x80F4, 0x804E, 4710, 16, 2147, 25600},
    {5, 0x8044, 0x8045, -140, 533, 4220, 40000},    {5, 0x808D, 0x804E, 2000, 275, -20, 62500},
    {6, 0x803E, 0x803F, 0, 80, -2003, 7840000},
};

// At most this many sources play when another is to start.
constexpr int kMaxPlayingBeforeStart = 1;
constexpr std::uint8_t kSourceLevelScale = 127;
constexpr int kListenerShift = 7;

std::int64_t Square(std::int64_t v)
{
    return v * v;
}

// The squared distance of the listener (times 128) from a point in feet.
std::int64_t DistanceSq(std::int32_t lx, std::int32_t ly, std::int32_t lz, std::int64_t x,
                        std::int64_t y, std::int64_t z)
{
    return Square((ly >> kListenerShift) - y) + Square((lz >> kListenerShift) - z) +
           Square((lx >> kListenerShift) - x);
}

bool RoomToStart()
{
    return gSoundDriver.active_sources <= kMaxPlayingBeforeStart;
}

void UpdateAmbientRows(std::int32_t lx, std::int32_t ly, std::int32_t lz)
{
    AmbientList& list = gSoundDriver.ambient;
    for (int i = 0; i < list.count; ++i) {
        const AmbientRow& row = kAmbientRows[list.row[i]];
        const std::int64_t x = gTrackMirrored != 0 ? -std::int64_t{row.x} : row.x;
        const bool inside = DistanceSq(lx, ly, lz, x, row.y, row.z) < row.radius_sq;
        if (inside && gFinalStretch == 0) {
            if (!list.active[i] && RoomToStart()) {
                SendSoundCommand(row.start);
                list.active[i] = true;
                ++gSoundDriver.active_sources;
            }
        } else if (list.active[i]) {
            SendSoundCommand(row.stop);
            list.active[i] = false;
            --gSoundDriver.active_sources;
        }
    }
}

void UpdateDynamicSources(std::int32_t lx, std::int32_t ly, std::int32_t lz)
{
    const bool silenced = gTimeUp != 0 || gHumansFinished != 0 ||
                          gCarView[ViewedSoundSlot()].finished != 0 || gFinalStretch != 0;
    for (int i = 0; i < gSoundDriver.source_count; ++i) {
        SoundSource& source = gSoundDriver.sources[i];
        const std::uint8_t key = gSourceSoundKeys[i];
        const bool inside = DistanceSq(lx, ly, lz, source.x, source.y, source.z) < source.radius_sq;
        if (!inside || silenced) {
            if (source.active) {
                StopSoundByKey(key);
                source.active = false;
                --gSoundDriver.active_sources;
            }
        } else if (!source.active && RoomToStart()) {
            PlaySoundAtPosition(source.word, key, kSourceLevelScale,
                                static_cast<std::int16_t>(source.x),
                                static_cast<std::int16_t>(source.z));
            source.active = true;
            ++gSoundDriver.active_sources;
        }
    }
}

} // namespace

void SelectAmbientSources(std::int16_t track)
{
    AmbientList& list = gSoundDriver.ambient;
    list = {};
    for (std::size_t row = 0; row < std::size(kAmbientRows); ++row) {
        if (kAmbientRows[row].track == track && list.count < kMaxAmbientSources) {
            list.row[list.count++] = static_cast<std::uint8_t>(row);
        }
    }
}

void UpdateAmbientSounds(std::int32_t lx, std::int32_t ly, std::int32_t lz)
{
    UpdateAmbientRows(lx, ly, lz);
    UpdateDynamicSources(lx, ly, lz);
}

void AddSoundSource(std::uint16_t word, const Vec3& position, float radius)
{
    if (gSoundDriver.source_count >= kMaxSoundSources) {
        return;
    }
    const std::int64_t r = WholeNumber(radius);
    gSoundDriver.sources[gSoundDriver.source_count++] = {
        word, WholeNumber(position.x), WholeNumber(position.y), WholeNumber(position.z), r * r,
        false};
}

} // namespace cvn
