/*
 * Builds the frame camera's matrices and culls world objects in camera space, where z is depth
 * along the view. SetView keeps the heading and forward axis taken from the camera matrix.
 * SetDrawDistance precomputes the bias factors that IsCulled multiplies draw distances by.
 */
#include "scene/RenderCamera.h"

#include <cmath>

namespace cvn {

namespace {

// Start of the fourth row of a row-major Mat4, the translation; in the camera-space matrix it is
// the object's centre.
constexpr std::size_t kRow3 = 12;

} // namespace

Mat4 MultiplyMatrix4(const Mat4& a, const Mat4& b)
{
    Mat4 out{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < 4; ++k) {
                // Row i of a times column j of b; with row vectors, a point times out equals the
                // point times a, then times b.
                sum += a[i * 4 + k] * b[k * 4 + j];
            }
            out[i * 4 + j] = sum;
        }
    }
    return out;
}

void RenderCamera::SetPerspective(float fovy, float aspect, float nearDistance, float farDistance)
{
    const float t = std::tan(fovy * 0.5f);
    perspective = {};
    perspective[0] = 1.0f / (aspect * t);
    perspective[5] = 1.0f / t;
    // With element 11 copying z into w, depth after the divide is 0 at near and 1 at far; near 1,
    // far 3 gives 1.5 and -1.5 here, so z = 1 maps to 0 and z = 3 to (4.5 - 1.5) / 3 = 1.
    perspective[10] = farDistance / (farDistance - nearDistance);
    perspective[11] = 1.0f;
    perspective[14] = -farDistance * nearDistance / (farDistance - nearDistance);
}

void RenderCamera::SetView(const Mat4& viewMatrix, const Mat4& cameraMatrix)
{
    view = viewMatrix;
    camera = cameraMatrix;
    // The camera matrix's third row is the forward axis; atan2 of its x and z gives the turn about
    // y.
    const float h = std::atan2(camera[8], camera[10]);
    heading_cos = std::cos(h);
    heading_sin = -std::sin(h);
    forward = {camera[8], camera[9], camera[10]};
}

void RenderCamera::SetDrawDistance(float bias)
{
    draw_distance_bias = bias;
    inverse_bias = 1.0f / bias;
    inverse_bias_squared = inverse_bias * inverse_bias;
}

bool RenderCamera::IsCulled(const LoadedObject& object, const WorldObject& o,
                            const Mat4& cameraSpace, const ViewRecord& viewRecord) const
{
    const float x = cameraSpace[kRow3];
    const float y = cameraSpace[kRow3 + 1];
    const float z = cameraSpace[kRow3 + 2];
    const float r = object.bounding_radius;
    float d = object.draw_distance;
    // Unless unscaled, the distance takes the bias or 1/bias²: bias 2 makes 100 into 200, or into
    // 25 for inverse objects.
    if ((o.flags & kObjectDrawDistanceUnscaled) == 0) {
        d *=
            (o.flags & kObjectDrawDistanceInverse) != 0 ? inverse_bias_squared : draw_distance_bias;
    }
    // Squared lengths, so no square root.
    if (x * x + y * y + z * z >= d * d) {
        return true;
    }
    // Culled when even the sphere's farthest point, z + r, is no deeper than the near distance.
    if (viewRecord.near_distance >= z + r) {
        return true;
    }
    const float th = viewRecord.tan_h;
    const float ch = viewRecord.cos_h;
    // Each test measures how far the centre lies past one side plane, x = -th·z or x = th·z,
    // scaled by ch; culled only when the whole sphere of radius r is beyond it.
    if (-(x + th * z) * ch >= r || -(th * z - x) * ch >= r) {
        return true;
    }
    const float tv = viewRecord.tan_v;
    const float cv = viewRecord.cos_v;
    return -(y + tv * z) * cv >= r || -(tv * z - y) * cv >= r;
}

} // namespace cvn
