#pragma once
// One big countdown digit before a race: a blit that grows from nothing to its
// full size, holds while blinking, and shrinks away, centred on its box. Its
// step follows the fractional game clock (0.045 steps a millisecond), never
// the number of calls, so a frame hitch skips steps.
//
// Kept from the arcade: sizes use integer division; the step rounds halves
// away from zero. Unlike the arcade: a shrink count of 0 is taken as 1, like the grow count.

#include "scene/Blits.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace cvn {

class Countdown
{
public:
    Countdown(std::string_view texture, int x, int y, int width, int height, int grow_steps,
              int hold_steps, int shrink_steps, bool blink);
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;
    ~Countdown() = default;

    // One frame; false once the animation is over (the blit is then removed).
    bool Update();
    // Removes the blit, when it holds one.
    void Release();

    std::int32_t step = 0;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::int32_t grow_steps;
    std::int32_t hold_steps;
    std::int32_t shrink_steps;
    std::uint8_t blink;
    std::shared_ptr<Blit> blit;
    double start_time;
};

} // namespace cvn
