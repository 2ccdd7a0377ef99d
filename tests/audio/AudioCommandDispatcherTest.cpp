// The command table, the dispatcher's checks and the handlers' rings.
#include "audio/AudioCommandDispatcher.h"
#include "audio/AudioCommandTable.h"

#include "support/LogCapture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace cvn {
namespace {

// The constructor registers a buffer for each of the four handler IDs before any test runs, so
// every word in the table has a ring to land in. The log capture is declared before the
// dispatcher, so it is built first and destroyed last.
class Dispatcher : public testing::Test
{
protected:
    Dispatcher()
    {
        for (uint8_t id :
             {kAudioControlHandlerId, kCarSoundHandlerId, kSoundEffectHandlerId, kMusicHandlerId}) {
            dispatcher.RegisterHandler(id);
        }
    }

    // Pops until the ring returns an empty optional, which leaves the ring empty and gives the
    // commands oldest first; AFullRingKeepsTheLast32 relies on that order. It is only called with
    // registered IDs, because FindBuffer gives nullptr for an unknown ID.
    std::vector<AudioCommand> Drain(uint8_t id)
    {
        std::vector<AudioCommand> commands;
        while (std::optional<AudioCommand> command = dispatcher.FindBuffer(id)->Pop()) {
            commands.push_back(*command);
        }
        return commands;
    }

    // Sums and empties all four rings. After the target ring has been drained, a nonzero count
    // means a command leaked elsewhere, and the emptying also resets every ring for the next loop
    // turn.
    std::size_t QueuedEverywhere()
    {
        std::size_t count = 0;
        for (uint8_t id :
             {kAudioControlHandlerId, kCarSoundHandlerId, kSoundEffectHandlerId, kMusicHandlerId}) {
            count += Drain(id).size();
        }
        return count;
    }

