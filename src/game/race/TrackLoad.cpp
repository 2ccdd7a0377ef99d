/*
 * Runs a race's track load in a fixed order: folder name, phase textures, road data and drone
 * paths, the overlay bank, car sets, track and reflection banks, and then world, effects and
 * checkpoints. gTrackMirrored and gOverlayBank are set along the way and cleared by
 * ResetTrackLoad.
 */
#include "game/race/TrackLoad.h"

#include "audio/SoundCommands.h"
#include "core/GameMatrix.h"
#include "core/GameMode.h"
#include "core/GameShared.h"
#include "game/race/car/CarSets.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/WorldFile.h"
#include "game/race/visuals/EffectTextures.h"
#include "scene/Instances.h"
#include "scene/TextureBanks.h"

#include <fmt/format.h>

namespace cvn {
namespace {

constexpr int kGameResetPhase = 0;
constexpr int kAttractRacePhase = 4;
constexpr int kTrackLoadRacePhase = 5;
constexpr std::int32_t kHiscoreBank = 2;
constexpr std::int32_t kHudBank = 3;

} // namespace

std::int32_t gOverlayBank = 0;

std::string TrackFolder(unsigned track)
{
    // Mirroring is set afresh on every call, and only outside attract mode; for example, track 2
    // mirrored gives "TRACKS/MIRROR3".
    gTrackMirrored = gGameMode != kModeAttract && gMirrorTrack != 0 ? 1 : 0;
    return fmt::format("{}{}", gTrackMirrored != 0 ? "TRACKS/MIRROR" : "TRACKS/TRACK", track + 1);
}

bool LoadTrack(unsigned track, bool race)
{
    const std::string folder = TrackFolder(track);
    // The attract race loads phase 4; any other race loads phase 5.
    LoadPhaseTextures(gDemoRace != 0 ? kAttractRacePhase : kTrackLoadRacePhase);
    LoadRoadData(folder);
    LoadDronePaths(folder);
    if (gDemoRace == 0) {
        SendSoundCommand(kSoundLoading);
    }
    const int overlay = LoadTextureBank(race ? "HUD" : "HISCORE", false);
    // The overlay bank number is recorded even when that bank fails to load.
    gOverlayBank = race ? kHudBank : kHiscoreBank;
    // The checks short-circuit: a failed overlay skips the car sets and the other banks. When this
    // returns false, the road data and drone paths are already loaded, but the world, effects and
    // checkpoints are not.
    if (overlay < 0 || !LoadRaceCarSets() || LoadTextureBank(folder, false) < 0 ||
        LoadTextureBank("REFLECT", false) < 0) {
        return false;
    }
    LoadWorld(track, folder);
    LoadEffectTextures(true);
    InitCheckpoints();
    return true;
}

void LoadFirstTrackRoadData()
{
    LoadPhaseTextures(kGameResetPhase);
    // TrackFolder also sets gTrackMirrored from the current mode and choice.
    LoadRoadData(TrackFolder(0));
}

int CreateInstanceAtOrigin(ObjectHandle handle, int parent)
{
    return CreateInstanceAtOriginFlags(handle, parent, 0);
}

int CreateInstanceAtOriginFlags(ObjectHandle handle, int parent, int flags)
{
    // Flags reach CreateInstance as unsigned bits.
    return CreateInstance(handle, kOrigin, kIdentityMatrix, parent,
                          static_cast<std::uint32_t>(flags));
}

void ResetTrackLoad()
{
    gTrackMirrored = 0;
    gOverlayBank = 0;
}

} // namespace cvn
