/*
 * Answers the physics' road questions by indexing the loaded road tables with no range tests of
 * its own. FindRoadLeaf and DescendRoadTree find the quadtree leaf over a point, and
 * ChooseRoadPolygon tests each polygon in that leaf's list with PointInRoadPolygon. The contact
 * functions then turn the chosen polygon into a local point and frame. Each wheel or corner keeps
 * its last leaf in car.road_node, which seeds the next search, so a small move climbs only a few
 * nodes. Positions arrive in feet and are converted to integer road units for the tree and polygon
 * tests.
 */
#include "game/race/track/RoadQueries.h"

#include "core/GameMatrix.h"
#include "core/Saturate.h"

#include <algorithm>
#include <cmath>

namespace cvn {
namespace {

constexpr double kFeetPerRoadUnit = 1.0 / kRoadUnitsPerFoot;
constexpr std::int32_t kStartDepth = -10000;
constexpr std::int32_t kDepthLimit = 120;
constexpr std::int32_t kCornerContactDepth = -10;
// Fixed-point scale of the 16-bit polygon frames: 16384 stands for 1.0, so an entry of 8192
// becomes 0.5.
constexpr float kFixedScale = 16384.0f;
constexpr float kWheelMissHeight = 200.0f;
constexpr float kContactReach = 0.25f;
constexpr float kFrictionScale = -1.5f;
constexpr double kMinSlideSpeed = 0.0001;
constexpr double kNormalForceLimit = 1000000.0;
constexpr double kStiffSpring = -16000.0;
constexpr double kStiffDamper = -2000.0;
constexpr float kStiffOvershoot = 0.25f;
// Polygon flags hold the surface class in bits 4..7 and the speed field in bits 8..11.
constexpr int kClassShift = 4;
constexpr int kSpeedShift = 8;
constexpr std::uint16_t kFlagsFieldMask = 0xF;

const RoadNode& Node(std::int32_t index)
{
    return gRoadNodes[static_cast<std::size_t>(index)];
}

// Bit 0 is set when the point is at or above the middle in y, and bit 1 when it is left of the
// middle in x. Example: bounds 0..100 on both axes and point (30, 70) give midpoints of 50, so the
// quadrant is 1 + 2 = 3.
std::int16_t Quadrant(const RoadNode& node, const std::int32_t point[3])
{
    // Arithmetic shift of the 64-bit sum: bounds near the int32 limits do not overflow.
    const std::int64_t midY = (static_cast<std::int64_t>(node.min_y) + node.max_y) >> 1;
    const std::int64_t midX = (static_cast<std::int64_t>(node.min_x) + node.max_x) >> 1;
    return static_cast<std::int16_t>((point[1] >= midY ? 1 : 0) + (point[0] < midX ? 2 : 0));
}

// Indexes the vertex list without a range test; only the loader's check keeps the entries inside
// it.
std::uint16_t ListEntry(std::int64_t index)
{
    return gRoadVertexList[static_cast<std::size_t>(index)];
}

const RoadVertex& Vertex(std::uint16_t index)
{
    return gRoadVertices[index];
}

void FrameToFloat(const RoadPolygon& polygon, float frame[9])
{
    for (int i = 0; i < 9; ++i) {
        frame[i] = static_cast<float>(polygon.frame[i]) / kFixedScale;
    }
}

// Corner 1 of the polygon, the origin of its plane frame, converted from road units to feet.
Vec3 FirstCorner(const RoadPolygon& polygon)
{
    const RoadVertex& origin =
        Vertex(ListEntry(static_cast<std::int64_t>(polygon.vertex_list) + 1));
    return {static_cast<float>(origin.x * kFeetPerRoadUnit),
            static_cast<float>(origin.y * kFeetPerRoadUnit),
            static_cast<float>(origin.z * kFeetPerRoadUnit)};
}

Vec3 Blend(const Vec3& a, const Vec3& b, float t)
{
    return a * (1.0f - t) + b * t;
}

// Writes x, y and z as the columns of the row-major frame, so TransposeTransform with this frame
// projects a vector onto them.
void SetColumns(float frame[9], const Vec3& x, const Vec3& y, const Vec3& z)
{
    frame[0] = x.x;
    frame[1] = y.x;
    frame[2] = z.x;
    frame[3] = x.y;
    frame[4] = y.y;
    frame[5] = z.y;
    frame[6] = x.z;
    frame[7] = y.z;
    frame[8] = z.z;
}

void ClearWheelSurface(CarState& car, int wheel)
{
    car.surface_class[wheel] = kSurfaceNoRoad;
    car.surface_speed[wheel] = 0;
    car.surface_sound[wheel] = 0;
    car.surface_extra[wheel] = 0;
}

} // namespace

// Saturation clamps coordinates far outside the int32 range instead of letting them wrap.
void ToRoadUnits(const Vec3& feet, std::int32_t out[3])
{
    out[0] = SaturateToInt32(feet.x * static_cast<double>(kRoadUnitsPerFoot));
    out[1] = SaturateToInt32(feet.y * static_cast<double>(kRoadUnitsPerFoot));
    out[2] = SaturateToInt32(feet.z * static_cast<double>(kRoadUnitsPerFoot));
}

// Stops at the first node whose child in the point's quadrant is not positive; that entry is 0 for
// an empty quadrant or a negated leaf-list entry.
std::int32_t DescendRoadTree(std::int32_t node, const std::int32_t point[3], std::int16_t* quadrant)
{
    std::int16_t q = Quadrant(Node(node), point);
    // The loader checked the tree: children lie deeper, so the walk ends.
    while (Node(node).child[q] > 0) {
        node = Node(node).child[q];
        q = Quadrant(Node(node), point);
    }
    *quadrant = q;
    return node;
}

// A start index outside the table restarts the search from the root. Only the x and y bounds are
// tested, so z never moves the search. The upward walk ends at the root even when the point lies
// outside it, and the descent then picks the root's nearest quadrant.
std::int32_t FindRoadLeaf(std::int32_t node, const std::int32_t point[3], std::int16_t* quadrant)
{
    if (gRoadNodes.empty()) {
        *quadrant = 0;
        return -1;
    }
    if (node < 0 || static_cast<std::size_t>(node) >= gRoadNodes.size()) {
        node = 0;
    }
    for (;;) {
        const RoadNode& current = Node(node);
        const bool inside = point[0] >= current.min_x && point[0] <= current.max_x &&
                            point[1] >= current.min_y && point[1] <= current.max_y;
        if (inside || current.parent == -1) {
            break;
        }
        node = current.parent;
    }
    return DescendRoadTree(node, point, quadrant);
}

// Offsets from corner 1 are taken in 64 bits, then projected onto the first two frame columns to
// give plane coordinates u and v, truncated toward zero.
bool PointInRoadPolygon(const std::int32_t point[3], const RoadPolygon& polygon,
                        std::int32_t* depth)
{
    const std::int64_t entry = polygon.vertex_list;
    const std::uint16_t corners = ListEntry(entry);
    const RoadVertex& origin = Vertex(ListEntry(entry + 1));
    const auto dx = static_cast<float>(static_cast<std::int64_t>(point[0]) - origin.x);
    const auto dy = static_cast<float>(static_cast<std::int64_t>(point[1]) - origin.y);
    const auto dz = static_cast<float>(static_cast<std::int64_t>(point[2]) - origin.z);
    const auto m = [&](int row, int column) {
        return static_cast<float>(polygon.frame[row * 3 + column]);
    };
    const float u = std::trunc((m(0, 0) * dx + m(1, 0) * dy + m(2, 0) * dz) / kFixedScale);
    const float v = std::trunc((m(0, 1) * dx + m(1, 1) * dy + m(2, 1) * dz) / kFixedScale);

    // The outline (0, 0), corner 2 .. corner n, closed; the first edge tested
    // is corner n -> (0, 0).
    const auto corner = [&](std::uint16_t k) {
        // Corner 1 is the plane origin. Later corners use their vertex x and y directly as plane
        // coordinates, so z plays no part in the outline.
        if (k == 1) {
            return Vec3{0.0f, 0.0f, 0.0f};
        }
        const RoadVertex& c = Vertex(ListEntry(entry + k));
        return Vec3{static_cast<float>(c.x), static_cast<float>(c.y), 0.0f};
    };
    Vec3 a = corner(corners);
    for (std::uint16_t k = 1; k <= corners; ++k) {
        const Vec3 b = corner(k);
        // A negative cross product puts the point on the outer side of edge a to b. Example: a
        // (0,0), b (10,0) and point (5,3) give 5*0 - 3*10 = -30, so the point is outside. Point
        // (5,-3) gives 30 and passes, and a point on the edge gives 0 and passes.
        if ((u - a.x) * (b.y - a.y) - (v - a.y) * (b.x - a.x) < 0.0f) {
            return false;
        }
        a = b;
    }
    *depth = SaturateToInt32((m(0, 2) * dx + m(1, 2) * dy + m(2, 2) * dz) / kFixedScale);
    return true;
}

// The leaf is returned even when no polygon matches, so the caller can store it as its next start
// node.
RoadPolygonChoice ChooseRoadPolygon(std::int32_t startNode, const Vec3& point)
{
    std::int32_t units[3];
    ToRoadUnits(point, units);
    std::int16_t q = 0;
    const std::int32_t leaf = FindRoadLeaf(startNode, units, &q);
    RoadPolygonChoice choice{-1, kStartDepth, leaf};
    if (leaf < 0) {
        return choice;
    }
    // After the descent this entry is 0 or negative; 0 is an empty quadrant with no polygons.
    const std::int32_t entry = Node(leaf).child[q];
    if (entry >= 0) {
        return choice;
    }
    const std::int64_t k = -static_cast<std::int64_t>(entry);
    const std::uint16_t count = gRoadLeafList[static_cast<std::size_t>(k)];
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::uint16_t index = gRoadLeafList[static_cast<std::size_t>(k + i)];
        std::int32_t depth = 0;
        // The strict greater-than keeps the first listed polygon on equal depths. Example: depths
        // 50, 130, 50 choose the first polygon, because 130 fails the limit and the second 50 does
        // not beat the first.
        if (PointInRoadPolygon(units, gRoadPolygons[index], &depth) && depth < kDepthLimit &&
            depth > choice.depth) {
            choice.polygon = index;
            choice.depth = depth;
        }
    }
    return choice;
}

