/*
 * Keeps a pool of road quads for skid marks, each in one of three states: on the free list, held
 * by one wheel's segment while being laid, or on the fading list once finished. UpdateSkidMark,
 * called per wheel and frame, takes a quad from the free list and stretches it from where the
 * segment began to the wheel. It hands the quad to the fading list when the wheel stops sliding or
 * leaves its line. FadeSkidMarks raises each finished quad's fade value by age and frees it once
 * faded. ResetSkidMarks must run first: until then the free list is empty and no mark is laid.
 */
#include "game/race/visuals/SkidMarks.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/car/CarPhysics.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectTextures.h"
#include "game/race/visuals/GameCameras.h"
#include "game/race/visuals/TyreSmoke.h"
#include "scene/PolyInstances.h"
#include "scene/WorldObjects.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cvn {
namespace {

// Also stands for no polygon and no list link; quad indices run from 0 to kSkidQuadCount - 1.
constexpr int kNoQuad = -1;
constexpr std::int16_t kRoadClass = 0;
constexpr float kHalfWidth = 0.75f;
constexpr float kLift = 0.8f;
// The squared distance, about 0.32 units, that the wheel must travel before a segment's direction
// is fixed.
constexpr float kFixDirectionSq = 0.1f;
constexpr float kMaxDeviation = 1.0f;
// The fade span is 2000 plus 20 per free quad. With 50 quads free, a full-strength mark lasts
// 3000; with none free, it lasts 2000.
constexpr float kBaseFadeMs = 2000.0f;
constexpr float kFadeMsPerFree = 20.0f;
constexpr int kSkidTexture = 7;
// A texture handle whose halves lie below -1 keeps the polygon's texture.
constexpr ObjectHandle kKeepTexture = MakeObjectHandle(-2, -2);

struct SkidSegment
{
    // The index of the quad being laid, or -1 when this wheel lays nothing.
    int quad;
    Vec3 start;
    Vec3 current;
    // The squared length at the moment the direction was fixed; it stays 0 until then.
    float length_sq;
    Vec3 direction;
    // Corners at the segment's start and at the wheel now; the quad spans between them.
    std::array<Vec3, 2> old_corners;
    std::array<Vec3, 2> new_corners;
};

struct SkidQuad
{
    // Links in the fading list (both links) or the free list (next only); a quad being laid is in
    // neither list.
    int prev;
    int next;
    // The clock reading of the last frame in which the quad was laid; the fade age counts from it.
    std::int32_t stamp;
    std::int32_t poly;
    Vec3 centre;
    std::uint8_t strength;
};

std::array<SkidSegment, kSkidSegmentCount> gSegments = [] {
    std::array<SkidSegment, kSkidSegmentCount> segments{};
    for (SkidSegment& segment : segments) {
        // No wheel is laying before the first reset.
        segment.quad = -1;
    }
    return segments;
}();
// No quad holds a polygon before the first reset.
std::array<SkidQuad, kSkidQuadCount> gQuads = [] {
    std::array<SkidQuad, kSkidQuadCount> quads{};
    for (SkidQuad& quad : quads) {
        quad = SkidQuad{-1, -1, 0, -1, {}, 0};
    }
    return quads;
}();
int gFreeHead = kNoQuad;
int gFadingHead = kNoQuad;

SkidSegment& Segment(std::int16_t slot, int wheel)
{
    // Four segments per car slot, in wheel order; callers check slot and wheel first.
    return gSegments[static_cast<std::size_t>(slot * 4 + wheel)];
}

SkidQuad& Quad(int q)
{
    return gQuads[static_cast<std::size_t>(q)];
}

int CountFrom(int head)
{
    int n = 0;
    // The cap stops counting after kSkidQuadCount + 1 links, so a looped list cannot hang the
    // count.
    for (int q = head; q != kNoQuad && n <= kSkidQuadCount; q = Quad(q).next) {
        ++n;
    }
    return n;
}

void RemovePolygon(SkidQuad& quad)
{
    // A polygon is removed only when its index is in range and its record still has vertices; poly
    // is cleared either way.
    if (quad.poly >= 0 && quad.poly < static_cast<std::int32_t>(kPolyRecords) &&
        gPolyInstanceList.records[static_cast<std::size_t>(quad.poly)].vertex_count > 0) {
        RemovePolyInstance(quad.poly);
    }
    quad.poly = kNoQuad;
}

void PushFree(int q)
{
    SkidQuad& quad = Quad(q);
    quad.prev = kNoQuad;
    quad.next = gFreeHead;
    gFreeHead = q;
}

// Takes a fading quad out of its list, removes its polygon and frees it.
void ReleaseSkidQuad(int q)
{
    SkidQuad& quad = Quad(q);
    // Unlinks the quad from the doubly linked fading list, moving the head when the quad was
    // first.
    if (quad.prev != kNoQuad) {
        Quad(quad.prev).next = quad.next;
    } else {
        gFadingHead = quad.next;
    }
    if (quad.next != kNoQuad) {
        Quad(quad.next).prev = quad.prev;
    }
    RemovePolygon(quad);
    PushFree(q);
}

float DistanceSq(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return Dot(d, d);
}

// A free quad with a fresh polygon; when none is free the fading quad
// farthest from the viewed car is reused.
int AllocSkidQuad()
{
    // Without its texture (missing from the data) a track gets no skid marks.
    if (gEffectTextures[kSkidTexture] == 0) {
        return kNoQuad;
    }
    if (gFreeHead == kNoQuad) {
        if (gFadingHead == kNoQuad) {
            return kNoQuad;
        }
        int victim = gFadingHead;
        // The loop stops before the list's last quad, so that quad is reused only when it is the
        // only one fading. Because farthest starts at -1, the first quad checked is always a
        // candidate.
        if (Quad(gFadingHead).next != kNoQuad) {
            float farthest = -1.0f;
            for (int q = gFadingHead; Quad(q).next != kNoQuad; q = Quad(q).next) {
                const float d = DistanceSq(Quad(q).centre, gCameraBase.position);
                if (d > farthest) {
                    farthest = d;
                    victim = q;
                }
            }
        }
        ReleaseSkidQuad(victim);
    }
    const int q = gFreeHead;
    const float points[12] = {};
    const std::int32_t poly = AddPolyInstance(4, gEffectTextures[kSkidTexture], points, 0, kOpaque);
    // If the polygon cannot be added, the quad stays at the head of the free list and nothing is
    // taken.
    if (poly < 0) {
        return kNoQuad;
    }
    gFreeHead = Quad(q).next;
    SkidQuad& quad = Quad(q);
    quad.prev = kNoQuad;
    quad.next = kNoQuad;
    quad.poly = poly;
    return q;
}

void SetSkidEnds(SkidSegment& segment, std::int16_t slot, int wheel)
{
    const CarView& view = gCarView[slot];
    const CarState& car = gCarState[slot];
    // The wheel's partner in its pair: 0 with 1, and 2 with 3.
    const int other = wheel ^ 1;
    const Vec3 p = view.wheel_pos[wheel];
    Vec3 v = p - view.wheel_pos[other];
    // Adds the difference in suspension compression between the pair to the cross line's height.
    v.y += car.render_susp_comp[wheel] - car.render_susp_comp[other];
    const float length = std::sqrt(Dot(v, v));
    // The cross line is scaled to 0.75 on each side of the wheel; when both wheels coincide, the
    // world x axis is used instead.
    const Vec3 across = length > 0.0f ? v * (kHalfWidth / length) : Vec3{kHalfWidth, 0.0f, 0.0f};
    const Vec3 lift{0.0f, kLift, 0.0f};
    segment.current = p;
    segment.new_corners = {p + across + lift, p - across + lift};

    SkidQuad& quad = Quad(segment.quad);
    std::int32_t strength = kOpaque;
    // Only the viewed car and local drones lay marks weaker than full strength: a strength of 128
    // squares down to 64, and 255 to 254.
    if (slot == gViewedSlot || IsLocalDrone(car)) {
        const std::int32_t s = SkidStrength(slot, wheel);
        strength = s * s / 256;
    }
    quad.strength = static_cast<std::uint8_t>(strength);
    // The stamp is renewed every frame the quad is laid, so its fade age starts when it was
    // finished.
    quad.stamp = GameClockLow();
}

void WriteQuad(const SkidSegment& segment)
{
    // Taking the old corners, then the new corners in reverse order, keeps the four points going
    // round the quad instead of crossing it.
    const std::array<Vec3, 4> corners = {segment.old_corners[0], segment.old_corners[1],
                                         segment.new_corners[1], segment.new_corners[0]};
    float points[12];
    for (std::size_t c = 0; c < 4; ++c) {
        points[3 * c] = corners[c].x;
        points[3 * c + 1] = corners[c].y;
        points[3 * c + 2] = corners[c].z;
    }
    const SkidQuad& quad = gQuads[static_cast<std::size_t>(segment.quad)];
    // The last argument is 0 for a full-strength mark and grows as the mark weakens and fades.
    SetPolyInstance(quad.poly, 4, kKeepTexture, points, -1,
                    static_cast<std::uint16_t>(kOpaque - quad.strength));
}

void StartSkid(SkidSegment& segment, std::int16_t slot, int wheel)
{
    const int q = AllocSkidQuad();
    // With no quad, the wheel stays unlaid and the next frame tries again.
    if (q == kNoQuad) {
        return;
    }
    segment.quad = q;
    // Start and end coincide, so the first quad has no area until the wheel moves.
    segment.length_sq = 0.0f;
    SetSkidEnds(segment, slot, wheel);
    segment.start = segment.current;
    segment.old_corners = segment.new_corners;
    WriteQuad(segment);
}

void FinishSkid(SkidSegment& segment)
{
    SkidQuad& quad = Quad(segment.quad);
    quad.centre = (segment.start + segment.current) * 0.5f;
    quad.prev = kNoQuad;
    // The quad is pushed at the head of the fading list; the segment then lays nothing until it
    // starts again.
    quad.next = gFadingHead;
    if (gFadingHead != kNoQuad) {
        Quad(gFadingHead).prev = segment.quad;
    }
    gFadingHead = segment.quad;
    segment.quad = kNoQuad;
}

void ExtendSkid(SkidSegment& segment, std::int16_t slot, int wheel)
{
    SetSkidEnds(segment, slot, wheel);
    const Vec3 along = segment.current - segment.start;
    const float h = Dot(along, along);
    if (segment.length_sq == 0.0f) {
        if (h > kFixDirectionSq) {
            segment.direction = along * (1.0f / std::sqrt(h));
            segment.length_sq = h;
        }
    } else {
        const Vec3 off = along - segment.direction * Dot(along, segment.direction);
        // A new quad starts when the wheel is more than 1 unit off the fixed line, or nearer the
        // start than when the line was fixed. For example, with direction (0,0,1), along =
        // (1.2,0,5) leaves (1.2,0,0) off the line; 1.44 > 1 starts a new quad.
        if (Dot(off, off) > kMaxDeviation * kMaxDeviation || h < segment.length_sq) {
            FinishSkid(segment);
            StartSkid(segment, slot, wheel);
            return;
        }
    }
    WriteQuad(segment);
}

} // namespace

