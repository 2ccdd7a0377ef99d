// The handler registry's priority and run counting, the tick numbers and the
// output's pacing, on fake handlers and a fake clock.
#include "audio/AudioCommandDispatcher.h"
#include "audio/AudioHandler.h"
#include "audio/AudioHandlerRegistry.h"
#include "audio/AudioTickTimer.h"
#include "audio/OutputPacing.h"

#include "support/FakeThreadClock.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cvn {
namespace {

// Records every start, run and stop in a shared journal, and can be told to throw from Start or
// Run. A successful Run calls ConsumeRun itself; a throwing Run skips it, so any run consumed
// after a throw was consumed by the registry.
class FakeHandler final : public AudioHandler
{
public:
    FakeHandler(uint8_t id, std::vector<std::string>& journal) : AudioHandler(id), journal_(journal)
    {
    }
    void Start(AudioCommandDispatcher&) override
    {
        journal_.push_back("start " + std::to_string(Id()));
        if (failStart) {
            throw std::runtime_error("no start");
        }
    }
    void Run(AudioHandler& defaultHandler) override
    {
        journal_.push_back("run " + std::to_string(Id()) + " default " +
                           std::to_string(defaultHandler.Id()));
        if (failRun) {
            throw std::runtime_error("boom");
        }
        ConsumeRun();
    }
    void Stop() override { journal_.push_back("stop " + std::to_string(Id())); }

    bool failStart = false;
    bool failRun = false;

private:
    std::vector<std::string>& journal_;
};

class Registry : public testing::Test
{
protected:
    // Registering in the order 1, 4, 9, 6, 7, 2 separates registration order from ID order. The
    // unique_ptrs keep each handler at a fixed address while the vector grows, because the
    // registry holds references to them.
    Registry()
    {
        for (uint8_t id : {1, 4, 9, 6, 7, 2}) {
            handlers.push_back(std::make_unique<FakeHandler>(id, journal));
            registry.Register(*handlers.back());
        }
    }
    // Every registered handler here is a FakeHandler, so this downcast matches the real type.
    FakeHandler& Handler(uint8_t id) { return static_cast<FakeHandler&>(registry.Find(id)); }
    // Returns the journal and leaves it empty for the next check.
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
    AudioCommandDispatcher dispatcher;
    AudioHandlerRegistry registry{dispatcher};
    std::vector<std::unique_ptr<FakeHandler>> handlers;
};

// RunNext with nothing pending does nothing. The handlers are woken as 6, 9, 1 but run as 1, 9, 6,
// which is registration order. Each run receives handler 1 as its default.
TEST_F(Registry, RunsTheFirstPendingHandlerInRegistrationOrder)
{
    EXPECT_FALSE(registry.AnyPending());
    registry.RunNext();
    EXPECT_TRUE(journal.empty());
    Handler(6).Wake();
    Handler(9).Wake();
    Handler(1).Wake();
    EXPECT_TRUE(registry.AnyPending());
    registry.RunNext();
    registry.RunNext();
    registry.RunNext();
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"run 1 default 1", "run 9 default 1", "run 6 default 1"}));
    EXPECT_FALSE(registry.AnyPending());
}

// One wake plus two extra runs: the first RunNext takes an extra run and leaves the wake pending;
// the next two take the other extra run and then the wake. ConsumeRun at zero stays at zero.
TEST_F(Registry, AnExtraRunIsConsumedBeforeAWake)
{
    FakeHandler& effects = Handler(6);
    effects.Wake();
    effects.AddExtraRun();
    effects.AddExtraRun();
    registry.RunNext();
    EXPECT_EQ(effects.ExtraRunCount(), 1u);
    EXPECT_EQ(effects.WakeCount(), 1u) << "still pending";
    registry.RunNext();
    registry.RunNext();
    EXPECT_EQ(effects.WakeCount(), 0u);
    EXPECT_EQ(TakeJournal().size(), 3u);
    effects.ConsumeRun();
    EXPECT_EQ(effects.WakeCount(), 0u) << "never below 0";
}

// Two wakes, and each Run throws. The registry logs the handler ID with the message and still
// consumes that run, so the count drops from 2 to 1, and the second throw clears it.
TEST_F(Registry, AnExceptionInRunIsLoggedAndItsRunConsumed)
{
    test::LogCapture log;
    Handler(7).failRun = true;
    Handler(7).Wake();
    Handler(7).Wake();
    registry.RunNext();
    EXPECT_TRUE(log.Contains("[E] Audio handler 7 error: boom")) << log.Text();
    EXPECT_EQ(Handler(7).WakeCount(), 1u);
    registry.RunNext();
    EXPECT_FALSE(registry.AnyPending());
}

