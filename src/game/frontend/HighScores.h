#pragma once
// STAND-IN for the high-score table and file: loading the table, submitting a
// race's time and clearing the highlights come with the high-score work; each
// call is recorded.

#include <cstdint>

namespace cvn {

void LoadHighScores();
void SubmitHighScore(std::int32_t track, std::int32_t time, std::int32_t mode, std::int32_t mirror,
                     std::int32_t car);
void ClearHighScoreHighlights();

} // namespace cvn
