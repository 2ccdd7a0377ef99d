/*
 * For car A, finds the first other live, solid car slower than 300 ft/s whose bounding sphere
 * overlaps A's. It then tests A's box corners inside that car's box, and that car's corners inside
 * A's box. The first hit sets A's collision_force in A's body axes and may raise one panel's
 * damage level. Only A's record is written; the other car is read.
 */
#include "game/race/car/CarCollisions.h"

#include "core/GameMatrix.h"
#include "game/race/records/RaceState.h"

#include <cmath>

namespace cvn {
namespace {

// 300 ft/s squared, tested against vel rather than the dead-reckoned velocity.
constexpr float kContactSpeedSquared = 90000.0f;
constexpr float kCarBoxTop = -5.0f;
constexpr float kBoxBottom = 1.0f;
constexpr float kPushForce = 100000.0f;
// Centres closer than 0.01 ft count as coincident and get a fixed side.
constexpr float kCoincident = 0.0001f;
constexpr float kContactGain = 4000.0f;
constexpr float kLeastContactForce = 8000.0f;
// 40000 lb squared for a dent and 155000 lb squared for a crush; for example, a 50000 lb force
// gives 2.5e9 and level 1.
constexpr float kDentSquared = 1.6e9f;
constexpr float kCrushSquared = 2.4025e10f;

Vec3 Column(const float m[9], int j)
{
    // The matrix is row-major, so column j is T's body axis j in world axes.
    return {m[j], m[3 + j], m[6 + j]};
}

// p relative to car t's dead-reckoned pose, in its body axes.
Vec3 InBodyOf(const CarState& t, const Vec3& worldOffset)
{
    Vec3 out{};
    TransposeTransform(out, worldOffset, t.render_orient);
    return out;
}

// Length and width only, with strict bounds and no height test; hit_box[3] holds the minimum
// corner and hit_box[0] the maximum.
bool StrictlyInside(const CarState& t, const Vec3& q)
{
    return q.x > t.hit_box[3].x && q.x < t.hit_box[0].x && q.y > t.hit_box[3].y &&
           q.y < t.hit_box[0].y;
}

// The contact force along one of T's axes: the relative velocity's part,
// pushing at least 8000 lb away from the side the corner came in by.
float AxisForce(const Vec3& axis, const Vec3& u, float side)
{
    // side is the entering corner's coordinate on this axis. On a positive side any force above
    // -8000 becomes -8000; on a negative side 3000 becomes 8000. A zero side leaves the force
    // unchanged.
    float f = kContactGain * Dot(axis, u);
    if (side > 0.0f && f > -kLeastContactForce) {
        f = -kLeastContactForce;
    }
    if (side < 0.0f && f < kLeastContactForce) {
        f = kLeastContactForce;
    }
    return f;
}

void RaisePanel(std::uint32_t& bits, int shift, std::uint32_t level)
{
    // Levels only rise; a lighter hit never repairs a panel.
    if (PanelLevel(bits, shift) < level) {
        SetPanelLevel(bits, shift, level);
    }
}

} // namespace

bool HitBoxContains(const CarState& t, const Vec3& p)
{
    return t.hit_box[3].x <= p.x && p.x <= t.hit_box[0].x && t.hit_box[3].y <= p.y &&
           p.y <= t.hit_box[0].y && kCarBoxTop <= p.z && p.z <= kBoxBottom;
}

void CollisionDamage(CarState& a)
{
    const Vec3& f = a.collision_force;
    const float n = Dot(f, f);
    std::uint32_t level = 0;
    if (n >= kCrushSquared) {
        level = 2;
    } else if (n >= kDentSquared) {
        level = 1;
    } else {
        return;
    }
    int shift = 0;
    // A force mostly along +z dents the top; otherwise the signs of x and y pick a corner. For
    // example, (-3, 2, 1) gives corner 1.
    if (f.z > std::fabs(f.y) && f.z > std::fabs(f.x)) {
        shift = kTopPanelShift;
    } else {
        // Corners: 0 front right, 1 front left, 2 rear right, 3 rear left.
        const int corner = (f.x <= 0.0f ? 0 : 2) + (f.y <= 0.0f ? 0 : 1);
        shift = kCornerPanelShift[static_cast<std::size_t>(corner)];
    }
    RaisePanel(a.state_bits, shift, level);
}

void CarPushApart(CarState& a, const CarState& c, const CarState& t, Vec3 d)
{
    if (Dot(d, d) < kCoincident) {
        // Coincident centres: the live-list columns of the two records decide the side.
        const CarState& other = &a == &c ? t : c;
        const float side = a.active_car > other.active_car ? 1.0f : -1.0f;
        d = {0.0f, side, 0.0f};
    } else {
        d = d * (1.0f / std::sqrt(Dot(d, d)));
    }
    // The unit direction d, scaled to 100000 lb, is turned into A's body axes.
    TransposeTransform(a.collision_force, d * kPushForce, Orient(a));
}

void CarCollisionResponse(CarState& a, const CarState& c, const CarState& t, Vec3 d, const Vec3& p)
{
    // q is C's centre in T's body axes. If it lies inside T's box, a fixed push apart replaces the
    // velocity contact.
    const Vec3 q = InBodyOf(t, c.render_pos - t.render_pos);
    if (StrictlyInside(t, q)) {
        CarPushApart(a, c, t, d);
        CollisionDamage(a);
        return;
    }
    const Vec3 u = c.link_vel - t.link_vel;
    const bool outsideLength = !(q.x > t.hit_box[3].x && q.x < t.hit_box[0].x);
    const bool outsideWidth = !(q.y > t.hit_box[3].y && q.y < t.hit_box[0].y);
    // A lateral force is applied only along axes where C's centre lies outside T's box; the
    // vertical part always follows the relative velocity.
    const Vec3 force{outsideLength ? AxisForce(Column(t.render_orient, 0), u, p.x) : 0.0f,
                     outsideWidth ? AxisForce(Column(t.render_orient, 1), u, p.y) : 0.0f,
                     kContactGain * Dot(Column(t.render_orient, 2), u)};
    // When A's own box was entered, the force is already in A's axes. Otherwise it is turned to
    // world axes, reversed as the reaction, and brought into A's axes.
    if (&a == &t) {
        a.collision_force = force;
    } else {
        const Vec3 world = MultiplyMatrix(t.render_orient, force);
        TransposeTransform(a.collision_force, world * -1.0f, Orient(a));
    }
    CollisionDamage(a);
}

void CarCollisions(CarState& a)
{
    if (a.solid == 0 || Dot(a.vel, a.vel) > kContactSpeedSquared) {
        return;
    }
    for (CarState& b : gCarState) {
        if (&b == &a || b.live == 0 || b.solid == 0 || Dot(b.vel, b.vel) > kContactSpeedSquared) {
            continue;
        }
        const Vec3 d = a.render_pos - b.render_pos;
        const float reach = a.bound_radius + b.bound_radius;
        // A bounding-sphere test on the summed radii is done before any corner is transformed.
        if (std::sqrt(Dot(d, d)) > reach) {
            continue;
        }
        for (const Vec3& corner : a.hit_box) {
            // A's corner in world axes plus d = A - B is the corner relative to B's centre.
            const Vec3 p = InBodyOf(b, MultiplyMatrix(a.render_orient, corner) + d);
            if (HitBoxContains(b, p)) {
                CarCollisionResponse(a, a, b, d, p);
                return;
            }
        }
        for (const Vec3& corner : b.hit_box) {
            // B's corner relative to A's centre is the corner minus d.
            const Vec3 p = InBodyOf(a, MultiplyMatrix(b.render_orient, corner) - d);
            if (HitBoxContains(a, p)) {
                CarCollisionResponse(a, b, a, d, p);
                return;
            }
        }
    }
}

} // namespace cvn
