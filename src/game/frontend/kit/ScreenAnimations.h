#pragma once
// Animation pieces several screens share: the pulse fade on the game timer and
// the blinking glyphs, the turning-wheel and pedal pictures, the prompts, the
// screen countdown digits, and switching a blit among a list of textures.
//
// Kept from the arcade: the pulse rises and falls over 512 ms each from the
// timer's remaining time; the countdown digits blink in the last six seconds.

#include "scene/Blits.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace cvn {

// Fade from the remaining time r: (r >> 1) & 0xff, reversed while bit 9 is set.
[[nodiscard]] std::uint8_t PulseFade(std::int32_t remaining);
[[nodiscard]] std::uint8_t InvertedPulseFade(std::int32_t remaining);

// The index goes into the user word; the texture becomes names[index] (the
// last one at or beyond the end, the first for a negative index).
void SetBlitTextureByIndex(Blit& blit, std::int32_t index, std::span<const std::string_view> names);
// The same, only when the index differs from the user word.
void SetBlitTextureByIndexChanged(Blit& blit, std::int32_t index,
                                  std::span<const std::string_view> names);

// Glyphs that pulse.
class BlinkBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// The turning-wheel picture of the select screens and name entry.
class WheelBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// The pedal picture; the wheel's frames.
class PedalBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// The turn-to-choose (user word 0) and press-select (1) prompts, each in
// English and Japanese.
inline constexpr const char* kTurnChooseTexture = "TURNCHOOSE";
inline constexpr const char* kTurnChooseJapaneseTexture = "JTURNCHOOSE";
inline constexpr const char* kPressSelectTexture = "PRESSSELECT";
inline constexpr const char* kPressSelectJapaneseTexture = "JPRESSSELECT";
inline constexpr std::array<const char*, 4> kInstructionTextures{
    kTurnChooseTexture, kTurnChooseJapaneseTexture, kPressSelectTexture,
    kPressSelectJapaneseTexture};
class InstructionalTextBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// One DIGIT6 digit of the screen countdown: the tens (low four user bits 0) or
// the units of the remaining seconds; the rule in user bits 12-15 hides it
// further (0 once the transmission is chosen, 1 the start prompt's tournament
// rule, 2 none, 4 outside tournament play).
class TimerBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

} // namespace cvn
