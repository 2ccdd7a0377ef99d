/*
 * The camera's per-frame state lives in gCam, the exported globals and the viewed car's records.
 * UpdateCamera first reads the view buttons, or lets AttractSwitch pick a mode in a demo race.
 * UpdateCameraMode then builds gCameraBase from the viewed car and dispatches on gCameraMode to
 * one camera function. Each camera function writes gCameraEye and gCameraMatrix and places the
 * viewed car's body; the result goes to the first screen's view, and the other cars are placed
 * last. Smoothing, fly-by, path and keyframe progress all live in gCam across frames, so
 * ResetGameCameras clears it all at once.
 */
#include "game/race/visuals/GameCameras.h"

// The race camera. Once per frame, after the publish step, it follows the
// viewed car in the mode the view buttons (or, in the attract race, a random
// pick every 3 s) chose, and places the other cars' bodies.
//
// Kept from the arcade: frame counts are for 30 frames per second and scaled
// with the frame rate; the chase camera's 0.8/0.2 smoothing and its lift
// blends; a demo race keeps modes 8 and 10 on view 3 but moves the lamps.

#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/GameVector.h"
#include "core/InputAction.h"
#include "game/race/CrashWatch.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/visuals/CarModelInstances.h"
#include "input/CabinetInputs.h"
#include "scene/Views.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace cvn {
namespace {

// Camera mode values stored in gCameraMode; the range 1..10 is what UpdateCameraMode accepts, and
// modes 1 to 3 are the button views recorded in gLastView.
constexpr std::uint8_t kBumper = 1;
constexpr std::uint8_t kCockpit = 2;
constexpr std::uint8_t kChase = 3;
constexpr std::uint8_t kOrbit = 4;
constexpr std::uint8_t kCircling = 5;
constexpr std::uint8_t kFixedPoint = 6;
constexpr std::uint8_t kFlyBy = 7;
constexpr std::uint8_t kWorldChase = 8;
constexpr std::uint8_t kPathCamera = 9;
constexpr std::uint8_t kFrontChase = 10;
constexpr std::uint32_t kFirstScreen = 1;
// Milliseconds per frame at 30 frames per second; the reference rate that ScaleForFrameRate scales
// from.
constexpr double kFrameMs30 = 33.333;

constexpr float kRaceDistance = 16.0f;
constexpr float kRaceHeight = 6.0f;
constexpr float kDemoDistance = 30.0f;
constexpr float kDemoHeight = 18.0f;
// Horizontal speed at which gCam.lag falls to 0 and CameraOffset has fully blended into the
// velocity-based offset.
constexpr float kLagSpeed = 80.0f;
constexpr std::int32_t kSwitchMs = 3001;
// Circling and fixed-point modes set switch_ms 2000 ms into the future, so they last about 5 s
// instead of 3 s.
constexpr std::int32_t kLongModeMs = 2000;
// RandomFloat(11) truncated picks the attract mode; values 1 to 7 have cases, and every other
// value becomes the fixed-point camera.
constexpr float kAttractChoices = 11.0f;
// Once set, the hysteresis stamp lets the car-frame forward speed keep its sign for up to 5 s
// before folding back to positive.
constexpr std::int32_t kHysteresisMs = 5000;
constexpr float kHysteresisSpeed = 20.0f;
constexpr float kFlipSpeed = 5.0f;
// One full circle around the car every 6 s.
constexpr std::int32_t kCirclePeriodMs = 6000;
constexpr std::int32_t kCameraPoints = 20;
constexpr std::int32_t kFlyByPoints = 4;

// One keyframe of PlayCameraKeys: an eye point and the point it looks at.
struct CameraKey
{
    Vec3 eye;
    Vec3 target;
};

constexpr CameraKey kCameraKeys[] = {
    {{14.14f, 9.14f, 17.46f}, {16.78f, 9.59f, 22.03f}},
    {{-37.87f, 16.5f, -22.15f}, {0.58f, -13.7f, 0.53f}},
    {{-16.36f, 10.92f, 14.93f}, {-37.8f, 1.86f, 24.07f}},
};
constexpr int kKeyCount = 3;

// Per-frame camera memory, kept between frames and cleared only by ResetGameCameras.
struct CameraState
{
    // Mean compression of the compressed wheels, set only when more than two are compressed;
    // otherwise 0.
    float lift = 0.0f;
    int lifted = 0;
    // Eye smoothing share 0..1 set by CameraOffset: 1 at standstill, 0 at kLagSpeed and above.
    float lag = 0.0f;
    Vec3 back_dir{};
    Vec3 up_dir{};
    // blend_a moves the chase direction from behind the motion to behind the car; blend_b moves
    // its up from world up to the car's up.
    float blend_a = 0.0f;
    float blend_b = 0.0f;
    std::int32_t chase_ms = 0;
    // When set, the next ChaseCamera frame uses no smoothing, so the eye jumps to its target.
    bool snap = true;
    std::int32_t hold_ms = 0;
    std::int32_t hysteresis_ms = 0;
    float last_forward = 0.0f;
    float shake1 = 0.0f;
    float shake2 = 0.0f;
    float shake_v = 0.0f;
    Vec3 fixed_eye{};
    Vec3 fly_current{};
    Vec3 fly_step{};
    // -1 marks a fly-by whose first leg has not been planned yet.
    std::int16_t fly_counter = -1;
    bool fly_second = false;
    std::int32_t path_point = 0;
    Vec3 path_current{};
    Vec3 path_step{};
    std::int32_t path_counter = 0;
    std::int32_t switch_ms = 0;
    int key = 0;
    int next_key = 0;
    // Frames left in the current key transition; negative holds the last key.
    std::int32_t key_frames = -1;
    float key_step = 0.0f;
    float key_fraction = 0.0f;
};

CameraState gCam;

float Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}