void ToLocalFrame(Vec3* out, const Vec3& origin, const float frame[9], const Vec3& point)
{
    TransposeTransform(*out, point - origin, frame);
}

void FlatRoadContact(const RoadPolygon& polygon, const Vec3& point, Vec3* local, float frame[9])
{
    FrameToFloat(polygon, frame);
    ToLocalFrame(local, FirstCorner(polygon), frame, point);
}

void CurvedRoadContact(const RoadPolygon& polygon, const Vec3& point, Vec3* local, float frame[9])
{
    const std::int64_t entry = polygon.vertex_list;
    // The section index sits just after the last corner in the vertex list. The next section is
    // the following one, wrapping to the header's loop section after the last.
    const std::uint16_t section = ListEntry(entry + ListEntry(entry) + 1);
    const RoadSection& s = gRoadSections[section];
    const std::size_t nextIndex = static_cast<std::size_t>(section) + 1 < gRoadSections.size()
                                      ? static_cast<std::size_t>(section) + 1
                                      : static_cast<std::size_t>(gRoadHeader.loop_section);
    const RoadSection& n = gRoadSections[nextIndex];

    Vec3 l{};
    ToLocalFrame(&l, s.centre, s.frame, point);
    const double halfWidth =
        l.y > 0.0f ? static_cast<double>(s.right_half_width) + s.right_half_width_slope * l.x
                   : static_cast<double>(s.left_half_width) + s.left_half_width_slope * l.x;
    const auto h =
        static_cast<float>(l.y > 0.0f ? 0.5 + 0.5 * l.y / halfWidth : 0.5 - 0.5 * l.y / halfWidth);
    // e is the section length at this lateral offset, and f is the fraction along it. Example:
    // length 100, both length slopes 0 and local x 25 give e = 100 and f = 0.25.
    const float e = s.length + (s.length_slope_b - s.length_slope_a) * l.y;
    const float f = (l.x - s.length_slope_a * l.y) / e;

    // The frame columns are the along vector, blended across and then along the road, the across
    // vector, blended along the road, and their cross product as the normal.
    const Vec3 along =
        Blend(Blend(s.along_left, s.along_right, h), Blend(n.along_left, n.along_right, h), f);
    const Vec3 across = Blend(s.across, n.across, f);
    const Vec3 normal = Cross(along, across);
    SetColumns(frame, along, across, normal);

    const Vec3 base = Blend(s.centre + s.across * (s.width * (h - 0.5f)),
                            n.centre + n.across * (n.width * (h - 0.5f)), f);
    const float bankS = s.left_bank + (s.right_bank - s.left_bank) * h;
    const float bankN = n.left_bank + (n.right_bank - n.left_bank) * h;
    // The cubic in f is 0 at f = 0 and at f = 1, so the bank offset vanishes at both ends of a
    // section and neighbouring sections meet on their blended base line.
    const float crown =
        ((bankS - bankN) * f * f * f - (2.0f * bankS - bankN) * f * f + bankS * f) * e;
    ToLocalFrame(local, base + normal * crown, frame, point);
}