// The message for a missing ID is fixed and does not name the ID.
TEST_F(Registry, FindNamesAMissingHandler)
{
    EXPECT_EQ(registry.Find(9).Id(), 9);
    try {
        registry.Find(5);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid audio command handler requested");
    }
}

// Handlers start in registration order. When 9 throws, only 1 and 4, which had started, are
// stopped, and 6, 7 and 2 are never started. A full start and stop then gives 6 + 6 = 12 entries,
// ending with 2, the last one registered.
TEST_F(Registry, AFailedStartStopsWhatHadStarted)
{
    Handler(9).failStart = true;
    EXPECT_THROW(registry.StartAll(), std::runtime_error);
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"start 1", "start 4", "start 9", "stop 1", "stop 4"}));
    Handler(9).failStart = false;
    registry.StartAll();
    registry.StopAll();
    const std::vector<std::string> all = TakeJournal();
    EXPECT_EQ(all.back(), "stop 2");
    EXPECT_EQ(all.size(), 12u);
}

// Resume and poll at time 0 reports tick 0. At 3,999,999 ns there is still no new tick; at
// 4,000,000 ns tick 1 is reported. At 12 ms the next poll reports tick 3, and tick 2 is never
// seen. While paused, no ticks are reported. Resume starts again at tick 0, and an immediate pause
// and resume does not report tick 0 a second time.
TEST(TickTimer, CountsFourMillisecondTicksAndStartsAgainAtZeroAfterResume)
{
    test::FakeThreadClock clock;
    AudioTickTimer timer(clock);
    std::vector<int64_t> ticks;
    const AudioTickTimer::TickCallback record = [&](int64_t tick) {
        ticks.push_back(tick);
    };
    timer.Resume();
    timer.Poll(record);
    clock.Advance(3999999);
    timer.Poll(record);
    clock.Advance(1);
    timer.Poll(record);
    clock.Advance(8000000);
    timer.Poll(record);
    EXPECT_EQ(ticks, (std::vector<int64_t>{0, 1, 3})) << "a tick missed between polls is lost";
    EXPECT_EQ(timer.CurrentTick(), 3);
    timer.Pause();
    clock.Advance(4000000);
    timer.Poll(record);
    EXPECT_EQ(ticks.size(), 3u) << "paused";
    timer.Resume();
    timer.Poll(record);
    EXPECT_EQ(ticks.back(), 0) << "resumed at tick 0";
    timer.Pause();
    timer.Resume();
    timer.Poll(record);
    EXPECT_EQ(ticks.size(), 4u) << "tick 0 again is not a new tick";
}

// Each clock read advances 10,000 ns. The block period of 64/22050 s is about 2,902,494 ns, so a
// share of a tenth sleeps about 290.249 µs. The rest is spun until the full period passes,
// overshooting by fewer than three reads. An early block raises the share by 0.01, to 0.11.
TEST(OutputPacing, AnEarlyBlockSleepsItsShareThenSpins)
{
    test::FakeThreadClock clock;
    clock.stepPerRead = 10000;
    const int64_t start = clock.now;
    const double share = PaceOutputBlock(clock, start, kInitialOutputSleepShare);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_NEAR(clock.sleeps[0], 290.249, 0.01) << "a tenth of 64/22050 s";
    EXPECT_GE(static_cast<double>(clock.now - start), 2902494.3);
    EXPECT_LT(clock.now - start, 2902494 + 30000);
    EXPECT_DOUBLE_EQ(share, 0.11);
}

// A 3 ms oversleep is longer than the 2.9 ms period, so each block is late and the share drops by
// 0.2. 0.19 is clamped to 0, not -0.01. An early block adds 0.01, and 0.985 + 0.01 is capped at
// 0.99.
TEST(OutputPacing, ConstantOversleepDrivesTheShareToZeroInStepsOfPointTwo)
{
    test::FakeThreadClock clock;
    clock.oversleepNs = 3000000;
    double share = 0.99;
    const double expected[] = {0.79, 0.59, 0.39, 0.19, 0.0, 0.0};
    for (double next : expected) {
        share = PaceOutputBlock(clock, clock.now, share);
        EXPECT_NEAR(share, next, 1e-12);
    }
    clock.oversleepNs = 0;
    clock.stepPerRead = 100000;
    share = PaceOutputBlock(clock, clock.now, share);
    EXPECT_NEAR(share, 0.01, 1e-12) << "an early block raises it again";
    share = 0.985;
    share = PaceOutputBlock(clock, clock.now, share);
    EXPECT_EQ(share, 0.99) << "never above 0.99";
}

} // namespace
} // namespace cvn
