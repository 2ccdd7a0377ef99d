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

#include "game/frontend/kit/BlitChains.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// The track pictures (track n at n - 1, the random pick last), in English and
// Japanese, the track numbers, and the transmission pictures in both.
inline constexpr std::array<std::string_view, 8> kTrackPictureTextures{
    "TRKPIC01", "TRKPIC02", "TRKPIC03", "TRKPIC04", "TRKPIC05", "TRKPIC06", "TRKPIC07", "TRKPIC08"};
inline constexpr std::array<std::string_view, 8> kJapaneseTrackPictureTextures{
    "JTRKPIC01", "JTRKPIC02", "JTRKPIC03", "JTRKPIC04",
    "JTRKPIC05", "JTRKPIC06", "JTRKPIC07", "JTRKPIC08"};
inline constexpr std::array<std::string_view, 8> kTrackNumberTextures{
    "TRKNUMBER1", "TRKNUMBER2", "TRKNUMBER3", "TRKNUMBER4",
    "TRKNUMBER5", "TRKNUMBER6", "TRKNUMBER7", "TRKNUMBER8"};
// The steering wheel's turn, picture 0 to kWheelPictures - 1.
inline constexpr int kWheelPictures = 10;
[[nodiscard]] std::string SteeringWheelTexture(int picture);
inline constexpr std::string_view kAutomaticTexture = "AUTOTRANS";
inline constexpr std::string_view kJapaneseAutomaticTexture = "JAUTOTRANS";
inline constexpr std::string_view kManualTexture = "MANUAL";
inline constexpr std::string_view kJapaneseManualTexture = "JMANUAL";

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
