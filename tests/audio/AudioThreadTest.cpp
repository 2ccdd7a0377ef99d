// The audio thread on a kit folder: start-up and its failures, stopping,
// senders racing restarts, and real output through SDL's disk driver.
#include "audio/AudioThread.h"
#include "audio/AudioCommandDispatcher.h"
#include "audio/AudioEngine.h"
#include "audio/AudioTickTimer.h"

#include "fixtures/AssetFolderFixture.h"
#include "fixtures/AudioRomFiles.h"
#include "fixtures/SampleAudioSet.h"
#include "fixtures/SoundProgram.h"
#include "support/LogCapture.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace cvn {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kShortRomBytes = 0x1000;
// The disk driver's file is read whole at each look: not too often, or the
// reads take the time the output needs on a busy machine.
constexpr auto kFilePoll = 20ms;

using test::PollUntil;

// SDL's audio subsystem for one test, on the driver the environment names.
class SdlAudio
{
public:
    SdlAudio() { ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
    ~SdlAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

class AudioThreadOnKit : public testing::Test
{
protected:
    AudioThreadOnKit() { fixtures::WriteSampleAudioRoms(sandbox.Root()); }

    fixtures::AssetSandbox sandbox;
    test::LogCapture log;
    AudioCommandDispatcher dispatcher;
};

TEST_F(AudioThreadOnKit, StartsReadyAndStops)
{
    SdlAudio sdl;
    ASSERT_TRUE(sdl.Ok()) << SDL_GetError();
    AudioThread audio(sandbox.Folder(), dispatcher);
    EXPECT_TRUE(audio.IsRunning());
    for (uint8_t id :
         {kAudioControlHandlerId, kCarSoundHandlerId, kSoundEffectHandlerId, kMusicHandlerId}) {
        EXPECT_NE(dispatcher.FindBuffer(id), nullptr) << int{id};
    }
    dispatcher.Send(0x8000);
    const AudioCommandBuffer* control = dispatcher.FindBuffer(kAudioControlHandlerId);
    EXPECT_TRUE(PollUntil([&] { return !control->NotEmpty(); }))
        << "the control handler drained its queue";
    EXPECT_TRUE(audio.WithEngine([](AudioEngine&) {}));
    audio.Stop();
    EXPECT_FALSE(audio.IsRunning());
    EXPECT_FALSE(audio.WithEngine([](AudioEngine&) { FAIL() << "the engine is gone"; }));
    audio.Stop();
    // The audio thread logs too; its log is read once it has been joined.
    EXPECT_TRUE(log.Contains("[I] Initializing audio..."));
    EXPECT_TRUE(log.Contains("[I] SDL: Using \"dummy\" audio driver..."));
    EXPECT_TRUE(log.Contains("[I] Audio initialized!"));
    EXPECT_FALSE(log.Contains("[E]")) << log.Text();
}

// A busy machine runs the tick thread late, and the ticks between two polls
// are not made up: the tick numbers follow the steady clock at 250 a second
// all the same. The first callback is held for a while; the next one's number
// counts that time, and no number runs ahead of the time the test saw pass.
TEST(TickTimerOnTheSteadyClock, TickNumbersFollowTheClockAt250ASecond)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kHeld = 200ms;
    constexpr std::size_t kCalls = 10;
    constexpr std::chrono::nanoseconds kTick{AudioTickTimer::kTickNs};
    // Each call's tick number and time; the tick thread's own until it is joined.
    std::vector<std::pair<int64_t, Clock::time_point>> calls;
    std::atomic<std::size_t> callCount{0};
    std::atomic<bool> released{false};
    AudioTickTimer timer;
    const Clock::time_point started = Clock::now();
    timer.Start([&](int64_t tick) {
        calls.emplace_back(tick, Clock::now());
        callCount.store(calls.size());
        while (calls.size() == 1 && !released.load()) {
            std::this_thread::sleep_for(1ms);
        }
    });
    timer.Start([](int64_t) { FAIL() << "a second start does nothing"; });
    ASSERT_TRUE(PollUntil([&] { return callCount.load() == 1; })) << "the first tick";
    // The first call read the clock before this; the next reads it after the release.
    const Clock::time_point heldAt = Clock::now();
    std::this_thread::sleep_for(kHeld);
    const Clock::time_point releasedAt = Clock::now();
    released.store(true);
    EXPECT_TRUE(PollUntil([&] { return callCount.load() >= kCalls; }));
    timer.Stop();
    timer.Stop();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_GE(calls[1].first - calls[0].first, (releasedAt - heldAt) / kTick)
        << "the ticks of the held time are counted";
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(calls[i].first, calls[i - 1].first) << "one call per tick, " << i;
        }
        EXPECT_LE(calls[i].first * kTick, calls[i].second - started) << "ahead of the clock, " << i;
    }
}

