#pragma once
// The car select screen's animations: the turntable that chases the wheel,
// lights the front pad, bobs the posts and level sign and, once the car is
// chosen, blends to the exact pad, tilts it, opens the door and drives the car
// off; the performance bars; the drones, feedback and danger pictures; and
// the colour icon cells the track select screen uses.
//
// Kept from the arcade: the chase accelerations are tried in a fixed order and
// the speed is clamped to vmax; the 20-frame blend after the choice is not
// scaled by the frame time while the drive-off's frame counts are; a growing
// bar end stops one pixel short of its target (truncation toward zero).

#include "scene/Blits.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace cvn {

// The drones option's pictures (off, on) and the feedback level's (0..2).
inline constexpr std::array<std::string_view, 2> kDroneOptionTextures{"NODRONES", "DRONES"};
inline constexpr std::array<std::string_view, 3> kFeedbackTextures{"FEEDREG", "FEEDMORE",
                                                                   "FEEDFULL"};

extern std::int16_t gCarouselPos;
extern std::int16_t gLitPad;
extern std::uint8_t gTurntableRotating;
extern float gPadTilt;
extern std::int16_t gDriveOffState;

// Blit::SetFrame, but a sheet missing from the loaded data leaves the blit as
// it is (false) instead of raising.
bool SetFrameIfLoaded(Blit& blit, std::int32_t cell, std::int32_t width, std::int32_t height);
// Shows cell colour + 9 x row + 1 of the 12 x 24 icon sheet; clears hidden.
bool SetCarColourIcon(Blit& blit, std::int8_t colour, std::int8_t row);

class CarSelectBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;

    std::int32_t drive_frames = 0;
    float fraction = 0.0f;
    float velocity = 0.0f;
    // Car positions 0 .. 2n; the blend weight once the car is chosen.
    float position = 0.0f;
    // Distance to the wheel position; the target fraction once chosen.
    float delta = 0.0f;
    float bob_angle = 0.0f;
    float drive_accel = 0.0f;
    float drive_velocity = 0.0f;
    std::uint8_t settling = 0;

private:
    float Chase(std::int32_t wheel, std::int32_t n);
    float Blend(std::int32_t wheel, std::int32_t n);
    void TiltPad(std::int32_t wheel, std::int32_t n);
    void DriveOff();
};

class BarBlitAnimation : public BlitAnimation
{
public:
    void Begin(Blit& blit) override;
    void Reset(Blit& blit) override;
    bool Animate(Blit& blit) override;

    float row_a[4] = {};
    float row_b[4] = {};

private:
    void Layout();
};

class DroneBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class FeedbackBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class DangerBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// Every turntable word to its program start (for tests).
void ResetCarSelectAnimations();

} // namespace cvn
