/*
 * Reads and writes the [display] table and checks the stored window size against the real display
 * through the display query. Load treats width, height and mode as required, clamps both biases,
 * rounds MSAA down to a power of two and keeps anisotropy as read. Validate returns false whenever
 * the size cannot be used as stored, sometimes after correcting a field, and ResetToDisplayBounds
 * then takes the size from the display's bounds.
 */
#include "core/DisplayConfig.h"

#include "core/ConfigErrors.h"
#include "core/DisplayQuery.h"
#include "core/SettingWords.h"
#include "core/TomlDocument.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace cvn {
namespace {

constexpr SettingWords<4> kModeWords{"windowed", "windowed_maximized", "full_screen",
                                     "full_screen_windowed"};

constexpr float kHudBiasMin = 0.0f;
constexpr float kHudBiasMax = 1.0f;
constexpr float kHudBiasDefault = 0.5f;
constexpr float kDrawDistanceMin = 1.0f;
constexpr float kDrawDistanceMax = 4.0f;
constexpr float kDrawDistanceDefault = 2.0f;
constexpr float kAnisotropyDefault = 16.0f;
constexpr int32_t kMsaaMax = 64;

const std::vector<std::string> kModeComments{
    fmt::format(" Display mode for the game. Defaults to: \"{}\"", kModeWords[3]),
    fmt::format(" Valid options are: \"{}\", \"{}\", \"{}\", or \"{}\".", kModeWords[0],
                kModeWords[1], kModeWords[2], kModeWords[3])};
const std::vector<std::string> kHudComments{
    " This value determines HUD positioning during a race. A value of 0.0 maintains the original "
    "4:3 aspect ratio",
    " no matter your screen's aspect ratio. A value of 1.0 positions the HUD elements to the "
    "absolute edge of your screen."};
const std::vector<std::string> kDrawDistanceComments{
    fmt::format(" Valid draw distance bias values are between {:.1f} and {:.1f} where {:.1f} is "
                "the default. Original game would be 1.0.",
                kDrawDistanceMin, kDrawDistanceMax, kDrawDistanceDefault)};
const std::vector<std::string> kMsaaComments{
    " MSAA (Multisample Anti-aliasing) has valid values of 2, 4, 8, and beyond, depending on "
    "hardware support. A value of 1 is \"off\".",
    " If the value specified is too high, the highest supported value will be used. If the value "
    "is invalid, it will revert to 1."};
const std::vector<std::string> kAnisotropyComments{
    " Anisotropic Filtering reduces blurriness of textures drawn at sharp angles.",
    " Roads are the most prevalent in-game example where this is setting makes a difference.",
    " If the value specified is too high, the highest supported value will be used. To disable, "
    "set the value to 0."};

// Zero or negative in either dimension means no usable size was stored.
bool SizeUnset(const DisplayConfig& d)
{
    return d.screen_width <= 0 || d.screen_height <= 0;
}

// Windowed mode is checked against the display's usable bounds; every other mode, maximized
// included, is checked against its full bounds.
bool QueryBounds(const DisplayConfig& d, DisplayBounds& bounds)
{
    DisplayQuery& query = GetDisplayQuery();
    return d.mode == DisplayModeWindowed ? query.GetUsableBounds(d.display_index, bounds)
                                         : query.GetBounds(d.display_index, bounds);
}

} // namespace

std::string_view GetDisplayModeName(DisplayMode mode)
{
    if (const auto word = SettingWordOf(kModeWords, mode)) {
        return *word;
    }
    // A mode outside the four words throws std::runtime_error, whereas parsing an unknown word
    // throws config_parse_error.
    throw std::runtime_error(kInvalidConfigValue);
}

DisplayMode ParseDisplayMode(std::string_view word)
{
    if (const auto mode = FindSettingWord<DisplayMode>(kModeWords, word)) {
        return *mode;
    }
    throw config_parse_error(kInvalidConfigValue);
}

int32_t NormalizeMsaaSamples(int32_t count)
{
    int32_t samples = 1;
    // Doubles while the next power of two still fits under both the count and 64: 6 gives 4, 100
    // gives 64, and 0 or any negative count gives 1.
    while (samples < kMsaaMax && samples * 2 <= count) {
        samples *= 2;
    }
    return samples;
}

