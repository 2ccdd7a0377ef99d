// Car select driven frame by frame: paging, colours and options, the forced
// choices of tournament play, the transmission, the car choice event and the
// hand-over to race loading; and the colour texture-set lookup.
#include "game/frontend/select/CarSelect.h"
#include "SelectScreenTest.h"
#include "assets/AssetFileNames.h"
#include "assets/AssetPaths.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/select/SelectAgreement.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"
#include "input/WheelPosition.h"
#include "scene/Blits.h"
#include "scene/ScreenLayout.h"
#include "scene/Views.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace cvn {
namespace {

// Car select tests on the shared select-screen fixture; its helpers enter the screen, press
// controls and run the clock.
class CarSelectTest : public test::SelectScreenTest
{
protected:
    // Track select's entry, then car select.
    void Enter(bool solo = true)
    {
        // Passes through track select first. gSoloRace is set between the two entries so car
        // select sees it on entry. Queued sounds are drained and events marked, so tests see only
        // what happens afterwards.
        EnterTrackSelect();
        gSoloRace = solo ? 1 : 0;
        EnterCarSelect();
        harness.sounds.Take();
        MarkEvents();
    }
    void Press(ControlBits bits)
    {
        // The press is latched and then one frame runs, so each call is one press seen by exactly
        // one frame.
        harness.controls.Press(bits);
        harness.Frame();
    }
    // The car and the transmission chosen with the pedal.
    void ChooseCar()
    {
        // A confirm counts only after 1001 ms, and the transmission pedal only 334 ms after the
        // car was chosen.
        RunTo(1001);
        PressPedal();
        ASSERT_EQ(gCarChosen, 1);
        RunTo(334);
        PressPedal();
        ASSERT_EQ(gTransmissionChosen, 1);
    }
    // Horizontal field of view of the first view record, used to tell the select view from the
    // race view.
    static float Fov() { return gViewRecords[0].fov_h; }
    // Tournament play with nothing forced.
    static void Tournament()
    {
        SetNodeTournament(0, true);
        gOptionTrack = kOptionNotForced;
        gOptionCar = kOptionNotForced;
        gOptionTransmission = kOptionNotForced;
        gOptionDrones = kOptionNotForced;
        gOptionFlag = kOptionNotForced;
    }
};

// Wheel item 2 of 4. View1 moves the page by 4 through 4, 8 and back to 0, and the chosen car is
// page plus wheel item (page 8 gives car 10). The wheel item itself never changes.
TEST_F(CarSelectTest, View1PagesThroughTheThreeSetsOfFour)
{
    Enter();
    test::FakeControls::SetWheelItem(2, 4);
    harness.Frame();
    EXPECT_EQ(gChosenCar, 2);
    for (const int page : {4, 8, 0}) {
        Press(kControlView1);
        EXPECT_EQ(gCarPage, page);
        EXPECT_EQ(gChosenCar, page + 2);
    }
    EXPECT_EQ(gCarWheelItem, 2);
}

// View3 steps the colour and wraps. Without drone folders the cycle is 0–7; with all of them
// present it is 0–8, one extra colour. The same press sequence is checked both ways.
TEST_F(CarSelectTest, View3CyclesTheColoursWithAndWithoutDroneFolders)
{
    for (const bool drones : {false, true}) {
        SCOPED_TRACE(drones ? "drone folders" : "no drone folders");
        if (drones) {
            // Each drone folder gets placeholder object and texture files; Check then rescans, so
            // DronesPresent reports true.
            for (std::uint32_t d = 0; d < kDroneFolderCount; ++d) {
                const std::filesystem::path folder = harness.sandbox / GetDronePath(d);
                std::filesystem::create_directories(folder);
                std::ofstream(folder / kObjectsFileName) << "x";
                std::ofstream(folder / kTexturesFileName) << "x";
            }
            harness.sandbox.Folder().Check();
            ASSERT_TRUE(harness.sandbox.Folder().DronesPresent());
        }
        gCarColour = 0;
        Enter();
        std::vector<int> colours;
        for (int i = 0; i < 10; ++i) {
            Press(kControlView3);
            colours.push_back(gCarSelectColour);
            EXPECT_EQ(gCarColour, gCarSelectColour);
        }
        const std::vector<int> expected = drones ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1}
                                                 : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2};
        EXPECT_EQ(colours, expected);
        EXPECT_EQ(gFeedbackLevel, 1) << "no radio button: the feedback stays";
    }
}

