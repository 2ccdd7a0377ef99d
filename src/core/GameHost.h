#pragma once
// What the game asks of the program that runs it. The Application implements
// it; the game's start-up and update see only this, never the layers above.

#include "core/Config.h"

namespace cvn {

class GameHost
{
public:
    virtual Config& GetConfig() = 0;
    // Called once by the game's start-up after it has reset the game clock.
    virtual void StartClockThread() = 0;

protected:
    ~GameHost() = default;
};

} // namespace cvn
