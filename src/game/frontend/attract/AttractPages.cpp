/*
 * Builds and removes the attract pages and the game-over screen as blit chains, and supplies the
 * per-frame animations of their pictures. ShowAttractPageScreen maps a phase to a movie, a
 * high-score table or one of the page functions. Each page function keeps its chain in the shared
 * AttractScreens record, builds it only when none is held and removes it on hide. Bank pages need
 * their texture bank, race pages need the attract race to start, and the game-over screen needs
 * the HUD bank. The game-over animations read the local car's view each frame to set the rank
 * picture, lamps, winner text and final time.
 */
#include "game/frontend/attract/AttractPages.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/attract/Attract.h"
#include "game/frontend/attract/Movies.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/ScreenAnimations.h"
#include "game/frontend/kit/StartPrompt.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/scores/HighScoreScreens.h"
#include "game/frontend/select/CarSelect.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/CarState.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"
#include "scene/Fog.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/TextureBanks.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {
namespace {

constexpr float kTile = 256.0f;
constexpr std::int32_t kPagesRaceFogMode = 4;
constexpr std::int32_t kRaceFogLevel = 120;
constexpr int kVersionFont = 5;
constexpr float kVersionLineY = 60.0f;
constexpr const char* kVersionLine = "VERSION 0.4.0           5e2a9d1";
// The version page's own credit lines: font, line (design units from the top).
// Each text keeps to its font's characters (FONT1 has no apostrophe; FONT3 has
// capitals only, and not all of them).
struct CreditLine
{
    int font;
    float y;
    const char* text;
};
constexpr CreditLine kCreditLines[] = {
    {kFont1Yellow, 70.0f, "CORVANE"},
    {kFont1, 110.0f, "THE ARCADE GAME ON YOUR PC"},
    {kFont1, 140.0f, "RUNS ON THE ARCADE CABINET DATA"},
    {kFont3, 190.0f, "GO FOR THE FINISH"},
};
constexpr std::int32_t kClearGameOverLamp = -513; // lamp bit 0x200
constexpr std::uint32_t kWinnerLamp = 0x200;
constexpr std::int16_t kRankMessage = 2;
constexpr std::int64_t kScoreFinishedBit = 0x10;
constexpr float kScoreScale = 2.0f;
constexpr float kWinScale = 1.5f;
constexpr float kScoreY = 120.0f;
constexpr float kTournamentY = 50.0f;
constexpr float kWinY = 50.0f;
constexpr std::size_t kTimeText = 32;

AttractScreens gScreens;
std::int64_t gGlyphCounter = 0;

std::int32_t Trunc(float value)
{
    return static_cast<std::int32_t>(value);
}

// Lays tiles in two columns, offset in steps of 256 from the 4:3 area's top-left. Tile 0 goes at
// (0,0), 1 at (256,0), 2 at (0,256) and 3 at (256,256).
std::vector<BlitDescriptor> TiledLayout(const AttractTiles& tiles)
{
    const ScreenLayout& l = gScreenLayout43;
    std::vector<BlitDescriptor> list;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const float dx = (i % 2) * kTile;
        const float dy = (i / 2) * kTile;
        list.push_back({tiles[i], PlaceX(l, l.left, dx), PlaceY(l, l.top, dy), 0, nullptr, 0});
    }
    return list;
}

std::vector<BlitDescriptor> SingleLayout(std::string_view texture)
{
    const ScreenLayout& l = gScreenLayout43;
    return {{texture, PlaceX(l, l.left, 0), PlaceY(l, l.top, 0), 0, nullptr, 0}};
}

// Sizes the chain's head blit to the whole 4:3 area; an empty pointer is left alone.
void StretchToArea(const std::shared_ptr<Blit>& head)
{
    if (head) {
        head->width = gScreenLayout43.width;
        head->height = gScreenLayout43.height;
        head->Commit();
    }
}

// Clears the drawn text along with the chain, then drops the reference so the next show builds the
// page anew.
void HidePage(std::shared_ptr<Blit>& page)
{
    ClearText();
    RemoveBlit(page);
    page.reset();
}

