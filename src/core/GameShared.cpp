/*
 * Defines the shared game-state globals with their start-up values, the single writer of the game
 * mode, and the tournament node bit mask. It also holds a reset that returns every global to its
 * initialiser. ResetGameShared must match the definitions, including those that start at 1.
 */
#include "core/GameShared.h"

#include <algorithm>
#include <iterator>

namespace cvn {

const std::string NameAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.";

uint8_t gCarColour = 0;
bool gGameSettingsApplied = false;
std::uint16_t gGameMode{kModeAttract};
std::int16_t gTrackIndex = 0;
std::int16_t gViewedSlot = 0;
std::uint8_t gDemoRace = 0;
std::int32_t gMirrorTrack = 0;
std::uint8_t gSoloRace = 0;
std::uint8_t gDroneOption = 1;
// Namespace-scope arrays, so they are zero until the game's settings fill them.
std::uint8_t gTrackDifficulty[kTrackCount];
std::uint8_t gTrackLaps[kTrackCount];
std::uint8_t gRaceOption = 0;
std::uint8_t gRaceSoundsEnabled = 1;
std::uint8_t gTimeUp = 0;
std::uint8_t gShowDamage = 1;
std::uint8_t gWrongWayActive = 0;

void SetGameMode(GameMode mode)
{
    gGameMode = mode;
}

bool IsSoloPractice()
{
    return gSoloRace != 0 && gDroneOption == 0;
}
std::optional<FogZone> gFogZone;
std::uint8_t gViewedRoadFlag = 0;
std::int16_t gHudMessageId = 0;
std::uint8_t gAttractRaceRunning = 0;
GameHost* gApplication = nullptr;
std::uint32_t gTournamentMask = 0;
std::uint8_t gOptionMode = 0;
std::uint8_t gTournamentStartPending = 0;
std::uint8_t gNameEntryActive = 0;

namespace {

constexpr unsigned kMaskBits = 32;

std::uint32_t NodeBit(int node)
{
    // The node is taken mod 32 on its unsigned value: node 33 shares bit 1 with node 1, and node
    // -1 maps to bit 31.
    return 1u << (static_cast<unsigned>(node) % kMaskBits);
}

} // namespace

bool IsNodeInTournament(int node)
{
    return (gTournamentMask & NodeBit(node)) != 0;
}

void SetNodeTournament(int node, bool on)
{
    gTournamentMask = on ? gTournamentMask | NodeBit(node) : gTournamentMask & ~NodeBit(node);
}

void ResetGameShared()
{
    gCarColour = 0;
    gGameSettingsApplied = false;
    SetGameMode(kModeAttract);
    gTrackIndex = 0;
    gViewedSlot = 0;
    gDemoRace = 0;
    gMirrorTrack = 0;
    gSoloRace = 0;
    // The drone option, race sounds and damage display return to 1, not 0.
    gDroneOption = 1;
    std::fill(std::begin(gTrackDifficulty), std::end(gTrackDifficulty), std::uint8_t{0});
    std::fill(std::begin(gTrackLaps), std::end(gTrackLaps), std::uint8_t{0});
    gRaceOption = 0;
    gRaceSoundsEnabled = 1;
    gTimeUp = 0;
    gShowDamage = 1;
    gWrongWayActive = 0;
    gFogZone.reset();
    gViewedRoadFlag = 0;
    gHudMessageId = 0;
    gAttractRaceRunning = 0;
    gApplication = nullptr;
    gTournamentMask = 0;
    gOptionMode = 0;
    gTournamentStartPending = 0;
    gNameEntryActive = 0;
}

} // namespace cvn
