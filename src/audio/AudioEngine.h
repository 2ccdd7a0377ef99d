#pragma once
// Every object of the running audio engine, built by the audio thread when it
// starts and destroyed when it ends, in reverse order. Building it loads the
// ROM, starts the handlers in the order 1, 4, 9, 6, 7, 2 (which opens the
// output device) and starts the 4 ms tick; destroying it stops them again.
// Whatever fails while it is built is undone before the exception leaves.

#include "audio/AudioControl.h"
#include "audio/AudioHandler.h"
#include "audio/AudioHandlerRegistry.h"
#include "audio/AudioMixerState.h"
#include "audio/AudioOutput.h"
#include "audio/AudioOutputHandler.h"
#include "audio/AudioRom.h"
#include "audio/AudioTickTimer.h"
#include "audio/CarSounds.h"
#include "audio/MusicSequencer.h"
#include "audio/SoundEffects.h"
#include "audio/SoundMixer.h"
#include "audio/VoiceControl.h"
#include "core/ThreadClock.h"

#include <condition_variable>
#include <mutex>

namespace cvn {

class AssetFolder;
class AudioCommandDispatcher;

// What the engine's notifiers use to wake the audio thread: each wake count
// is raised under the mutex, then the condition variable is signalled.
struct AudioWakeSignal
{
    std::mutex& mutex;
    std::condition_variable_any& condition;
};

class AudioEngine
{
public:
    AudioEngine(const AssetFolder& assets, AudioCommandDispatcher& dispatcher, AudioWakeSignal wake,
                ThreadClock& clock);
    // Removes the notify callback, stops the handlers (closing the output)
    // and the tick timer.
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    AudioRom rom;
    AudioMixerState mixerState;
    AudioHandlerRegistry registry;
    VoiceControlPool voices;
    AudioTickTimer tickTimer;
    SoundMixer mixer;
    AudioOutput output;
    AudioOutputHandler outputHandler;
    SoundEffectHandler effectHandler;
    CarSoundHandler carSoundHandler;
    MusicHandler musicHandler;
    IdleAudioHandler idleHandler;
    AudioControlHandler controlHandler;

private:
    // The dispatcher's notify callback while installed; last member, so the
    // first one gone, whatever else fails.
    class NotifyHook
    {
    public:
        explicit NotifyHook(AudioCommandDispatcher& dispatcher) : dispatcher_(dispatcher) {}
        ~NotifyHook() { Remove(); }
        NotifyHook(const NotifyHook&) = delete;
        NotifyHook& operator=(const NotifyHook&) = delete;
        void Install(AudioHandlerRegistry& registry, AudioWakeSignal wake);
        void Remove();

    private:
        AudioCommandDispatcher& dispatcher_;
        bool installed_ = false;
    };

    void Wake(std::initializer_list<AudioHandler*> handlers);

    AudioWakeSignal wake_;
    NotifyHook notify_;
};

} // namespace cvn
