/*
 * Links the handler to its dispatcher buffer and empties that buffer on each run. Start must come
 * before Run, because DrainCommands does nothing while buffer_ is still null.
 */
#include "audio/QueuedCommandHandler.h"

#include "audio/AudioCommandDispatcher.h"

namespace cvn {

void QueuedCommandHandler::Start(AudioCommandDispatcher& dispatcher)
{
    RegisterBuffer(dispatcher);
}

void QueuedCommandHandler::Run(AudioHandler& defaultHandler)
{
    DrainCommands(defaultHandler);
    ConsumeRun();
}

void QueuedCommandHandler::RegisterBuffer(AudioCommandDispatcher& dispatcher)
{
    buffer_ = dispatcher.RegisterHandler(Id());
}

void QueuedCommandHandler::DrainCommands(AudioHandler& defaultHandler)
{
    if (buffer_ == nullptr) {
        return;
    }
    // Pop gives an empty optional once the buffer is empty, which ends the loop.
    while (std::optional<AudioCommand> command = buffer_->Pop()) {
        Handle(*command, defaultHandler);
    }
}

} // namespace cvn