// A page of the ATTRACT bank.
void ShowBankPage(std::shared_ptr<Blit>& page, bool show, const std::vector<BlitDescriptor>& list,
                  bool stretch)
{
    // If the page is already held or the bank switch fails, nothing changes, so showing twice
    // still builds only one chain.
    if (show) {
        if (page || !SelectTextureBank(kBankAttract)) {
            return;
        }
        page = CreateBlitChain(list);
        if (stretch) {
            StretchToArea(page);
        }
        ShowStartPrompt(page, kPromptPageMode, true);
    } else if (page) {
        HidePage(page);
    }
}

void DrawVersionLine()
{
    const ScreenLayout& l = gScreenLayout43;
    SelectFont(kVersionFont, false);
    // Placed 60 design units above the safe bottom, scaled by the layout's vertical scale.
    DrawText(std::nullopt, Trunc(l.safe_bottom - kVersionLineY * l.scale_y), kVersionLine);
}

// The advert and version pages: the attract race behind a list of their own.
void ShowRacePage(std::shared_ptr<Blit>& page, bool show, const std::vector<BlitDescriptor>& list,
                  bool credits)
{
    // The attract race must start first. If it fails, no chain is made and the next show tries
    // again. Hiding removes the chain and then ends the race.
    if (show) {
        if (page || !RunAttractRace(true, false, -1)) {
            return;
        }
        SetFogMode(kPagesRaceFogMode, kRaceFogLevel, 0);
        static_cast<void>(SelectTextureBank(kBankHiscore));
        page = CreateBlitChain(list);
        ShowStartPrompt(page, kPromptPageMode, true);
        DrawVersionLine();
        if (credits) {
            const ScreenLayout& l = gScreenLayout43;
            for (const CreditLine& line : kCreditLines) {
                SelectFont(line.font, false);
                DrawText(std::nullopt, Trunc(l.top + line.y * l.scale_y), line.text);
            }
        }
    } else if (page) {
        HidePage(page);
        static_cast<void>(RunAttractRace(false, false, -1));
    }
}

const CarView& LocalView()
{
    // The modulo keeps any local slot inside gCarView.
    return gCarView[gLocalSlot % kCarViews];
}

void DrawFinalTime()
{
    const ScreenLayout& l = gScreenLayout43;
    const bool finished = LocalView().finished == 1;
    // A finished local car shows the viewed slot's finish time; otherwise the text shows the
    // running timer's elapsed time.
    const int value = finished ? gCarView[gViewedSlot % kCarViews].finish_time : GetTimerElapsed();
    char text[kTimeText]{};
    const int length = FormatTime(value, text, 'f');
    // The terminator goes at the reported length, clamped to the buffer, so an overlong or
    // negative length stays inside it.
    text[std::clamp(length, 0, static_cast<int>(kTimeText) - 1)] = '\0';
    SelectFont(kFont1Red, true);
    gTextCursor->scale_x = kScoreScale;
    gTextCursor->scale_y = kScoreScale;
    DrawText(std::nullopt, Trunc(l.top + kScoreY * l.scale_y), text, 0,
             MakeFactory<GameOverScoreBlitAnimation>(), finished ? kScoreFinishedBit : -1);
    // The shared cursor scale goes back to 1 so later text is drawn at normal size.
    gTextCursor->scale_x = 1.0f;
    gTextCursor->scale_y = 1.0f;
    SelectFont(kFont3, true);
    if (IsTournamentMode()) {
        DrawText(std::nullopt, Trunc(l.safe_bottom - kTournamentY * l.scale_y), "TOURNAMENT", 0,
                 MakeFactory<BlinkBlitAnimation>());
    }
}

bool TextureExists(const std::string& name)
{
    return FindLoadedTexture(name, kFindWarn) != nullptr;
}

} // namespace