Vec3 Normalised(const Vec3& v, const Vec3& fallback)
{
    const float l = Length(v);
    // Vectors shorter than 0.1 give the fallback, so near-zero inputs never divide by a tiny
    // length.
    return l < 0.1f ? fallback : v * (1.0f / l);
}

Vec3 Row(const float m[9], int r)
{
    return {m[3 * r], m[3 * r + 1], m[3 * r + 2]};
}

// A car-frame vector (across, up, forward) in world axes.
Vec3 CarToWorld(const float rotation[9], const Vec3& v)
{
    // Rows 0, 1 and 2 of the rotation are the car's across, up and forward axes in world space.
    return Row(rotation, 0) * v.x + Row(rotation, 1) * v.y + Row(rotation, 2) * v.z;
}

Vec3 WorldToCar(const float rotation[9], const Vec3& w)
{
    // The inverse of CarToWorld, provided the rows are orthonormal.
    return {Dot(Row(rotation, 0), w), Dot(Row(rotation, 1), w), Dot(Row(rotation, 2), w)};
}

void Transpose(const float m[9], float out[9])
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[3 * r + c] = m[3 * c + r];
        }
    }
}

bool ViewedValid()
{
    return gViewedSlot >= 0 && gViewedSlot < kCarSlots;
}

CarView& Viewed()
{
    // An invalid viewed slot falls back to slot 0 rather than reading out of range; ViewedState
    // does the same.
    return gCarView[ViewedValid() ? gViewedSlot : 0];
}

CarState& ViewedState()
{
    return gCarState[ViewedValid() ? gViewedSlot : 0];
}

bool ViewedRacing()
{
    // Only while this holds do FollowCamera and SideChaseCamera smooth the eye; otherwise it snaps
    // each frame.
    return ViewedState().place_state < 0;
}

void SetLampsFor(std::uint32_t on)
{
    const std::uint32_t views = kLampView1 | kLampView2 | kLampView3;
    static_cast<void>(SetLamps(static_cast<std::int32_t>(~(views & ~on))));
    static_cast<void>(SetLamps(static_cast<std::int32_t>(on)));
}

void PlaceViewedCarObject(const Vec3& position, const float rotation[9])
{
    const CarView& view = Viewed();
    // A car with no body object (-1) is left where it is.
    if (view.body_object == -1) {
        return;
    }
    SetCarBodyTransform(ViewedValid() ? gViewedSlot : std::int16_t{0}, position, rotation);
}

void ResetChaseCamera()
{
    gCameraMode = kChase;
    gLastView = kChase;
    // Demo races chase from 30 back and 18 up; races from 16 back and 6 up.
    gChaseDistance = gDemoRace != 0 ? kDemoDistance : kRaceDistance;
    gChaseHeight = gDemoRace != 0 ? kDemoHeight : kRaceHeight;
    gCam.hold_ms = 0;
    gCam.hysteresis_ms = 0;
    // Forces the next ChaseCamera frame to skip smoothing.
    gCam.snap = true;
}

