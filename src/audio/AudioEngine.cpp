/*
 * Builds the audio engine in dependency order: the ROM is loaded first, then the mixer, output and
 * handlers that hold references to it and to each other. Members are initialised in declaration
 * order, so the header's order must follow these dependencies. The constructor registers every
 * handler, installs the dispatcher hook, starts the registry and then the tick timer, and the
 * destructor undoes these steps. The dispatcher, the output block callback and the tick all wake
 * handlers by setting flags under the shared wake mutex and signalling once.
 */
#include "audio/AudioEngine.h"

#include "audio/AudioCommandDispatcher.h"

namespace cvn {
namespace {

AudioRom LoadAudioRom(const AssetFolder& assets)
{
    AudioRom rom(assets);
    rom.LoadSampleDescriptors();
    rom.LoadTables();
    return rom;
}

} // namespace

void AudioEngine::NotifyHook::Install(AudioHandlerRegistry& registry, AudioWakeSignal wake)
{
    // registry is captured by reference; Remove runs first in the destructor, so no callback
    // reaches the registry after it is gone.
    dispatcher_.SetNotify([&registry, wake](uint8_t id) {
        AudioHandler& handler = registry.Find(id);
        {
            std::lock_guard lock(wake.mutex);
            // The flag is set under the wake mutex so the waiting side cannot check its flags and
            // fall asleep between this set and the notify.
            handler.Wake();
        }
        wake.condition.notify_one();
    });
    installed_ = true;
}

void AudioEngine::NotifyHook::Remove()
{
    if (installed_) {
        dispatcher_.SetNotify({});
        installed_ = false;
    }
}

AudioEngine::AudioEngine(const AssetFolder& assets, AudioCommandDispatcher& dispatcher,
                         AudioWakeSignal wake, ThreadClock& clock)
    : rom(LoadAudioRom(assets)), registry(dispatcher), tickTimer(clock),
      mixer(rom, mixerState, voices), output(mixerState, mixer, clock),
      outputHandler(mixerState, mixer, output), effectHandler(rom, voices),
      carSoundHandler(rom, mixerState, voices, effectHandler.Effects()),
      musicHandler(rom, voices, tickTimer),
      controlHandler({mixerState, tickTimer, output, voices, mixer, musicHandler.Sequencer(),
                      effectHandler.Effects(), carSoundHandler.Sounds()}),
      wake_(wake), notify_(dispatcher)
{
    mixerState.fourChannel.store(true);
    output.SetBlockCallback([this] { Wake({&outputHandler}); });
    for (AudioHandler* handler :
         std::initializer_list<AudioHandler*>{&outputHandler, &controlHandler, &carSoundHandler,
                                              &effectHandler, &musicHandler, &idleHandler}) {
        registry.Register(*handler);
    }
    // Installed once the registry is complete, so a command from an earlier
    // run of the engine never finds it half built.
    notify_.Install(registry, wake_);
    registry.StartAll();
    // If the timer fails to start, the already started handlers are stopped before rethrowing,
    // because the destructor never runs for a constructor that throws.
    try {
        tickTimer.Start([this](int64_t) {
            Wake({&musicHandler, &carSoundHandler, &effectHandler});
        });
    } catch (...) {
        registry.StopAll();
        throw;
    }
}

AudioEngine::~AudioEngine()
{
    // The hook is removed first so that no new command wakes a handler while it is stopping.
    notify_.Remove();
    registry.StopAll();
    tickTimer.Stop();
}

void AudioEngine::Wake(std::initializer_list<AudioHandler*> handlers)
{
    {
        std::lock_guard lock(wake_.mutex);
        for (AudioHandler* handler : handlers) {
            handler->Wake();
        }
    }
    // notify_one wakes a single waiter, so all handlers are expected to share one waiting thread.
    wake_.condition.notify_one();
}

} // namespace cvn
