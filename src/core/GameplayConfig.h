#pragma once
// The [gameplay] settings: language, car colour, units, damage display, the
// default high-score name, and per track its difficulty and lap count.

#include "core/GameShared.h"
#include "core/TomlValue.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvn {

enum Language : int32_t
{
    LanguageEnglish = 0,
    LanguageJapanese = 1, // selects the texture variants whose names begin with "J"
};

enum CarColor : uint8_t
{
    CarColorRed = 0,
    CarColorGreen,
    CarColorBlue,
    CarColorPurple,
    CarColorYellow,
    CarColorTeal,
    CarColorBlack,
    CarColorOrange,
    CarColorWhite,
};

struct TrackSettings
{
    uint8_t difficulty = 3; // 0 most time per checkpoint .. 7 least
    uint8_t laps = 2;       // 1..99
};

inline constexpr size_t kDefaultNameLength = 8;

using TrackSettingsArray = std::array<TrackSettings, kTrackCount>;

// The per-track defaults, track 1 first.
TrackSettingsArray DefaultTrackSettings();

// Throws std::runtime_error for a value other than 0 or 1.
std::string_view LanguageToString(Language language);
// Throws config_parse_error for a word outside the set (case-sensitive).
Language ParseLanguage(std::string_view word);
// 0 and anything above 8 give "red".
std::string_view CarColorToString(uint8_t color);
// Any unknown word (misspelt, other case) gives red.
CarColor ParseCarColor(std::string_view word);

// "track-1" .. "track-7" for the indices 0..6.
std::string TrackSettingsKey(size_t index);

// The track tables of [gameplay] into the records; a present table must hold
// integer difficulty and laps (the library's errors otherwise).
void LoadTrackSettings(TrackSettingsArray& tracks, const TomlValue& gameplay);
void SaveTrackSettings(const TrackSettingsArray& tracks, TomlValue& gameplay);

// At most 8 bytes, upper-cased, every byte outside NameAlphabet becoming "!".
std::string NormalizeDefaultName(std::string_view name);

// Comment lines of the gameplay keys.
const std::vector<std::string>& CarColorComments();
const std::vector<std::string>& LanguageComments();
const std::vector<std::string>& DefaultNameComments();

} // namespace cvn
