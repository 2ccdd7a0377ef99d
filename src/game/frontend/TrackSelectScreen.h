#pragma once
// The track select screen: a map of the seven tracks over the 4:3 area with
// the track picture and number, each joined slot's car icon beside the track
// it chose, the blinking glow of the local icon, the link light and solo
// marker, the steering-wheel picture, the countdown and the prompts. The
// transmission pictures and the waiting texts serve car select as well.
//
// Kept from the arcade: positions are left unrounded in the animations;
// track 3's number sits at (41, 3) off the row formula of the other left-hand
// tracks; the local white car uses icon cell 0. Changed: the transmission
// pictures keep their slide offset in their own state, since the blit's cache
// word is the texture choice's memory.

#include "game/frontend/BlitChains.h"

#include <vector>

namespace cvn {

[[nodiscard]] std::vector<BlitDescriptor> TrackSelectLayout();

class SteeringWheelBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// The panel quarters keep their textures.
class PanelBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class GlowBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class LinkBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class SoloBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// User word 0 the automatic choice, 1 the manual choice, 2 the car select
// backdrop, 3 the track select backdrop.
class TransmissionBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;

    float step = 0.0f;
    // The slide offset; negative before the first frame.
    std::int32_t offset = -1;
};

class TrackBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class TrackNumberBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// One slot's car icon (user word: the slot).
class CarBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// The waiting texts: user word 0 shown once the track is chosen, 1 once the
// transmission is chosen, others always.
class WaitBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// The Japanese waiting picture.
class WaitJBlitAnimation : public WaitBlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

} // namespace cvn
