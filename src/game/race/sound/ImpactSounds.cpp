// The viewed car's knocks: wheel and body impacts collected from the physics
// forces over a short window, side scrapes while the wheels of a side keep
// touching, the bumps that the physics grades, and the hits on track items,
// each sent with a pan from the direction it came from.
//
// Kept from the arcade: a wheel slot that sounded keeps its time and so cools
// down until its force stays zero for half a second; a second wheel impact
// within a second plays the short knock instead of the crunch; a new scrape
// test stamps its time even when no side scrapes, so the next stop sends the
// scrape stop word once more.

#include "audio/SoundCommands.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/records/CarState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/sound/SoundDriverState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cvn {
namespace {

// A wheel or body force starts a slot only when its length exceeds this.
constexpr float kImpactThreshold = 5000.0f;
// A slot that has sounded ignores forces until its force has stayed exactly zero for at least 501
// ms; any nonzero force in between restamps its time.
constexpr std::int32_t kCoolDownMs = 501;
// After its first strong force, a slot keeps the peak force for more than 100 ms and then latches
// until it is sounded.
constexpr std::int32_t kLatchMs = 100;
// A wheel impact while impact_time is under 1000 ms old plays the knock and clears impact_time, so
// a third impact crunches again.
constexpr std::int32_t kRepeatImpactMs = 1000;

constexpr std::uint16_t kCrunchWord = 0x8075;
constexpr std::uint16_t kScrapeStartWord = 0x8076;
constexpr std::uint16_t kKnockWord = 0x8077;
constexpr std::uint16_t kSmallBumpWord = 0x8078;
constexpr std::uint16_t kBigBumpWord = 0x8079;
constexpr std::uint16_t kScrapeLoopWord = 0x807D;
constexpr std::uint16_t kScrapeStopWord = 0x807E;
constexpr std::uint16_t kMiddleBumpWord = 0x8083;

// Wheel level is the biggest latched force times 0.01, clamped to 150..235. E.g. 20000 gives 200,
// and the crunch is sent at 0.8 of it, 160.
constexpr float kWheelLevelScale = 0.01f;
constexpr std::int32_t kMinWheelLevel = 150;
constexpr std::int32_t kMaxWheelLevel = 235;
constexpr float kCrunchShare = 0.8f;
// Body level is the largest component times 0.001, clamped to 190..255. E.g. 8000 gives 8, raised
// to 190.
constexpr float kBodyLevelScale = 0.001f;
constexpr std::int32_t kMinBodyLevel = 190;
constexpr std::int32_t kMaxBodyLevel = 255;

constexpr std::int32_t kScrapeLoopMs = 101;
constexpr std::int32_t kScrapeLevel = 165;
constexpr std::uint16_t kRightScrapePan = 128;
constexpr std::uint16_t kLeftScrapePan = 384;
// scrape_state 1..3 holds the sides that started; adding 3 gives 4..6 for looping, so the loop
// word goes out once per scrape.
constexpr std::int32_t kScrapeLooping = 3;

constexpr std::uint16_t kBumpLevel = 140;
constexpr std::uint16_t kSmallBumpLevel = 255;

// Indexed by the mask of wheels (bit i for wheel i) whose force exceeded half the biggest, e.g.
// wheel 0 alone gives 0x40.
constexpr std::uint16_t kWheelMaskPans[16] = {0,     0x40, 0x1C0, 0,     0xC0,  0x80, 0,     0x40,
                                              0x140, 0,    0x180, 0x1C0, 0x100, 0xC0, 0x140, 0};
// Indexed by direction flags: bits 0 and 1 for one axis and bits 2 and 3 for the other, as
// BodyImpact and PlayObjectHitSound set them.
constexpr std::uint16_t kDirectionPans[16] = {0,     0,     0x100, 0,     0x80, 0x40, 0xC0,  0x80,
                                              0x180, 0x1C0, 0x140, 0x180, 0,    0,    0x100, 0};

struct ObjectHitClass
{
    std::uint16_t word;
    std::uint16_t level;
};
constexpr ObjectHitClass kObjectHitClasses[] = {
    {0x807A, 255}, {0x807B, 255}, {0x807C, 255}, {0x80D2, 255},
    {0x807F, 255}, {0x8080, 230}, {0x8081, 230},
};
struct ObjectHitModel
{
    std::int16_t model;
    std::uint8_t hit_class;
};
// Maps a model id to its row in kObjectHitClasses; a model not listed makes no hit sound.
constexpr ObjectHitModel kObjectHitModels[] = {
    {452, 0}, {477, 1}, {484, 1}, {454, 2}, {465, 3}, {491, 4}, {493, 4},
    {495, 4}, {459, 5}, {468, 5}, {471, 5}, {474, 5}, {497, 6},
};
// An offset counts as ahead, behind or to a side when that component holds
// more than this share of its square (within about 22.5 degrees).
constexpr float kDirectionShare = 0.853776f;

std::int32_t Now()
{
    return GameClockLow();
}

float Length(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

bool IsZero(const Vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A float scaled into a level range (NaN as the low end).
std::int32_t Level(float v, std::int32_t low, std::int32_t high)
{
    return std::isnan(v) ? low
                         : static_cast<std::int32_t>(
                               std::clamp(v, static_cast<float>(low), static_cast<float>(high)));
}

void Send(std::uint16_t word, std::uint16_t pan, std::uint16_t level)
{
    SendSoundCommand2(word, pan, level);
}

// A latched slot waits untouched until it is sounded. A cooling slot (time kept, magnitude 0) only
// restamps or expires. Otherwise the largest force above the threshold is kept. E.g. 6000 at time
// t stamps t, 9000 later replaces it, and the first call more than 100 ms after t latches and
// restamps.
void CollectSlot(ImpactSlot& slot, const Vec3& force, std::int32_t now)
{
    if (slot.latched) {
        return;
    }
    if (slot.time != 0 && slot.magnitude == 0.0f) {
        if (!IsZero(force)) {
            slot.time = now;
        } else if (GameClockSince(slot.time) >= kCoolDownMs) {
            slot.time = 0;
        }
        return;
    }
    const float magnitude = Length(force);
    if (magnitude > kImpactThreshold && magnitude > slot.magnitude) {
        slot.magnitude = magnitude;
        slot.vector = force;
        if (slot.time == 0) {
            slot.time = now;
        }
    }
    if (slot.time != 0 && GameClockSince(slot.time) > kLatchMs) {
        slot.latched = true;
        slot.time = now;
    }
}

// A slot that sounded: its time stays, which starts the cool-down.
void ClearSlot(ImpactSlot& slot)
{
    slot.magnitude = 0.0f;
    slot.vector = {};
    slot.latched = false;
}

void ScrapeTest(const CarState& car, std::int32_t now)
{
    if (!(car.speed > kScrapeSpeed)) {
        StopScrapeSound();
        return;
    }
    const Vec3* contact = car.contact_force;
    // Bit 0 is set when contacts 0 and 2 both push sideways and sends the right pan; bit 1 is set
    // for contacts 1 and 3 and sends the left pan.
    const int r = (contact[0].y != 0.0f && contact[2].y != 0.0f ? 1 : 0) +
                  (contact[1].y != 0.0f && contact[3].y != 0.0f ? 2 : 0);
    std::int32_t& state = gSoundDriver.scrape_state;
    const auto sides = [r](auto send) {
        if ((r & 1) != 0) {
            send(kRightScrapePan);
        }
        if ((r & 2) != 0) {
            send(kLeftScrapePan);
        }
    };
    if (state == 0) {
        gSoundDriver.scrape_time = now;
        state = r;
        sides([](std::uint16_t pan) {
            Send(kScrapeStartWord, pan, kScrapeLevel);
            Send(kSoundImpactPanLevel, pan, kScrapeLevel);
        });
    } else if (state <= kScrapeLooping && r != 0 &&
               GameClockSince(gSoundDriver.scrape_time) >= kScrapeLoopMs) {
        state += kScrapeLooping;
        sides([](std::uint16_t pan) { Send(kScrapeLoopWord, pan, kScrapeLevel); });
    } else if (r == 0) {
        StopScrapeSound();
    }
}

void BodyImpact(const CarState& car, std::int32_t now)
{
    ImpactSlot& body = gSoundDriver.impacts[kBodyImpactSlot];
    if (!body.latched) {
        ScrapeTest(car, now);
        return;
    }
    const Vec3 v = body.vector;
    ClearSlot(body);
    // Each component above half the largest sets a flag, and a strong z sets the same bit as
    // negative x. E.g. (-8000, 3000, 6000): w = 4000, x and z both set bit 0, so the flags are 1.
    const float top = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    const float w = top / 2.0f;
    unsigned flags = 0;
    if (std::fabs(v.x) > w) {
        flags |= v.x < 0.0f ? 1u : 2u;
    }
    if (std::fabs(v.y) > w) {
        flags |= v.y < 0.0f ? 4u : 8u;
    }
    if (std::fabs(v.z) > w) {
        flags |= 1u;
    }
    // No flag is set when no component exceeds half the largest, e.g. for a zero vector. The
    // scrape test runs instead.
    if (flags == 0) {
        ScrapeTest(car, now);
        return;
    }
    const auto level =
        static_cast<std::uint16_t>(Level(top * kBodyLevelScale, kMinBodyLevel, kMaxBodyLevel));
    Send(kKnockWord, kDirectionPans[flags], level);
    Send(kSoundImpactPanLevel, kDirectionPans[flags], level);
    StopScrapeSound();
}

void UpdateBumps(CarState& car)
{
    // Sounds only when the graded level rises above the last one heard. A fall lowers bump_heard,
    // so 3, 2, 3 plays the big bump twice.
    if (car.bump_heard >= car.bump_level) {
        car.bump_heard = car.bump_level;
        return;
    }
    car.bump_heard = car.bump_level;
    const std::uint16_t pan = car.bump_pan;
    switch (car.bump_level) {
    case 3:
        Send(kBigBumpWord, pan, kBumpLevel);
        Send(kSoundImpactPanLevel, pan, kBumpLevel);
        break;
    case 2:
        SendSoundCommand(kMiddleBumpWord);
        Send(kSoundImpactPanLevel, pan, kBumpLevel);
        break;
    case 1:
        Send(kSmallBumpWord, pan, kSmallBumpLevel);
        break;
    default:
        break;
    }
}

} // namespace

void CollectImpacts()
{
    const CarState& car = gCarState[ViewedSoundSlot()];
    const std::int32_t now = Now();
    for (int i = 0; i < kImpactSlots; ++i) {
        // Slots below kBodyImpactSlot take their wheel's contact force; the body slot takes the
        // collision force.
        const Vec3& force = i == kBodyImpactSlot ? car.collision_force : car.contact_force[i];
        CollectSlot(gSoundDriver.impacts[i], force, now);
    }
}

void UpdateImpactSounds(bool racing)
{
    CarState& car = gCarState[ViewedSoundSlot()];
    // Not racing or crashed clears all effect sounds, including every slot's cool-down.
    if (!racing || car.crashed != 0) {
        ResetEffectSounds();
        return;
    }
    const std::int32_t now = Now();
    if (gSoundDriver.impact_time != 0 &&
        GameClockSince(gSoundDriver.impact_time) > kRepeatImpactMs) {
        gSoundDriver.impact_time = 0;
    }
    float biggest = 0.0f;
    for (int i = 0; i < kBodyImpactSlot; ++i) {
        const ImpactSlot& slot = gSoundDriver.impacts[i];
        if (slot.latched) {
            biggest = std::max(biggest, slot.magnitude);
        }
    }
    unsigned mask = 0;
    for (int i = 0; i < kBodyImpactSlot; ++i) {
        ImpactSlot& slot = gSoundDriver.impacts[i];
        if (slot.latched) {
            // Every latched wheel is cleared and starts cooling, but only those above half the
            // biggest pan the sound. E.g. 10000 and 4000 leave only the first in the mask.
            if (slot.magnitude > biggest / 2.0f) {
                mask |= 1u << i;
            }
            ClearSlot(slot);
        }
    }
    if (mask != 0) {
        const std::int32_t level =
            Level(biggest * kWheelLevelScale, kMinWheelLevel, kMaxWheelLevel);
        const std::uint16_t pan = kWheelMaskPans[mask];
        const auto level16 = static_cast<std::uint16_t>(level);
        if (gSoundDriver.impact_time != 0) {
            Send(kKnockWord, pan, level16);
            Send(kSoundImpactPanLevel, pan, level16);
            gSoundDriver.impact_time = 0;
        } else {
            const auto crunch = static_cast<std::uint8_t>(
                static_cast<std::int32_t>(kCrunchShare * static_cast<float>(level)));
            Send(kCrunchWord, pan, crunch);
            Send(kSoundImpactPanLevel, pan, level16);
            gSoundDriver.impact_time = now;
        }
        StopScrapeSound();
    } else {
        // The body slot and scrapes are checked only in updates with no wheel impact; bumps are
        // checked on every racing update.
        BodyImpact(car, now);
    }
    UpdateBumps(car);
}

void StopScrapeSound()
{
    // Sends the stop word only when a scrape state or time is set, so repeated calls send it once.
    if (gSoundDriver.scrape_state != 0 || gSoundDriver.scrape_time != 0) {
        Send(kScrapeStopWord, 0, 0);
        gSoundDriver.scrape_state = 0;
        gSoundDriver.scrape_time = 0;
    }
}

void ResetEffectSounds()
{
    // Value-initializing the slots also zeroes their times, so cool-downs end at once.
    gSoundDriver.impacts = {};
    StopScrapeSound();
    gSoundDriver.impact_time = 0;
}

void PlayObjectHitSound(std::int16_t model, const Vec3& position, std::int16_t slot)
{
    // Only hits by the viewed car, and only while it is heard.
    if (slot != gViewedSlot || slot < 0 || slot >= kCarSlots || !ViewedCarHeard()) {
        return;
    }
    const auto* found = std::find_if(std::begin(kObjectHitModels), std::end(kObjectHitModels),
                                     [model](const ObjectHitModel& m) { return m.model == model; });
    if (found == std::end(kObjectHitModels)) {
        return;
    }
    const CarView& view = gCarView[slot];
    const Vec3 d = {position.x - view.position.x, position.y - view.position.y,
                    position.z - view.position.z};
    const float* o = view.orient;
    // f and m are the offset's components along the first and third columns of the car's
    // orientation. Signed squares are compared with the share of t, and since the share exceeds
    // half of t, at most one of them can pass. E.g. f = 3, m = 0: t = 9, share about 7.68, so
    // flags = 4 and the pan is 0x80.
    const float m = d.x * o[2] + d.y * o[5] + d.z * o[8];
    const float f = d.x * o[0] + d.y * o[3] + d.z * o[6];
    const float t = m * m + f * f;
    unsigned flags = 0;
    // Within about one unit of the car, or at a diagonal, the flags stay 0.
    if (t > 1.0f) {
        const float share = kDirectionShare * t;
        if (f * std::fabs(f) > share) {
            flags = 4;
        } else if (f * std::fabs(f) < -share) {
            flags = 8;
        }
        if (m * std::fabs(m) > share) {
            flags |= 1;
        } else if (m * std::fabs(m) < -share) {
            flags |= 2;
        }
    }
    const ObjectHitClass& hit = kObjectHitClasses[found->hit_class];
    // The class row sets word and level, e.g. model 459 is class 5: word 0x8080 at level 230.
    SendSoundCommand2(hit.word, kDirectionPans[flags], hit.level);
}

} // namespace cvn