// While radio is held, each View3 press also steps the feedback level through 2, 0, 1, and the
// colour still advances three times to 3. View2 toggles drones 0 then 1. The radio lamp is lit
// while held, and all four option lamps (0xF0) go out on release.
TEST_F(CarSelectTest, RadioWithView3AlsoStepsTheFeedbackAndView2TheDrones)
{
    gCarColour = 0;
    Enter();
    harness.controls.Hold(kControlRadio);
    std::vector<int> levels;
    for (int i = 0; i < 3; ++i) {
        Press(kControlView3);
        levels.push_back(gFeedbackLevel);
    }
    EXPECT_EQ(levels, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(gCarSelectColour, 3) << "the colour moved with it";
    Press(kControlView2);
    EXPECT_EQ(gDroneOption, 0);
    Press(kControlView2);
    EXPECT_EQ(gDroneOption, 1);
    EXPECT_NE(LampBits.load() & kLampRadio, 0u);
    harness.controls.Drop(kControlRadio);
    harness.Frame();
    EXPECT_EQ(LampBits.load() & 0xF0u, 0u) << "the option lamps go out";
}

// A forced drone option ignores 40 View2 presses with radio and View1 held, and its View1 lamp
// stays dark.
TEST_F(CarSelectTest, ForcedDronesIgnoreView2AndKeepTheirLampDark)
{
    Tournament();
    gOptionDrones = 0;
    Enter();
    harness.controls.Hold(kControlRadio);
    harness.controls.Hold(kControlView1);
    for (int i = 0; i < 40; ++i) {
        harness.controls.Press(kControlView2);
        harness.Frame();
        EXPECT_EQ(gDroneOption, 0);
        EXPECT_EQ(LampBits.load() & kLampView1, 0u);
    }
}

// Forced car 6 and forced manual transmission. The car confirms itself at exactly 1001 ms, with
// wheel item 2 (car 6 = page 4 + 2), and the transmission confirms 334 ms later. The timer then
// reads 500.
TEST_F(CarSelectTest, ForcedCarAndTransmissionNeedNoInput)
{
    Tournament();
    gOptionDrones = 0;
    gOptionFlag = 0;
    gOptionCar = 6;
    gOptionTransmission = 0;
    Enter();
    RunTo(1000);
    EXPECT_EQ(gCarChosen, 0);
    EXPECT_EQ(gChosenCar, 6);
    harness.Frame(1.0);
    EXPECT_EQ(gCarChosen, 1) << "at 1001 ms";
    EXPECT_EQ(gCarWheelItem, 2);
    RunTo(333);
    EXPECT_EQ(gTransmissionChosen, 0);
    harness.Frame(1.0);
    EXPECT_EQ(gTransmissionChosen, 1) << "334 ms later";
    EXPECT_EQ(gAutoTransmission, 0);
    EXPECT_EQ(gCarState[0].ctl_auto, 0);
    EXPECT_EQ(GetTimerRemaining(), 500);
}

// Linked play: the slot's low bits read 0x03 once chosen, and a wheel at 1000 previews manual.
// With under a second left, the next timed frame confirms the transmission. One choice event goes
// out carrying the car (1), the slot flags, difficulty 5 and laps 3 from track 2's settings, and
// option 1.
TEST_F(CarSelectTest, UnderASecondLeftConfirmsTheWheelsTransmissionAndSendsTheChoice)
{
    gTrackDifficultySetting[2] = 5;
    gTrackLapsSetting[2] = 3;
    gRaceOptionSetting = 1;
    Enter(false);
    gTrackIndex = 2;
    test::FakeControls::SetWheelItem(1, 4);
    RunTo(1001);
    PressPedal();
    ASSERT_EQ(gCarChosen, 1);
    EXPECT_EQ(gRaceSlot[0].flags & 0x07, 0x03) << "drones and the car-select flag";
    gWheelPosition.store(1000); // the right picture: manual
    RunTo(400);
    EXPECT_EQ(gAutoTransmission, 0) << "the preview follows the wheel";
    SetTimer(1000);
    // A frame of zero length does not confirm yet; the following 1 ms frame does.
    harness.Frame(0.0);
    EXPECT_EQ(gTransmissionChosen, 0);
    harness.Frame(1.0);
    EXPECT_EQ(gTransmissionChosen, 1);
    EXPECT_EQ(gAutoTransmission, 0);
    ASSERT_EQ(NewEvents().size(), 1u);
    const test::SelectEvent choice = NewEvents()[0];
    EXPECT_EQ(choice.event, 259u);
    const std::vector<std::pair<int, int>> expected{
        {1, 0}, {4, 1}, {5, gRaceSlot[0].flags & 0x7F}, {17, 5}, {21, 1}, {22, 3}};
    ASSERT_EQ(choice.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<int>(choice.items[i].key), expected[i].first);
        EXPECT_EQ(choice.items[i].value, expected[i].second);
    }
}

