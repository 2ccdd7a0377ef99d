#pragma once
// STAND-IN for the sound effects and positional sound: the handler
// registers its command buffer, drops the commands and consumes its run.

#include "audio/QueuedCommandHandler.h"

namespace cvn {

// STAND-IN: no engine behind it yet.
class SoundEffectHandler final : public QueuedCommandHandler
{
public:
    SoundEffectHandler() : QueuedCommandHandler(kSoundEffectHandlerId) {}

protected:
    void Handle(const AudioCommand&, AudioHandler&) override {}
};

} // namespace cvn
