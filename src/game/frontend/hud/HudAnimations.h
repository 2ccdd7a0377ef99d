#pragma once
// The race HUD's eighteen element animations. The tachometer's left half runs
// first each frame and fills the shared values the later elements read (speed,
// time digits, the car lists); the markers come before it in the chain and so
// draw from the previous frame's lists. Main thread only.
//
// Kept from the arcade: the map's y offset uses the x scale and the map
// tables are matched to that; the countdown digits each send their own tick;
// the checkpoint time fades over its last second, the bonus over a third of
// its opacity. Unlike the arcade: the manual shifter shows neutral for a gear outside its
// sheet; other human cars enter the dot list only while it has room; float to
// integer conversions clamp first.

#include "scene/Blits.h"

#include <array>
#include <cstdint>

namespace cvn {

class MarkerBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// User word 0 also does the HUD's per-frame bookkeeping.
class TachBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class NeedleBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class SpeedBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// A track map half (user word 1 or 2): placed once, then a fixed picture.
class TrackMapBlitAnimation : public BlitAnimation
{
public:
    void Begin(Blit& blit) override;
    void Reset(Blit& blit) override;
    bool Animate(Blit& blit) override;

private:
    void FillTables();

    std::array<float, 8> map_width_{};
    std::array<float, 8> second_dx_{};
    std::array<float, 8> second_dy_{};
};

class DotBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// A radar frame piece: runs once.
class RadarBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class RadarTrafficBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class ShifterBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class CountdownTimerBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;

private:
    std::int32_t last_second_ = 0;
};

class RacePositionBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;

private:
    std::uint8_t last_place_ = 0;
};

class ElapsedTimeBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class CheckpointTimeBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class WrongWayBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class BonusTimeBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class LapDigitBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class FinishFlagMapBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class RadioBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

} // namespace cvn
