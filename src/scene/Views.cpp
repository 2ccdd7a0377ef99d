/*
 * Keeps the per-view projection records and the per-screen camera matrices in process-wide arrays.
 * InitViews fills every view, and SetViewAngles or SetViewFovDegrees retune one. Each of these
 * re-reads the full layout size and recomputes the half-angle tangents, cosines and scales that
 * projection reads. SetScreenCamera writes camera matrices for the screens in a mask and marks
 * them valid. UpdateScreenCameras then turns each valid camera into its view's matrix.
 */
#include "scene/Views.h"

#include "core/GameVector.h"
#include "scene/ScreenLayout.h"

#include <algorithm>
#include <cmath>

namespace cvn {

std::array<ViewRecord, kViewCount> gViewRecords{};
std::array<ScreenCameraRecord, kViewCount> gScreenCameras{};
std::int32_t gCurrentView = 0;
ViewRecord* gCurrentViewRecord = gViewRecords.data();

namespace {

// tan(22.5°) × 0.75: half the vertical angle of a 45-degree view on a 4:3 screen.
constexpr double kDefaultTanHalfV = 0.31066019496841685;
constexpr float kDefaultFovV = 0.60241574f;
constexpr float kDefaultTanV = 0.3106602f;
constexpr float kDefaultInvTanV = 3.218951f;
constexpr float kDefaultCosV = 0.9549788f;
constexpr float kFourByThreeTan = 0.75f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr std::uint32_t kScreenMaskBits = 0xF;
constexpr std::array<float, 16> kIdentity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

ViewRecord& View(std::int32_t view)
{
    return gViewRecords.at(static_cast<std::size_t>(view));
}

void SetScreenSize(ViewRecord& v)
{
    // Read on every call, so an angle change always picks up the current layout size.
    v.width = gScreenLayoutFull.width;
    v.height = gScreenLayoutFull.height;
    v.half_width = v.width / 2.0f;
    v.half_height = v.height / 2.0f;
}

void SetScales(ViewRecord& v)
{
    // A point whose x/z equals tan_h lands exactly half_width from the centre; e.g. half_width 320
    // and tan_h 0.4142 give scale_h 772.5.
    v.scale_h = v.half_width / v.tan_h;
    v.scale_v = v.half_height / v.tan_v;
}

} // namespace

void InitViews()
{
    for (ViewRecord& v : gViewRecords) {
        SetScreenSize(v);
        // Horizontal angle widened to the layout aspect from the fixed vertical half-tangent: for
        // 4:3, 1.333 × 0.3107 = 0.4142 = tan(22.5°), so fov_h is 45°; for 1920×1080 it is about
        // 1.009 rad.
        v.fov_h = static_cast<float>(2.0 * std::atan(v.width / v.height * kDefaultTanHalfV));
        v.fov_v = kDefaultFovV;
        const float halfH = v.fov_h * 0.5f;
        v.cos_h = std::cos(halfH);
        v.tan_h = std::sin(halfH) / v.cos_h;
        v.inv_tan_h = 1.0f / v.tan_h;
        v.tan_v = kDefaultTanV;
        v.inv_tan_v = kDefaultInvTanV;
        v.cos_v = kDefaultCosV;
        v.near_distance = kViewNear;
        v.far_distance = kViewFar;
        SetScales(v);
        v.view_matrix = kIdentity4;
    }
}

void SetViewAngles(std::int32_t view, float h, float v)
{
    ViewRecord& r = View(view);
    SetScreenSize(r);
    r.fov_h = h;
    r.fov_v = v;
    r.tan_h = std::tan(h * 0.5f);
    r.tan_v = std::tan(v * 0.5f);
    r.inv_tan_h = 1.0f / r.tan_h;
    r.inv_tan_v = 1.0f / r.tan_v;
    r.cos_h = std::cos(h * 0.5f);
    r.cos_v = std::cos(v * 0.5f);
    SetScales(r);
}

std::pair<float, float> FovFromHorizontal(float h0)
{
    // Example: h0 = 90° gives v = 2·atan(0.75) ≈ 73.7°; on a 16:9 layout tan(v/2)·1.778 = 1.333,
    // so h ≈ 106.3°.
    const float v = 2.0f * std::atan(std::tan(h0 / 2.0f) * kFourByThreeTan);
    const float aspect = gScreenLayoutFull.width / gScreenLayoutFull.height;
    const float h = 2.0f * std::atan(std::tan(v / 2.0f) * aspect);
    return {h, v};
}

ViewRecord& SetViewFovDegrees(float degrees, std::int32_t view)
{
    const auto [h, v] = FovFromHorizontal(degrees * kDegreesToRadians);
    SetViewAngles(view, h, v);
    return View(view);
}

void SetViewParam(std::int32_t view, float value)
{
    if (value < 0.0f) {
        return;
    }
    View(view).view_param = std::min(value, 1.0f);
}

void SetScreenCamera(const float* position, const float* rotation, std::uint32_t screenMask)
{
    for (std::size_t k = 0; k < gScreenCameras.size(); ++k) {
        // Example: mask 0x5 writes cameras 0 and 2; nothing in this file clears valid again.
        if ((screenMask & kScreenMaskBits & (1u << k)) == 0) {
            continue;
        }
        ScreenCameraRecord& c = gScreenCameras[k];
        for (std::size_t row = 0; row < 3; ++row) {
            for (std::size_t col = 0; col < 3; ++col) {
                c.matrix[row * 4 + col] = rotation[row * 3 + col];
            }
            c.matrix[row * 4 + 3] = 0.0f;
        }
        c.matrix[12] = position[0];
        c.matrix[13] = position[1];
        c.matrix[14] = position[2];
        c.matrix[15] = 1.0f;
        c.valid = 1;
    }
}

void SetViewTransform(std::uint32_t screenMask, const float* position, const float* rotation)
{
    SetScreenCamera(position, rotation, screenMask);
}

void BuildViewMatrix(std::int32_t view, const ScreenCameraRecord& camera)
{
    std::array<float, 16>& m = View(view).view_matrix;
    const float* c = camera.matrix.data();
    const Vec3 p{c[12], c[13], c[14]};
    // The transposed rotation inverts an orthonormal camera rotation. Each translation entry is
    // minus the camera position dotted with one axis, so the camera at p = (0,0,10) with identity
    // rotation gives row (0,0,−10). Entries 3, 7 and 11 are not written and keep their values from
    // InitViews.
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t col = 0; col < 3; ++col) {
            m[row * 4 + col] = c[col * 4 + row];
        }
    }
    for (std::size_t col = 0; col < 3; ++col) {
        const Vec3 axis{c[col * 4], c[col * 4 + 1], c[col * 4 + 2]};
        m[12 + col] = -Dot(p, axis);
    }
    m[15] = 1.0f;
}

void UpdateScreenCameras()
{
    // Current view and record advance through every index even when a camera is invalid; an
    // invalid camera leaves its view's last matrix in place.
    for (std::int32_t k = 0; k < kViewCount; ++k) {
        gCurrentView = k;
        gCurrentViewRecord = &gViewRecords[static_cast<std::size_t>(k)];
        const ScreenCameraRecord& camera = gScreenCameras[static_cast<std::size_t>(k)];
        if (camera.valid != 0) {
            BuildViewMatrix(k, camera);
        }
    }
}

} // namespace cvn
