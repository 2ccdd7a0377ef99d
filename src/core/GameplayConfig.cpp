/*
 * Converts the [gameplay] settings between their in-memory forms and the words and tables of the
 * TOML document. Language and car colour map to fixed word lists through SettingWords, where a
 * word's position is its enum value. The language converters throw on anything outside the list,
 * while the car-colour ones fall back to red. Track records load from and save to tables named
 * track-1, track-2 and so on, with clamping on load. A typed default name is reduced to the
 * allowed alphabet, and the comment lines above each key come from constants built at startup.
 */
#include "core/GameplayConfig.h"

#include "core/ConfigErrors.h"
#include "core/GameShared.h"
#include "core/SettingWords.h"
#include "core/TomlDocument.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace cvn {
namespace {

// A word's index is its enum value: "english" is LanguageEnglish (0) and "japanese" is
// LanguageJapanese (1); the car colours follow CarColor's order the same way.
constexpr SettingWords<2> kLanguageWords{"english", "japanese"};
constexpr SettingWords<9> kCarColorWords{"red",  "green", "blue",   "purple", "yellow",
                                         "teal", "black", "orange", "white"};

constexpr int32_t kDifficultyMin = 0;
constexpr int32_t kDifficultyMax = 7;
constexpr int32_t kLapsMin = 1;
constexpr int32_t kLapsMax = 99;
constexpr char kNameReplacement = '!';

const std::vector<std::string> kCarColorComments{
    " Default car color during car select. This value is updated automatically when a new color "
    "is selected in-game."};
const std::vector<std::string> kLanguageComments{
    fmt::format(" In-game language. Options supported: \"{}\" or \"{}\".", kLanguageWords[0],
                kLanguageWords[1])};
const std::vector<std::string> kDefaultNameComments{
    " Name automatically entered for a fast time. This value is updated to the last entered fast "
    "time name."};
const std::vector<std::string> kDifficultyComments{
    fmt::format(" Difficulty affects how much time is received per checkpoint. 0 gives the most "
                "time while {:d} gives the least time.",
                kDifficultyMax)};
const std::vector<std::string> kLapsComments{
    fmt::format(" Number of laps per race. Valid values are from 1 to {:d}.", kLapsMax)};

} // namespace

TrackSettingsArray DefaultTrackSettings()
{
    // One {difficulty, laps} pair per track: track 1 gets difficulty 2 with 2 laps, and the rest
    // get difficulty 3 with 3 or 2 laps.
    return {{{2, 2}, {3, 3}, {3, 2}, {3, 3}, {3, 3}, {3, 2}, {3, 2}}};
}

std::string_view LanguageToString(Language language)
{
    if (const auto word = SettingWordOf(kLanguageWords, language)) {
        return *word;
    }
    throw std::runtime_error(kInvalidConfigValue);
}

Language ParseLanguage(std::string_view word)
{
    if (const auto language = FindSettingWord<Language>(kLanguageWords, word)) {
        return *language;
    }
    throw config_parse_error(kInvalidConfigValue);
}

std::string_view CarColorToString(uint8_t color)
{
    // A colour number with no word, such as 9 or 200, is written as "red" instead of failing.
    return SettingWordOf(kCarColorWords, color).value_or(kCarColorWords[CarColorRed]);
}

CarColor ParseCarColor(std::string_view word)
{
    return FindSettingWord<CarColor>(kCarColorWords, word).value_or(CarColorRed);
}

std::string TrackSettingsKey(size_t index)
{
    return fmt::format("track-{:d}", index + 1);
}

void LoadTrackSettings(TrackSettingsArray& tracks, const TomlValue& gameplay)
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        const TomlValue* track = FindValue(gameplay, TrackSettingsKey(i));
        // A missing or non-table entry leaves that track's record as it was, so defaults set
        // before loading survive.
        if (track == nullptr || !track->is_table()) {
            continue;
        }
        // Clamped in 32 bits before narrowing, so the uint8_t cast never wraps: difficulty 12
        // becomes 7, laps 0 becomes 1 and laps 300 becomes 99.
        tracks[i].difficulty = static_cast<uint8_t>(
            std::clamp(RequiredInt32(*track, "difficulty"), kDifficultyMin, kDifficultyMax));
        tracks[i].laps =
            static_cast<uint8_t>(std::clamp(RequiredInt32(*track, "laps"), kLapsMin, kLapsMax));
    }
}

void SaveTrackSettings(const TrackSettingsArray& tracks, TomlValue& gameplay)
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::string key = TrackSettingsKey(i);
        // Starting from the file's table keeps any other keys in it; the rebuilt table then
        // replaces the old one under the same key.
        TomlValue track = TableOrEmpty(gameplay, key);
        SetWithComments(track, "difficulty", TomlValue(tracks[i].difficulty), kDifficultyComments);
        SetWithComments(track, "laps", TomlValue(tracks[i].laps), kLapsComments);
        SetKeepingComments(gameplay, key, std::move(track));
    }
}

std::string NormalizeDefaultName(std::string_view name)
{
    // Lower case is raised first so it passes the alphabet test, turning "ab" into "AB"; a NUL
    // byte is replaced whatever the lookup says.
    std::string result(name.substr(0, kDefaultNameLength));
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c == '\0' || NameAlphabet.find(c) == std::string::npos) {
            c = kNameReplacement;
        }
    }
    return result;
}

const std::vector<std::string>& CarColorComments()
{
    return kCarColorComments;
}

const std::vector<std::string>& LanguageComments()
{
    return kLanguageComments;
}

const std::vector<std::string>& DefaultNameComments()
{
    return kDefaultNameComments;
}

} // namespace cvn
