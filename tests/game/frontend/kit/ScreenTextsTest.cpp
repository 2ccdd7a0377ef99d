// Every text a screen draws with a font: each of its characters is in that
// font's table (a missing one is drawn as the font's first glyph, and the
// player reads another letter). Each case brings up the texts one screen can
// draw; the text layer logs every character its font lacks.
#include "FrontendHarness.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/SimulationThread.h"
#include "game/frontend/attract/AttractPages.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/scores/HighScoreScreens.h"
#include "game/frontend/scores/HighScores.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/records/RaceState.h"
#include "scene/Blits.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace cvn {
namespace {

constexpr std::int16_t kHumanDriver = 2;
constexpr std::int16_t kTableTrack = 2;

// Glyph blits seen on screen, so a case that draws nothing cannot pass.
std::size_t gGlyphsSeen = 0;

void CountGlyphs()
{
    for (const BlitPtr& blit : GetBlitList()) {
        gGlyphsSeen += blit->texture.starts_with("FONT") ? 1 : 0;
    }
}

void Page(const std::function<void(bool)>& show)
{
    show(true);
    UpdateBlits();
    UpdateBlits();
    CountGlyphs();
    show(false);
}

// A game over won by the human car in slot (its colour's name is drawn), with
// the local car's final time, in and out of tournament play.
void GameOverWonBy(std::int16_t slot)
{
    SetGameMode(kModeGameOver);
    gCarCount = 1;
    gCarState[0].active_car = slot;
    gCarState[slot].driver = kHumanDriver;
    gCarView[slot].finished = 1;
    gCarView[slot].place = 0;
    gCarView[gLocalSlot].finished = 1;
    gCarView[gLocalSlot].finish_time = 83456;
    for (const bool tournament : {false, true}) {
        SetNodeTournament(0, tournament);
        Page([](bool show) { ShowGameOverScreen(show); }); // not the race's int seam
    }
    SetNodeTournament(0, false);
    gCarView[slot] = {};
    gCarState[slot] = {};
}

// The table of a track whose top rows hold every default name in turn.
void TablesOfEveryDefaultName()
{
    for (std::size_t first = 0; first < DefaultHighScoreNames.size(); first += kHighScoreTopRows) {
        for (int row = 0; row < kHighScoreTopRows; ++row) {
            const std::size_t name =
                (first + static_cast<std::size_t>(row)) % DefaultHighScoreNames.size();
            HighScoreEntry& entry = gHighScoreTable[kTableTrack][row];
            std::memset(entry.name, 0, sizeof entry.name);
            std::strncpy(entry.name, DefaultHighScoreNames[name], kHighScoreNameSize - 1);
        }
        gHighlightTrack = kTableTrack;
        gHighlightRank = kBelowTableRank; // the lower window's "??" row
        Page([](bool show) { ShowHighScoreTable(show, kTableTrack); });
    }
}

// The name entry's strip, and every strip character as an entered name.
void NameEntryOfEveryLetter()
{
    gTrackIndex = kTableTrack;
    gHighlightRank = 0;
    ShowNameEntry(true);
    for (std::size_t at = 0; at < NameStrip.size(); at += kHighScoreNameSize - 1) {
        const std::string part = NameStrip.substr(at, kHighScoreNameSize - 1);
        std::memset(gEnteredName, 0, sizeof gEnteredName);
        std::memcpy(gEnteredName, part.data(), part.size());
        gEnteredNameLength = static_cast<std::int16_t>(part.size());
        DrawEnteredName();
        CountGlyphs();
    }
    UpdateBlits();
    CountGlyphs();
    ShowNameEntry(false);
}

TEST(ScreenTextsTest, EveryCharacterIsInItsFont)
{
    test::FrontendHarness harness;
    harness.InitGame();
    LoadHighScores();
    const std::vector<std::pair<std::string, std::function<void()>>> screens{
        {"version page",
         [] {
             Page(ShowVersionScreen);
         }},
        {"advert page",
         [] {
             Page(ShowAdvertPage);
         }},
        {"start prompt in tournament play",
         [] {
             SetNodeTournament(0, true);
             Page(ShowCreditsPage);
             SetNodeTournament(0, false);
         }},
        {"game over of every car colour",
         [] {
             for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
                 GameOverWonBy(slot);
             }
         }},
        {"high-score tables", TablesOfEveryDefaultName},
        {"name entry", NameEntryOfEveryLetter},
        {"car select, linked and solo",
         [] {
             for (const std::uint8_t solo : {0, 1}) {
                 gSoloRace = solo;
                 Page(ShowCarSelectScreen);
             }
             gSoloRace = 0;
         }},
        {"track select in tournament play",
         [] {
             SetNodeTournament(0, true);
             Page(ShowTrackSelectPanel);
             SetNodeTournament(0, false);
         }},
    };
    SimulationLock lock(*gSimulationMutex); // the screens are drawn outside a frame
    for (const auto& [name, draw] : screens) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        gGlyphsSeen = 0;
        draw();
        EXPECT_FALSE(log.Contains("has no glyph")) << log.Text();
        EXPECT_GT(gGlyphsSeen, 0u) << "drew no text";
    }
}

} // namespace
} // namespace cvn
