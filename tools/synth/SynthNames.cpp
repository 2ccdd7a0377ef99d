#include "synth/SynthNames.h"

#include "game/frontend/CarSelect.h"
#include "game/frontend/DigitSheets.h"
#include "game/frontend/HudCommon.h"
#include "game/frontend/LoadingScreen.h"
#include "game/frontend/RaceHud.h"
#include "game/frontend/ScreenAnimations.h"
#include "game/frontend/StartServices.h"
#include "game/frontend/Text.h"
#include "game/frontend/TrackSelectScreen.h"
#include "game/race/CarModelInstances.h"
#include "game/race/EffectTextures.h"

#include <set>

namespace cvn::synth {
namespace {

constexpr int kMapTracks = 7;
constexpr int kMapHalves = 2;

void AddLayout(std::vector<std::string>& names, const std::vector<BlitDescriptor>& layout)
{
    for (const BlitDescriptor& element : layout) {
        names.emplace_back(element.texture);
    }
}

} // namespace

std::vector<std::string> CarPartObjectNames()
{
    std::vector<std::string> names;
    for (int p = 0; p < kCarModelParts; ++p) {
        names.emplace_back(ModelName(p));
    }
    return names;
}

std::vector<std::string> SharedModelNames()
{
    std::vector<std::string> names;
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

std::vector<std::string> PendingSelectNames()
{
    std::vector<std::string> names;
    AddLayout(names, TrackSelectLayout());
    AddLayout(names, CarSelectLayout());
    // PENDING: the textures the select screens' animations switch to, to be
    // read from named tables of theirs once they have them.
    const std::vector<std::string> switched = {
        "BLACK",      "CSELCAGE",   "CSELCARLEVE", "CSELDOOR",   "CSELPAD",     "CSELPAD1",
        "CSELPOSTS",  "CSELROOM",   "CSELROTOR",   "CSELSCREEN", "CSELSCR_BAK", "FEEDFULL",
        "FEEDMORE",   "JAUTOTRANS", "JMANUAL",     "JTRKPIC01",  "JTRKPIC02",   "JTRKPIC03",
        "JTRKPIC04",  "JTRKPIC05",  "JTRKPIC06",   "JTRKPIC07",  "JTRKPIC08",   "NODRONES",
        "TOURNAMENT", "TRKNUMBER2", "TRKNUMBER3",  "TRKNUMBER4", "TRKNUMBER5",  "TRKNUMBER6",
        "TRKNUMBER7", "TRKNUMBER8", "TRKPIC02",    "TRKPIC03",   "TRKPIC04",    "TRKPIC05",
        "TRKPIC06",   "TRKPIC07",   "TRKPIC08"};
    names.insert(names.end(), switched.begin(), switched.end());
    return Unique(std::move(names));
}

std::vector<std::string> PendingAttractNames()
{
    // PENDING: to be read from the attract, high-score, movie and start
    // prompt screens' tables once they land.
    return {"BUG0001",   "CON0001",   "CRED00",    "CRED00A",     "CRED01",      "CRED01A",
            "CRED02",    "CRED02A",   "CRED03",    "CRED03A",     "GAMEOVER",    "HSICON1",
            "HSICON2",   "HSICON3",   "HSICON4",   "HSICON5",     "HSICON6",     "HSICON7",
            "HSICON8",   "HSICON9",   "HSICON10",  "HSICON11",    "HSICON12",    "JJOINNOW",
            "JOINNOW",   "LIGHTHSE",  "M8F05",     "PEDAL",       "START",       "STATIC0_1",
            "STATIC0_2", "STATIC0_3", "STATIC0_4", "STATIC1_1",   "STATIC1_2",   "STATIC1_3",
            "STATIC1_4", "TEAMPIC0",  "TEAMPIC0A", "TEAMPIC1",    "TEAMPIC1A",   "TEAMPIC2",
            "TEAMPIC2A", "TEAMPIC3",  "TEAMPIC3A", "TOURNEY",     "TRACKNAME4",  "TRACKNAME4A",
            "WHEEL",     "WINRACE",   "WOMAN01",   "XLNTDRIVER1", "XLNTDRIVER2", "ZENTH01"};
}

std::vector<std::string> Unique(std::vector<std::string> names)
{
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (std::string& name : names) {
        if (seen.insert(name).second) {
            out.push_back(std::move(name));
        }
    }
    return out;
}

} // namespace cvn::synth
