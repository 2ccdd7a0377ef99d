#pragma once
// STAND-IN for the car sounds (engine layers, other cars' engines, the reverb settings): the
// handler registers its command buffer, drops the commands and consumes its run.

#include "audio/QueuedCommandHandler.h"

namespace cvn {

// STAND-IN: no engine behind it yet.
class CarSoundHandler final : public QueuedCommandHandler
{
public:
    CarSoundHandler() : QueuedCommandHandler(kCarSoundHandlerId) {}

protected:
    void Handle(const AudioCommand&, AudioHandler&) override {}
};

} // namespace cvn