TEST_F(AudioThreadOnKit, AMissingRomIsRethrownByTheConstructor)
{
    std::filesystem::remove(sandbox / "audio.u49");
    SdlAudio sdl;
    try {
        AudioThread audio(sandbox.Folder(), dispatcher);
        FAIL() << "audio.u49 is missing";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing Audio ROM file: audio.u49");
    }
    EXPECT_FALSE(log.Contains("Audio initialized!"));
}

TEST_F(AudioThreadOnKit, ADeviceThatDoesNotOpenIsRethrownAndUndoesTheStart)
{
    // A buffer left from an earlier run: a command after the failed start must
    // not reach the dead engine's notify callback.
    dispatcher.RegisterHandler(kAudioControlHandlerId);
    try {
        // Without SDL's audio subsystem the device cannot open.
        AudioThread audio(sandbox.Folder(), dispatcher);
        FAIL() << "the device cannot open";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Audio subsystem is not initialized");
    }
    EXPECT_TRUE(
        log.Contains("[E] SDL: An error occurred while opening an audio device. Error: Audio "
                     "subsystem is not initialized"))
        << log.Text();
    dispatcher.Send(0x8000);
    EXPECT_TRUE(dispatcher.FindBuffer(kAudioControlHandlerId)->NotEmpty());
}

TEST_F(AudioThreadOnKit, FiftyStartsAndStopsOnOneDispatcherWhileCommandsArrive)
{
    SdlAudio sdl;
    ASSERT_TRUE(sdl.Ok()) << SDL_GetError();
    std::atomic<bool> sending{true};
    std::atomic<int> sent{0};
    std::thread sender;
    // Short ROM files keep each start quick; this test plays nothing.
    fixtures::AudioRomFileSet files = fixtures::FullAudioRomFiles();
    for (fixtures::AudioRomFile& file : files) {
        file.bytes = kShortRomBytes;
    }
    fixtures::WriteAudioRoms(sandbox.Root(), fixtures::AudioRomImage(), files);
    for (int cycle = 0; cycle < 50; ++cycle) {
        AudioThread audio(sandbox.Folder(), dispatcher);
        if (cycle == 0) {
            // From now on every handler has a buffer.
            sender = std::thread([&] {
                while (sending.load()) {
                    dispatcher.Send(0x8001);
                    dispatcher.SendCommand({.code = 0x801b, .args = {128}, .argCount = 1});
                    dispatcher.Send(0x80d3);
                    dispatcher.Send(0x8022);
                    sent.fetch_add(4);
                    std::this_thread::yield();
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 5));
        audio.Stop();
    }
    sending.store(false);
    sender.join();
    EXPECT_GT(sent.load(), 0);
    EXPECT_FALSE(log.Contains("[E]")) << log.Text();
    EXPECT_TRUE(log.Contains("[W] Audio ROM file audio.u49 has 4096 bytes")) << log.Text();
}

// The disk driver writes what the device plays to a file as 32-bit floats,
// left and right, at 22050 frames a second.
class DiskOutput : public AudioThreadOnKit
{
protected:
    DiskOutput()
        : driver_("SDL_AUDIODRIVER", "disk"),
          file_("SDL_DISKAUDIOFILE", (output / "out.raw").string())
    {
    }

    test::TempDir output;

private:
    test::ScopedEnv driver_;
    test::ScopedEnv file_;
};

std::vector<float> ReadChannel(const std::filesystem::path& path, std::size_t channel)
{
    const std::string bytes = test::ReadFile(path);
    std::vector<float> samples;
    for (std::size_t offset = channel * sizeof(float); offset + sizeof(float) <= bytes.size();
         offset += 2 * sizeof(float)) {
        float value;
        std::memcpy(&value, bytes.data() + offset, sizeof(float));
        samples.push_back(value);
    }
    return samples;
}

// The spacings of the channel's upward zero crossings, each inside one
// stretch of sound: a gap the output leaves on a busy machine (kSilentRun
// zeros in a row or more) ends a stretch, and no spacing spans it.
std::vector<std::size_t> CrossingSpacings(const std::vector<float>& samples)
{
    constexpr std::size_t kSilentRun = 32;
    std::vector<std::size_t> spacings;
    std::size_t lastCrossing = 0; // none yet in this stretch
    std::size_t zeros = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        zeros = samples[i] == 0.0f ? zeros + 1 : 0;
        if (zeros == kSilentRun) {
            lastCrossing = 0;
        }
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            if (lastCrossing != 0) {
                spacings.push_back(i - lastCrossing);
            }
            lastCrossing = i;
        }
    }
    return spacings;
}

