#pragma once
// The [display] settings: window size and mode, the display it must fit, and
// the rendering settings (HUD placement, draw distance, MSAA, anisotropy).

#include "core/TomlValue.h"

#include <cstdint>
#include <string_view>

namespace cvn {

enum DisplayMode : int32_t
{
    DisplayModeWindowed = 0,
    DisplayModeWindowedMaximized = 1,
    DisplayModeFullScreen = 2,         // SDL's desktop full screen
    DisplayModeFullScreenWindowed = 3, // SDL's exclusive full screen
};

// SDL's position code for "centred on display 0".
inline constexpr int32_t kWindowPosCentred = 0x2FFF0000;

struct DisplayConfig
{
    int32_t x = kWindowPosCentred; // not kept in the file
    int32_t y = kWindowPosCentred;
    int32_t screen_width = -1; // 0 or less: unset, the display's size is taken
    int32_t screen_height = -1;
    DisplayMode mode = DisplayModeFullScreenWindowed;
    int32_t display_index = 0;
    float hud_position_bias = 0.5f;
    float draw_distance_bias = 2.0f;
    int32_t msaa_samples = 4;
    float anisotropic_filtering = 16.0f;

    // Throws the TOML library's errors for required keys and config_parse_error
    // for a mode word outside its set.
    void Load(const TomlValue& table);
    void Save(TomlValue& table) const;

    // True when the configured size fits the configured display; may fix the
    // display index and the size.
    bool Validate();
    void ResetToDisplayBounds();
};

// Throws std::runtime_error for a value outside 0..3.
std::string_view GetDisplayModeName(DisplayMode mode);
// Throws config_parse_error for a word outside the set (case-sensitive).
DisplayMode ParseDisplayMode(std::string_view word);
// Down to a power of two from 1 to 64.
int32_t NormalizeMsaaSamples(int32_t count);

} // namespace cvn