std::vector<BlitDescriptor> AdvertLayout()
{
    const ScreenLayout& l = gScreenLayout43;
    // Both pictures are hidden every frame by AdvertBlitAnimation.
    return {{"WINRACE", PlaceX(l, l.centre_x, -128), PlaceY(l, l.safe_top, 0), 0,
             MakeFactory<AdvertBlitAnimation>(), 0},
            {"TOURNEY", PlaceX(l, l.centre_x, -128), PlaceY(l, l.centre_y, -40), 0,
             MakeFactory<AdvertBlitAnimation>(), 1}};
}

std::vector<BlitDescriptor> GameOverLayout()
{
    const ScreenLayout& l = gScreenLayout43;
    // Each picture's animation decides its own visibility and placement; the two timer digits
    // differ in position and user word.
    return {{"GAMEOVER", PlaceX(l, l.centre_x, -128), PlaceY(l, l.centre_y, -52), 0,
             MakeFactory<GameOverBlitAnimation>(), 0},
            {"M8F05", PlaceX(l, l.left, 0), PlaceY(l, l.top, 227), 0,
             MakeFactory<RankBlitAnimation>(), 0},
            {"GAMEOVER", PlaceX(l, l.left, 0), PlaceY(l, l.safe_top, 50), 0,
             MakeFactory<WinBlitAnimation>(), 255},
            {"DIGIT6", PlaceX(l, l.left, 218), PlaceY(l, l.top, 282), 0,
             MakeFactory<TimerBlitAnimation>(), 0x4060},
            {"DIGIT6", PlaceX(l, l.left, 258), PlaceY(l, l.top, 282), 0,
             MakeFactory<TimerBlitAnimation>(), 0x4061}};
}

AttractScreens& GetAttractScreens()
{
    return gScreens;
}

void ShowCreditsPage(bool show)
{
    ShowBankPage(gScreens.credits, show, TiledLayout(kCreditTiles), false);
}

void ShowCreditsPage2(bool show)
{
    ShowBankPage(gScreens.credits2, show, TiledLayout(kCreditTiles2), false);
}

void ShowStaticPage(bool show)
{
    ShowBankPage(gScreens.statics, show, TiledLayout(kStaticTiles), false);
}

void ShowStaticPage2(bool show)
{
    ShowBankPage(gScreens.statics2, show, TiledLayout(kStaticTiles2), false);
}

void ShowTeamPage(bool show)
{
    ShowBankPage(gScreens.team, show, TiledLayout(kTeamTiles), false);
}

void ShowTeamPage2(bool show)
{
    ShowBankPage(gScreens.team2, show, TiledLayout(kTeamTiles2), false);
}

void Show3dfxPage(bool show)
{
    ShowBankPage(gScreens.threedfx, show, SingleLayout(k3dfxTexture), true);
}

void ShowBlackPage(bool show)
{
    // Unlike the bank pages, the black wait page selects no texture bank and is stretched over the
    // 4:3 area.
    if (show) {
        if (gScreens.wait) {
            return;
        }
        gScreens.wait = CreateBlitChain(SingleLayout("BLACK2"));
        StretchToArea(gScreens.wait);
        ShowStartPrompt(gScreens.wait, kPromptPageMode, true);
    } else if (gScreens.wait) {
        HidePage(gScreens.wait);
    }
}

void ShowAdvertPage(bool show)
{
    ShowRacePage(gScreens.advert, show, AdvertLayout(), false);
}

void ShowVersionScreen(bool show)
{
    ShowRacePage(gScreens.version, show, {{"BLACK2", 0, 0, 0, nullptr, 0}}, true);
}

void ShowGameOverScreen(bool show)
{
    // Showing needs the HUD texture bank. Hiding always takes the HUD down and clears the
    // game-over lamp, even when no chain is held.
    if (show) {
        if (gScreens.game_over || !SelectTextureBank(kBankHud)) {
            return;
        }
        gScreens.game_over = CreateBlitChain(GameOverLayout());
        DrawFinalTime();
        return;
    }
    HideRaceHud();
    SetLamps(kClearGameOverLamp);
    if (gScreens.game_over) {
        RemoveBlit(gScreens.game_over);
        gScreens.game_over.reset();
    }
}

