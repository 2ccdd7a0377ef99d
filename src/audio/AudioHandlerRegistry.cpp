/*
 * Keeps handler pointers in registration order and starts and stops them as a group. It lets the
 * audio thread run the first handler whose wake count is nonzero, passing that handler the default
 * handler.
 */
#include "audio/AudioHandlerRegistry.h"

#include "audio/AudioCommand.h"
#include "audio/AudioHandler.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

namespace cvn {

void AudioHandlerRegistry::Register(AudioHandler& handler)
{
    handlers_.push_back(&handler);
    // A later handler with the same id replaces the earlier default.
    if (handler.Id() == kAudioOutputHandlerId) {
        defaultHandler_ = &handler;
    }
}

AudioHandler& AudioHandlerRegistry::Find(uint8_t id) const
{
    // This is a linear scan, so with duplicate ids the first one registered wins.
    for (AudioHandler* handler : handlers_) {
        if (handler->Id() == id) {
            return *handler;
        }
    }
    throw std::runtime_error("Invalid audio command handler requested");
}

void AudioHandlerRegistry::StartAll()
{
    for (std::size_t started = 0; started < handlers_.size(); ++started) {
        try {
            handlers_[started]->Start(dispatcher_);
        } catch (...) {
            // Rolls back only the handlers before the failing one, in the order they started. A
            // failing Stop is logged, so the start exception is the one rethrown.
            for (std::size_t i = 0; i < started; ++i) {
                try {
                    handlers_[i]->Stop();
                } catch (const std::exception& e) {
                    spdlog::error("Audio handler {:d} failed to stop: {}", handlers_[i]->Id(),
                                  e.what());
                }
            }
            throw;
        }
    }
}

void AudioHandlerRegistry::StopAll()
{
    for (AudioHandler* handler : handlers_) {
        try {
            handler->Stop();
        } catch (const std::exception& e) {
            spdlog::error("Audio handler {:d} failed to stop: {}", handler->Id(), e.what());
        }
    }
}

bool AudioHandlerRegistry::AnyPending() const
{
    return std::any_of(handlers_.begin(), handlers_.end(),
                       [](const AudioHandler* handler) { return handler->IsPending(); });
}

void AudioHandlerRegistry::RunNext()
{
    const auto next =
        std::find_if(handlers_.begin(), handlers_.end(),
                     [](const AudioHandler* handler) { return handler->IsPending(); });
    if (next == handlers_.end()) {
        return;
    }
    AudioHandler& handler = **next;
    try {
        // Without a registered default handler, the handler is passed itself.
        handler.Run(defaultHandler_ != nullptr ? *defaultHandler_ : handler);
    } catch (const std::exception& e) {
        spdlog::error("Audio handler {:d} error: {}", handler.Id(), e.what());
        // Consuming here keeps a handler that threw before its own ConsumeRun from staying pending
        // and being picked again at once.
        handler.ConsumeRun();
    } catch (...) {
        spdlog::error("Audio handler {:d} error: unknown exception", handler.Id());
        handler.ConsumeRun();
    }
}

} // namespace cvn