void DisplayConfig::Load(const TomlValue& table)
{
    // Both are read before either is stored, so if the second read throws, the pair stays as it
    // was.
    const int32_t width = RequiredInt32(table, "screen_width");
    const int32_t height = RequiredInt32(table, "screen_height");
    screen_width = width;
    screen_height = height;
    // toml::find throws when mode is missing or not a string, and an unknown word throws
    // config_parse_error; either way the remaining keys are left unread.
    mode = ParseDisplayMode(toml::find<std::string>(table, "mode"));
    if (auto index = OptionalInt32(table, "display_index")) {
        display_index = *index;
    }
    // A missing bias takes its default, and any value is held to range: a hud bias of 1.7 reads
    // 1.0, and a draw distance of 0.5 reads 1.0.
    hud_position_bias =
        std::clamp(OptionalFloat(table, "hud_position_bias").value_or(kHudBiasDefault), kHudBiasMin,
                   kHudBiasMax);
    draw_distance_bias =
        std::clamp(OptionalFloat(table, "draw_distance_bias").value_or(kDrawDistanceDefault),
                   kDrawDistanceMin, kDrawDistanceMax);
    // Without the key the current sample count is kept; with it, a value like 12 is stored as 8.
    if (auto samples = OptionalInt32(table, "msaa_samples")) {
        msaa_samples = NormalizeMsaaSamples(*samples);
    }
    // Anisotropy gets no range check here, so any value is stored as written.
    anisotropic_filtering =
        OptionalFloat(table, "anisotropic_filtering").value_or(kAnisotropyDefault);
}

void DisplayConfig::Save(TomlValue& table) const
{
    SetWithComments(table, "mode", TomlValue(std::string(GetDisplayModeName(mode))), kModeComments);
    SetKeepingComments(table, "screen_width", TomlValue(screen_width));
    SetKeepingComments(table, "screen_height", TomlValue(screen_height));
    SetKeepingComments(table, "display_index", TomlValue(display_index));
    SetWithComments(table, "hud_position_bias", TomlValue(static_cast<double>(hud_position_bias)),
                    kHudComments);
    SetWithComments(table, "draw_distance_bias", TomlValue(static_cast<double>(draw_distance_bias)),
                    kDrawDistanceComments);
    SetWithComments(table, "msaa_samples", TomlValue(msaa_samples), kMsaaComments);
    SetWithComments(table, "anisotropic_filtering",
                    TomlValue(static_cast<double>(anisotropic_filtering)), kAnisotropyComments);
}

bool DisplayConfig::Validate()
{
    // Each false return means the size is not usable as stored; Config's load then replaces it
    // with the display's bounds.
    if (SizeUnset(*this)) {
        return false;
    }
    DisplayQuery& query = GetDisplayQuery();
    const int displays = query.NumDisplays();
    if (displays < 0) {
        spdlog::error("SDL: Error determining number of displays: {}", query.LastError());
        return false;
    }
    if (displays == 0) {
        spdlog::error("SDL: No display detected. Unable to determine window information. Error: {}",
                      query.LastError());
        return false;
    }
    // The unsigned cast makes a negative index fail too: -1 becomes 4294967295, above any display
    // count, so the index falls back to display 0.
    if (static_cast<uint32_t>(display_index) >= static_cast<uint32_t>(displays)) {
        spdlog::warn("SDL: Display index in configuration was invalid. Falling back to primary "
                     "display.");
        display_index = 0;
        return false;
    }
    DisplayBounds bounds;
    if (!QueryBounds(*this, bounds)) {
        spdlog::error("SDL: Unable to determine viable display bounds of the configured display.");
        return false;
    }
    // A size that fits inside the bounds is kept: 1920x1080 passes on a 2560x1440 area, while
    // 2560x1600 fails there and both dimensions are replaced by the bounds.
    if (screen_width <= bounds.w && screen_height <= bounds.h) {
        spdlog::info("Configured Display: Mode: \"{}\", Resolution: {:d}x{:d}",
                     GetDisplayModeName(mode), screen_width, screen_height);
        return true;
    }
    spdlog::warn("SDL: Configured display size is not valid for the current display. "
                 "Resetting...");
    screen_width = bounds.w;
    screen_height = bounds.h;
    return false;
}

void DisplayConfig::ResetToDisplayBounds()
{
    // With no stored size, the primary display is used whatever index was configured.
    if (SizeUnset(*this)) {
        display_index = 0;
    }
    DisplayBounds bounds;
    if (!QueryBounds(*this, bounds)) {
        spdlog::error(
            "SDL: Unable to determine viable display bounds of the configured display: {}",
            GetDisplayQuery().LastError());
        // On failure the size is left untouched, so it may still be zero or negative.
        return;
    }
    screen_width = bounds.w;
    screen_height = bounds.h;
}

} // namespace cvn
