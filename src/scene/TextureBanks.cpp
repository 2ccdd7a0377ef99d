/*
 * Loads texture folders through a replaceable load function and tracks the current bank in
 * TextureBank. SelectTextureBank loads a folder only when the bank changes. LoadPhaseTextures runs
 * each loading phase's fixed steps; most phases end with TextureBank at none, so the next select
 * loads again.
 */
#include "scene/TextureBanks.h"

#include "core/GameShared.h"
#include "scene/GpuAssetServices.h"
#include "scene/Instances.h"
#include "scene/SceneGameHooks.h"

#include <spdlog/spdlog.h>

#include <exception>

namespace cvn {

std::int32_t TextureBank = kBankNone;

namespace {

constexpr std::int16_t kNoHudMessage = -1;

// Replaced through SetTextureBankLoad; null restores LoadObjectLoader.
FolderLoad gLoad = LoadObjectLoader;

std::int32_t Load(std::string_view folderName)
{
    return gLoad(folderName);
}

} // namespace

void SetTextureBankLoad(FolderLoad load)
{
    gLoad = load != nullptr ? load : LoadObjectLoader;
}

std::int32_t LoadTextureBank(std::string_view folderName, bool reset)
{
    // Reset clears the world's behaviour table before the folder loads.
    if (reset) {
        SetWorldObjectCallbacks({});
    }
    // A load's exception becomes -1 with a logged error; a negative index is a failure.
    try {
        return Load(folderName);
    } catch (const std::exception& e) {
        spdlog::error("Unable to load texture bank \"{}\": {}", folderName, e.what());
        return -1;
    }
}

bool SelectTextureBank(std::int32_t bank)
{
    if (bank == TextureBank) {
        return true;
    }
    std::int32_t index = 0;
    switch (bank) {
    case kBankAttract:
        index = LoadTextureBank("ATTRACT", true);
        break;
    case kBankHiscore:
        index = LoadTextureBank("HISCORE", false);
        break;
    case kBankHud:
        index = LoadTextureBank("HUD", false);
        break;
    // Keep succeeds without a load and leaves TextureBank as it was.
    case kBankKeep:
        return true;
    // An unknown bank loads nothing, keeps index 0 and still becomes the current bank.
    default:
        break;
    }
    // On failure TextureBank keeps its old value, so the next call tries again.
    if (index < 0) {
        return false;
    }
    TextureBank = bank;
    return true;
}

bool LoadPhaseTextures(std::int32_t phase)
{
    const SceneGameHooks& hooks = GetSceneGameHooks();
    switch (phase) {
    case 0:
        // PinObjectLoaders runs after the static and movie folders and before ATTRACT; these
        // direct Loads let exceptions through.
        ResetSceneAndLoaders({});
        Load("STATIC");
        Load("MOVIES/MOVIE7");
        Load("MOVIES/MOVIE8");
        PinObjectLoaders();
        Load("ATTRACT");
        gHudMessageId = kNoHudMessage;
        TextureBank = kBankNone;
        return true;
    case 1:
        SetWorldObjectCallbacks({});
        Load("LANG/LANG7");
        gHudMessageId = kNoHudMessage;
        TextureBank = kBankNone;
        return true;
    case 2:
        hooks.initWorldObjects(gTrackIndex);
        Load("LANG/LANG7");
        TextureBank = kBankNone;
        return true;
    case 3:
        // The result of the car set load and of both banks is not checked; the phase still
        // succeeds.
        hooks.loadAllCarSets();
        LoadTextureBank("SELECT", false);
        LoadTextureBank("REFLECT", false);
        gAttractRaceRunning = 0;
        TextureBank = kBankNone;
        hooks.showLogoScreen(0, 0);
        return true;
    case 4:
        SetWorldObjectCallbacks({});
        hooks.initWorldObjects(gTrackIndex);
        gHudMessageId = kNoHudMessage;
        TextureBank = kBankNone;
        return true;
    case 5:
        gHudMessageId = kNoHudMessage;
        TextureBank = kBankNone;
        return true;
    case 6:
        // Cleared first, so a failed load leaves no current bank; success marks attract current.
        TextureBank = kBankNone;
        if (LoadTextureBank("ATTRACT", true) < 0) {
            return false;
        }
        TextureBank = kBankAttract;
        return true;
    // Other phases change nothing and succeed.
    default:
        return true;
    }
}

} // namespace cvn
