// The static attract pages, the start prompt and the game-over screen: their
// blit lists (golden dumps at 1280x720), show and hide once, a failing bank,
// the GAMEOVER pulse and the winner text.
#include "game/frontend/attract/AttractPages.h"
#include "FrontendHarness.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/SimulationThread.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/StartPrompt.h"
#include "game/frontend/kit/Text.h"
#include "game/race/records/RaceState.h"
#include "scene/Blits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace cvn {
namespace {

// Counts every live blit, whatever chain it belongs to.
std::size_t BlitCount()
{
    return GetBlitList().size();
}

// The blits drawn with a font's sheet and no animation (the winner's text).
std::size_t PlainGlyphs()
{
    // Animated FONT1RED blits are the final-time glyphs on the game-over screen, so requiring no
    // animation counts only the winner text.
    std::size_t count = 0;
    for (const BlitPtr& blit : GetBlitList()) {
        count += blit->texture == "FONT1RED" && !blit->animation ? 1 : 0;
    }
    return count;
}

// Each test starts from a game that has run its start-up in the harness.
class AttractPagesTest : public testing::Test
{
protected:
    AttractPagesTest() { harness.InitGame(); }

    test::FrontendHarness harness;
};

TEST_F(AttractPagesTest, EachPageAsGolden)
{
    const std::vector<std::pair<std::string, std::function<void(bool)>>> pages{
        {"credits", ShowCreditsPage},   {"credits2", ShowCreditsPage2}, {"static", ShowStaticPage},
        {"static2", ShowStaticPage2},   {"team", ShowTeamPage},         {"team2", ShowTeamPage2},
        {"3dfx", Show3dfxPage},         {"wait", ShowBlackPage},        {"advert", ShowAdvertPage},
        {"version", ShowVersionScreen},
    };
    // Called outside a frame: the pages run game code under the mutex.
    SimulationLock lock(*gSimulationMutex);
    // Each page is shown, positioned, compared with golden "attract_page_<name>" and hidden again.
    // The empty-list check after each hide stops one page's leftovers from entering the next
    // page's dump.
    for (const auto& [name, show] : pages) {
        show(true);
        UpdateBlits();
        test::FrontendHarness::ExpectGolden("attract_page_" + name, harness.DumpBlits());
        show(false);
        EXPECT_EQ(BlitCount(), 0u) << name << " leaves blits behind";
    }
}

TEST_F(AttractPagesTest, ShowingTwiceBuildsOneChainAndHidingTwiceRemovesItOnce)
{
    ShowCreditsPage(true);
    const std::size_t shown = BlitCount();
    // A second show must not add a second chain, so the count stays where the first show left it.
    ShowCreditsPage(true);
    EXPECT_EQ(BlitCount(), shown);
    // This unrelated blit checks that the two hides remove only the page's chain: afterwards it is
    // the one blit left, at the list's front.
    const BlitPtr other = CreateBlit("BLACK2", 0, 0, 1);
    ShowCreditsPage(false);
    ShowCreditsPage(false);
    EXPECT_EQ(BlitCount(), 1u);
    EXPECT_EQ(GetBlitList().front(), other);
}

// Builds its own harness because failing banks can only be set through the constructor's options.
TEST(AttractPagesBankTest, AFailingBankBuildsNothing)
{
    test::FrontendHarness::Options options;
    options.failing_banks = {"ATTRACT"};
    test::FrontendHarness harness(options);
    harness.InitGame();
    // With the ATTRACT bank failing, showing credits adds no blits and leaves the credits handle
    // null, and the following hide runs on a page that was never built.
    ShowCreditsPage(true);
    EXPECT_EQ(GetBlitList().size(), 0u);
    EXPECT_EQ(GetAttractScreens().credits, nullptr);
    ShowCreditsPage(false);
    ShowBlackPage(true);
    EXPECT_NE(GetAttractScreens().wait, nullptr) << "the wait page needs no bank";
}

TEST_F(AttractPagesTest, TheStartPromptSitsLowerRightOnTablesAndHidesInARealRace)
{
    BlitPtr page = CreateBlit("BLACK2", 0, 0, 1);
    // In table mode the prompt sits 136 layout units left of the safe right edge and 84 above the
    // safe bottom, scaled by the layout; at the harness scale of 1.875, 136 units is 255 pixels.
    ShowStartPrompt(page, kPromptTableMode, true);
    UpdateBlits();
    const ScreenLayout& l = gScreenLayout43;
    const BlitPtr start = gStartPromptChain;
    ASSERT_EQ(start->texture, "START");
    EXPECT_FLOAT_EQ(start->x, l.safe_right - 136.0f * l.scale_x);
    EXPECT_FLOAT_EQ(start->y, l.safe_bottom - 84.0f * l.scale_y);
    EXPECT_EQ(start->hidden, 0);

    BlitPtr other = CreateBlit("BLACK2", 0, 0, 1);
    // Showing on another page in page mode moves the same prompt chain: 55 units left of centre
    // and 85 above the safe bottom.
    ShowStartPrompt(other, kPromptPageMode, true);
    UpdateBlits();
    EXPECT_FLOAT_EQ(gStartPromptChain->x, l.centre_x - 55.0f * l.scale_x);
    EXPECT_FLOAT_EQ(gStartPromptChain->y, l.safe_bottom - 85.0f * l.scale_y);

    // In race mode the prompt is hidden, unless gDemoRace marks the race as the attract race.
    SetGameMode(kModeRace);
    UpdateBlits();
    EXPECT_EQ(start->hidden, 1) << "a real race";
    gDemoRace = 1;
    UpdateBlits();
    EXPECT_EQ(start->hidden, 0) << "the attract race";
    // Removing the first page leaves the prompt with no list entries.
    RemoveBlit(page);
    EXPECT_EQ(start->list_entries, 0u) << "the prompt goes with its page";
}

TEST_F(AttractPagesTest, GameOverAsGolden)
{
    // The timer and the local car's finish time of 83456 ms feed the game-over screen before the
    // golden dump.
    SetGameMode(kModeGameOver);
    SetTimer(4000);
    gCarView[gLocalSlot].finished = 1;
    gCarView[gLocalSlot].finish_time = 83456;
    ShowGameOverScreen(true);
    UpdateBlits();
    UpdateBlits();
    test::FrontendHarness::ExpectGolden("game_over", harness.DumpBlits());
    ShowGameOverScreen(false);
    EXPECT_EQ(GetAttractScreens().game_over, nullptr);
}

TEST_F(AttractPagesTest, TheGameOverPictureShowsOnlyInModesFourAndFiveAndPulses)
{
    ShowGameOverScreen(true);
    const BlitPtr picture = GetAttractScreens().game_over;
    ASSERT_NE(picture, nullptr);
    // Every mode from 0 through kModeIdle is tried, and the picture must be visible only in
    // race-over and game-over.
    for (std::uint16_t mode = 0; mode <= kModeIdle; ++mode) {
        SetGameMode(static_cast<GameMode>(mode));
        UpdateBlits();
        EXPECT_EQ(picture->hidden, mode == kModeRaceOver || mode == kModeGameOver ? 0 : 1) << mode;
    }
    SetGameMode(kModeGameOver);
    // These pairs give remaining time against expected fade: 0 and 1023 expect 0, 510 and 1536
    // expect 255, and 1999 expects 24.
    const std::int32_t remaining[] = {0, 510, 1023, 1536, 1999};
    const std::uint8_t pulse[] = {0, 255, 0, 255, 24};
    for (int i = 0; i < 5; ++i) {
        SetTimer(remaining[i]);
        UpdateBlits();
        EXPECT_EQ(picture->fade, pulse[i]) << remaining[i];
    }
}

TEST_F(AttractPagesTest, TheFinalTimeGlyphsPulseInvertedInTournamentPlay)
{
    // In tournament play the final-time glyphs pulse against the picture: each expected fade is
    // 255 minus the picture's fade at the same time, so 24 becomes 231.
    SetNodeTournament(0, true);
    SetGameMode(kModeGameOver);
    ShowGameOverScreen(true);
    std::vector<BlitPtr> glyphs;
    for (const BlitPtr& blit : GetBlitList()) {
        if (blit->texture == "FONT1RED" && blit->animation) {
            glyphs.push_back(blit);
        }
    }
    ASSERT_FALSE(glyphs.empty());
    const std::int32_t remaining[] = {0, 510, 1023, 1536, 1999};
    const std::uint8_t inverted[] = {255, 0, 255, 0, 231};
    for (int i = 0; i < 5; ++i) {
        SetTimer(remaining[i]);
        UpdateBlits();
        EXPECT_EQ(glyphs.front()->fade, inverted[i]) << remaining[i];
    }
    // The glyphs' user words number them 0, 1, 2 and so on, in list order.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(glyphs[i]->user_word, static_cast<std::int64_t>(i)) << "numbered in order";
    }
}