// Stiff polygons are treated as misses here; only WheelRoadForce puts force on them.
void WheelContact(CarState& car, const Vec3& wheel_point, Vec3* local, std::int32_t* surface_type,
                  float frame[9], int wheel)
{
    const RoadPolygonChoice choice = ChooseRoadPolygon(car.road_node[wheel], wheel_point);
    // Stored even on a miss, so the next step searches from the leaf found this time.
    car.road_node[wheel] = choice.leaf;
    if (choice.polygon >= 0) {
        const RoadPolygon& polygon = gRoadPolygons[static_cast<std::size_t>(choice.polygon)];
        const std::int32_t type = polygon.flags & kSurfaceTypeMask;
        if (type != kSurfaceStiff) {
            if ((polygon.flags & kRoadCurvedFlag) != 0) {
                CurvedRoadContact(polygon, wheel_point, local, frame);
            } else {
                FlatRoadContact(polygon, wheel_point, local, frame);
            }
            *surface_type = type;
            // Example: flags 0x0352 give class (0x0352 >> 4) & 0xF = 5 and speed (0x0352 >> 8) &
            // 0xF = 3.
            car.surface_class[wheel] =
                static_cast<std::int16_t>((polygon.flags >> kClassShift) & kFlagsFieldMask);
            car.surface_speed[wheel] =
                static_cast<std::int16_t>((polygon.flags >> kSpeedShift) & kFlagsFieldMask);
            car.surface_sound[wheel] = static_cast<std::int16_t>(polygon.sound_word);
            car.surface_extra[wheel] = static_cast<std::int16_t>(polygon.zone_word);
            return;
        }
    }
    // Wheels do not stand on type-5 polygons: with nothing else below the
    // wheel hangs, its point taken 200 ft above itself.
    *surface_type = kSurfaceNoRoad;
    ClearWheelSurface(car, wheel);
    *local = {wheel_point.x, wheel_point.y, wheel_point.z - kWheelMissHeight};
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), frame);
}