    test::LogCapture log;
    AudioCommandDispatcher dispatcher;
};

// One expected mapping: the incoming word, the handler whose ring must receive it, the exact
// argument count the dispatcher demands for it, and the sub-command code the handler sees in place
// of the word.
struct TableRow
{
    uint16_t word;
    uint8_t handler;
    uint8_t args;
    uint8_t subCommand;
};

// Both ends of every run of the table, and the words that share a sub-command.
constexpr TableRow kTableEdges[] = {
    {0x8000, 4, 0, 20},  {0x8001, 4, 0, 22},  {0x8002, 4, 0, 21}, {0x8003, 7, 0, 3},
    {0x8004, 4, 0, 13},  {0x8005, 4, 0, 8},   {0x8006, 4, 1, 2},  {0x8007, 4, 1, 0},
    {0x8008, 4, 0, 9},   {0x8009, 4, 0, 10},  {0x800a, 4, 0, 12}, {0x800b, 4, 0, 4},
    {0x800c, 4, 0, 5},   {0x800d, 4, 0, 23},  {0x800e, 4, 2, 24}, {0x800f, 7, 0, 4},
    {0x8010, 4, 0, 16},  {0x8013, 4, 0, 19},  {0x8014, 4, 1, 26}, {0x8015, 4, 1, 27},
    {0x8016, 4, 0, 29},  {0x8017, 4, 0, 28},  {0x8018, 4, 0, 28}, {0x8019, 6, 6, 0},
    {0x801a, 6, 0, 1},   {0x801b, 6, 1, 2},   {0x801c, 6, 3, 3},  {0x801d, 6, 3, 4},
    {0x801e, 6, 2, 5},   {0x801f, 6, 2, 6},   {0x8020, 4, 0, 28}, {0x8021, 4, 0, 28},
    {0x8022, 9, 0, 0},   {0x8023, 9, 2, 1},   {0x8024, 9, 3, 2},  {0x8025, 9, 1, 3},
    {0x8026, 9, 1, 4},   {0x8027, 4, 0, 28},  {0x8029, 4, 0, 28}, {0x802a, 6, 0, 131},
    {0x802d, 6, 0, 134}, {0x802e, 4, 0, 28},  {0x802f, 4, 0, 28}, {0x8030, 6, 7, 6},
    {0x8031, 9, 8, 6},   {0x8032, 9, 2, 5},   {0x8033, 9, 2, 7},  {0x8036, 9, 2, 10},
    {0x8037, 9, 1, 11},  {0x8038, 9, 2, 12},  {0x8039, 9, 4, 13}, {0x803a, 9, 2, 14},
    {0x803b, 9, 1, 15},  {0x803c, 7, 0, 5},   {0x805e, 7, 0, 39}, {0x805f, 6, 3, 8},
    {0x8074, 6, 3, 29},  {0x8075, 6, 2, 30},  {0x8082, 6, 2, 43}, {0x8083, 6, 0, 44},
    {0x80d1, 6, 0, 122}, {0x80d2, 6, 2, 123}, {0x80d3, 7, 0, 40}, {0x80d4, 6, 0, 125},
    {0x80d7, 6, 0, 128}, {0x80d8, 7, 0, 41},  {0x80d9, 7, 0, 42}, {0x80da, 6, 0, 133},
    {0x80db, 6, 0, 134}, {0x80dc, 7, 0, 43},  {0x80ed, 7, 0, 60}, {0x80ee, 6, 0, 135},
    {0x80f4, 6, 0, 141}, {0x80f5, 7, 0, 61},  {0x80fc, 7, 0, 68}, {0x80fd, 6, 0, 142},
    {0x80ff, 6, 0, 144},
};

// Each word's arguments are filled with distinct values 0x1000 + i, so a dropped, shifted or
// swapped argument shows as a mismatch. For example, 0x8019 needs 6 arguments, so it is sent with
// 0x1000 to 0x1005, and handler 6 must receive code 0 carrying those same six. QueuedEverywhere
// then proves that no other ring got a copy.
TEST_F(Dispatcher, EachWordReachesItsHandlerAsItsSubCommandWithItsArguments)
{
    for (const TableRow& row : kTableEdges) {
        // Only the first argCount entries of args are set, and the rest keep their default values.
        AudioCommand command{.code = row.word, .argCount = row.args};
        for (uint8_t i = 0; i < row.args; ++i) {
            command.args[i] = static_cast<uint16_t>(0x1000 + i);
        }
        dispatcher.SendCommand(command);
        const std::vector<AudioCommand> queued = Drain(row.handler);
        // std::hex makes the failure message show the word in hex.
        ASSERT_EQ(queued.size(), 1u) << std::hex << row.word;
        EXPECT_EQ(queued[0].code, row.subCommand) << std::hex << row.word;
        EXPECT_EQ(queued[0].argCount, row.args);
        EXPECT_EQ(queued[0].args, command.args);
        EXPECT_EQ(QueuedEverywhere(), 0u) << "only its own handler gets it";
    }
    // No error is logged across all the rows, so every table word passed the argument-count check.
    EXPECT_FALSE(log.Contains("[E]")) << log.Text();
}

// Words below 0x8000 and past 0x80ff are rejected alike. The message prints the value as four
// uppercase hex digits (0x0019 prints as "0x0019"), and nothing is queued.
TEST_F(Dispatcher, UnexpectedWordsAreLoggedAndDropped)
{
    for (uint16_t word : {0x0019, 0x8100, 0xFFFF, 0x0000}) {
        // The log is cleared on each turn, so one word's message cannot satisfy the check for the
        // next word.
        log.Clear();
        dispatcher.Send(word);
        EXPECT_TRUE(log.Contains(
            fmt::format("[E] Error: Received unexpected command value 0x{:04X}", word)))
            << log.Text();
        EXPECT_EQ(QueuedEverywhere(), 0u);
    }
}

TEST_F(Dispatcher, AWrongArgumentCountIsLoggedAndDropped)
{
    // 0x8019 expects 6 arguments; sending 5 logs both counts and queues nothing.
    dispatcher.SendCommand({.code = 0x8019, .argCount = 5});
    EXPECT_TRUE(log.Contains("[E] Error: Received command value 0x8019 with mismatched number of "
                             "arguments. Expected 6 but got 5"))
        << log.Text();
    // Send carries no arguments, so a word that expects 8 is rejected with "got 0".
    dispatcher.Send(0x8031);
    EXPECT_TRUE(log.Contains("Expected 8 but got 0"));
    EXPECT_EQ(QueuedEverywhere(), 0u);
}

// 33 commands go into a ring of kCapacity (32), carrying arguments 0 to 32. The oldest entry is
// overwritten, so the ring holds arguments 1 to 32 in order: index 0 holds 1, and index 31 holds
// 32.
TEST_F(Dispatcher, AFullRingKeepsTheLast32)
{
    for (uint16_t n = 0; n < 33; ++n) {
        dispatcher.SendCommand({.code = 0x801b, .args = {n}, .argCount = 1});
    }
    const std::vector<AudioCommand> queued = Drain(kSoundEffectHandlerId);
    ASSERT_EQ(queued.size(), AudioCommandBuffer::kCapacity);
    for (std::size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].args[0], i + 1) << "the first command is the one lost";
    }
}

