#include "game/frontend/HighScores.h"

#include "game/frontend/StandInCalls.h"

#include <fmt/format.h>

namespace cvn {

// STAND-IN for reading the high-score file (see the header).
void LoadHighScores()
{
    FrontendStandInCalls().emplace_back("LoadHighScores");
}

// STAND-IN for entering a race's time (see the header).
void SubmitHighScore(std::int32_t track, std::int32_t time, std::int32_t mode, std::int32_t mirror,
                     std::int32_t car)
{
    FrontendStandInCalls().push_back(
        fmt::format("SubmitHighScore {} {} {} {} {}", track, time, mode, mirror, car));
}

// STAND-IN for the table's highlights (see the header).
void ClearHighScoreHighlights()
{
    FrontendStandInCalls().emplace_back("ClearHighScoreHighlights");
}

} // namespace cvn