// The leader point steps points ahead of the viewed car's render follower
// (behind for a negative count), stepped along the path so that it wraps at
// the path's own loop point.
std::int32_t LeaderPointFromViewed(int steps)
{
    std::int32_t point = Viewed().follower.point;
    for (int n = 0; n < std::abs(steps); ++n) {
        point = steps > 0 ? NextPathPoint(point, kLeaderPath) : PrevPathPoint(point, kLeaderPath);
    }
    return point;
}

void InitFixedCamera()
{
    // The fixed eye sits 20 leader points ahead of the viewed car, raised by 2 plus
    // RandomFloat(18), so the car drives toward it.
    gCam.fixed_eye = SimToRender(LeaderPointPosition(LeaderPointFromViewed(kCameraPoints)));
    gCam.fixed_eye.y += 2.0f + RandomFloat(18.0f);
}

void InitPathCamera()
{
    // Starts 20 points behind the car, so PathCamera travels along the path after it.
    gCam.path_point = LeaderPointFromViewed(-kCameraPoints);
    gCam.path_counter = 0;
    gCam.lag = 0.0f;
}

Vec3 LeaderPointAt(std::int32_t point, float height)
{
    Vec3 p = SimToRender(LeaderPointPosition(point));
    p.y += height;
    return p;
}

void ViewButton(int view)
{
    // Pressing the button of the mode already shown does nothing.
    if (view == 1 && gCameraMode != kBumper) {
        gCameraMode = kBumper;
        SetLampsFor(kLampView1);
    } else if (view == 2 && gCameraMode != kCockpit) {
        gCameraMode = kCockpit;
        SetLampsFor(kLampView2);
        gCam.shake1 = gCam.shake2 = gCam.shake_v = 0.0f;
    } else if (view == 3 && gCameraMode != kChase) {
        // In a demo race, world chase and front chase keep their mode here, but the lamps, eye and
        // distances below still change.
        if (!(gDemoRace != 0 && (gCameraMode == kWorldChase || gCameraMode == kFrontChase))) {
            gCameraMode = kChase;
        }
        SetLampsFor(kLampView3);
        // The eye jumps to 1 above the local car, and the distances return to the race values even
        // in a demo race.
        gCameraEye = gCarView[gLocalSlot % kCarSlots].position + Vec3{0, 1, 0};
        gChaseDistance = kRaceDistance;
        gChaseHeight = kRaceHeight;
    }
}

void AttractSwitch()
{
    const std::int32_t now = GameClockLow();
    // While fly-by runs with a switch time still ahead, clearing switch_ms lets the usual 3001 ms
    // check pass.
    if (gCameraMode == kFlyBy && gCam.switch_ms - now > 0) {
        gCam.switch_ms = 0;
    }
    if (now - gCam.switch_ms < kSwitchMs) {
        return;
    }
    const auto k = static_cast<int>(RandomFloat(kAttractChoices));
    switch (k) {
    case 1:
    case 2:
    case 3:
        ViewButton(k);
        break;
    case 4:
        gCameraMode = kCircling;
        break;
    case 5:
        ViewButton(3);
        ResetChaseCamera();
        gCameraMode = kWorldChase;
        break;
    case 6:
        gCameraMode = kPathCamera;
        InitPathCamera();
        break;
    case 7:
        ViewButton(3);
        ResetChaseCamera();
        gCameraMode = kFrontChase;
        break;
    default:
        gCameraMode = kFixedPoint;
        InitFixedCamera();
        break;
    }
    // Example: a switch at 10000 normally allows the next one from 13001; circling or fixed-point
    // stores 12000, so the next comes from 15001.
    gCam.switch_ms =
        gCameraMode == kCircling || gCameraMode == kFixedPoint ? now + kLongModeMs : now;
}

// Example: compressions 0.6, 0.8, 0.7 and 0 give lifted 3 and lift 0.7; two compressed wheels give
// lift 0.
void MeasureLift()
{
    const CarState& car = ViewedState();
    int lifted = 0;
    float sum = 0.0f;
    for (float c : car.susp_comp) {
        if (c > 0.0f) {
            ++lifted;
            sum += c;
        }
    }
    gCam.lifted = lifted;
    gCam.lift = lifted > 2 ? sum / static_cast<float>(lifted) : 0.0f;
}

