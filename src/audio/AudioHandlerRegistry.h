#pragma once
// The audio handlers in registration order, which is also their priority:
// the audio thread always runs the first pending one.

#include <cstdint>
#include <vector>

namespace cvn {

class AudioCommandDispatcher;
class AudioHandler;

class AudioHandlerRegistry
{
public:
    explicit AudioHandlerRegistry(AudioCommandDispatcher& dispatcher) : dispatcher_(dispatcher) {}

    // A handler with id 1 becomes the default handler.
    void Register(AudioHandler& handler);
    // Throws std::runtime_error "Invalid audio command handler requested".
    AudioHandler& Find(uint8_t id) const;
    // Starts every handler in order; when one fails, stops those already
    // started and rethrows.
    void StartAll();
    // Stops every handler in order; a failing Stop is logged.
    void StopAll();
    bool AnyPending() const;
    // Runs the first pending handler. An exception out of its Run is logged
    // and the run counts as consumed.
    void RunNext();

private:
    AudioCommandDispatcher& dispatcher_;
    std::vector<AudioHandler*> handlers_;
    AudioHandler* defaultHandler_ = nullptr;
};

} // namespace cvn
