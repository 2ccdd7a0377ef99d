// The track select screen: golden dumps of the map for every track, mirrored
// and in Japanese; which car icons show and with which cell; the backdrop's
// fade once the track is chosen.
#include "game/frontend/select/TrackSelectScreen.h"
#include "SelectScreenTest.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"
#include "scene/Blits.h"
#include "scene/ScreenLayout.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace cvn {
namespace {

// Drives the track select screen through the harness and inspects the blit list each frame leaves.
class TrackSelectScreenTest : public test::SelectScreenTest
{
protected:
    // Track select on the track, the local slot's record on it as the echo
    // of its own join event leaves it.
    void Show(int track)
    {
        test::FakeControls::SetWheelItem(track, 7);
        // Only the first Show builds the scene and enters track select; later calls just turn the
        // wheel to the new track on the running screen.
        if (gShownTrack == kSelectNotBegun && !gTrackSelectPanelHead) {
            InitCarSelectScene();
            SetGameMode(kModeTrackSelect);
        }
        // The first frame takes the wheel's track; the second redraws once the local slot's record
        // holds it.
        harness.Frame();
        gRaceSlot[gLocalSlot].track = static_cast<std::uint8_t>(track);
        harness.Frame();
    }
    static void SetSlot(int slot, std::uint8_t track, std::uint8_t flags)
    {
        // The slot is reset whole so fields from an earlier case do not carry over.
        gRaceSlot[slot] = RaceSlot{};
        gRaceSlot[slot].track = track;
        gRaceSlot[slot].flags = flags;
    }
    // The first blit of the texture with the user word.
    static Blit* Find(std::string_view texture, std::int64_t user)
    {
        for (const BlitPtr& blit : GetBlitList()) {
            // Both must match: the user word tells apart blits that share a texture, such as each
            // slot's CARICON or each track's picture.
            if (blit->texture == texture && blit->user_word == user) {
                return blit.get();
            }
        }
        return nullptr;
    }
    // The icon sheet's cell: 128 x 64 texels, ten 12 x 24 cells a row.
    static int IconCell(const Blit& icon)
    {
        const int column = static_cast<int>(icon.src_left) / 12;
        // Rows count down from the sheet's top edge: src_top 63 gives row 0 and 39 gives row 1, so
        // src_left 108 on row 0 is cell 9.
        const int row = (64 - 1 - static_cast<int>(icon.src_top)) / 24;
        return row * 10 + column;
    }
};

TEST_F(TrackSelectScreenTest, EveryTrackGolden)
{
    for (int track = 0; track < 7; ++track) {
        SCOPED_TRACE(track);
        Show(track);
        ASSERT_EQ(gTrackIndex, track);
        test::FrontendHarness::ExpectGolden(fmt::format("track_select_{}", track),
                                            test::FrontendHarness::DumpBlits());
    }
}

TEST_F(TrackSelectScreenTest, MirroredGolden)
{
    Show(2);
    harness.controls.Press(kControlView1);
    harness.Frame();
    ASSERT_EQ(gMirrorTrack, 1);
    // TRKPIC03 with user word 2 is track 2's picture; mirroring flips it and moves it to x 155 in
    // the 4:3 layout.
    const Blit* picture = Find("TRKPIC03", 2);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->mirror, 1);
    EXPECT_EQ(picture->x, gScreenLayout43.left + 155.0f * gScreenLayout43.scale_x);
    test::FrontendHarness::ExpectGolden("track_select_mirrored",
                                        test::FrontendHarness::DumpBlits());
}

TEST_F(TrackSelectScreenTest, JapaneseGolden)
{
    // Set before the first Show builds the scene, so the J-prefixed textures are used from the
    // first frame.
    gLanguage = kLanguageJapanese;
    Show(5);
    EXPECT_NE(Find("JTRKPIC06", 5), nullptr);
    const Blit* wait = Find("JWAITJOIN", 0);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->hidden, 1) << "until the track is chosen";
    test::FrontendHarness::ExpectGolden("track_select_japanese",
                                        test::FrontendHarness::DumpBlits());
}