void SetBase()
{
    const CarView& view = Viewed();
    gCameraBase.position = view.position;
    // The car's orient is transposed so its rows become the across, up and forward axes used by
    // CarToWorld.
    Transpose(view.orient, gCameraBase.rotation);
    MeasureLift();
    // Lift above 0.5 raises the base along the car's up by the excess, 1.5 times in bumper and
    // cockpit view. Example: lift 0.7 gives 0.2, or 0.3 from the cockpit.
    if (gCam.lift > 0.5f) {
        const float scale = gCameraMode == kBumper || gCameraMode == kCockpit ? 1.5f : 1.0f;
        gCameraBase.position =
            gCameraBase.position + Row(gCameraBase.rotation, 1) * ((gCam.lift - 0.5f) * scale);
    }
}

void FollowCamera(const Vec3& target, const Vec3& offset)
{
    PlaceViewedCarObject(gCameraBase.position, gCameraBase.rotation);
    // The eye keeps share k of its last position: 0.6 at standstill while racing, none at 80 or
    // faster, or when not racing.
    const float k = ViewedRacing() ? 0.6f * gCam.lag : 0.0f;
    gCameraEye = gCameraEye * k + (target + offset) * (1.0f - k);
    LookAtMatrix(target - gCameraEye, gCameraMatrix);
}

float LimitMax(float v)
{
    return std::min(v, 100000.0f);
}

float LimitMin(float v)
{
    return std::max(v, -100000.0f);
}

Vec3 CockpitEye()
{
    CarState& car = ViewedState();
    // Each force extreme is clamped to ±100000 before summing, so one large reading cannot
    // dominate the shake.
    const float sum1 = LimitMax(car.contact_force_max.x) + LimitMin(car.contact_force_min.x) +
                       LimitMax(car.collision_force_max.x) + LimitMin(car.collision_force_min.x);
    const float sum2 = LimitMax(car.contact_force_max.y) + LimitMin(car.contact_force_min.y) +
                       LimitMax(car.collision_force_max.y) + LimitMin(car.collision_force_min.y);
    // First-order filters keeping 85% of the old shake each frame.
    gCam.shake1 = 0.85f * gCam.shake1 + 0.15f * 0.00002f * sum1;
    gCam.shake2 = 0.85f * gCam.shake2 + 0.15f * 0.00002f * sum2;
    for (Vec3* v : {&car.contact_force_max, &car.contact_force_min, &car.collision_force_max,
                    &car.collision_force_min}) {
        // Only x and y are cleared, after they have been read into the sums.
        v->x = 0.0f;
        v->y = 0.0f;
    }
    // The acceleration term is floored at -0.003, and gBodyBounce from the wheel callbacks adds
    // vertical bounce.
    gCam.shake_v = 0.35f * gCam.shake_v +
                   0.65f * std::max(-0.003f * Viewed().link_accel.y, -0.003f) - 0.04f * gBodyBounce;
    const Vec3 offset =
        CarToWorld(gCameraBase.rotation, {-gCam.shake2, gCam.shake_v + 3.0f, -gCam.shake1});
    // With no wheel lift, a downward eye offset raises the base by 70% of its depth.
    if (gCam.lift == 0.0f && offset.y < 0.0f) {
        gCameraBase.position.y += 0.7f * std::fabs(offset.y);
    }
    PlaceViewedCarObject(gCameraBase.position, gCameraBase.rotation);
    return gCameraBase.position + offset;
}

