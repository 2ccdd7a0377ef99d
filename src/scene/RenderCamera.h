#pragma once
// The camera of the frame: perspective, view and camera matrices for the
// scene block, and what the world culling needs (the heading of the camera
// and the draw-distance bias). Matrices are rows of four floats; points
// transform as row vectors.

#include "assets/LoadedObject.h"
#include "render/ShaderBlocks.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"

#include <array>

namespace cvn {

// a × b: a applied first.
[[nodiscard]] Mat4 MultiplyMatrix4(const Mat4& a, const Mat4& b);

struct RenderCamera
{
    Mat4 perspective = kIdentityMat4;
    Mat4 view = kIdentityMat4;
    Mat4 camera = kIdentityMat4;
    float heading_cos = 0.0f;
    float heading_sin = 0.0f; // -sin of the heading
    std::array<float, 3> forward{};
    float draw_distance_bias = 0.0f;
    float inverse_bias = 0.0f;
    float inverse_bias_squared = 0.0f;

    // Depth 0..1 with z forward; y is not flipped.
    void SetPerspective(float fovy, float aspect, float nearDistance, float farDistance);
    void SetView(const Mat4& viewMatrix, const Mat4& cameraMatrix);
    void SetDrawDistance(float bias);
    // True when the object lies beyond its draw distance or outside the
    // view's volume. cameraSpace: the object's matrix times the view's.
    [[nodiscard]] bool IsCulled(const LoadedObject& object, const WorldObject& o,
                                const Mat4& cameraSpace, const ViewRecord& viewRecord) const;
};

} // namespace cvn
