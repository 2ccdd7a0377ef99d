#pragma once
// STAND-IN for the audio control (the mix volumes, the threshold and the reset of the whole
// engine): the handler registers its command buffer, drops the commands and consumes its run.

#include "audio/QueuedCommandHandler.h"

namespace cvn {

// STAND-IN: no engine behind it yet.
class AudioControlHandler final : public QueuedCommandHandler
{
public:
    AudioControlHandler() : QueuedCommandHandler(kAudioControlHandlerId) {}

protected:
    void Handle(const AudioCommand&, AudioHandler&) override {}
};

} // namespace cvn
