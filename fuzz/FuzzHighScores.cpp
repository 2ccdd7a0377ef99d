// highscores.bin: the input is the file. Loading never throws (a damaged file
// is moved aside and a fresh one written); every loaded track must come out
// sorted, and a new time is then entered and saved over the file.

#include "FuzzSupport.h"

#include "core/DamagedFileCopy.h"
#include "game/frontend/scores/HighScores.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Times around the table's limits and in between.
constexpr std::uint32_t kProbeTimes[] = {
    0,      cvn::kHighScoreMinMs - 1, cvn::kHighScoreMinMs,
    123456, cvn::kHighScoreMaxMs,     cvn::kHighScoreMaxMs + 1};

void CheckSorted()
{
    for (int track = 0; track < cvn::kHighScoreTracks; ++track) {
        const cvn::HighScoreTrack& rows = cvn::gHighScoreTable[track];
        for (int row = 1; row < cvn::kHighScoreRows; ++row) {
            if (rows[row].time_ms < rows[row - 1].time_ms) {
                std::fprintf(stderr, "track %d row %d is faster than the row above it\n", track,
                             row);
                std::abort();
            }
        }
    }
}

} // namespace

void cvn::fuzz::Prepare()
{
    cvn::SetHighScoreFolder(cvn::fuzz::Scratch());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    // Each input starts without the copy an earlier damaged input set aside,
    // so the copies never run out and every input reaches the save.
    std::error_code ignored;
    std::filesystem::remove(DamagedFileCopyPath(HighScoreFilePath(), 0), ignored);
    fuzz::WriteFileIn(fuzz::Scratch(), "highscores.bin", {data, size});
    LoadHighScores();
    CheckSorted();
    for (std::int16_t track = 0; track < kHighScoreTracks; ++track) {
        for (const std::uint32_t time : kProbeTimes) {
            static_cast<void>(FindHighScoreRank(time, track));
        }
    }
    char name[kHighScoreNameSize] = "FUZZ";
    const auto track = static_cast<std::int16_t>(size % kHighScoreTracks);
    InsertHighScore(name, kHighScoreMinMs + static_cast<std::uint32_t>(size), track, 0, 0, 0);
    CheckSorted();
    static_cast<void>(SaveHighScoreTrack(track));
    return 0;
}
