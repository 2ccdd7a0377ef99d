#pragma once
// The game's screens were designed for a 512x384 picture. Three layouts map
// that design space onto the window: the full window, a centred 4:3 area of the
// window's height, and the HUD area between them set by hud_position_bias.
// The safe margins are 5 left and top but 10 right and bottom, as the arcade had them.

#include <cstdint>

namespace cvn {

struct ScreenLayout
{
    float width;
    float height;
    float safe_left;
    float safe_right;
    float safe_top;
    float safe_bottom;
    float left;
    float right;
    float top;
    float bottom;
    float centre_x;
    float centre_y;
    float scale_x;
    float scale_y;
};

inline constexpr float kDesignWidth = 512.0f;
inline constexpr float kDesignHeight = 384.0f;

extern ScreenLayout gScreenLayoutFull;
extern ScreenLayout gScreenLayout43;
extern ScreenLayout gScreenLayoutHud;

void SetScreenLayout(uint32_t width, uint32_t height, float hudPositionBias);
// Warns about aspect ratios narrower than 4:3 and lays them out all the same.
void ComputeScreenLayout(uint32_t width, uint32_t height, float hudPositionBias);

} // namespace cvn