// Beyond 0.25 ft of penetration the spring gives way to a term scaled by mass over the step and by
// z velocity plus 1. Otherwise it is spring and damper: penetration 0 with vz 0 gives 0.25 *
// -16000 = -4000. The min with 0 means the result is never positive.
float StiffContactForce(const CarState& car, const Vec3& local, const Vec3& local_velocity)
{
    const float pen = local.z;
    const float vz = local_velocity.z;
    double force = 0.0;
    if (pen > kStiffOvershoot) {
        force = -0.5 * car.mass * car.inv_dt * (vz + 1.0f);
    } else {
        force = (pen + kContactReach) * kStiffSpring + vz * kStiffDamper;
    }
    return static_cast<float>(std::min(0.0, force));
}

bool WheelRoadForce(CarState& car, const Vec3& corner_point, const Vec3& corner_velocity,
                    float scratch[9], int corner)
{
    // Zeroed first, so every false return leaves a zero force. Corners use the flat plane of the
    // chosen polygon even on curved road, and stiff polygons count here.
    car.contact_force[corner] = {};
    const RoadPolygonChoice choice = ChooseRoadPolygon(car.road_node[corner], corner_point);
    // A chosen polygon whose depth is -10 road units or less is too far from the corner to touch
    // it.
    if (choice.polygon < 0 || choice.depth <= kCornerContactDepth) {
        return false;
    }
    const RoadPolygon& polygon = gRoadPolygons[static_cast<std::size_t>(choice.polygon)];
    Vec3 local{};
    FlatRoadContact(polygon, corner_point, &local, scratch);
    const float pen = local.z;
    // Friction and the spring both measure penetration from -0.25 ft, so both are zero right at
    // this threshold.
    if (pen <= -kContactReach) {
        return false;
    }
    Vec3 v{};
    TransposeTransform(v, corner_velocity, scratch);

    // Friction against the sliding direction, growing with the penetration.
    const auto slide = static_cast<float>(
        std::max(static_cast<double>(std::sqrt(v.x * v.x + v.y * v.y)), kMinSlideSpeed));
    // The 0.0001 floor on slide keeps the division finite for a corner at rest. Example: weight
    // 1000 and penetration 0 give friction -375, applied along the unit sliding direction, so it
    // acts against the motion.
    const float friction = car.weight * (pen + kContactReach) * kFrictionScale;
    double normal = 0.0;
    if ((polygon.flags & kSurfaceTypeMask) == kSurfaceStiff) {
        normal = StiffContactForce(car, local, v);
    } else if (pen < 0.0f) {
        normal = -0.25 * car.weight;
    } else {
        // Example: inv_dt 60, mass 10, penetration 0.1 and vz 0 give 60 * 0.25 * 10 * (-0.4) =
        // -60.
        normal = static_cast<double>(car.inv_dt) * 0.25 * car.mass * (-4.0f * pen - v.z);
    }
    normal = std::clamp(normal, -kNormalForceLimit, kNormalForceLimit);

    const Vec3 force{v.x / slide * friction, v.y / slide * friction, static_cast<float>(normal)};
    // The force is built in the polygon frame, rotated into world axes by scratch, then into body
    // axes by the transpose of the car's orientation.
    const Vec3 world = MultiplyMatrix(scratch, force);
    TransposeTransform(car.contact_force[corner], world, Orient(car));
    return true;
}

} // namespace cvn
