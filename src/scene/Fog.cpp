/*
 * Keeps the scene's fog: a byte table, its copy as 0 to 1 floats, a colour and an enabled flag.
 * SetFogMode only records the requested mode, level and colour. UpdateFog, run per frame, applies
 * that mode and rebuilds the table only when the mode or that mode's inputs changed since its last
 * rebuild. Constant, track and level fog write fixed or linear ramps over depth. When a fog zone
 * exists outside demo races, the range mode builds an exponential curve from the viewed car's
 * distance to the zone. Every rebuild writes gControl.bytes and copies them into gFog.
 */
#include "scene/Fog.h"

#include "core/GameShared.h"
#include "scene/SceneGameHooks.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cvn {

namespace {

constexpr std::uint32_t kMaxFogLevel = 255;
// OR'd into the requested colour in SetFogMode.
constexpr std::uint32_t kConstantColourBits = 0xFFFFFF;
constexpr float kLinearNearDepth = 200.0f;
constexpr float kLinearFarDepth = 2000.0f;
constexpr float kLinearSpan = kLinearFarDepth - kLinearNearDepth;
// exp of anything below this is taken as 0.
constexpr float kExpFloor = -50.0f;
constexpr std::int32_t kZoneRangeLimit = 999;
// Within ±999 the cap is the zone value itself; beyond, it is the value modulo 1000, so 1250 gives
// 250.
constexpr std::int32_t kZoneValueModulus = 1000;
constexpr std::uint32_t kZoneOutOfRangeColour = 0xDCFFFF;
constexpr float kZoneCapDistanceDivisor = 10000.0f;

// The inputs of a mode's last rebuild; a mode rebuilds when they change.
struct ConstantInputs
{
    std::uint32_t level;
    std::uint32_t colour;
    bool operator==(const ConstantInputs&) const = default;
};
struct LinearInputs
{
    std::uint32_t colour;
    float nearDepth;
    float farDepth;
    float nearLevel;
    float farLevel;
    bool operator==(const LinearInputs&) const = default;
};
struct ZoneInputs
{
    float density;
    float cap;
    std::uint32_t colour;
    bool operator==(const ZoneInputs&) const = default;
};

struct FogControl
{
    // lastMode is the mode UpdateFog applied last; entering a different mode forces a rebuild even
    // when its stored inputs match.
    std::int32_t requestedMode = 0;
    std::int32_t lastMode = 0;
    std::uint32_t level = 0;
    std::uint32_t colour = 0;
    FogBytes bytes{};
    std::optional<ConstantInputs> constant;
    std::optional<LinearInputs> track;
    std::optional<LinearInputs> levelFog;
    std::optional<ZoneInputs> zone;
    // Whether the last range update used the zone; switching between zone and track fog forces a
    // rebuild.
    std::optional<bool> lastHadZone;
};

SceneFog gFog{};
FogControl gControl{};

std::uint8_t TruncateToByte(float value)
{
    // Negative and NaN values give 0; others are capped at 255 and truncated, so 12.9 gives 12.
    if (!(value > 0.0f)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::min(value, 255.0f));
}

void ApplyBytes()
{
    SetFogTable(gControl.bytes);
}

void ApplyFogOff()
{
    // Already off: nothing to clear.
    if (gControl.lastMode == kFogOff) {
        return;
    }
    gControl.bytes.fill(0);
    ClearColor = {};
    gFog.colour = {};
    ApplyBytes();
    gFog.enabled = false;
}

void ApplyConstantFog()
{
    const ConstantInputs inputs{gControl.level, gControl.colour};
    if (gControl.lastMode == kFogConstant && gControl.constant == inputs) {
        return;
    }
    // SetFogMode caps the level at 255, so it fits a byte; entry 0 is kept free of fog.
    gControl.bytes.fill(static_cast<std::uint8_t>(gControl.level));
    gControl.bytes[0] = 0;
    SetClearColorRGB(gControl.colour);
    gFog.colour = ClearColor;
    ApplyBytes();
    gFog.enabled = true;
    gControl.constant = inputs;
}

const TrackFogRecord& CurrentTrackFog()
{
    // A negative track index uses entry 0, and an index past the table uses its last entry.
    const auto index = static_cast<std::size_t>(std::max<std::int16_t>(gTrackIndex, 0));
    return TrackFogTable[std::min(index, kTrackFogCount - 1)];
}

void ApplyTrackFog(bool forced)
{
    const TrackFogRecord& record = CurrentTrackFog();
    const LinearInputs inputs{record.colour, kLinearNearDepth, kLinearFarDepth, 0.0f,
                              record.far_level};
    // Only colour and far level are compared, as the depths and near level are fixed here.
    if (!forced && gControl.track && gControl.track->colour == inputs.colour &&
        gControl.track->farLevel == inputs.farLevel) {
        return;
    }
    BuildLinearFogTable(record.colour, 0.0f, record.far_level);
    gControl.track = inputs;
}

void ApplyZoneFog(const FogZone& zone, bool forced)
{
    const std::int32_t f = zone.fog_value;
    const float d2 = GetSceneGameHooks().carDistanceSquared(gViewedSlot, zone.centre.data());
    const bool inRange = -kZoneRangeLimit <= f && f <= kZoneRangeLimit;
    float cap = static_cast<float>(f % kZoneValueModulus);
    const std::uint32_t colour = inRange ? 0 : kZoneOutOfRangeColour;
    float k = 0.0f;
    // Outside ±999 the density falls as 1 / distance and the cap shrinks by squared distance /
    // 10000, down to 0. Example: value 1250 at d2 10000 gives density 0.01 and cap 249.
    if (!inRange) {
        k = d2 > 1.0f ? 1.0f / std::sqrt(d2) : 1.0f;
        cap = cap - std::min(cap, d2 / kZoneCapDistanceDivisor);
    } else if (gViewedRoadFlag != 0) {
        const float e = std::sqrt(d2);
        if (e < 1.0f) {
            k = 1.0f;
        } else {
            const float reach = 2.0f * e / zone.radius;
            k = reach > 1.0f ? 0.0f : 1.0f - reach;
        }
    } else {
        // In range off a road: a zero cap, which builds an all-zero table.
        cap = 0.0f;
    }
    const ZoneInputs inputs{k, cap, colour};
    if (!forced && gControl.zone == inputs) {
        return;
    }
    BuildExponentialFogTable(k, cap, colour);
    gControl.zone = inputs;
}

void ApplyRangeFog()
{
    const bool useZone = gFogZone.has_value() && gDemoRace == 0;
    const bool forced = gControl.lastMode != kFogRange || gControl.lastHadZone != useZone;
    gControl.lastHadZone = useZone;
    if (useZone) {
        ApplyZoneFog(*gFogZone, forced);
    } else {
        ApplyTrackFog(forced);
    }
}

void ApplyLevelFog()
{
    const float nearLevel = static_cast<float>(gControl.level) / 255.0f;
    // The far level never falls below the near level, so the ramp never decreases.
    const float farLevel = std::max(CurrentTrackFog().far_level, nearLevel);
    const LinearInputs inputs{0, kLinearNearDepth, kLinearFarDepth, nearLevel, farLevel};
    if (gControl.lastMode == kFogLevel && gControl.levelFog == inputs) {
        return;
    }
    BuildLinearFogTable(0, nearLevel, farLevel);
    gControl.levelFog = inputs;
}

} // namespace