// Abort pressed at 1000 ms is ignored; pressed again at 1001 ms it confirms. The timer then holds
// 16000 less the 1001 elapsed plus 11000.
TEST_F(CarSelectTest, ConfirmsCountOnlyAfter1001Ms)
{
    Enter();
    RunTo(1000);
    harness.controls.Press(kControlAbort);
    harness.Frame(0.0);
    EXPECT_EQ(gCarChosen, 0);
    harness.controls.Press(kControlAbort);
    harness.Frame(1.0);
    EXPECT_EQ(gCarChosen, 1);
    EXPECT_EQ(GetTimerRemaining(), 16000 - 1001 + 11000);
}

// Solo play shows the 13 text blits of PREPARING CAR. After both pedal choices, the test runs up
// to 30 frames until race load and checks the select screen is gone and the race's view is
// restored.
TEST_F(CarSelectTest, SoloPreparesTheCarAndHandsOverToRaceLoading)
{
    test::FakeControls::SetWheelItem(0, 7); // the harness's one track
    Enter(true);
    EXPECT_EQ(gTextBlits.size(), 13u) << "PREPARING CAR";
    const float selectFov = Fov();
    ChooseCar();
    // The echo of the car choice readies the node; alone, the agreement is
    // skipped and the race settings follow.
    ASSERT_TRUE(harness.RunUntil([] { return gGameMode == kModeRaceLoad; }, 30));
    EXPECT_EQ(gCarSyncState, kSyncAgreed) << "straight to agreed without the linked cabinets";
    EXPECT_EQ(gRaceSettingsApplied, 1);
    EXPECT_FALSE(gCarSelectHead);
    EXPECT_TRUE(IsLogoShown());
    EXPECT_NE(Fov(), selectFov) << "back to the race's view";
}

// Linked play shows 27 text blits instead. Once the car is chosen and the timer hits 0, the screen
// moves to exchanging choices.
TEST_F(CarSelectTest, LinkedPlayersWaitForOthers)
{
    Enter(false);
    EXPECT_EQ(gTextBlits.size(), 18u + 9u) << "WAITING FOR OTHERS, TO CHOOSE";
    ChooseCar();
    SetTimer(0);
    harness.Frame();
    EXPECT_EQ(gCarSyncState, kSyncExchanging);
}

TEST_F(CarSelectTest, TheTrackNameIsSpoken1001MsAfterTheTrackChoice)
{
    gTrackIndex = 3;
    Enter();
    gTrackIndex = 3;
    gTrackChosenTime = SelectClock();
    // The 1000 ms frame's sounds are drained, so only what the 1001 ms frame says is searched.
    // Clearing gTrackChosenTime keeps the name from being spoken again.
    harness.Frame(1000.0);
    harness.sounds.Take();
    harness.Frame(1.0);
    const auto words = harness.sounds.Words();
    EXPECT_NE(std::find(words.begin(), words.end(), 0x80ed), words.end());
    EXPECT_EQ(gTrackChosenTime, 0u);
}

