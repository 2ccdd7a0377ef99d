#include "game/frontend/StandInCalls.h"

namespace cvn {

namespace {

std::vector<std::string> gCalls;
FrontendStandInFrames gFrames;

} // namespace

std::vector<std::string>& FrontendStandInCalls()
{
    return gCalls;
}

FrontendStandInFrames& GetFrontendStandInFrames()
{
    return gFrames;
}

void ResetFrontendStandInCalls()
{
    gCalls.clear();
    gFrames = FrontendStandInFrames{};
}

} // namespace cvn
