#pragma once
// Game state that several layers read: the configuration saves the game's
// current car colour and normalises names over the game's name alphabet; the
// scene, the race and the front end share the game mode, the track and the
// viewed car.

#include "core/GameMode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace cvn {

class GameHost;

// The 39 characters allowed in high-score names.
extern const std::string NameAlphabet;

// The local player's car colour (a CarColor); the game sets it from the
// configuration when it initialises its state and car select changes it.
// Written by: the game's settings (GameFlowGlobals) and car select.
extern uint8_t gCarColour;

// Set once the game has taken its settings from the configuration. Until then a
// save keeps the configuration's own car colour instead of the still-unset global.
// Written by: the game's settings (GameFlowGlobals).
extern bool gGameSettingsApplied;

// The current track 0..6.
// Written by: track select, the high-score screens and the race set-up.
extern std::int16_t gTrackIndex;

// The car slot that the camera, the HUD and the sounds follow.
// Written by: track select and the race set-up.
extern std::int16_t gViewedSlot;

// Non-zero while the attract-mode race runs.
// Written by: the attract sequence and track select (which clears it).
extern std::uint8_t gDemoRace;

// The select screens' choices that the race reads too: the chosen track is
// raced mirrored (1), and the local player races alone without waiting for the
// linked players (1).
// Written by: the select flags (SelectFlags) and track select.
extern std::int32_t gMirrorTrack;
// Written by: the select flags, track select, the race set-up and the link's
// race start (LinkRaceStart).
extern std::uint8_t gSoloRace;
// 1: the race has computer cars (car select's drones option).
// Written by: the select flags, track select and car select.
extern std::uint8_t gDroneOption;

// The game options that race set-up reads and narrows: per track the
// difficulty (0..7) and lap count (1..99) taken from the configuration at game
// start, and the race option flag of the joined cabinets.
// Written by: the game's settings (GameFlowGlobals) and the race set-up.
inline constexpr std::size_t kTrackCount = 7;
extern std::uint8_t gTrackDifficulty[kTrackCount];
extern std::uint8_t gTrackLaps[kTrackCount];
extern std::uint8_t gRaceOption;
// Race and effect sounds play (0 for the silent attract race).
// Written by: the game's settings and the attract sequence.
extern std::uint8_t gRaceSoundsEnabled;
// The race's game timer ran out.
// Written by: the mode machine (the race frame in GameModes, SetupRace in RaceFlow).
extern std::uint8_t gTimeUp;
// The show-damage setting (1: damaged cars show their dented panels).
// Written by: the game's settings (GameFlowGlobals).
extern std::uint8_t gShowDamage;
// The viewed car drives the wrong way (the race HUD sets it; the road reverb
// swaps its two levels while it is set).
// Written by: the HUD's wrong-way warning (HudWrongWay).
extern std::uint8_t gWrongWayActive;

// The player races alone without computer cars.
[[nodiscard]] bool IsSoloPractice();

// The fog zone nearest the viewed car: its centre and radius and the fog value
// of its first member's record. Set every frame by the game's world-trigger
// check; none after the world objects were set up.
struct FogZone
{
    std::array<float, 3> centre;
    float radius;
    std::int16_t fog_value;
};
// Written by: the world items (WorldItems).
extern std::optional<FogZone> gFogZone;

// The road reverb flag: the top bits of the viewed car's road flags, copied
// by the sound driver's road reverb update and cleared by its reset (car
// select sets it itself). Non-zero lets fog zones whose value lies in
// -999..999 fog by distance.
// Written by: the sound driver (GameSoundDriver).
extern std::uint8_t gViewedRoadFlag;

// The texture last put on the HUD's shared message blit; -1 makes the next
// message set it again.
// Written by many: the race HUD (RaceHud, HudReadouts, HudWrongWay, StartPrompt),
// the attract pages, RaceFlow, and the scene's texture banks, which reset it.
extern std::int16_t gHudMessageId;

// The attract race runs (the attract sequence sets it while its race is up).
// Written by: the attract sequence, track select and the scene's texture banks
// (which clear it).
extern std::uint8_t gAttractRaceRunning;

// Tournament play: bit n set while linked node n plays in tournament mode
// (set by the link's events and the game options).
// Written by: the game options and, through SetNodeTournament, the link's events.
extern std::uint32_t gTournamentMask;
[[nodiscard]] bool IsNodeInTournament(int node);
void SetNodeTournament(int node, bool on);
// The game options' tournament rules: 0 none, 2 the kind that starts games by itself.
// Written by: the game options.
extern std::uint8_t gOptionMode;
// A tournament start was announced over the link while this cabinet waited in attract.
// Written by: the link's events (LinkEvents, which set it), and the attract
// sequence, track select, RaceFlow and the game options (which clear it).
extern std::uint8_t gTournamentStartPending;
// The high-score name entry runs inside the attract mode.
// Written by: the high scores (HighScores, HighScoreScreens), the attract
// sequence and the game's settings (GameFlowGlobals).
extern std::uint8_t gNameEntryActive;

// The program running the game, kept by the game reset for the cabinet input reset.
// Written by: the scene's world reset (ResetWorld).
extern GameHost* gApplication;

// Back to the state before the game started (for tests).
void ResetGameShared();

} // namespace cvn
