#pragma once
// The static attract pages (credits, static pictures, 3DFX, team pictures,
// advert, version, the black wait page) and the game-over screen. Each is a
// layout list turned into one blit chain whose head a handle keeps while the
// screen shows; every attract page carries the start prompt. Also the
// attract sequence's table of which screen each phase shows.
//
// Kept from the arcade: the advert pictures stay hidden (the page shows its
// race, the version line and the prompt); the game-over winner text is drawn
// once, after which its carrier keeps no animation; the final time's glyphs
// share one numbering counter.

#include "game/frontend/kit/BlitChains.h"
#include "scene/Blits.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// The four tiles of each picture page.
using AttractTiles = std::array<std::string_view, 4>;
inline constexpr AttractTiles kCreditTiles{"CRED00", "CRED01", "CRED02", "CRED03"};
inline constexpr AttractTiles kCreditTiles2{"CRED00A", "CRED01A", "CRED02A", "CRED03A"};
inline constexpr AttractTiles kStaticTiles{"STATIC0_1", "STATIC0_2", "STATIC0_3", "STATIC0_4"};
inline constexpr AttractTiles kStaticTiles2{"STATIC1_1", "STATIC1_2", "STATIC1_3", "STATIC1_4"};
inline constexpr AttractTiles kTeamTiles{"TEAMPIC0", "TEAMPIC1", "TEAMPIC2", "TEAMPIC3"};
inline constexpr AttractTiles kTeamTiles2{"TEAMPIC0A", "TEAMPIC1A", "TEAMPIC2A", "TEAMPIC3A"};
inline constexpr std::array<AttractTiles, 6> kAttractTilePages{
    kCreditTiles, kCreditTiles2, kStaticTiles, kStaticTiles2, kTeamTiles, kTeamTiles2};

// The 3DFX page's one picture.
inline constexpr const char* k3dfxTexture = "3DFX";

// The game-over screen's race place picture, place 0 (first) to 7.
inline constexpr int kRankPlaces = 8;
inline constexpr int kFirstRankPicture = 5;
[[nodiscard]] std::string RankTexture(int place);

// The advert page's pictures and the game-over screen's.
[[nodiscard]] std::vector<BlitDescriptor> AdvertLayout();
[[nodiscard]] std::vector<BlitDescriptor> GameOverLayout();

// Shown screens' chain heads; empty while hidden.
struct AttractScreens
{
    std::shared_ptr<Blit> credits;
    std::shared_ptr<Blit> credits2;
    std::shared_ptr<Blit> statics;
    std::shared_ptr<Blit> statics2;
    std::shared_ptr<Blit> threedfx;
    std::shared_ptr<Blit> team;
    std::shared_ptr<Blit> team2;
    std::shared_ptr<Blit> advert;
    std::shared_ptr<Blit> wait;
    std::shared_ptr<Blit> version;
    std::shared_ptr<Blit> game_over;
};
[[nodiscard]] AttractScreens& GetAttractScreens();

void ShowCreditsPage(bool show);
void ShowCreditsPage2(bool show);
void ShowStaticPage(bool show);
void ShowStaticPage2(bool show);
void ShowTeamPage(bool show);
void ShowTeamPage2(bool show);
void Show3dfxPage(bool show);
void ShowBlackPage(bool show);
void ShowAdvertPage(bool show);
void ShowVersionScreen(bool show);
void ShowGameOverScreen(bool show);

// The screen of an attract phase shown or hidden (nothing for 28, 31 and
// numbers outside 0..30).
void ShowAttractPageScreen(std::int32_t phase, bool show);
// The movie (1..5) a phase plays, 0 none.
[[nodiscard]] std::int32_t AttractMovieOfPhase(std::int32_t phase);
// The phase's per-frame action is the attract race.
[[nodiscard]] bool AttractPhaseHasRace(std::int32_t phase);
// Every handle dropped (the blit list was emptied before).
void ForgetAttractScreens();

class AdvertBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class GameOverBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class RankBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class WinBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class GameOverScoreBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

// The game-over glyphs' shared counter back to 0 (for tests and the game reset).
void ResetGameOverGlyphCounter();

} // namespace cvn
