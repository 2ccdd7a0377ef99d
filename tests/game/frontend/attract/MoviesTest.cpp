// The attract movies on fake frame folders and the harness clock: frame
// timing without skips, cues, looping, the end of a page, a short folder, and
// what showing and hiding a movie page loads and releases.
#include "game/frontend/attract/Movies.h"
#include "FrontendHarness.h"
#include "core/GameTimer.h"
#include "game/frontend/flow/Game.h"
#include "game/race/link/LinkNodeStatus.h"
#include "scene/Blits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvn {
namespace {

// Each step adds 0.01 ms to this interval, so that every advance is strictly more than one frame
// interval.
constexpr double kFrameMs = 45.454545;

class MoviesTest : public testing::Test
{
protected:
    MoviesTest()
    {
        harness.InitGame();
        // Sound starts with the first frame; those commands are discarded, so each test sees only
        // the movie's own commands.
        harness.Frame(); // the sound starts
        harness.sounds.Take();
    }
    // Advances to frame n, one interval at a time.
    void PlayTo(std::int32_t movie, std::int32_t n, bool loop)
    {
        // The 1000-step cap keeps a movie that never reaches frame n from looping forever, and the
        // assert then reports the failure.
        for (int i = 0; i < 1000 && gMoviePlayer->frame != n; ++i) {
            test::FrontendHarness::Advance(kFrameMs + 0.01);
            PlayAttractMovie(movie, false, loop);
        }
        ASSERT_EQ(gMoviePlayer->frame, n);
    }

    test::FrontendHarness harness;
};

TEST_F(MoviesTest, MovieFiveSendsItsCuesInOrder)
{
    PlayAttractMovie(5, true, true);
    PlayTo(5, 123, false);
    harness.sounds.Take();
    test::FrontendHarness::Advance(kFrameMs + 0.01);
    // The step from frame 123 to 124 sends the two cue words, in this order.
    PlayAttractMovie(5, false, false);
    EXPECT_EQ(gMoviePlayer->frame, 124);
    EXPECT_EQ(harness.sounds.Words(), (std::vector<std::uint16_t>{0x80fe, 0x80ff}));
}

TEST_F(MoviesTest, AHitchAdvancesOneFrameAndTheIntervalCountsFromThatCall)
{
    PlayAttractMovie(1, true, true);
    test::FrontendHarness::Advance(100.0);
    // A 100 ms gap still moves only one frame ahead, so frames are never skipped.
    PlayAttractMovie(1, false, false);
    EXPECT_EQ(gMoviePlayer->frame, 1);
    test::FrontendHarness::Advance(40.0);
    PlayAttractMovie(1, false, false);
    EXPECT_EQ(gMoviePlayer->frame, 1) << "40 ms after the last frame";
    test::FrontendHarness::Advance(6.0);
    PlayAttractMovie(1, false, false);
    // The interval is timed from the previous frame's call. 40 + 6 = 46 ms passes it, while 40
    // alone does not.
    EXPECT_EQ(gMoviePlayer->frame, 2);
    EXPECT_EQ(gMoviePlayer->blit->handle, MakeObjectHandle(2, gMoviePlayer->loader_index));
}

TEST_F(MoviesTest, LoopingMoviesWrapOthersEndTheirPage)
{
    PlayAttractMovie(2, true, true);
    PlayTo(2, 73, true);
    // Movie 2 loops, so the frame after 73 is 0.
    PlayTo(2, 0, true);

    SetTimer(10000);
    PlayAttractMovie(1, true, true);
    PlayTo(1, 75, false);
    // Movie 1 does not loop: reaching frame 75 cuts the page timer to 2 ms.
    EXPECT_EQ(GetTimerRemaining(), 2) << "the page ends 2 ms later";
    test::FrontendHarness::Advance(100.0);
    PlayAttractMovie(1, false, false);
    EXPECT_EQ(gMoviePlayer->frame, 75) << "the last frame holds";

    SetTimer(10000);
    gAnyNodeReady = 1;
    PlayAttractMovie(1, false, false);
    // With a linked node ready, the finished movie leaves the page timer alone.
    EXPECT_EQ(GetTimerRemaining(), 10000) << "a linked node is ready: the page stays";
}

TEST_F(MoviesTest, AFolderWithFewerTexturesEndsAtItsLastTexture)
{
    // A folder of 40 textures ends at frame 39 and ends its page exactly as a full folder does.
    harness.movies.texture_counts["MOVIES/MOVIE1"] = 40;
    SetTimer(10000);
    PlayAttractMovie(1, true, true);
    PlayTo(1, 39, false);
    test::FrontendHarness::Advance(100.0);
    PlayAttractMovie(1, false, false);
    EXPECT_EQ(gMoviePlayer->frame, 39);
    EXPECT_EQ(GetTimerRemaining(), 2);
}

TEST_F(MoviesTest, HidingThePageReleasesEverythingAndAShowStartsAgain)
{
    ShowMovieScreen(true, 1);
    ASSERT_NE(gMoviePlayer, nullptr);
    const std::int32_t loader = gMoviePlayer->loader_index;
    const BlitPtr frame = gMoviePlayer->blit;
    EXPECT_EQ(frame->texture, "ZENTH01");
    EXPECT_EQ(gMoviePageChain->hidden, 1) << "the backdrop is hidden";
    PlayTo(1, 3, false);
    harness.movies.calls.clear();
    ShowMovieScreen(false, 1);
    EXPECT_EQ(gMoviePlayer, nullptr);
    // Hiding the page releases the current frame's texture first and then its loader.
    EXPECT_EQ(harness.movies.calls,
              (std::vector<std::string>{"ReleaseTexture " + std::to_string(loader) + " 3",
                                        "ReleaseLoader " + std::to_string(loader)}));
    EXPECT_EQ(frame->list_entries, 0u);
    EXPECT_TRUE(GetBlitList().empty());
    ShowMovieScreen(true, 1);
    // Showing the page again restarts the movie from frame 0.
    EXPECT_EQ(gMoviePlayer->frame, 0);
}

TEST_F(MoviesTest, TheGameEndingReleasesAPlayingMovie)
{
    // The program may end on a movie page; the exit handlers must find nothing
    // of it left to release.
    ShowMovieScreen(true, 1);
    ASSERT_NE(gMoviePlayer, nullptr);
    const std::int32_t loader = gMoviePlayer->loader_index;
    const BlitPtr frame = gMoviePlayer->blit;
    PlayTo(1, 2, false);
    harness.movies.calls.clear();
    EndGame();
    EXPECT_EQ(gMoviePlayer, nullptr);
    EXPECT_EQ(harness.movies.calls,
              (std::vector<std::string>{"ReleaseTexture " + std::to_string(loader) + " 2",
                                        "ReleaseLoader " + std::to_string(loader)}));
    EXPECT_EQ(frame->list_entries, 0u);
}

TEST_F(MoviesTest, AnUnreadableFolderShowsNothing)
{
    harness.movies.failing.insert("MOVIES/MOVIE3");
    ShowMovieScreen(true, 3);
    ASSERT_NE(gMoviePlayer, nullptr);
    // When the folder can't be read, the player still exists but has no blit. Its frame stays at
    // 0, and hiding the page still works.
    EXPECT_EQ(gMoviePlayer->blit, nullptr);
    test::FrontendHarness::Advance(100.0);
    PlayAttractMovie(3, false, true);
    EXPECT_EQ(gMoviePlayer->frame, 0);
    ShowMovieScreen(false, 3);
}

} // namespace
} // namespace cvn