TEST_F(AttractPagesTest, TheWinnerTextNamesAHumanWinnerOnce)
{
    // Car 1 finishes in first place as a drone, so no winner text is drawn.
    gCarCount = 2;
    gCarState[0].active_car = 0;
    gCarState[1].active_car = 1;
    gCarView[1].finished = 1;
    gCarView[1].place = 0;
    gCarState[1].driver = 1; // a drone
    ShowGameOverScreen(true);
    UpdateBlits();
    EXPECT_EQ(PlainGlyphs(), 0u) << "a drone's win draws no text";
    ShowGameOverScreen(false);

    // With a human driver the text "GREEN car wins!" draws one glyph per non-space character, 13
    // in all.
    gCarState[1].driver = 2; // the human on the other cabinet
    ShowGameOverScreen(true);
    const std::size_t drawn = PlainGlyphs();
    EXPECT_EQ(drawn, std::string("GREENcarwins!").size()) << "\"GREEN car wins!\" without spaces";
    // Two more updates must leave the count unchanged, so the text is built once on show and not
    // on every update.
    UpdateBlits();
    UpdateBlits();
    EXPECT_EQ(PlainGlyphs(), drawn) << "drawn once";
    ASSERT_NE(GetAttractScreens().game_over, nullptr);
}

} // namespace
} // namespace cvn