void ShowAttractPageScreen(std::int32_t phase, bool show)
{
    // Movies are checked first, then high-score tables, then the fixed pages; a phase that matches
    // none shows nothing.
    if (const std::int32_t movie = AttractMovieOfPhase(phase); movie != 0) {
        ShowMovieScreen(show, movie);
        return;
    }
    if (const std::int32_t track = AttractTableTrack(phase); track >= 0) {
        ShowHighScoreTable(show, static_cast<std::int16_t>(track));
        return;
    }
    switch (phase) {
    case kNameEntryPhase:
        ShowNameEntry(show);
        break;
    case 6:
        ShowTeamPage(show);
        break;
    case 7:
        ShowTeamPage2(show);
        break;
    case 9:
        ShowAdvertPage(show);
        break;
    case 12:
        ShowStaticPage(show);
        break;
    case 16:
        ShowCreditsPage2(show);
        break;
    case 17:
        Show3dfxPage(show);
        break;
    case kHudRacePhase:
    case kSecondHudRacePhase:
        static_cast<void>(RunAttractRace(show, true, -1));
        break;
    case 22:
        ShowCreditsPage(show);
        break;
    case 24:
        ShowVersionScreen(show);
        break;
    case 27:
        ShowStaticPage2(show);
        break;
    case kLoadingPhase:
        ShowLogoScreen(show, false);
        break;
    case kWaitPhase:
        ShowBlackPage(show);
        break;
    default:
        break;
    }
}

std::int32_t AttractMovieOfPhase(std::int32_t phase)
{
    // Returns a phase's movie number, or 0 for a phase without one. Phases 2, 8 and 18 share movie
    // 1, and 4, 14 and 23 share movie 5.
    switch (phase) {
    case 2:
    case 8:
    case 18:
        return 1;
    case 10:
        return 2;
    case 25:
        return 3;
    case 20:
        return 4;
    case 4:
    case 14:
    case 23:
        return 5;
    default:
        return 0;
    }
}

bool AttractPhaseHasRace(std::int32_t phase)
{
    // The table pages, the advert (9), the version page (24) and the two HUD race phases are the
    // pages that drive an attract race.
    return AttractTableTrack(phase) >= 0 || phase == 9 || phase == kHudRacePhase || phase == 24 ||
           phase == kSecondHudRacePhase;
}

void ForgetAttractScreens()
{
    // The references are dropped without calling RemoveBlit.
    gScreens = AttractScreens{};
    gMoviePageChain.reset();
    gMoviePlayer.reset();
    ForgetHighScoreScreens();
}

bool AdvertBlitAnimation::Animate(Blit& blit)
{
    blit.SetHidden(true);
    return true;
}

bool GameOverBlitAnimation::Animate(Blit& blit)
{
    // Shown only in race-over and game-over modes. The picture is drawn at twice its texture size,
    // centred 256 scaled units from the left edge, and pulses with the remaining time.
    if (blit.SetHidden(gGameMode != kModeRaceOver && gGameMode != kModeGameOver)) {
        return true;
    }
    const ScreenLayout& l = gScreenLayout43;
    BlitTextureSize size{};
    if (FindBlitTextureSize(blit.handle, size)) {
        blit.width = 2.0f * size.width * l.scale_x;
        blit.height = 2.0f * size.height * l.scale_y;
        blit.x = l.left + kTile * l.scale_x - 0.5f * blit.width;
    }
    blit.fade = PulseFade(GetTimerRemaining());
    blit.Commit();
    return true;
}

std::string RankTexture(int place)
{
    // Formats the place plus kFirstRankPicture as two digits; for example, a sum of 5 gives M8F05.
    return fmt::format("M8F{:02d}", place + kFirstRankPicture);
}

