// Both threads send under the simulation mutex: the simulation thread's tick
// (status, group agreement, car states) and the main thread's game update
// (events, message drain) share the link's rings and records.
#include "LinkTestKit.h"
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/SimulationThread.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace cvn {
namespace {

TEST(LinkThreads, BothThreadsSendUnderTheMutex)
{
    test::ResetRaceModules();
    test::StartLink(0);
    std::mutex mutex;
    std::atomic<int> ticks{0};
    std::atomic<int> unlocked{0};
    gCarState[0].place_state = -1;
    SetGameMode(kModeRace);
    // Each simulation tick runs status, group, race settings, car state and a drain. It counts any
    // tick that finds the mutex not held by this thread.
    SimulationThread simulation(&mutex, [&] {
        unlocked += SimulationMutexHeldHere() ? 0 : 1;
        UpdateLinkStatus();
        static_cast<void>(UpdateLinkGroup(2, -1));
        BroadcastRaceSettings();
        PackCarState(0, ticks.load());
        static_cast<void>(ProcessLinkMessages(true));
        ++ticks;
    });
    simulation.Start();
    // Runs at least 300 frames and keeps going until the simulation has ticked 40 times, so both
    // threads interleave on the shared rings.
    for (int frame = 0; frame < 300 || ticks.load() < 40; ++frame) {
        // The whole frame body runs under the lock, and the clock moves 3 ms each frame.
        SimulationLock lock(mutex);
        unlocked += SimulationMutexHeldHere() ? 0 : 1;
        gGameClockMs.fetch_add(3);
        SendLinkHeartbeat(true);
        const LinkEventItem items[] = {{1, 0}, {2, 1}, {11, 0}};
        SendLinkEvent(kViewChange, items);
        static_cast<void>(ProcessLinkMessages(false));
    }
    // The thread is stopped before the final drains, so only the main thread touches the rings
    // afterwards.
    simulation.Stop();
    EXPECT_EQ(unlocked.load(), 0);
    EXPECT_GE(ticks.load(), 40);
    static_cast<void>(ProcessLinkMessages(false));
    static_cast<void>(ProcessLinkMessages(true));
    ResetLinkMessages();
    ResetLinkStatus();
    EXPECT_EQ(LivePacketCount(), 0);
}

} // namespace
} // namespace cvn