// The mean of the spacings within a couple of samples of their median: a
// period of whole samples alternates between its neighbours (33 and 34 at
// 660 Hz), and a stray gap shorter than a silent run is left out.
double MeanSpacingNearMedian(std::vector<std::size_t> spacings)
{
    constexpr std::size_t kNear = 2;
    const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
    std::nth_element(spacings.begin(), middle, spacings.end());
    const std::size_t median = *middle;
    double sum = 0.0;
    std::size_t counted = 0;
    for (const std::size_t spacing : spacings) {
        if (spacing + kNear >= median && spacing <= median + kNear) {
            sum += static_cast<double>(spacing);
            ++counted;
        }
    }
    return sum / static_cast<double>(counted);
}

TEST_F(DiskOutput, ALoopedSineSevenSemitonesUpPlaysAt660Hz)
{
    // About 30 cycles measure the pitch to well within a semitone.
    constexpr std::size_t kCountedCycles = 30;
    const std::filesystem::path file = output / "out.raw";
    {
        SdlAudio sdl;
        ASSERT_TRUE(sdl.Ok()) << SDL_GetError();
        AudioThread audio(sandbox.Folder(), dispatcher, {.onReady = [](AudioEngine& engine) {
                              VoiceControl& voice = *engine.voices.Allocate();
                              voice.sample = fixtures::kKitSine16;
                              voice.volumeScaleIndex = 127;
                              voice.SetLevel(255);
                              voice.SetPlacement(-1.0f, 0, 1.0f);
                              voice.link = 0;
                              voice.active = 1;
                              voice.Start(fixtures::kKitBaseNote + 7);
                              engine.voices.CollectDirty();
                          }});
        // A busy machine leaves gaps in the output, and the file lags it:
        // wait until the file holds enough whole cycles to count.
        ASSERT_TRUE(PollUntil(
            [&] { return CrossingSpacings(ReadChannel(file, 0)).size() >= kCountedCycles; },
            test::kPatience, kFilePoll))
            << "enough cycles of sound to count";
        audio.Stop();
        EXPECT_TRUE(log.Contains("SDL: Using \"disk\" audio driver...")) << log.Text();
        // Closing the subsystem flushes the file.
    }
    const std::vector<std::size_t> spacings = CrossingSpacings(ReadChannel(file, 0));
    ASSERT_GE(spacings.size(), kCountedCycles) << "enough cycles of sound to count";
    const double hz = static_cast<double>(kAudioSampleRate) / MeanSpacingNearMedian(spacings);
    // 441 Hz * 2^(7/12).
    EXPECT_NEAR(hz, 660.8, 6.6);
}

// A tenth of a second of the disk driver's file, in frames.
constexpr std::size_t kWindowFrames = kAudioSampleRate / 10;

// The frequency of each sounding tenth of a second of the channel, from the
// median spacing of its upward zero crossings (a gap the output thread leaves
// on a busy machine stretches one spacing, not the median); 0 for a window
// without sound.
std::vector<double> WindowFrequencies(const std::vector<float>& samples)
{
    constexpr std::size_t kMinimumSpacings = 10;
    std::vector<double> found;
    for (std::size_t start = 0; start + kWindowFrames <= samples.size(); start += kWindowFrames) {
        std::vector<std::size_t> spacings;
        std::size_t last = 0;
        for (std::size_t i = start + 1; i < start + kWindowFrames; ++i) {
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
                if (last != 0) {
                    spacings.push_back(i - last);
                }
                last = i;
            }
        }
        if (spacings.size() < kMinimumSpacings) {
            found.push_back(0.0);
            continue;
        }
        const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
        std::nth_element(spacings.begin(), middle, spacings.end());
        found.push_back(static_cast<double>(kAudioSampleRate) / static_cast<double>(*middle));
    }
    return found;
}