bool RankBlitAnimation::Animate(Blit& blit)
{
    const CarView& local = LocalView();
    const std::uint8_t place = local.place;
    // The winner lamp lights for first place (place 0) in a tournament or once the local car has
    // finished; any other case clears it.
    if (place == 0 && (IsTournamentMode() || local.finished != 0)) {
        SetLamps(static_cast<std::int32_t>(kWinnerLamp));
    } else {
        SetLamps(kClearGameOverLamp);
    }
    const bool racing = (gLinkNodes[gLocalSlot % kLinkNodeCount].slot_flags & kSlotDrones) != 0;
    // In a solo race, the picture shows only when the local node's slot flags include kSlotDrones.
    if (blit.SetHidden(gSoloRace != 0 && !racing)) {
        return true;
    }
    // The texture changes only when another HUD message took over or the place changed. A missing
    // texture keeps the old one, but the place is still recorded.
    if (gHudMessageId != kRankMessage || blit.cache_word != place) {
        const std::string name = RankTexture(place);
        if (TextureExists(name)) {
            blit.SetTexture(name, true);
        }
        gHudMessageId = kRankMessage;
        blit.cache_word = place;
    }
    const ScreenLayout& l = gScreenLayout43;
    blit.x = l.centre_x - 128.0f * l.scale_x;
    blit.fade = PulseFade(GetTimerRemaining());
    blit.Commit();
    return true;
}

bool WinBlitAnimation::Animate(Blit& blit)
{
    std::int16_t winner = -1;
    // Finds the first active human car that has finished in first place, checking only valid slots
    // among the first gCarCount states.
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot < 0 || slot >= kCarSlots) {
            continue;
        }
        const CarView& view = gCarView[slot];
        if (view.finished != 0 && view.place == 0 && gCarState[slot].driver == kHumanDriver) {
            winner = slot;
            break;
        }
    }
    blit.SetHidden(true);
    // With no winner yet, or in a solo race, the animation stays and looks again next frame.
    if (winner < 0 || gSoloRace != 0) {
        return true;
    }
    const ScreenLayout& l = gScreenLayout43;
    const std::string text =
        fmt::format("{} car wins!", CarColourName(static_cast<std::uint8_t>(winner)));
    SelectFont(kFont1Red, false);
    gTextCursor->scale_x = kWinScale;
    gTextCursor->scale_y = kWinScale;
    DrawText(std::nullopt, Trunc(l.safe_top + kWinY * l.scale_y), text.c_str());
    gTextCursor->scale_x = 1.0f;
    gTextCursor->scale_y = 1.0f;
    // Drawn once: the carrier keeps no animation from here on.
    const std::unique_ptr<BlitAnimation> self = std::move(blit.animation);
    return true;
}

bool GameOverScoreBlitAnimation::Animate(Blit& blit)
{
    // A negative cache word marks a glyph not yet numbered. Glyphs take counter values 0, 1, 2 and
    // so on in the order they animate. The first already-numbered glyph of a later frame resets
    // the counter.
    if (blit.cache_word < 0) {
        blit.user_word = gGlyphCounter++;
        blit.cache_word = 0;
    } else {
        gGlyphCounter = 0;
    }
    blit.fade = InvertedPulseFade(GetTimerRemaining());
    const CarView& local = LocalView();
    if (blit.SetHidden(!IsTournamentMode() && local.finished == 0)) {
        return true;
    }
    // On the first finished frame, each glyph sets the finished bit and swaps its character for
    // the one at its index in the formatted finish time. Glyphs whose index is past the end of the
    // text keep their character.
    if (local.finished != 0 && (blit.cache_word & kScoreFinishedBit) == 0) {
        blit.cache_word |= kScoreFinishedBit;
        char text[kTimeText]{};
        const int length = FormatTime(local.finish_time, text, 'f');
        const auto at = static_cast<std::size_t>(blit.user_word);
        if (length > 0 && at < static_cast<std::size_t>(length)) {
            TextCursor cursor;
            cursor.font = &GetFont(kFont1Red);
            cursor.scale_x = kScoreScale;
            cursor.scale_y = kScoreScale;
            SetBlitGlyph(blit, true, cursor, text[at]);
        }
    }
    blit.Commit();
    return true;
}

void ResetGameOverGlyphCounter()
{
    // Lets the next game-over time text number its glyphs from 0.
    gGlyphCounter = 0;
}

} // namespace cvn
