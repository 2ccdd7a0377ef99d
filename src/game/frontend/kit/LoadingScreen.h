#pragma once
// The loading screen: four spinning title letters (world objects) flying
// towards the viewer over a black carrier blit, shown while the select
// screens' or the race's assets load in the background. PollLoadJobs watches
// the load jobs, registers what they deliver, and ends the screen once the
// loads are done and it has been up for 2700 ms, or earlier when the player
// releases abort after the loads are done.
//
// Kept from the arcade: the minimum time runs on the fractional clock
// gClockNowMs; the end is an abort release, not a press.
// Unlike the arcade: a failed load job registers none of its folders; colour folders
// past car 11 are ignored.

#include "scene/Blits.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace cvn {

inline constexpr double kLogoMinimumMs = 2700.0;
inline constexpr int kLogoLetterCount = 4;
// The letters' objects, left to right.
inline constexpr std::array<const char*, kLogoLetterCount> kLogoLetterNames{"LOGOD", "LOGOA",
                                                                            "LOGOS", "LOGOH"};
// The black blit the letters fly over.
inline constexpr const char* kLogoCarrierTexture = "BLACK2";

extern std::shared_ptr<Blit> gLogoChain;
extern std::int32_t gLogoInstances[kLogoLetterCount];
// gClockNowMs when the screen appeared; -1 while none shows.
extern double gLogoStartTime;
extern std::int32_t gSelectJobs[2];
extern std::int32_t gRaceJob;
// Car 0..11 to the loader indices of its colours, from the second select job.
extern std::map<std::int32_t, std::vector<std::int32_t>> gCarColourTextureSets;

// The carrier's animation: spins and moves the letters.
class TransitAnimation : public BlitAnimation
{
public:
    void Begin(Blit& blit) override;
    bool Animate(Blit& blit) override;

    double elapsed = 0.0;
    double last_time = 0.0;
};

// show builds the screen (once) and starts the loads of the race (race) or of
// the select screens; hide takes it down (once).
void ShowLogoScreen(bool show, bool race);
[[nodiscard]] bool IsLogoShown();
void ClearLogoStartTime();
// which 0: the select jobs (GameMode 1), 1: the race job (GameMode 7). True
// while the loading goes on.
bool PollLoadJobs(int which);

// Nothing shown, no jobs (for tests and the game reset).
void ResetLoadingScreen();

} // namespace cvn
