#pragma once
// A handler fed by the game's commands: Start registers its command buffer,
// Run hands every queued command to Handle and then consumes one run.

#include "audio/AudioCommand.h"
#include "audio/AudioHandler.h"

namespace cvn {

class QueuedCommandHandler : public AudioHandler
{
public:
    using AudioHandler::AudioHandler;

    void Start(AudioCommandDispatcher& dispatcher) override;
    void Run(AudioHandler& defaultHandler) override;
    void Stop() override {}

protected:
    void RegisterBuffer(AudioCommandDispatcher& dispatcher);
    // Hands every queued command to Handle, oldest first.
    void DrainCommands(AudioHandler& defaultHandler);
    virtual void Handle(const AudioCommand& command, AudioHandler& defaultHandler) = 0;
};

} // namespace cvn
