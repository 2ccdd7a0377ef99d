// Devices arriving and leaving through SDL's virtual joysticks, and hand-built
// events routed to them.
#include "core/TomlDocument.h"
#include "input/ControllerInputDevice.h"
#include "input/InputFixture.h"
#include "input/JoystickInputDevice.h"

namespace cvn {
namespace {

using test::DeviceEvent;
using test::JoyAxis;
using test::JoyButton;
using test::JoyHat;
using test::PadAxis;
using test::PadButton;
using test::PadDesc;
using test::Pump;
using test::VirtualDevice;
using test::VirtualDeviceDesc;
using test::WheelDesc;

using test::kWheelAcceleratorAxis;
using test::kWheelGear3;
using test::kWheelGearDown;
using test::kWheelGearUp;
using test::kWheelRadio;
using test::kWheelReverse;

constexpr uint16_t kStickVendor = 0x3333;
constexpr uint16_t kStickProduct = 0x0001;
const std::string kStickIdentifier = "3333-0001";

VirtualDeviceDesc StickDesc()
{
    return {SDL_JOYSTICK_TYPE_UNKNOWN, "Virtual Stick", kStickVendor, kStickProduct, 2, 4, 1, {}};
}

class InputManagerTest : public test::InputFixture
{
protected:
    // Generic sticks: button 0 start, 1 accelerator, 2 gear_reverse, 3 none.
    void BindStick()
    {
        JoystickMapping mapping{"Virtual Stick", kStickIdentifier, {}, {}, {}};
        mapping.buttons = {{0, InputActionStart},
                           {1, InputActionAccelerator},
                           {2, InputActionGearReverse},
                           {3, InputActionNone}};
        config.joysticks.insert_or_assign(kStickIdentifier, mapping);
    }
    static std::vector<std::unique_ptr<VirtualDevice>> Sticks(int count)
    {
        std::vector<std::unique_ptr<VirtualDevice>> sticks;
        for (int i = 0; i < count; ++i) {
            sticks.push_back(std::make_unique<VirtualDevice>(StickDesc()));
        }
        return sticks;
    }
    void Press(SDL_JoystickID id, uint8_t button)
    {
        Send(JoyButton(id, button, true));
        Send(JoyButton(id, button, false));
    }
};

TEST_F(InputManagerTest, NothingConnectedAnswersFromTheFallback)
{
    EXPECT_EQ(manager.DeviceCount(), 0u);
    EXPECT_EQ(Active().GetName(), "None");
    EXPECT_FALSE(manager.IsHeld(0xFFFFFFFF));
    EXPECT_EQ(manager.PressedBits(), 0u);
    EXPECT_EQ(manager.Accelerator(), 0.0f);
    EXPECT_EQ(manager.Wheel(), 0.0f);
    EXPECT_EQ(manager.Gear(), 0);
    EXPECT_FALSE(manager.UsesHShifter());
    // Keys reach the keyboard device, which never drives the game.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_q;
    Send(key);
    EXPECT_FALSE(manager.IsHeld(0xFFFFFFFF));
    // No mapping file: nothing said about one.
    EXPECT_FALSE(log.Contains("controller mappings")) << log.Text();
    EXPECT_EQ(InputManager::GetRegistered(), &manager);
}

TEST_F(InputManagerTest, AWheelIsNamedIdentifiedAndStartsAtRest)
{
    VirtualDevice wheel(WheelDesc());
    Pump(manager);
    ASSERT_EQ(manager.DeviceCount(), 1u);
    const InputDevice& device = manager.GetDevice(0);
    EXPECT_NE(dynamic_cast<const WheelInputDevice*>(&device), nullptr);
    EXPECT_TRUE(device.IsWheel());
    EXPECT_EQ(device.GetName(), "Wheel Pro");
    EXPECT_EQ(device.GetIdentifier(), "1234-ABCD");
    EXPECT_EQ(device.GetInstanceId(), wheel.Id());
    EXPECT_EQ(device.GetGear(), 1);
    EXPECT_TRUE(log.Contains("[I] SDL: Added wheel and pedal joystick \"Wheel Pro\" (ID: " +
                             std::to_string(wheel.Id()) + ")"))
        << log.Text();
    EXPECT_TRUE(log.Contains("[I] SDL: Haptics not available on device \"Wheel Pro\"."));
    // SDL reports every axis once the device is open: all at rest.
    EXPECT_EQ(manager.Accelerator(), 0.0f);
    EXPECT_EQ(manager.Brake(), 0.0f);
    EXPECT_EQ(manager.Clutch(), 0.0f);
    EXPECT_EQ(manager.Wheel(), 0.0f);
    // A new wheel starts from the default wheel mapping, named without the sign.
    EXPECT_EQ(config.joysticks.at("1234-ABCD").name, "Wheel Pro");
    EXPECT_EQ(config.joysticks.at("1234-ABCD").buttons.size(), 9u);

    wheel.SetAxis(kWheelAcceleratorAxis, -32768);
    Pump(manager);
    EXPECT_EQ(manager.Accelerator(), 1.0f);
}

TEST_F(InputManagerTest, ADeviceWithoutUsbIdsIsKeyedByItsGuid)
{
    for (auto [vendor, product] : {std::pair<uint16_t, uint16_t>{0, 0}, {0x1234, 0}, {0, 0xabcd}}) {
        VirtualDevice wheel(WheelDesc(vendor, product));
        Pump(manager);
        ASSERT_EQ(manager.DeviceCount(), 1u);
        EXPECT_EQ(manager.GetDevice(0).GetIdentifier(), wheel.GuidText());
        EXPECT_EQ(wheel.GuidText().size(), 32u);
        wheel.Detach();
        Pump(manager);
    }
}

TEST_F(InputManagerTest, TheDeviceThatAcceptsAnEventBecomesActive)
{
    BindStick();
    VirtualDevice first(WheelDesc());
    VirtualDevice second(WheelDesc());
    VirtualDevice stick(StickDesc());
    Pump(manager);
    ASSERT_EQ(manager.DeviceCount(), 3u);
    EXPECT_EQ(manager.GetDevice(0).GetIdentifier(), manager.GetDevice(1).GetIdentifier())
        << "identical wheels share one entry";

    Send(JoyButton(second.Id(), kWheelRadio, true));
    EXPECT_EQ(manager.ActiveIndex(), 1u);
    EXPECT_TRUE(manager.IsHeld(kControlRadio));
    // An unmapped button, an event of an unknown device, a stick drifting on an
    // unmapped axis, a window event: none takes the active role.
    Send(JoyButton(first.Id(), 3, true));
    Send(JoyButton(12345, kWheelRadio, true));
    Send(JoyAxis(stick.Id(), 1, 3000));
    Send(JoyButton(stick.Id(), 3, true));
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    Send(window);
    EXPECT_EQ(manager.ActiveIndex(), 1u);
    // A mapped axis reporting the value it had is still accepted.
    Send(JoyAxis(first.Id(), kWheelAcceleratorAxis, 32767));
    EXPECT_EQ(manager.ActiveIndex(), 0u);
    EXPECT_FALSE(manager.IsHeld(kControlRadio)) << "the bits are the active device's own";
    Send(JoyButton(stick.Id(), 0, true));
    EXPECT_EQ(manager.ActiveIndex(), 2u);
    EXPECT_TRUE(manager.IsHeld(kControlStart));
    // Adding a device leaves the active one alone (a stick: a wheel would take
    // the active role with the axis values SDL reports once it is open).
    VirtualDevice fourth(StickDesc());
    Pump(manager);
    ASSERT_EQ(manager.DeviceCount(), 4u);
    EXPECT_EQ(manager.ActiveIndex(), 2u);
}

TEST_F(InputManagerTest, RemovalsKeepTheIndexOrFallBackToTheFirstDevice)
{
    BindStick();
    // Three devices, the third active: unplugging the first leaves the index
    // out of range, so the first remaining device answers.
    {
        const auto sticks = Sticks(3);
        Pump(manager);
        Send(JoyButton(sticks[2]->Id(), 0, true));
        ASSERT_EQ(manager.ActiveIndex(), 2u);
        sticks[0]->Detach();
        Pump(manager);
        EXPECT_EQ(manager.ActiveIndex(), 0u);
        EXPECT_EQ(Active().GetInstanceId(), sticks[1]->Id());
        EXPECT_FALSE(manager.IsHeld(kControlStart));
        // Unplugging the active device when it is last.
        Send(JoyButton(sticks[2]->Id(), 0, true));
        ASSERT_EQ(manager.ActiveIndex(), 1u);
        sticks[2]->Detach();
        Pump(manager);
        EXPECT_EQ(manager.ActiveIndex(), 0u);
        EXPECT_EQ(Active().GetInstanceId(), sticks[1]->Id());
    }
    Pump(manager);
    ASSERT_EQ(manager.DeviceCount(), 0u);

    // Four devices, the third active: unplugging the first makes the former
    // fourth active.
    const auto sticks = Sticks(4);
    Pump(manager);
    Send(JoyButton(sticks[2]->Id(), 0, true));
    sticks[0]->Detach();
    Pump(manager);
    EXPECT_EQ(manager.ActiveIndex(), 2u);
    EXPECT_EQ(Active().GetInstanceId(), sticks[3]->Id());
}

TEST_F(InputManagerTest, HatDirectionsPressAndReleaseTheirActions)
{
    VirtualDevice other(WheelDesc());
    VirtualDevice wheel(WheelDesc());
    Pump(manager);
    const SDL_JoystickID id = wheel.Id();

    manager.BeginFrame();
    Send(JoyHat(id, 0, SDL_HAT_UP));
    EXPECT_EQ(manager.ActiveIndex(), 1u);
    EXPECT_TRUE(manager.IsHeld(kControlView2));

    // Up straight to right: up released and right pressed in the one event.
    manager.BeginFrame();
    Send(JoyHat(id, 0, SDL_HAT_RIGHT));
    EXPECT_EQ(Active().Held(), kControlView3);
    EXPECT_EQ(Active().Pressed(), kControlView3);
    EXPECT_EQ(Active().Released(), kControlView2);

    // A diagonal sets two directions.
    Send(JoyHat(id, 0, SDL_HAT_LEFTUP));
    EXPECT_EQ(Active().Held(), kControlView1 | kControlView2);
    Send(JoyHat(id, 0, SDL_HAT_CENTERED));
    EXPECT_EQ(Active().Held(), 0u);
    EXPECT_EQ(manager.Gear(), 1) << "directions step no gear";

    // Hats 8 and above, and a direction without a binding, are not accepted.
    Send(JoyButton(other.Id(), kWheelRadio, true));
    ASSERT_EQ(manager.ActiveIndex(), 0u);
    Send(JoyHat(id, 9, SDL_HAT_UP));
    Send(JoyHat(id, 8, SDL_HAT_LEFT));
    Send(JoyHat(id, 0, SDL_HAT_DOWN));
    EXPECT_EQ(manager.ActiveIndex(), 0u);
    // Hat 0 remembered down: leaving it for up presses view2 only.
    Send(JoyHat(id, 0, SDL_HAT_UP));
    EXPECT_EQ(manager.ActiveIndex(), 1u);
    EXPECT_EQ(Active().Held(), kControlView2);
}

TEST_F(InputManagerTest, SequentialGearsStepOnPressesOnly)
{
    VirtualDevice wheel(WheelDesc());
    Pump(manager);
    const SDL_JoystickID id = wheel.Id();
    for (int i = 0; i < 5; ++i) {
        Send(JoyButton(id, kWheelGearUp, true));
        EXPECT_EQ(manager.Gear(), std::min(2 + i, 4));
        Send(JoyButton(id, kWheelGearUp, false));
        EXPECT_EQ(manager.Gear(), std::min(2 + i, 4));
    }
    manager.ResetGears();
    EXPECT_EQ(manager.Gear(), 1);
    Press(id, kWheelGearDown);
    EXPECT_EQ(manager.Gear(), 0);
    Press(id, kWheelGearDown);
    EXPECT_EQ(manager.Gear(), 0);
    // A wheel reports its gear while reverse is held.
    Send(JoyButton(id, kWheelReverse, true));
    EXPECT_EQ(manager.Gear(), 0);
    EXPECT_TRUE(manager.IsHeld(kControlGearReverse));
}

TEST_F(InputManagerTest, PadsAndGenericSticksReport255WhileReverseIsHeld)
{
    BindStick();
    VirtualDevice pad(PadDesc());
    VirtualDevice stick(StickDesc());
    Pump(manager);
    ASSERT_EQ(manager.DeviceCount(), 2u);

    Send(PadButton(pad.Id(), SDL_CONTROLLER_BUTTON_A, true));
    EXPECT_EQ(manager.Gear(), 2);
    Send(PadButton(pad.Id(), SDL_CONTROLLER_BUTTON_B, true));
    EXPECT_EQ(manager.Gear(), kGearReverseHeld);
    Send(PadButton(pad.Id(), SDL_CONTROLLER_BUTTON_B, false));
    EXPECT_EQ(manager.Gear(), 2);

    Send(JoyButton(stick.Id(), 2, true));
    EXPECT_EQ(manager.Gear(), kGearReverseHeld);
    Send(JoyButton(stick.Id(), 2, false));
    EXPECT_EQ(manager.Gear(), 1);
}

TEST_F(InputManagerTest, TheHShifterIsOnAfterAGearButtonAndOffAfterASequentialShift)
{
    VirtualDevice wheel(WheelDesc());
    Pump(manager);
    const SDL_JoystickID id = wheel.Id();
    EXPECT_FALSE(manager.UsesHShifter());
    Send(JoyButton(id, kWheelGear3, true));
    EXPECT_TRUE(manager.UsesHShifter());
    EXPECT_EQ(manager.Gear(), 1) << "the H-shifter steps no sequential gear";
    Send(JoyButton(id, kWheelGear3, false));
    EXPECT_TRUE(manager.UsesHShifter());
    Press(id, kWheelGearUp);
    EXPECT_FALSE(manager.UsesHShifter());
    EXPECT_EQ(manager.Gear(), 2);
}

TEST_F(InputManagerTest, APressAndReleaseInOneFrameShowInBothWords)
{
    BindStick();
    VirtualDevice stick(StickDesc());
    Pump(manager);
    manager.BeginFrame();
    Send(JoyButton(stick.Id(), 1, true));
    EXPECT_EQ(manager.Accelerator(), 1.0f);
    Send(JoyButton(stick.Id(), 1, false));
    EXPECT_EQ(manager.Accelerator(), 0.0f);
    EXPECT_TRUE(manager.IsPressed(kControlAccelerator));
    EXPECT_TRUE(manager.IsReleased(kControlAccelerator));
    EXPECT_FALSE(manager.IsHeld(kControlAccelerator));
    manager.BeginFrame();
    EXPECT_EQ(manager.PressedBits(), 0u);
    EXPECT_FALSE(manager.IsReleased(kControlAccelerator));
}

TEST_F(InputManagerTest, APadIsAddedOnceAndRemovedOnce)
{
    VirtualDevice pad(PadDesc());
    Pump(manager);
    ASSERT_EQ(manager.DeviceCount(), 1u);
    EXPECT_NE(dynamic_cast<const ControllerInputDevice*>(&manager.GetDevice(0)), nullptr);
    EXPECT_EQ(manager.GetDevice(0).GetIdentifier(), "0F0D-00C1");
    EXPECT_TRUE(log.Contains(
        "[I] SDL: Added controller \"Virtual Pad\" (ID: " + std::to_string(pad.Id()) + ")"));
    EXPECT_TRUE(log.Contains("[I] SDL: Rumble not available on device \"Virtual Pad\"."));
    EXPECT_FALSE(log.Contains("already existed")) << log.Text();
    EXPECT_EQ(LogCount("SDL: Added"), 1u);

    // Its stick steers, its triggers drive the pedals.
    Send(PadAxis(pad.Id(), SDL_CONTROLLER_AXIS_LEFTX, -32768));
    EXPECT_EQ(manager.Wheel(), -1.0f);
    Send(PadAxis(pad.Id(), SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    EXPECT_EQ(manager.Brake(), 1.0f);
    // Joystick events of a pad are not its own.
    Send(JoyButton(pad.Id(), 0, true));
    EXPECT_EQ(manager.Gear(), 1);

    EXPECT_TRUE(config.Save());
    const TomlValue saved = ParseTomlFile(temp / "corvane.toml");
    const TomlValue& entry = toml::find(saved, "input", "gamepads", "0F0D-00C1");
    EXPECT_EQ(entry.comments()[0], " Virtual Pad");
    EXPECT_EQ(toml::find(entry, "buttons").as_table().size(), 11u);
    EXPECT_EQ(toml::find<std::string>(entry, "buttons", "a"), "gear_up");
    EXPECT_EQ(toml::find<std::string>(entry, "buttons", "dpright"), "view3");
    EXPECT_EQ(toml::find<std::string>(entry, "axes", "leftx", "input"), "wheel");
    EXPECT_EQ(toml::find<std::string>(entry, "axes", "righttrigger", "input"), "accelerator");

    // SDL reports the removal as a controller and as a joystick: one removal.
    pad.Detach();
    Pump(manager);
    EXPECT_EQ(manager.DeviceCount(), 0u);
    EXPECT_EQ(
        LogCount("SDL: Removed controller \"Virtual Pad\" (ID: " + std::to_string(pad.Id()) + ")"),
        1u);
    EXPECT_EQ(LogCount("[W] SDL: Received remove event for input that was never added previously "
                       "(ID: " +
                       std::to_string(pad.Id()) + ")"),
              1u);
}

TEST_F(InputManagerTest, RepeatedAndInvalidAddedEventsAddNothing)
{
    VirtualDevice stick(StickDesc());
    Pump(manager);
    ASSERT_EQ(manager.DeviceCount(), 1u);
    Send(DeviceEvent(SDL_JOYDEVICEADDED, 0));
    EXPECT_EQ(manager.DeviceCount(), 1u);
    EXPECT_TRUE(log.Contains("[W] SDL: Attempted to add an input device that already existed. "
                             "Ignoring... (ID: " +
                             std::to_string(stick.Id()) + ", Name: \"Virtual Stick\")"))
        << log.Text();
    Send(DeviceEvent(SDL_JOYDEVICEADDED, 7));
    EXPECT_TRUE(log.Contains("[E] SDL: Received an invalid joystick index when attempting to "
                             "determine if it was already detected: 7"));
    // A controller event for a joystick that is no controller does nothing.
    log.Clear();
    Send(DeviceEvent(SDL_CONTROLLERDEVICEADDED, 0));
    EXPECT_EQ(manager.DeviceCount(), 1u);
    EXPECT_EQ(log.Text(), "");
    // Removal of id -1 is ignored; a controller removal finds a joystick too.
    Send(DeviceEvent(SDL_JOYDEVICEREMOVED, -1));
    EXPECT_EQ(log.Text(), "");
    Send(DeviceEvent(SDL_CONTROLLERDEVICEREMOVED, stick.Id()));
    EXPECT_EQ(manager.DeviceCount(), 0u);
    EXPECT_TRUE(log.Contains("[I] SDL: Removed controller \"Virtual Stick\""));
}

TEST_F(InputManagerTest, ADeviceWorksOnItsOwnCopyAndWritesItBack)
{
    BindStick();
    VirtualDevice stick(StickDesc());
    Pump(manager);
    // Changes to the configuration while the device is connected are not seen.
    config.joysticks.at(kStickIdentifier).buttons[3] = InputActionAbort;
    Send(JoyButton(stick.Id(), 3, true));
    EXPECT_FALSE(manager.IsHeld(kControlAbort));
    config.joysticks.clear();
    stick.Detach();
    Pump(manager);
    ASSERT_TRUE(config.joysticks.contains(kStickIdentifier));
    EXPECT_EQ(config.joysticks.at(kStickIdentifier).buttons.at(3), InputActionNone);
    // A new generic joystick starts with an empty mapping.
    config.joysticks.clear();
    VirtualDevice fresh(StickDesc());
    Pump(manager);
    EXPECT_TRUE(config.joysticks.at(kStickIdentifier).buttons.empty());
}

// SDL's mapping file turns a generic stick into a game controller, also one that
// was plugged in before the file was loaded.
TEST(ControllerMappingFile, ALinuxMappingLineMakesAStickAController)
{
    test::SdlJoysticks sdl;
    test::TempDir temp;
    test::FakeDisplays displays{test::OneHdDisplay()};
    test::LogCapture log;
    Config config{temp / "corvane.toml"};
    std::mutex mutex;
    VirtualDeviceDesc desc = StickDesc();
    desc.name = "Mapped Stick";
    VirtualDevice early(desc);
    test::WriteFile(temp / "share/gamecontrollerdb.txt",
                    "# one pad\n" + early.GuidText() +
                        ",Mapped Stick,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,platform:Linux,\n");

    InputManager manager(&config, mutex, temp / "share/gamecontrollerdb.txt");
    EXPECT_TRUE(log.Contains("[I] SDL: Loaded 1 controller mappings")) << log.Text();
    Pump(manager);
    VirtualDevice late(desc);
    Pump(manager);
    ASSERT_EQ(manager.DeviceCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(dynamic_cast<const ControllerInputDevice*>(&manager.GetDevice(i)), nullptr) << i;
    }
    EXPECT_EQ(manager.GetDevice(0).GetInstanceId(), early.Id());
    EXPECT_FALSE(log.Contains("already existed")) << log.Text();
    manager.HandleEvent(PadButton(early.Id(), SDL_CONTROLLER_BUTTON_Y, true));
    EXPECT_TRUE(manager.IsHeld(kControlAbort));
}

} // namespace
} // namespace cvn
