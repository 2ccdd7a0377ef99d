#pragma once
// STAND-IN for the music sequencer: the handler
// registers its command buffer, drops the commands and consumes its run.

#include "audio/QueuedCommandHandler.h"

namespace cvn {

// STAND-IN: no engine behind it yet.
class MusicHandler final : public QueuedCommandHandler
{
public:
    MusicHandler() : QueuedCommandHandler(kMusicHandlerId) {}

protected:
    void Handle(const AudioCommand&, AudioHandler&) override {}
};

} // namespace cvn
