// The dispatcher between game threads and the audio thread.
#include "audio/AudioCommandDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// SetNotify must not return while an earlier callback is still running on another thread; if it
// did, finished would still be false when checked.
TEST(DispatcherThreads, SetNotifyWaitsOutACallInProgress)
{
    AudioCommandDispatcher dispatcher;
    dispatcher.RegisterHandler(kAudioControlHandlerId);
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    // The 100 ms sleep between the two flags keeps the callback running long enough for the main
    // thread's SetNotify to arrive mid-call.
    dispatcher.SetNotify([&](uint8_t) {
        entered = true;
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    std::thread sender([&] { dispatcher.Send(0x8000); });
    // Spin until the sender thread is inside the callback, so a call is known to be in progress.
    while (!entered.load()) {
        std::this_thread::yield();
    }
    dispatcher.SetNotify({});
    EXPECT_TRUE(finished.load()) << "the old callback ran to its end first";
    sender.join();
}

// Two threads send while a third pops from the same buffer; every send must notify exactly once,
// but the test only bounds how many commands the reader drains.
TEST(DispatcherThreads, TwoSendersAndADrainingReaderShareTheRing)
{
    AudioCommandDispatcher dispatcher;
    AudioCommandBuffer* buffer = dispatcher.RegisterHandler(kSoundEffectHandlerId);
    std::atomic<int> notified{0};
    dispatcher.SetNotify([&](uint8_t id) {
        EXPECT_EQ(id, kSoundEffectHandlerId);
        notified.fetch_add(1);
    });
    constexpr int kPerSender = 2000;
    std::atomic<int> drained{0};
    std::atomic<bool> sending{true};
    std::thread reader([&] {
        // After the senders stop, the reader keeps popping until the buffer is empty, which the
        // last expectation relies on.
        while (sending.load() || buffer->NotEmpty()) {
            if (std::optional<AudioCommand> command = buffer->Pop()) {
                EXPECT_EQ(command->code, 2);
                drained.fetch_add(1);
            }
        }
    });
    std::vector<std::thread> senders;
    for (uint16_t sender = 0; sender < 2; ++sender) {
        // sender is captured by value so each thread keeps its own argument after the loop
        // variable moves on.
        senders.emplace_back([&, sender] {
            for (int i = 0; i < kPerSender; ++i) {
                dispatcher.SendCommand({.code = 0x801b, .args = {sender}, .argCount = 1});
            }
        });
    }
    for (std::thread& thread : senders) {
        thread.join();
    }
    // Cleared only after both senders have joined, so the reader cannot finish while a command may
    // still be pushed.
    sending = false;
    reader.join();
    EXPECT_EQ(notified.load(), 2 * kPerSender);
    EXPECT_LE(drained.load(), 2 * kPerSender);
    EXPECT_GT(drained.load(), 0);
    EXPECT_FALSE(buffer->NotEmpty());
}

} // namespace
} // namespace cvn
