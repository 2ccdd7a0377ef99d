/*
 * Keeps one file-wide list of recorded call names and one set of frame counters. The accessors
 * return references to them, and the reset empties both.
 */
#include "game/frontend/StandInCalls.h"

#include <algorithm>

namespace cvn {

namespace {

std::vector<std::string> gCalls;
FrontendStandInFrames gFrames;

} // namespace

std::vector<std::string>& FrontendStandInCalls()
{
    return gCalls;
}

std::size_t CountFrontendStandInCalls(std::string_view name)
{
    return static_cast<std::size_t>(std::count(gCalls.begin(), gCalls.end(), name));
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