// How many of the pitches the windows hold in order, each in a later window
// than the one before and within 8 % (a spacing is whole samples: 50 at
// 882 Hz is 2 % off).
std::size_t PitchesInOrder(const std::vector<double>& windows, const std::vector<double>& pitches)
{
    constexpr double kTolerance = 0.08;
    std::size_t window = 0;
    std::size_t found = 0;
    for (double pitch : pitches) {
        while (window < windows.size() && std::fabs(windows[window] - pitch) > pitch * kTolerance) {
            ++window;
        }
        if (window == windows.size()) {
            break;
        }
        ++found;
        ++window;
    }
    return found;
}

TEST_F(DiskOutput, MusicAndEffectWordsPlayTheirPitchesAndResetFallsSilent)
{
    fixtures::AudioRomImage image = fixtures::SampleAudioImage();
    // Effect 142 (0x80FD) plays sample 119: point it at the sine.
    image.Patch(kSamplePointerTable + 119, image.Read(kSamplePointerTable + fixtures::kKitSine16));
    // Sequence 14 (0x8052): a phrase of notes 60, 67 and 72 on list 1.
    fixtures::SoundProgram phrase;
    phrase.Op(sound_op::kSample, fixtures::kKitSine16)
        .Op(sound_op::kLevel, 255)
        .Op(sound_op::kVolumeScale, 127)
        .Note(49, 7)
        .Note(56, 7)
        .Note(61, 7)
        .End();
    fixtures::SoundProgramPlacer placer(image);
    placer.Place(0xEFA0E5, phrase);
    placer.Place(0xEFA12B, fixtures::SoundProgram().End());
    placer.Place(0xEFA1BD, fixtures::SoundProgram().End());
    fixtures::WriteAudioRoms(sandbox.Root(), image);
    // 441 Hz at note 60; then 7 and 12 semitones up; then the effect at its
    // base note.
    const std::vector<double> expected = {441.0, 660.8, 882.0, 441.0};
    const std::filesystem::path file = output / "out.raw";
    const auto fileWindows = [&] {
        return WindowFrequencies(ReadChannel(file, 0));
    };
    {
        SdlAudio sdl;
        ASSERT_TRUE(sdl.Ok()) << SDL_GetError();
        AudioThread audio(sandbox.Folder(), dispatcher);
        // Whether the handler has handled every word sent to it: it pops and
        // handles them in one run, under the audio mutex.
        const auto handledAll = [&](uint8_t handler) {
            return !dispatcher.FindBuffer(handler)->NotEmpty();
        };
        // Notes last audio ticks, which a busy machine loses: the phrase may
        // play well past its 0.96 s. The effect waits for its end, or the two
        // would sound together and no window would hold either pitch alone.
        dispatcher.Send(0x8052);
        ASSERT_TRUE(PollUntil([&] {
            bool ended = false;
            audio.WithEngine([&](AudioEngine& engine) {
                ended = handledAll(kMusicHandlerId) &&
                        engine.musicHandler.Sequencer().FreeTracks() == kMusicTrackCount;
            });
            return ended;
        })) << "the phrase ended";
        // The disk driver's file lags the output, and the reset drops what the
        // device still holds: it waits until the effect is in the file.
        dispatcher.Send(0x80FD);
        ASSERT_TRUE(
            PollUntil([&] { return PitchesInOrder(fileWindows(), expected) == expected.size(); },
                      test::kPatience, kFilePoll))
            << ::testing::PrintToString(fileWindows());
        dispatcher.Send(0x8000);
        ASSERT_TRUE(PollUntil([&] {
            bool handled = false;
            audio.WithEngine([&](AudioEngine&) { handled = handledAll(kAudioControlHandlerId); });
            return handled;
        })) << "the reset ran";
        // What the device and the file's buffer held before the reset may
        // still come; two windows more leave a whole one of the reset's own
        // output at the end.
        const std::uintmax_t resetAt = std::filesystem::file_size(file);
        constexpr std::uintmax_t kSettleBytes = 2 * kWindowFrames * kStereoChannels * sizeof(float);
        ASSERT_TRUE(PollUntil([&] {
            return std::filesystem::file_size(file) >= resetAt + kSettleBytes;
        })) << "the device kept writing";
        audio.Stop();
    }
    const std::vector<float> left = ReadChannel(file, 0);
    const std::vector<double> windows = WindowFrequencies(left);
    ASSERT_EQ(PitchesInOrder(windows, expected), expected.size())
        << ::testing::PrintToString(windows);
    // After the reset: the last tenth of a second is silent.
    ASSERT_GT(left.size(), kWindowFrames);
    for (std::size_t i = left.size() - kWindowFrames; i < left.size(); ++i) {
        ASSERT_EQ(left[i], 0.0f) << i;
    }
}

} // namespace
} // namespace cvn