// The callback runs once per queued command with the handler ID. Because it pops from that same
// ring, the dispatcher must already have released the ring's lock, or the test hangs instead of
// failing. 0x8000 goes to handler 4 as sub-command 20, 0x80d3 goes to handler 7 as sub-command 40,
// and 0x0001 is rejected and notifies no one.
TEST_F(Dispatcher, NotifyTellsTheHandlerOutsideTheRingLock)
{
    std::vector<uint8_t> notified;
    std::vector<AudioCommand> popped;
    dispatcher.SetNotify([&](uint8_t id) {
        notified.push_back(id);
        // Popping takes the ring's lock: this would hang inside it.
        popped.push_back(*dispatcher.FindBuffer(id)->Pop());
    });
    dispatcher.Send(0x8000);
    dispatcher.Send(0x80d3);
    dispatcher.Send(0x0001);
    EXPECT_EQ(notified, (std::vector<uint8_t>{4, 7}));
    ASSERT_EQ(popped.size(), 2u);
    EXPECT_EQ(popped[0].code, 20);
    EXPECT_EQ(popped[1].code, 40);
}

// With no buffers registered, even a valid word throws on the caller's thread. The message names
// the handler from the table, which is 4 for 0x8000. Using try and FAIL checks the exact text, not
// just the exception type.
TEST(DispatcherBuffers, AHandlerWithoutABufferThrowsOnTheSendingThread)
{
    AudioCommandDispatcher dispatcher;
    try {
        dispatcher.Send(0x8000);
        FAIL() << "no buffer for handler 4";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Attempted to find command buffer for unregistered handler ID: 4");
    }
}

// Get returns the dispatcher that is alive. Filling every slot leaves the first buffer's address
// unchanged, so buffers do not move as more are added. Re-registering an ID hands back the same
// buffer, now emptied. ID 99 then finds no free slot and throws, and its failed registration
// leaves nothing that FindBuffer can return.
TEST(DispatcherBuffers, BuffersNeverMoveAndARegisteredIdGetsItsBufferBackEmpty)
{
    AudioCommandDispatcher dispatcher;
    EXPECT_EQ(AudioCommandDispatcher::Get(), &dispatcher);
    AudioCommandBuffer* first = dispatcher.RegisterHandler(kSoundEffectHandlerId);
    dispatcher.Send(0x801a);
    std::vector<AudioCommandBuffer*> others;
    // The bound gives kMaxBuffers - 1 new IDs starting at 100; together with the sound-effect ID,
    // that fills all kMaxBuffers slots.
    for (uint8_t id = 100; id < 100 + AudioCommandDispatcher::kMaxBuffers - 1; ++id) {
        others.push_back(dispatcher.RegisterHandler(id));
    }
    EXPECT_EQ(dispatcher.FindBuffer(kSoundEffectHandlerId), first);
    EXPECT_TRUE(first->NotEmpty());
    EXPECT_EQ(dispatcher.RegisterHandler(kSoundEffectHandlerId), first);
    EXPECT_FALSE(first->NotEmpty()) << "a second start begins with an empty queue";
    EXPECT_EQ(dispatcher.FindBuffer(100), others.front());
    EXPECT_THROW(dispatcher.RegisterHandler(99), std::runtime_error) << "all 15 taken";
    EXPECT_EQ(dispatcher.FindBuffer(99), nullptr);
}

// A copy keeps the handler ID but none of the queued commands, while the source keeps its own
// command.
TEST(DispatcherBuffers, ACopyIsAnEmptyBufferForTheSameHandler)
{
    AudioCommandBuffer buffer(kMusicHandlerId);
    buffer.Push({.code = 3});
    const AudioCommandBuffer copy(buffer);
    EXPECT_EQ(copy.HandlerId(), kMusicHandlerId);
    EXPECT_FALSE(copy.NotEmpty());
    EXPECT_TRUE(buffer.NotEmpty());
}

// Once the dispatcher is destroyed, Get returns nullptr, so code that reaches the accessor after
// teardown sees null.
TEST(DispatcherBuffers, TheAccessorIsClearedWithTheDispatcher)
{
    {
        AudioCommandDispatcher dispatcher;
        EXPECT_EQ(AudioCommandDispatcher::Get(), &dispatcher);
    }
    EXPECT_EQ(AudioCommandDispatcher::Get(), nullptr);
}

} // namespace
} // namespace cvn