void UpdateSkidMark(std::int16_t slot, int wheel, bool skidding)
{
    if (slot < 0 || slot >= kCarSlots || wheel < 0 || wheel > 3) {
        return;
    }
    const CarState& car = gCarState[slot];
    SkidSegment& segment = Segment(slot, wheel);
    // Only surface class 0 counts as road, and only a car in the racing place state lays marks.
    const bool laying =
        skidding && car.surface_class[wheel] == kRoadClass && car.place_state == kRacing;
    if (laying && segment.quad == kNoQuad) {
        StartSkid(segment, slot, wheel);
    } else if (laying) {
        ExtendSkid(segment, slot, wheel);
    } else if (segment.quad != kNoQuad) {
        FinishSkid(segment);
    }
}

void FadeSkidMarks()
{
    const float span = kBaseFadeMs + kFadeMsPerFree * static_cast<float>(FreeSkidQuadCount());
    const auto now = static_cast<std::uint32_t>(GameClockLow());
    int q = gFadingHead;
    while (q != kNoQuad) {
        SkidQuad& quad = Quad(q);
        // The link is read before a release rewrites it.
        const int next = quad.next;
        // Subtracting as unsigned, then casting to signed, gives the right age across a clock
        // wrap.
        const auto age = static_cast<float>(
            static_cast<std::int32_t>(now - static_cast<std::uint32_t>(quad.stamp)));
        // A full-strength mark (offset 0) at half the span gives 127.5. A weaker mark starts
        // higher and so reaches 256, where it is released, sooner.
        const float a = age / span * 255.0f + static_cast<float>(kOpaque - quad.strength);
        if (a < 256.0f) {
            // Negative values, from a clock that went back, are clamped to 0.
            SetPolyInstance(quad.poly, 0, kKeepTexture, nullptr, -1,
                            static_cast<std::uint16_t>(std::max(a, 0.0f)));
        } else {
            ReleaseSkidQuad(q);
        }
        q = next;
    }
}

