#pragma once
// What the car physics asks of the loaded road every step: which road polygon
// lies under a wheel and where the wheel is relative to it (flat, or on the
// curved profile of a road section), and what force the road puts on a lower
// corner of a car's collision box. Read-only over the road arrays, which the
// loader has checked.
//
// Kept from the arcade: the point-in-polygon test and the depths are in
// integers and single precision; the chosen polygon is the one of largest depth
// below 120 road units (3 ft) starting from -10000, the first listed on ties,
// so a surface less than 3 ft above the point wins over every surface below it.

#include "core/GameVector.h"
#include "game/race/records/CarState.h"
#include "game/race/track/RoadData.h"

#include <cstdint>

namespace cvn {

// A point in feet in road units: x 40 in double precision, truncated.
void ToRoadUnits(const Vec3& feet, std::int32_t out[3]);

// Walks up from node while the point's x or y lies outside its bounds (not
// past the root), then descends; returns the node whose child entry at
// *quadrant covers the point, -1 with no road.
std::int32_t FindRoadLeaf(std::int32_t node, const std::int32_t point[3], std::int16_t* quadrant);
std::int32_t DescendRoadTree(std::int32_t node, const std::int32_t point[3],
                             std::int16_t* quadrant);

// Inside the polygon's outline (edges count as inside), with the point's depth
// below its plane in road units.
bool PointInRoadPolygon(const std::int32_t point[3], const RoadPolygon& polygon,
                        std::int32_t* depth);

struct RoadPolygonChoice
{
    // Index into gRoadPolygons, -1 when none.
    std::int32_t polygon;
    std::int32_t depth;
    // The leaf node the search ended at.
    std::int32_t leaf;
};

// The polygon under a point (feet), searched from startNode.
RoadPolygonChoice ChooseRoadPolygon(std::int32_t startNode, const Vec3& point);

// out = frame transposed x (point - origin).
void ToLocalFrame(Vec3* out, const Vec3& origin, const float frame[9], const Vec3& point);

// The point in the polygon's plane frame (local z = depth in feet).
void FlatRoadContact(const RoadPolygon& polygon, const Vec3& point, Vec3* local, float frame[9]);
// The point against the curved profile of the polygon's road section.
void CurvedRoadContact(const RoadPolygon& polygon, const Vec3& point, Vec3* local, float frame[9]);

// The road under wheel i: its local point, surface type and frame; the car's
// per-wheel surface fields; the leaf found becomes road_node[i]. No polygon,
// or one of type 5: type 1, identity frame, the point 200 ft higher.
void WheelContact(CarState& car, const Vec3& wheel_point, Vec3* local, std::int32_t* surface_type,
                  float frame[9], int wheel);

// The road force on collision-box corner i (searched from road_node[i]),
// stored in body axes in contact_force[i]; false (and a zero force) when the
// corner does not touch the road.
bool WheelRoadForce(CarState& car, const Vec3& corner_point, const Vec3& corner_velocity,
                    float scratch[9], int corner);

// The normal force of a type-5 polygon: a stiff spring and damper, never pulling.
float StiffContactForce(const CarState& car, const Vec3& local, const Vec3& local_velocity);

} // namespace cvn
