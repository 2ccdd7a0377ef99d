#pragma once
// Records the sound words the game sends as the audio side receives them: a
// dispatcher with the four command handlers' buffers whose notify takes each
// command straight back out and turns it into the game's words again (the
// word, then its arguments). Words that share a sub-command (the control
// handler's no-ops) come back as the first of them. It resets the sound layer
// (sound disabled, keys 0) when it starts and ends; a test that wants sound
// sets gSoundEnabled or calls EnableSound.
//
//   test::SoundWordRecorder sound;
//   gSoundEnabled = 1;
//   LoadTrack(0, true);
//   EXPECT_EQ(sound.Words(), std::vector<std::uint16_t>{0x80D3});

#include "audio/AudioCommandDispatcher.h"
#include "audio/AudioCommandTable.h"
#include "audio/SoundCommands.h"
#include "core/GameClock.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace cvn::test {

class SoundWordRecorder
{
public:
    using Command = std::vector<std::uint16_t>;

    SoundWordRecorder()
    {
        ResetSoundCommandState();
        for (std::uint8_t id :
             {kAudioControlHandlerId, kCarSoundHandlerId, kSoundEffectHandlerId, kMusicHandlerId}) {
            dispatcher_.RegisterHandler(id);
        }
        dispatcher_.SetNotify([this](std::uint8_t id) {
            const std::optional<AudioCommand> command = dispatcher_.FindBuffer(id)->Pop();
            std::lock_guard lock(mutex_);
            commands_.push_back(ToWords(id, *command));
            clocks_.push_back(gGameClockMs.load(std::memory_order_relaxed));
        });
    }
    ~SoundWordRecorder() { ResetSoundCommandState(); }
    SoundWordRecorder(const SoundWordRecorder&) = delete;
    SoundWordRecorder& operator=(const SoundWordRecorder&) = delete;

    // Every command sent since the last Take, oldest first.
    std::vector<Command> Take()
    {
        std::lock_guard lock(mutex_);
        clocks_.clear();
        return std::exchange(commands_, {});
    }
    // The same, each with the game clock at the time it was sent.
    std::vector<std::pair<std::int64_t, Command>> TakeTimed()
    {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::int64_t, Command>> timed;
        for (std::size_t i = 0; i < commands_.size(); ++i) {
            timed.emplace_back(clocks_[i], std::move(commands_[i]));
        }
        commands_.clear();
        clocks_.clear();
        return timed;
    }
    // The command words alone, without taking them.
    std::vector<std::uint16_t> Words() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::uint16_t> words;
        for (const Command& command : commands_) {
            words.push_back(command.front());
        }
        return words;
    }

private:
    static Command ToWords(std::uint8_t handler, const AudioCommand& queued)
    {
        Command words{0};
        for (unsigned low = 0; low < kAudioCommandCount; ++low) {
            const AudioCommandEntry& entry = LookupAudioCommand(static_cast<std::uint8_t>(low));
            if (entry.handler == handler && entry.subCommand == queued.code) {
                words[0] = static_cast<std::uint16_t>(kSoundWordFlag | low);
                break;
            }
        }
        words.insert(words.end(), queued.args.begin(), queued.args.begin() + queued.argCount);
        return words;
    }

    AudioCommandDispatcher dispatcher_;
    mutable std::mutex mutex_;
    std::vector<Command> commands_;
    std::vector<std::int64_t> clocks_;
};

} // namespace cvn::test
