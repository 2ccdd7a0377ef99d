#pragma once
// A race's start and end as the mode machine and the attract pages run it:
// the load, the set-up, game over, and taking the race down again.

namespace cvn {

// StartRace's load part: sound driver, cars, track; the track load's result.
bool ResetRaceState(bool show_hud);
// ResetRaceState, the loading screen hidden, then SetupRace when it worked.
bool StartRace(bool show_hud);
void SetupRace(bool show_hud);
// Submits the race's load job (called by the loading screen).
void BeginRaceLoad();
// The race whose assets the load job delivered, up to GameMode 9.
void StartLoadedRace();
void EnterGameOver();
void UpdateGameOver();
// Takes the attract race down.
void EndRace();
void HideRaceResults();
void ClearCarVisualFlags();

} // namespace cvn