TEST_F(TrackSelectScreenTest, TrackThreesNumberSitsOffTheRowFormula)
{
    Show(3);
    const Blit* number = Find("TRKNUMBER4", 3);
    ASSERT_NE(number, nullptr);
    const ScreenLayout& l = gScreenLayout43;
    EXPECT_EQ(number->x, l.left + 41.0f * l.scale_x);
    EXPECT_EQ(number->y, l.top + 3.0f * l.scale_y);
}

TEST_F(TrackSelectScreenTest, IconsShowOnlyForJoinedSlotsAndAloneOnlyTheLocalOne)
{
    Show(1);
    // Both slots sit on track 4 while the local one shows track 1; slot 3 with 0xC0 shows its icon
    // and slot 2 with 0x40 does not.
    SetSlot(2, 4, 0x40);
    SetSlot(3, 4, 0xC0);
    harness.Frame();
    EXPECT_EQ(Find("CARICON", 2)->hidden, 1) << "not joined";
    EXPECT_EQ(Find("CARICON", 3)->hidden, 0);
    EXPECT_EQ(Find("CARICON", 0)->hidden, 0);
    // Holding reverse gear makes the race solo, which hides every icon but the local one and shows
    // SOLO.
    harness.controls.Hold(kControlGearReverse);
    harness.Frame();
    ASSERT_EQ(gSoloRace, 1);
    EXPECT_EQ(Find("CARICON", 3)->hidden, 1) << "alone: only the local icon";
    EXPECT_EQ(Find("CARICON", 0)->hidden, 0);
    EXPECT_EQ(Find("SOLO", 0)->hidden, 0);
}

TEST_F(TrackSelectScreenTest, ALocalWhiteCarUsesCellZeroAndNineWhileBlinking)
{
    gCarColour = 8;
    Show(0);
    bool sawOn = false;
    bool sawOff = false;
    for (int i = 0; i < 40; ++i) {
        harness.Frame();
        // The blink follows bit 0x100 of the countdown's remaining ms, so it flips every 256 ms of
        // countdown, and the loop requires both phases to appear.
        const bool blink = (static_cast<std::uint32_t>(GetTimerRemaining()) & 0x100) != 0;
        EXPECT_EQ(IconCell(*Find("CARICON", 0)), blink ? 9 : 0);
        sawOn = sawOn || blink;
        sawOff = sawOff || !blink;
    }
    EXPECT_TRUE(sawOn && sawOff);
    // Another slot's icon takes its slot number as the colour.
    SetSlot(5, 0, 0x80);
    harness.Frame();
    EXPECT_EQ(IconCell(*Find("CARICON", 5)), 6);
}

TEST_F(TrackSelectScreenTest, TheBackdropFadesTo63AndCoversTheWindowOnce)
{
    Show(0);
    Blit* backdrop = Find("BLACK2", 3);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->hidden, 1);
    EXPECT_EQ(backdrop->fade, 255);
    // Passing 1000 ms first lets the full accelerator confirm the track on the next frame; it is
    // released straight after.
    harness.Frame(1001.0);
    test::FakeControls::SetAccelerator(4095);
    harness.Frame();
    test::FakeControls::SetAccelerator(0);
    ASSERT_EQ(gTrackChosen, 1);
    std::vector<int> fades{backdrop->fade};
    for (int i = 0; i < 29; ++i) {
        harness.Frame();
        fades.push_back(backdrop->fade);
    }
    std::vector<int> expected;
    // Fades step down by 8 a frame from 247, reach 63 on the 24th value, then stay at 63 for the
    // rest of the 30 frames.
    for (int fade = 247; fade >= 63; fade -= 8) {
        expected.push_back(fade);
    }
    expected.resize(fades.size(), 63);
    EXPECT_EQ(fades, expected);
    EXPECT_EQ(backdrop->x, gScreenLayoutFull.left);
    EXPECT_EQ(backdrop->width, gScreenLayoutFull.width);
    EXPECT_EQ(backdrop->height, gScreenLayoutFull.height);
    EXPECT_EQ(backdrop->cache_word, -5);
    // Overwriting the width and running a frame shows the full-screen placement is not redone.
    backdrop->width = 1.0f;
    harness.Frame();
    EXPECT_EQ(backdrop->width, 1.0f) << "placed once";
}

} // namespace
} // namespace cvn