void ChaseCamera()
{
    PlaceViewedCarObject(gCameraBase.position, gCameraBase.rotation);
    const CarView& view = Viewed();
    const float v = Length(view.velocity);
    // Smoothing weight toward last frame's directions: 0.8 at rest, falling linearly to 0.2 at
    // 140. Example: speed 70 gives 0.5.
    float w = v < 140.0f ? 0.8f - 0.6f * v / 140.0f : 0.2f;
    if (gCam.snap) {
        w = 0.0f;
        gCam.snap = false;
    }
    const std::int32_t now = GameClockLow();
    const auto dt = static_cast<float>(now - gCam.chase_ms);
    gCam.chase_ms = now;
    const float m = gCam.lift;
    // blend_a grows by 1 per second when lifted, by 10 per second below speed 30, and otherwise
    // shrinks by 1 per second.
    if (gCam.lifted >= 3 && m > 0.5f) {
        gCam.blend_a += dt / 1000.0f;
    } else if (v < 30.0f) {
        gCam.blend_a += dt / 100.0f;
    } else {
        gCam.blend_a -= dt / 1000.0f;
    }
    // blend_b falls when two or fewer wheels are compressed; with more it rises faster as lift
    // grows. Example: lift 1 gives a 550 ms ramp.
    if (gCam.lifted <= 2) {
        gCam.blend_b -= dt / 1000.0f;
    } else if (m <= 0.5f) {
        gCam.blend_b += dt / 1000.0f;
    } else if (m <= 1.5f) {
        gCam.blend_b += dt / ((1.5f - m) * 900.0f + 100.0f);
    } else {
        gCam.blend_b += dt / 100.0f;
    }
    gCam.blend_a = std::clamp(gCam.blend_a, 0.0f, 1.0f);
    gCam.blend_b = std::clamp(gCam.blend_b, 0.0f, 1.0f);

    const Vec3 b0 = Row(gCameraBase.rotation, 2) * -1.0f;
    // t points against the velocity; below speed 1 the car's own backward axis is used.
    const Vec3 t = v >= 1.0f ? view.velocity * (-1.0f / v) : b0;
    const auto blend = [](const Vec3& from, const Vec3& to, float f) {
        if (f <= 0.0f) {
            return from;
        }
        if (f >= 1.0f) {
            return to;
        }
        return Normalised(from + (to - from) * f, to);
    };
    Vec3 d1 = blend(t, b0, gCam.blend_a);
    Vec3 d2 = blend({0, 1, 0}, Row(gCameraBase.rotation, 1), gCam.blend_b);
    if (w > 0.0f) {
        d1 = Normalised(gCam.back_dir * w + d1 * (1.0f - w), d1);
        d2 = Normalised(gCam.up_dir * w + d2 * (1.0f - w), d2);
    }
    gCam.back_dir = d1;
    gCam.up_dir = d2;
    // Distance stretches 0.125% per unit of speed, up to 12.5% at 100. Example: race distances 16
    // and 6 at rest give r of about 17.09.
    const float k = 1.0f + std::min(0.00125f * v, 0.125f);
    const float d = gChaseDistance;
    const float h = gChaseHeight;
    const float r = std::sqrt(d * d + h * h) * k;
    const Vec3 e = Normalised(d2 * (h * k) + d1 * (d * k), d1);
    gCameraEye = gCameraBase.position + e * r;
    const Vec3 forward = e * -1.0f;
    Vec3 across = Cross(e, d2);
    const float l = Length(across);
    // If e runs parallel to the up direction, the cross product vanishes and the world x axis
    // stands in.
    across = l < 0.001f ? Vec3{1, 0, 0} : across * (1.0f / l);
    const Vec3 up = Cross(forward, across);
    const float rows[9] = {across.x, across.y,  across.z,  up.x,     up.y,
                           up.z,     forward.x, forward.y, forward.z};
    std::copy(std::begin(rows), std::end(rows), gCameraMatrix);
}

void SideChaseCamera()
{
    PlaceViewedCarObject(gCameraBase.position, gCameraBase.rotation);
    // Front chase passes a negative distance, so CameraOffset puts the eye ahead of the car.
    const float back = gCameraMode == kFrontChase ? -gChaseDistance : gChaseDistance;
    const Vec3 o = CameraOffset(back, gChaseHeight);
    const float k = ViewedRacing() ? 0.6f * gCam.lag : 0.0f;
    gCameraEye = gCameraEye * k + (gCameraBase.position + o) * (1.0f - k);
    LookAtMatrix(gCameraBase.position - gCameraEye, gCameraMatrix);
}

void OrbitCamera()
{
    PlaceViewedCarObject(gCameraBase.position, gCameraBase.rotation);
    const Vec3 o = CameraOffset(30.0f, 8.0f);
    // Fixed 13% approach each frame, regardless of racing or speed.
    gCameraEye = gCameraEye * 0.87f + (gCameraBase.position + o) * 0.13f;
    LookAtMatrix(gCameraBase.position - gCameraEye, gCameraMatrix);
}

void CirclingCamera()
{
    // Example: at phase 1500 of 6000 the angle is π/2, so the offset is (0, 20, 30) in world axes.
    const std::int32_t phase = GameClockLow() % kCirclePeriodMs;
    const float angle =
        2.0f * kPi * static_cast<float>(phase) / static_cast<float>(kCirclePeriodMs);
    FollowCamera(gCameraBase.position, {30.0f * std::cos(angle), 20.0f, 30.0f * std::sin(angle)});
}