const std::array<TrackFogRecord, kTrackFogCount> TrackFogTable{{
    {0x000000, 200.0f, 2000.0f, 0.0f},
    {0x000000, 200.0f, 2000.0f, 0.0f},
    {0x000000, 200.0f, 2000.0f, 0.0f},
    {0xFFE3C4, 200.0f, 2000.0f, 0.0f},
    {0xDCFFFF, 200.0f, 2000.0f, 1.0f},
    {0xDCFFFF, 200.0f, 2000.0f, 1.0f},
    {0xDCFFFF, 200.0f, 2000.0f, 1.0f},
    {0xDCFFFF, 200.0f, 2000.0f, 1.0f},
}};

void ResetFog()
{
    gFog = {};
    gControl = {};
}

void SetFogColour(const RgbColour& colour)
{
    gFog.colour = colour;
}

void SetFogTable(const FogBytes& bytes)
{
    for (std::size_t i = 0; i < kFogEntries; ++i) {
        gFog.table[i] = static_cast<float>(bytes[i]) / 255.0f;
    }
}

void SetFogEnabled(std::int32_t value)
{
    gFog.enabled = value != 0;
}

bool IsFogEnabled()
{
    return gFog.enabled;
}

const RgbColour& GetFogColour()
{
    return gFog.colour;
}

