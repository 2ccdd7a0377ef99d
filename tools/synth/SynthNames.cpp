/*
 * Gathers the asset names the synthetic set must provide by walking the game's own tables, layouts
 * and name functions. Each list function appends names in a fixed order, from layout texture
 * fields, constant tables and name generators. Most then pass the result through Unique, which
 * keeps the first occurrence of each name; CarPartObjectNames skips it so its positions stay tied
 * to model ids.
 */
#include "synth/SynthNames.h"

#include "game/frontend/attract/AttractPages.h"
#include "game/frontend/attract/Movies.h"
#include "game/frontend/hud/HudCommon.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/ScreenAnimations.h"
#include "game/frontend/kit/StartPrompt.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/scores/HighScoreScreens.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/CarSelectAnimations.h"
#include "game/frontend/select/TrackSelectScreen.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectTextures.h"

#include <array>
#include <set>

namespace cvn::synth {
namespace {

// Track maps cover tracks 0..6 with halves 1 and 2: 14 names in all.
constexpr int kMapTracks = 7;
constexpr int kMapHalves = 2;

// Only each element's texture is taken; repeats across elements are left for Unique to drop.
void AddLayout(std::vector<std::string>& names, const std::vector<BlitDescriptor>& layout)
{
    for (const BlitDescriptor& element : layout) {
        names.emplace_back(element.texture);
    }
}

// Accepts any iterable whose elements can construct a std::string, including the ad hoc std::array
// lists below.
template <typename Names> void AddNames(std::vector<std::string>& names, const Names& table)
{
    for (const auto& name : table) {
        names.emplace_back(name);
    }
}

} // namespace

std::vector<std::string> CarPartObjectNames()
{
    std::vector<std::string> names;
    // Unique is skipped here, so entry p is always ModelName(p), even if two parts share a name.
    for (int p = 0; p < kCarModelParts; ++p) {
        names.emplace_back(ModelName(p));
    }
    return names;
}

std::vector<std::string> SharedModelNames()
{
    std::vector<std::string> names;
    // Ids from kFirstEffectModel up to kModelIdCount, exclusive; a name shared by several ids is
    // kept once.
    for (int i = kFirstEffectModel; i < kModelIdCount; ++i) {
        names.emplace_back(ModelName(i));
    }
    return Unique(std::move(names));
}

std::vector<std::string> FrontEndObjectNames()
{
    return {kLogoLetterNames.begin(), kLogoLetterNames.end()};
}

std::vector<std::string> SharedTextureNames()
{
    std::vector<std::string> names(std::begin(kEffectTextureNames), std::end(kEffectTextureNames));
    names.emplace_back(kFinishTextureName);
    for (const int font : kFontNumbers) {
        names.emplace_back(GetFont(font).texture);
    }
    // Digit sheets 0..kDigitSheetCount - 1, each by its texture name, after the fonts' textures.
    for (int n = 0; n < kDigitSheetCount; ++n) {
        names.push_back(GetDigitSheet(n).texture);
    }
    names.insert(names.end(), kCountdownTextures.begin(), kCountdownTextures.end());
    names.emplace_back(kLogoCarrierTexture);
    names.insert(names.end(), kInstructionTextures.begin(), kInstructionTextures.end());
    return Unique(std::move(names));
}

std::vector<std::string> HudTextureNames()
{
    std::vector<std::string> names;
    AddLayout(names, RaceHudLayout());
    AddLayout(names, RadioOverlayLayout());
    names.insert(names.end(), kHudSwitchedTextures.begin(), kHudSwitchedTextures.end());
    for (int track = 0; track < kMapTracks; ++track) {
        for (int half = 1; half <= kMapHalves; ++half) {
            names.push_back(TrackMapTextureName(track, half));
        }
    }
    return Unique(std::move(names));
}

std::vector<std::string> SelectScreenNames()
{
    std::vector<std::string> names;
    AddLayout(names, TrackSelectLayout());
    AddLayout(names, CarSelectLayout());
    AddNames(names, kCarSelectObjects);
    AddNames(names, kTrackPictureTextures);
    AddNames(names, kJapaneseTrackPictureTextures);
    AddNames(names, kTrackNumberTextures);
    AddNames(names, std::array{kAutomaticTexture, kJapaneseAutomaticTexture, kManualTexture,
                               kJapaneseManualTexture});
    // Wheel picture names come from the index 0..kWheelPictures - 1.
    for (int picture = 0; picture < kWheelPictures; ++picture) {
        names.push_back(SteeringWheelTexture(picture));
    }
    AddNames(names, kDroneOptionTextures);
    AddNames(names, kFeedbackTextures);
    return Unique(std::move(names));
}

std::vector<std::string> AttractScreenNames()
{
    std::vector<std::string> names;
    // Every tile of every attract page, in page order.
    for (const AttractTiles& tiles : kAttractTilePages) {
        AddNames(names, tiles);
    }
    names.emplace_back(k3dfxTexture);
    AddLayout(names, AdvertLayout());
    AddLayout(names, GameOverLayout());
    for (int place = 0; place < kRankPlaces; ++place) {
        names.push_back(RankTexture(place));
    }
    AddLayout(names, HighScoreTableLayout());
    AddLayout(names, NameEntryLayout());
    AddLayout(names, PromptLayout());
    AddLayout(names, BackdropLayout());
    AddNames(names, kCarIconTextures);
    AddNames(names, std::array{kJapaneseStartTexture, kJapaneseJoinTexture});
    return Unique(std::move(names));
}

std::vector<std::string> Unique(std::vector<std::string> names)
{
    // The set only tests for a repeat; out keeps the first occurrence in input order, so {a, b, a,
    // c} gives {a, b, c}.
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (std::string& name : names) {
        if (seen.insert(name).second) {
            // Strings are moved out of the by-value input, which is dropped on return.
            out.push_back(std::move(name));
        }
    }
    return out;
}

} // namespace cvn::synth
