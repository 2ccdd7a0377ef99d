#pragma once
// Car-to-car contact, on the dead-reckoned poses (render_pos, render_orient)
// that every cabinet computes alike: a corner of one car's collision box inside
// the other's box pushes the two apart, and a hard enough push dents a panel.
// One contact per car and step; cars above 300 ft/s and ghosts take no part.

#include "game/race/records/CarState.h"

namespace cvn {

// The contact force of car A against the other live, solid cars.
void CarCollisions(CarState& a);
// p (in T's body axes) lies inside T's box: its length and width, and from
// 5 ft above the centre of mass to 1 ft below it.
[[nodiscard]] bool HitBoxContains(const CarState& t, const Vec3& p);
// A's force when a corner of C entered the box of T at p; d = A pos - B pos.
void CarCollisionResponse(CarState& a, const CarState& c, const CarState& t, Vec3 d, const Vec3& p);
// C's centre inside T's box: A is pushed along d with 100000 lb.
void CarPushApart(CarState& a, const CarState& c, const CarState& t, Vec3 d);
// The panel the collision force points at is dented to level 1 (40000 lb) or
// 2 (155000 lb).
void CollisionDamage(CarState& a);

} // namespace cvn