void ResetSkidMarks()
{
    for (SkidSegment& segment : gSegments) {
        segment = SkidSegment{};
        segment.quad = kNoQuad;
    }
    gFreeHead = kNoQuad;
    gFadingHead = kNoQuad;
    // Pushing from the top index down leaves quad 0 at the head and the free list in ascending
    // order.
    for (int q = kSkidQuadCount - 1; q >= 0; --q) {
        RemovePolygon(Quad(q));
        Quad(q) = SkidQuad{kNoQuad, kNoQuad, 0, kNoQuad, {}, 0};
        PushFree(q);
    }
}

int FreeSkidQuadCount()
{
    return CountFrom(gFreeHead);
}

int FadingSkidQuadCount()
{
    return CountFrom(gFadingHead);
}

int LayingSkidQuadCount()
{
    return static_cast<int>(std::count_if(gSegments.begin(), gSegments.end(),
                                          [](const SkidSegment& s) { return s.quad != kNoQuad; }));
}

std::int32_t SkidSegmentPolygon(std::int16_t slot, int wheel)
{
    if (slot < 0 || slot >= kCarSlots || wheel < 0 || wheel > 3) {
        return kNoQuad;
    }
    const SkidSegment& segment = Segment(slot, wheel);
    return segment.quad == kNoQuad ? kNoQuad : Quad(segment.quad).poly;
}

int FadingSkidPolygons(std::int32_t* out, int capacity)
{
    int n = 0;
    for (int q = gFadingHead; q != kNoQuad && n < capacity; q = Quad(q).next) {
        // Writes at most capacity indices, with the most recently finished quad first.
        out[n++] = Quad(q).poly;
    }
    return n;
}

} // namespace cvn