TEST_F(CarSelectTest, TheTransmissionPicturesFallIntoPlaceTheChosenOneHigher)
{
    Enter();
    test::FakeControls::SetWheelItem(0, 2);
    RunTo(1001);
    PressPedal();
    ASSERT_EQ(gCarChosen, 1);
    // Picks the transmission picture by user_word: 0 automatic, 1 manual.
    const auto find = [](std::int64_t user) -> Blit* {
        for (const BlitPtr& blit : GetBlitList()) {
            if (blit->user_word == user &&
                (blit->texture == "AUTOTRANS" || blit->texture == "MANUAL")) {
                return blit.get();
            }
        }
        return nullptr;
    };
    Blit* automatic = find(0);
    Blit* manual = find(1);
    ASSERT_NE(automatic, nullptr);
    ASSERT_NE(manual, nullptr);
    const ScreenLayout& l = gScreenLayout43;
    float last = automatic->y;
    // The automatic picture starts above the window and never rises during 60 frames. Then the
    // previewed one is unfaded and sits 25 layout units above the faded manual, at least 105 units
    // above centre. The pedal hides the manual one.
    EXPECT_LT(last, 0.0f) << "starts above the window";
    for (int i = 0; i < 60; ++i) {
        harness.Frame();
        EXPECT_GE(automatic->y, last);
        last = automatic->y;
    }
    ASSERT_EQ(gAutoTransmission, 1);
    EXPECT_EQ(automatic->fade, 0);
    EXPECT_EQ(manual->fade, 144);
    EXPECT_NEAR(manual->y - automatic->y, 25.0f * l.scale_y, 0.001f);
    EXPECT_LE(automatic->y, l.centre_y - 105.0f * l.scale_y);
    EXPECT_EQ(manual->hidden, 0);
    PressPedal();
    ASSERT_EQ(gTransmissionChosen, 1);
    EXPECT_EQ(manual->hidden, 1) << "only the chosen one stays";
    EXPECT_EQ(automatic->hidden, 0);
}

// Car 0 has two texture sets. An index past its list, a negative index or a car with no entry
// gives -1 without adding an entry. Two lookups for car 5 log only one warning.
TEST(CarColourTextureSets, MissingCarsAndColoursPaintWithTheirOwnTextures)
{
    test::LogCapture log;
    gCarColourTextureSets.clear();
    gCarColourTextureSets[0] = {10, 11};
    EXPECT_EQ(CarColourTextureSet(0, 1), 11);
    EXPECT_EQ(CarColourTextureSet(0, 2), -1) << "a short list";
    EXPECT_EQ(CarColourTextureSet(0, -1), -1);
    EXPECT_EQ(CarColourTextureSet(5, 0), -1) << "a car the job never delivered";
    EXPECT_EQ(CarColourTextureSet(5, 3), -1);
    EXPECT_EQ(gCarColourTextureSets.count(5), 0u) << "a lookup adds nothing";
    const std::string text = log.Text();
    std::size_t warnings = 0;
    // Counts each occurrence of "Car 5 " in the captured log.
    for (std::size_t at = text.find("Car 5 "); at != std::string::npos;
         at = text.find("Car 5 ", at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 1u) << "logged once per car";
    // Leaves the shared map empty and car select reset for the tests that follow in this process.
    gCarColourTextureSets.clear();
    ResetCarSelect();
}

// Colours 0–8 have names; 9 and 255 both give the unknown placeholder.
TEST(CarColourName, NamesAndTheUnknown)
{
    const std::vector<std::string> names{"RED",  "GREEN", "BLUE",   "PURPLE", "YELLOW",
                                         "TEAL", "BLACK", "ORANGE", "WHITE"};
    for (std::size_t c = 0; c < names.size(); ++c) {
        EXPECT_EQ(CarColourName(static_cast<std::uint8_t>(c)), names[c]);
    }
    EXPECT_STREQ(CarColourName(9), "??????");
    EXPECT_STREQ(CarColourName(255), "??????");
}

} // namespace
} // namespace cvn
