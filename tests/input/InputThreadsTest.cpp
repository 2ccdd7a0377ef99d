// Hot-plug, events and lamps on the main thread while the simulation thread
// samples the active device under the simulation mutex, as the game runs them.
#include "input/InputFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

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

using Clock = std::chrono::steady_clock;
// The run lasts at least kRunTime and goes on until both threads have done
// their share, which a busy machine may take longer for; kPatience ends a run
// whose threads never get there.
constexpr auto kRunTime = std::chrono::seconds(5);
constexpr auto kPatience = std::chrono::seconds(60);
constexpr int kMinRounds = 10;
constexpr int kMinTicks = 100;
constexpr auto kTick = std::chrono::milliseconds(5);

using InputThreadsTest = test::InputFixture;

TEST_F(InputThreadsTest, HotPlugWhileTheSimulationSamples)
{
    ResetCabinetInputs();
    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    std::thread simulation([&] {
        while (!stop.load()) {
            {
                std::lock_guard lock(simulationMutex);
                SampleCabinetInputs();
                gWheelPosition.store(UpdateWheelPosition());
                SetLamps(ticks.load() % 2 == 0 ? 0x100 : -257);
            }
            ticks.fetch_add(1);
            std::this_thread::sleep_for(kTick);
        }
    });

    const Clock::time_point start = Clock::now();
    const auto running = [&](int rounds) {
        const auto elapsed = Clock::now() - start;
        return elapsed < kRunTime ||
               ((rounds <= kMinRounds || ticks.load() <= kMinTicks) && elapsed < kPatience);
    };
    int rounds = 0;
    while (running(rounds)) {
        manager.BeginFrame();
        VirtualDevice wheel(WheelDesc());
        VirtualDevice pad(PadDesc());
        Pump(manager);
        for (int16_t raw = -32768; raw < 32000; raw += 4000) {
            Send(JoyAxis(wheel.Id(), 0, raw));
            Send(JoyAxis(wheel.Id(), 2, raw));
            Send(PadAxis(pad.Id(), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, raw));
            Send(PadButton(pad.Id(), SDL_CONTROLLER_BUTTON_A, raw > 0));
            Send(JoyButton(wheel.Id(), 4, raw > 0));
            SetLamps(raw > 0 ? 0x100 : -505);
            std::this_thread::yield();
        }
        if (rounds % 2 == 0) {
            pad.Detach();
            Pump(manager);
            Send(JoyAxis(wheel.Id(), 0, 16000));
        }
        wheel.Detach();
        pad.Detach();
        Pump(manager);
        ++rounds;
    }
    stop.store(true);
    simulation.join();

    EXPECT_GT(rounds, kMinRounds);
    EXPECT_GT(ticks.load(), kMinTicks);
    EXPECT_EQ(manager.DeviceCount(), 0u);
    // Everything unplugged: the fallback answers.
    SampleCabinetInputs();
    EXPECT_EQ(gAccelerator.load(), 0.0f);
    EXPECT_EQ(gAccelerator4096.load(), 0);
    EXPECT_EQ(gBrakeValue.load(), 0.0f);
    EXPECT_EQ(gClutchValue.load(), 0.0f);
    EXPECT_EQ(gWheelValue.load(), 0.0f);
    EXPECT_EQ(manager.Gear(), 0);
    EXPECT_FALSE(manager.IsHeld(0xFFFFFFFF));
}

} // namespace
} // namespace cvn
