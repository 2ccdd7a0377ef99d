#pragma once
// The game's four screen views and four screen cameras. A view holds the
// field of view, the screen scales and the view matrix; a screen camera is the
// camera's own matrix (its axes and position in the world), turned into the
// view matrix once per frame. Only view 0 and camera 0 are drawn. Matrices are
// rows of four floats; points transform as row vectors (p × M). Main thread
// only; no lock.

#include <array>
#include <cstdint>
#include <utility>

namespace cvn {

inline constexpr std::int32_t kViewCount = 4;
inline constexpr float kViewNear = 1.0f;
inline constexpr float kViewFar = 16776960.0f;

struct ViewRecord
{
    float width; // the full layout's
    float height;
    float fov_h; // radians
    float fov_v;
    float tan_h; // of half the angle
    float tan_v;
    float inv_tan_h;
    float inv_tan_v;
    float cos_h; // of half the angle
    float cos_v;
    float near_distance;
    float far_distance;
    float half_width;
    float half_height;
    float scale_h; // (W/2) / tan(h/2)
    float scale_v;
    std::array<float, 16> view_matrix;
    float view_param;
    // First world object of the view's root list; the frame writes view 0's.
    std::int32_t root;
};

// Three rotation rows (padded to four floats), then the position row with w 1.0.
struct ScreenCameraRecord
{
    std::array<float, 16> matrix;
    std::uint8_t valid;
};

extern std::array<ViewRecord, kViewCount> gViewRecords;
extern std::array<ScreenCameraRecord, kViewCount> gScreenCameras;
extern std::int32_t gCurrentView;
// The view the world culling reads.
extern ViewRecord* gCurrentViewRecord;

// Every view: a 45-degree field of view of a 4:3 screen widened to the full
// layout's aspect, identity view matrix.
void InitViews();
void SetViewAngles(std::int32_t view, float h, float v);
// (h, v) for h0 taken as the horizontal angle of a 4:3 screen.
[[nodiscard]] std::pair<float, float> FovFromHorizontal(float h0);
ViewRecord& SetViewFovDegrees(float degrees, std::int32_t view);
// Above 1 becomes 1; negative values are ignored.
void SetViewParam(std::int32_t view, float value);

// position: three floats; rotation: three rows of three. Only the low four
// bits of the mask count.
void SetScreenCamera(const float* position, const float* rotation, std::uint32_t screenMask);
void SetViewTransform(std::uint32_t screenMask, const float* position, const float* rotation);
// The view's matrix becomes the inverse of the camera's rigid transform.
void BuildViewMatrix(std::int32_t view, const ScreenCameraRecord& camera);
// Leaves the current view at 3.
void UpdateScreenCameras();

} // namespace cvn