const std::array<float, kFogEntries>& GetFogTable()
{
    return gFog.table;
}

const SceneFog& GetSceneFog()
{
    return gFog;
}

const FogBytes& GetFogBytes()
{
    return gControl.bytes;
}

float GetFogDepth(std::size_t i)
{
    // Entry i stands for depth 2^(3 + i/4) / (8 - i%4): entry 0 is 1, entry 1 is 8/7, entry 4 is
    // 2, entry 7 is 3.2.
    const float power = std::ldexp(1.0f, static_cast<int>(3 + i / 4));
    return power / static_cast<float>(8 - i % 4);
}

float ExpClamped(float x)
{
    return x < kExpFloor ? 0.0f : std::exp(x);
}

void SetFogMode(std::int32_t mode, std::int32_t level, std::int32_t colour)
{
    // Unknown modes become off; the level is cast to unsigned before capping, so a negative level
    // becomes 255.
    gControl.requestedMode = (mode >= kFogOff && mode <= kFogLevel) ? mode : kFogOff;
    gControl.level = std::min(static_cast<std::uint32_t>(level), kMaxFogLevel);
    gControl.colour = static_cast<std::uint32_t>(colour) | kConstantColourBits;
}

void UpdateFog()
{
    switch (gControl.requestedMode) {
    case kFogConstant:
        ApplyConstantFog();
        break;
    case kFogRange:
        ApplyRangeFog();
        break;
    case kFogLevel:
        ApplyLevelFog();
        break;
    default:
        // Any other mode, off included, applies off and is stored as off.
        gControl.requestedMode = kFogOff;
        ApplyFogOff();
        break;
    }
    gControl.lastMode = gControl.requestedMode;
}

void BuildLinearFogTable(std::uint32_t colour, float nearLevel, float farLevel)
{
    // Levels run 0 to 1 and are scaled to bytes and clamped.
    const float n = std::clamp(nearLevel * 255.0f, 0.0f, 255.0f);
    const float f = std::clamp(farLevel * 255.0f, 0.0f, 255.0f);
    for (std::size_t i = 0; i < kFogEntries; ++i) {
        const float w = GetFogDepth(i);
        float value = 0.0f;
        if (w <= kLinearNearDepth) {
            value = n;
        } else if (w >= kLinearFarDepth) {
            value = f;
        } else {
            // Example: near 0 and far 1 (255) give 127.5 at depth 1100, halfway along the span,
            // stored as 127.
            value = (w - kLinearNearDepth) / kLinearSpan * (f - n) + n;
        }
        gControl.bytes[i] = TruncateToByte(value);
    }
    // Entry 0 gets no fog whatever the levels.
    gControl.bytes[0] = 0;
    SetClearColorRGB(colour);
    gFog.colour = ClearColor;
    ApplyBytes();
    gFog.enabled = true;
}

void BuildExponentialFogTable(float density, float cap, std::uint32_t colour)
{
    cap = std::min(cap, 255.0f);
    // A non-positive cap turns the fog off whatever the density.
    const float k = cap <= 0.0f ? 0.0f : density;
    if (k != 0.0f) {
        // s scales the curve 1 - e^(-k·depth) so that it reaches 1 at the deepest entry.
        const float s = 1.0f / (1.0f - ExpClamped(-k * GetFogDepth(kFogEntries - 1)));
        for (std::size_t i = 0; i < kFogEntries; ++i) {
            // A density too small for float range gives 0 × infinity: no fog there.
            const float raw = (1.0f - ExpClamped(-k * GetFogDepth(i))) * s;
            const float g = std::isnan(raw) ? 0.0f : std::clamp(raw, 0.0f, 1.0f);
            // Each entry is the scaled curve times 255, held under the cap.
            gControl.bytes[i] = TruncateToByte(std::min(cap, g * 255.0f));
        }
        gFog.colour = ColorFromRGB(colour);
    } else {
        gControl.bytes.fill(0);
        gFog.colour = {};
    }
    ApplyBytes();
    // Enabled only when a curve was built.
    gFog.enabled = k != 0.0f;
}

} // namespace cvn