void PathCamera()
{
    if (gCam.path_counter == 0) {
        // Each path segment is stepped over ScaleForFrameRate(2, 1) frames: 2 at 30 fps, 4 at 60
        // fps, and never below 1.
        gCam.path_counter = std::max(ScaleForFrameRate(2.0f, 1), 1);
        gCam.path_current = LeaderPointAt(gCam.path_point, 10.0f);
        gCam.path_point = NextPathPoint(gCam.path_point, kLeaderPath);
        gCam.path_step = (LeaderPointAt(gCam.path_point, 10.0f) - gCam.path_current) *
                         (1.0f / static_cast<float>(gCam.path_counter));
    }
    gCam.path_current = gCam.path_current + gCam.path_step;
    --gCam.path_counter;
    FollowCamera(gCameraBase.position, gCam.path_current - gCameraBase.position);
}

void FlyByCamera()
{
    const Vec3 p = gCameraBase.position + CameraOffset(gChaseDistance, gChaseHeight);
    Vec3& current = gCam.fly_current;
    // The first leg heads for a point beyond the chase point, swung sideways by the 4/n terms and
    // 30 higher. The second leg lands on the chase point over the 10-frame count, then chase mode
    // resumes.
    if (gCam.fly_counter == -1) {
        gCam.fly_counter = static_cast<std::int16_t>(std::max(ScaleForFrameRate(30.0f, 1), 1));
        const float n = static_cast<float>(gCam.fly_counter);
        const float q = 4.0f / n;
        const float ax = (p.x - current.x) * q;
        const float az = (p.z - current.z) * q;
        gCam.fly_step =
            Vec3{p.x + ax + az - current.x, (p.y - current.y) * q + p.y + 30.0f - current.y,
                 p.z + az - ax - current.z} *
            (1.0f / n);
    } else if (gCam.fly_counter == 0 && !gCam.fly_second) {
        gCam.fly_counter = static_cast<std::int16_t>(std::max(ScaleForFrameRate(10.0f, 1), 1));
        gCam.fly_step = (p - current) * (1.0f / static_cast<float>(gCam.fly_counter));
        gCam.fly_second = true;
    } else if (gCam.fly_counter == 0) {
        ResetChaseCamera();
        return;
    }
    current = current + gCam.fly_step;
    --gCam.fly_counter;
    FollowCamera(gCameraBase.position, current - gCameraBase.position);
}

void PlaceOtherCars()
{
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        const CarView& view = gCarView[slot];
        // The viewed car is skipped because the camera functions already placed it on the lifted
        // base.
        if (slot == gViewedSlot || gCarState[slot].live == 0 || view.body_object == -1) {
            continue;
        }
        float rotation[9];
        Transpose(view.orient, rotation);
        SetCarBodyTransform(slot, view.position, rotation);
    }
}

void UpdateCameraMode()
{
    // Any out-of-range mode falls back to chase.
    if (gCameraMode < kBumper || gCameraMode > kFrontChase) {
        gCameraMode = kChase;
    }
    if (gCameraMode <= kChase) {
        gLastView = gCameraMode;
    }
    SetBase();
    RefreshCarVisuals();
    Vec3 eye = gCameraEye;
    const float* rotation = gCameraMatrix;
    switch (gCameraMode) {
    case kBumper:
        // Bumper eye sits 1.172 up and 3.906 forward in the car frame, looking along the car's own
        // axes.
        eye = gCameraBase.position + CarToWorld(gCameraBase.rotation, {0.0f, 1.172f, 3.906f});
        rotation = gCameraBase.rotation;
        break;
    case kCockpit:
        eye = CockpitEye();
        rotation = gCameraBase.rotation;
        break;
    case kChase:
        ChaseCamera();
        eye = gCameraEye;
        break;
    case kOrbit:
        OrbitCamera();
        eye = gCameraEye;
        break;
    case kCircling:
        CirclingCamera();
        eye = gCameraEye;
        break;
    case kFixedPoint:
        FollowCamera(gCameraBase.position, gCam.fixed_eye - gCameraBase.position);
        eye = gCameraEye;
        break;
    case kFlyBy:
        FlyByCamera();
        eye = gCameraEye;
        break;
    case kPathCamera:
        PathCamera();
        eye = gCameraEye;
        break;
    // Reached by world chase and front chase.
    default:
        SideChaseCamera();
        eye = gCameraEye;
        break;
    }
    const float position[3] = {eye.x, eye.y, eye.z};
    SetViewTransform(kFirstScreen, position, rotation);
    // In a demo race the eye is also published as the listener position.
    if (gDemoRace != 0) {
        gDemoListenerEye = eye;
    }
    PlaceOtherCars();
}

} // namespace

