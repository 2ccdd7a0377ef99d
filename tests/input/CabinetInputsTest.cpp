// The game's cabinet input words and lamps over the active device.
#include "input/InputFixture.h"

namespace cvn {
namespace {

using test::JoyAxis;
using test::JoyButton;
using test::PadAxis;
using test::PadButton;
using test::PadDesc;
using test::Pump;
using test::VirtualDevice;
using test::WheelDesc;

using test::kWheelClutchAxis;
using test::kWheelGear2;
using test::kWheelGear3;
using test::kWheelReverse;

using CabinetInputsTest = test::InputFixture;

TEST_F(CabinetInputsTest, NothingConnectedGivesZeros)
{
    // Before the game published the manager, sampling does nothing.
    gAccelerator.store(0.25f);
    SampleCabinetInputs();
    EXPECT_EQ(gAccelerator.load(), 0.25f);

    ResetCabinetInputs();
    ASSERT_EQ(gInputManager, &manager);
    SampleCabinetInputs();
    EXPECT_EQ(gAccelerator.load(), 0.0f);
    EXPECT_EQ(gAccelerator4096.load(), 0);
    EXPECT_EQ(gBrakeValue.load(), 0.0f);
    EXPECT_EQ(gClutchValue.load(), 0.0f);
    EXPECT_EQ(gWheelValue.load(), 0.0f);
    EXPECT_EQ(SampleBrake(), 0);
    ReadGearSelection();
    EXPECT_EQ(gGearSelection, 0);
    gAutoTransmission = 0;
    uint16_t gear = 99;
    int16_t automatic = 99;
    EXPECT_EQ(GetPlayerGear(&gear, &automatic), 0);
    EXPECT_EQ(gear, 0);
    EXPECT_EQ(automatic, 0);
    ReadSwitches(2);
    EXPECT_EQ(gSwitchWord0, 0u);
    EXPECT_EQ(gSwitchWord1, 0u);
}

TEST_F(CabinetInputsTest, GearSelection)
{
    ResetCabinetInputs();
    VirtualDevice wheel(WheelDesc());
    VirtualDevice pad(PadDesc());
    Pump(manager);
    uint16_t gear = 0;

    // Manual, a wheel on its H-shifter holding gear2 and gear3: the lower wins.
    gAutoTransmission = 0;
    Send(JoyButton(wheel.Id(), kWheelGear3, true));
    Send(JoyButton(wheel.Id(), kWheelGear2, true));
    ReadGearSelection();
    EXPECT_EQ(gGearSelection, 2);
    // The clutch pedal half down.
    Send(JoyAxis(wheel.Id(), kWheelClutchAxis, 0));
    SampleCabinetInputs();
    EXPECT_EQ(GetPlayerGear(&gear, nullptr), 2048);
    EXPECT_EQ(gear, 2);
    EXPECT_EQ(gClutch4096, 2048);

    // Automatic: gear 4 and no clutch, reverse while held.
    gAutoTransmission = 1;
    int16_t automatic = 0;
    EXPECT_EQ(GetPlayerGear(&gear, &automatic), 0);
    EXPECT_EQ(gear, kGearOutAutomatic);
    EXPECT_EQ(automatic, 1);
    Send(JoyButton(wheel.Id(), kWheelReverse, true));
    EXPECT_EQ(GetPlayerGear(&gear, &automatic), 0);
    EXPECT_EQ(gear, kGearOutReverse);
    ReadGearSelection();
    EXPECT_EQ(gGearSelection, 2) << "a wheel keeps its gear while reverse is held";

    // A pad holding gear_reverse in manual.
    gAutoTransmission = 0;
    Send(PadButton(pad.Id(), SDL_CONTROLLER_BUTTON_B, true));
    ReadGearSelection();
    EXPECT_EQ(gGearSelection, 255);
    GetPlayerGear(&gear, nullptr);
    EXPECT_EQ(gear, kGearOutReverse);
    Send(PadButton(pad.Id(), SDL_CONTROLLER_BUTTON_B, false));
    ReadGearSelection();
    EXPECT_EQ(gGearSelection, 1);
}

TEST_F(CabinetInputsTest, PedalsInTheGamesFixedPointForm)
{
    ResetCabinetInputs();
    VirtualDevice pad(PadDesc());
    Pump(manager);
    const std::pair<int16_t, int16_t> cases[] = {
        {32766, 4096}, // 0.99997: rounds up to full
        {0, 0},
        {16384, 2048}, // 0.500015
        {8, 1},
    };
    for (auto [raw, expected] : cases) {
        Send(PadAxis(pad.Id(), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, raw));
        Send(PadAxis(pad.Id(), SDL_CONTROLLER_AXIS_TRIGGERLEFT, raw));
        SampleCabinetInputs();
        EXPECT_EQ(gAccelerator4096.load(), expected) << raw;
        EXPECT_EQ(gAccelerator.load(), manager.Accelerator()) << raw;
        EXPECT_EQ(SampleBrake(), expected) << raw;
        EXPECT_EQ(gBrake4096, expected) << raw;
    }
    Send(PadAxis(pad.Id(), SDL_CONTROLLER_AXIS_LEFTX, 32767));
    SampleCabinetInputs();
    EXPECT_EQ(gWheelValue.load(), 1.0f);
}

TEST_F(CabinetInputsTest, LampsDriveThePadLeds)
{
    // Without a published manager the lamp word still works.
    EXPECT_EQ(SetLamps(0x100), 0x100u);
    EXPECT_EQ(SetLamps(-257), 0u);

    ResetCabinetInputs();
    VirtualDevice pad(PadDesc());
    VirtualDevice wheel(WheelDesc());
    Pump(manager);
    const std::array<int, 3> on{32, 16, 0};
    const std::array<int, 3> off{0, 0, 0};

    EXPECT_EQ(SetLamps(0x100), 0x100u);
    EXPECT_EQ(pad.Led(), on);
    // A mask that keeps lamp 0x100 leaves the LED alone.
    EXPECT_EQ(SetLamps(0x10), 0x110u);
    EXPECT_EQ(SetLamps(-17), 0x100u);
    EXPECT_EQ(pad.Led(), on);
    EXPECT_EQ(SetLamps(0x88), 0x188u);
    // -505 clears 0x1f8, the LED lamp among them.
    EXPECT_EQ(SetLamps(-505), 0u);
    EXPECT_EQ(pad.Led(), off);
    // Lighting another lamp leaves the LED off.
    EXPECT_EQ(SetLamps(0x10), 0x10u);
    EXPECT_EQ(pad.Led(), off);
    EXPECT_EQ(SetLamps(0), 0x10u);
    EXPECT_EQ(LampBits.load(), 0x10u);
    // A wheel has no LED the game drives.
    EXPECT_EQ(wheel.Led(), (std::array<int, 3>{-1, -1, -1}));
}

TEST_F(CabinetInputsTest, TheManagerGoesWithItsOwner)
{
    ResetCabinetInputs();
    ASSERT_EQ(gInputManager, &manager);
    {
        std::mutex other;
        InputManager second(&config, other, temp / "none.txt");
        EXPECT_EQ(InputManager::GetRegistered(), &second);
        ResetCabinetInputs();
        EXPECT_EQ(gInputManager, &second);
    }
    EXPECT_EQ(gInputManager, nullptr);
    EXPECT_EQ(InputManager::GetRegistered(), nullptr);
}

} // namespace
} // namespace cvn