std::uint8_t gCameraMode = kChase;
std::uint8_t gLastView = kChase;
std::uint8_t gScriptedCamera = 0;
float gChaseDistance = kRaceDistance;
float gChaseHeight = kRaceHeight;
CameraPose gCameraBase{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
Vec3 gCameraEye{};
float gCameraMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
std::uint8_t gCameraKeysStart = 0;

void ResetCameraForCar(std::int16_t mode)
{
    // Mode 0 puts the base 2.2 up with no rotation; every mode clears the cockpit shake.
    if (mode == 0) {
        gCameraBase = {{0.0f, 2.2f, 0.0f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    gCam.shake1 = gCam.shake2 = gCam.shake_v = 0.0f;
}

void UpdateCamera()
{
    // Through the game's control source, as every other screen reads them.
    const bool holdingView3 = IsControlHeld(kControlView3);
    if (gDemoRace != 0) {
        AttractSwitch();
    } else if (gCameraMode != kOrbit) {
        if (IsControlPressed(kControlView1)) {
            ViewButton(1);
        }
        if (IsControlPressed(kControlView2)) {
            ViewButton(2);
        }
        if (IsControlPressed(kControlView3)) {
            ViewButton(3);
        }
    }
    if (gDemoRace == 0 && holdingView3) {
        // The first held frame stamps the time and sets snap, so the chase eye jumps instead of
        // easing.
        if (gCam.hold_ms == 0) {
            gCam.hold_ms = GameClockLow();
            gCam.snap = true;
        }
    } else {
        gCam.hold_ms = 0;
    }
    UpdateCameraMode();
}

void StartFlyByCamera()
{
    ResetChaseCamera();
    gCameraMode = kFlyBy;
    // ResetChaseCamera runs first for its distances and snap; the fly-by then starts 4 points
    // ahead of the car, 5 up.
    gCam.fly_current = LeaderPointAt(LeaderPointFromViewed(kFlyByPoints), 5.0f);
    gCam.fly_counter = -1;
    gCam.fly_second = false;
}

void ResetCameraTransform()
{
    const float position[3] = {0, 0, 0};
    const float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    SetViewTransform(kFirstScreen, position, rotation);
}

void ResetCameraKeys()
{
    gCam.key = 0;
    gCam.next_key = 0;
    // key_frames 0 makes the next PlayCameraKeys call drop below zero and hold key 0.
    gCam.key_frames = 0;
}

void PlayCameraKeys()
{
    // A caller sets gCameraKeysStart to begin a move to the next key over ScaleForFrameRate(20, 1)
    // frames. Example: at 30 fps that is 20 frames with a step of 0.05.
    if (gCameraKeysStart != 0) {
        gCameraKeysStart = 0;
        gCam.next_key = (gCam.key + 1) % kKeyCount;
        gCam.key_frames = std::max(ScaleForFrameRate(20.0f, 1), 1);
        gCam.key_step = 1.0f / static_cast<float>(gCam.key_frames);
        gCam.key_fraction = 0.0f;
    }
    --gCam.key_frames;
    const CameraKey& from = kCameraKeys[gCam.key];
    const CameraKey& to = kCameraKeys[gCam.next_key];
    Vec3 eye;
    Vec3 target;
    // Once the count runs out, the camera holds the target key until the next start.
    if (gCam.key_frames < 0) {
        gCam.key = gCam.next_key;
        gCam.key_frames = -1;
        eye = to.eye;
        target = to.target;
    } else {
        gCam.key_fraction += gCam.key_step;
        eye = from.eye + (to.eye - from.eye) * gCam.key_fraction;
        target = from.target + (to.target - from.target) * gCam.key_fraction;
    }
    float rotation[9];
    LookAtMatrix(target - eye, rotation);
    const float position[3] = {eye.x, eye.y, eye.z};
    SetViewTransform(kFirstScreen, position, rotation);
}

std::int32_t ScaleForFrameRate(float value, int steps)
{
    // A non-positive smoothed frame time counts as 30 fps.
    double frameMs = gSmoothedFrameMs.load(std::memory_order_relaxed);
    if (frameMs <= 0.0) {
        frameMs = kFrameMs30;
    }
    // Example: value 30 with steps 1 at 16.667 ms per frame gives 60. The result is clamped to
    // ±1e9 before rounding into int32.
    const double scaled = static_cast<double>(value) * std::pow(kFrameMs30 / frameMs, steps);
    return static_cast<std::int32_t>(std::lround(std::clamp(scaled, -1.0e9, 1.0e9)));
}

void LookAtMatrix(const Vec3& direction, float out[9])
{
    const Vec3 forward = Normalised(direction, {0, 0, 1});
    // Horizontal length of the direction; at 0.1 or less the side axis falls back to world x.
    const float flat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const Vec3 side =
        flat <= 0.1f ? Vec3{1, 0, 0} : Vec3{direction.z, 0, -direction.x} * (1.0f / flat);
    // Normalised: near the vertical the fixed side is not square to forward.
    const Vec3 up = Normalised(Cross(forward, side), {0, 1, 0});
    const Vec3 across = Normalised(Cross(up, forward), {1, 0, 0});
    const float rows[9] = {across.x, across.y,  across.z,  up.x,     up.y,
                           up.z,     forward.x, forward.y, forward.z};
    std::copy(std::begin(rows), std::end(rows), out);
}

Vec3 CameraOffset(float back, float up)
{
    // World chase uses a fixed world offset and no eye lag.
    if (gCameraMode == kWorldChase) {
        gCam.lag = 0.0f;
        return {0.0f, up, -back};
    }
    const CarView& view = Viewed();
    const float h =
        std::sqrt(view.velocity.x * view.velocity.x + view.velocity.z * view.velocity.z);
    // o1 is the plain car-frame offset: back and up along the car's axes.
    const Vec3 o1 = CarToWorld(gCameraBase.rotation, {0.0f, up, -back});
    gCam.lag = h <= kLagSpeed ? 1.0f - h / kLagSpeed : 0.0f;
    // At speeds of 1 or less the velocity gives no usable direction, so only o1 is used.
    if (h <= 1.0f) {
        return o1;
    }
    Vec3 t;
    if (gCameraMode == kOrbit) {
        t = CarToWorld(gCameraBase.rotation, {view.vel_body.x, 0.0f, view.vel_body.z});
    } else {
        Vec3 world = view.velocity;
        // Front chase flips the vertical velocity, matching its negative distance.
        if (back < 0.0f) {
            world.y = -world.y;
        }
        Vec3 local = WorldToCar(gCameraBase.rotation, world);
        const std::int32_t now = GameClockLow();
        // While the car-frame forward speed is below 20, the stamp clears. Otherwise a jump of
        // more than 5 in one frame starts the stamp, which lasts at most 5 s.
        if (std::fabs(local.z) < kHysteresisSpeed) {
            gCam.hysteresis_ms = 0;
        } else if (gCam.hysteresis_ms != 0 && now - gCam.hysteresis_ms > kHysteresisMs) {
            gCam.hysteresis_ms = 0;
        } else if (gCam.hysteresis_ms == 0 && std::fabs(local.z - gCam.last_forward) > kFlipSpeed) {
            gCam.hysteresis_ms = now;
        }
        gCam.last_forward = local.z;
        // Without the stamp the forward component is folded positive, so reversing keeps the eye
        // behind the car.
        if (gCam.hysteresis_ms == 0) {
            local.z = std::fabs(local.z);
        }
        t = CarToWorld(gCameraBase.rotation, local);
    }
    // s scales the motion vector so the eye lies back units away along it.
    const float s = back / h;
    Vec3 o2 = t * -s;
    const float l = std::sqrt(o2.x * o2.x + o2.z * o2.z);
    if (l > 0.001f && back != 0.0f) {
        const float f = (l - s * (-t.y) * up / back) / l;
        o2.x *= f;
        o2.z *= f;
    }
    // Height is made non-negative so the velocity-based eye never drops below the car.
    o2.y = std::fabs(s * (-t.y) + (back != 0.0f ? l * up / back : 0.0f));
    // Between speeds 1 and 80 the offset blends from o1 to o2. Example: horizontal speed 40.5
    // gives a 50/50 mix.
    if (h < kLagSpeed) {
        return o1 + (o2 - o1) * ((h - 1.0f) / 79.0f);
    }
    return o2;
}

void ResetGameCameras()
{
    // Clearing gCam also sets snap, fly_counter -1 and key_frames -1 from their member
    // initialisers.
    gCam = CameraState{};
    gCameraMode = kChase;
    gLastView = kChase;
    gScriptedCamera = 0;
    gChaseDistance = kRaceDistance;
    gChaseHeight = kRaceHeight;
    gCameraBase = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    gCameraEye = {};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(std::begin(identity), std::end(identity), gCameraMatrix);
    gDemoListenerEye = {};
    gCameraKeysStart = 0;
}

} // namespace cvn
