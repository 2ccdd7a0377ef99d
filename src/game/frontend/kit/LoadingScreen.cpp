/*
 * Shows the loading screen, a set of 3D letter instances that spin towards the viewer and are
 * driven by a hidden carrier blit's animation, and polls the race and select load jobs behind it.
 * ShowLogoScreen(true, ...) loads phase textures, builds the letters and the chain, stamps the
 * start time and calls BeginRaceLoad or BeginGame. PollLoadJobs then installs each finished job
 * and stores its car sets or colour texture sets. Once nothing is pending and either the minimum
 * time has passed or abort was released, it hides the screen and starts the race or the car select
 * scene.
 */
#include "game/frontend/kit/LoadingScreen.h"

#include "assets/AssetFolder.h"
#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "game/frontend/flow/RaceFlow.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/LoadJobs.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/car/CarSets.h"
#include "input/CabinetInputs.h"
#include "scene/Instances.h"
#include "scene/SceneLookups.h"
#include "scene/TextureBanks.h"
#include "scene/WorldObjects.h"

#include <spdlog/spdlog.h>

#include <numbers>

namespace cvn {
namespace {

constexpr float kLetterX = -0.35f;
constexpr float kLetterStartZ = 75.0f;
constexpr double kLetterSpeed = 30.0; // units a second towards the viewer
constexpr double kLetterSpin = 10.0;  // radians a second
constexpr float kCarrierDepth = 60.0f;
constexpr std::int32_t kSelectPhase = 1;
constexpr std::int32_t kRacePhase = 2;
constexpr std::size_t kRaceCarSetCount = 8;
constexpr std::size_t kSelectCarCount = 12;
constexpr std::int32_t kColoursWithDrones = 9;
constexpr std::int32_t kColoursWithoutDrones = 8;
constexpr std::int32_t kCarCount = 12;

float* LetterRows(std::int32_t instance)
{
    return &GetWorldObject(instance).transform[0][0];
}

// Motion follows clock time, not the frame count. Each call turns the letters by dt * 10 radians
// and sets their depth from total elapsed time, so after 2 s they sit at z 75 - 30 * 2 = 15.
void SpinTransitLogos(TransitAnimation& transit)
{
    const double now = gClockNowMs.load(std::memory_order_relaxed);
    const double dt = (now - transit.last_time) / 1000.0;
    transit.last_time = now;
    transit.elapsed += dt;
    // Negative instance ids are skipped.
    for (const std::int32_t instance : gLogoInstances) {
        if (instance < 0) {
            continue;
        }
        RotateMatrixRowsZ(static_cast<float>(dt * kLetterSpin), LetterRows(instance));
        // Row 3 of the transform holds the translation, and column 2 of it is the depth.
        GetWorldObject(instance).transform[3][2] =
            static_cast<float>(kLetterStartZ - kLetterSpeed * transit.elapsed);
        MarkObjectDirty(instance);
    }
}

std::vector<BlitDescriptor> LogoLayout()
{
    const ScreenLayout& l = gScreenLayout43;
    // The single carrier element sits at the 4:3 layout's top-left, and its TransitAnimation moves
    // the letters every frame.
    return {{kLogoCarrierTexture, static_cast<std::int32_t>(l.left),
             static_cast<std::int32_t>(l.top), 0, MakeFactory<TransitAnimation>(), 0}};
}

// The job's result registered; its loader indices in job order (none when it failed).
std::vector<std::int32_t> TakeAndInstall(std::int32_t id)
{
    LoadJobService& jobs = GetLoadJobService();
    std::unique_ptr<LoadResult> result = jobs.Take(id);
    // A null result is treated like a failed job: no indices.
    if (!result) {
        return {};
    }
    if (result->failed) {
        // Whatever the job read before it failed stays unregistered.
        spdlog::warn("Load job {} failed; its folders are not used: {}", id, result->error);
        return {};
    }
    return jobs.Install(*result);
}

std::vector<int> Slice(const std::vector<std::int32_t>& indices, std::size_t first,
                       std::size_t count)
{
    std::vector<int> slice;
    // Takes up to count indices from first onwards, and a shorter input gives a shorter slice.
    // Example: with 5 indices, first 1 and count 8, the slice holds indices 1 to 4.
    for (std::size_t i = first; i < indices.size() && slice.size() < count; ++i) {
        slice.push_back(indices[i]);
    }
    return slice;
}

// While the minimum time runs and abort was not released: keep waiting.
bool KeepLoadingScreen()
{
    return gClockNowMs.load(std::memory_order_relaxed) - gLogoStartTime < kLogoMinimumMs &&
           !IsControlReleased(kControlAbort);
}

bool PollRaceJob()
{
    const bool hadJob = gRaceJob != 0;
    if (hadJob) {
        if (!GetLoadJobService().IsDone(gRaceJob)) {
            return true;
        }
        const std::vector<std::int32_t> indices = TakeAndInstall(gRaceJob);
        // The id is cleared before the sets are stored, so a later poll can't take the same job
        // twice.
        gRaceJob = 0;
        // Index 0 of the race job is skipped, and the next eight are the race car sets.
        StoreLoadedCarSets(Slice(indices, 1, kRaceCarSetCount));
    }
    // With no job and no logo showing, false reports that there is nothing to wait for.
    if (!hadJob && !IsLogoShown()) {
        return false;
    }
    if (KeepLoadingScreen()) {
        return true;
    }
    // The start time is cleared even when no chain exists, so IsLogoShown turns false before the
    // race starts.
    ClearLogoStartTime();
    ShowLogoScreen(false, true);
    StartLoadedRace();
    return false;
}

bool PollSelectJobs()
{
    if (gSelectJobs[0] == 0 && gSelectJobs[1] == 0 && !IsLogoShown()) {
        return false;
    }
    LoadJobService& jobs = GetLoadJobService();
    // The two select jobs finish independently and in either order.
    if (gSelectJobs[0] != 0 && jobs.IsDone(gSelectJobs[0])) {
        const std::vector<std::int32_t> indices = TakeAndInstall(gSelectJobs[0]);
        gSelectJobs[0] = 0;
        StoreLoadedCarSets(Slice(indices, 0, kSelectCarCount));
    }
    if (gSelectJobs[1] != 0 && jobs.IsDone(gSelectJobs[1])) {
        const std::int32_t id = gSelectJobs[1];
        gSelectJobs[1] = 0;
        const std::vector<std::int32_t> indices = TakeAndInstall(id);
        const AssetFolder* folder = AssetFolder::Get();
        // Colour textures are grouped per car: 9 per car with drones and 8 without. Example: with
        // drones, index 20 belongs to car 20 / 9 = 2.
        const std::int32_t perCar = folder != nullptr && folder->DronesPresent()
                                        ? kColoursWithDrones
                                        : kColoursWithoutDrones;
        gCarColourTextureSets.clear();
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const auto car = static_cast<std::int32_t>(i) / perCar;
            // Indices beyond twelve cars are dropped.
            if (car < kCarCount) {
                gCarColourTextureSets[car].push_back(indices[i]);
            }
        }
    }
    // Both jobs have to finish before the minimum-time check is even reached.
    if (gSelectJobs[0] != 0 || gSelectJobs[1] != 0) {
        return true;
    }
    if (KeepLoadingScreen()) {
        return true;
    }
    ClearLogoStartTime();
    ShowLogoScreen(false, false);
    InitCarSelectScene();
    return false;
}

} // namespace

std::shared_ptr<Blit> gLogoChain;
std::int32_t gLogoInstances[kLogoLetterCount] = {};
double gLogoStartTime = -1.0;
std::int32_t gSelectJobs[2] = {};
std::int32_t gRaceJob = 0;
std::map<std::int32_t, std::vector<std::int32_t>> gCarColourTextureSets;

// The carrier stays hidden. It exists so that its animation moves the letters each frame.
void TransitAnimation::Begin(Blit& blit)
{
    last_time = gClockNowMs.load(std::memory_order_relaxed);
    elapsed = 0.0;
    blit.depth = kCarrierDepth;
    blit.hidden = 1;
    blit.Commit();
}

// Always returns true, so the carrier never ends its chain's build.
bool TransitAnimation::Animate(Blit& /*blit*/)
{
    SpinTransitLogos(*this);
    return true;
}

void ShowLogoScreen(bool show, bool race)
{
    if (show) {
        // A second show while shown does nothing and does not restart the load.
        if (gLogoChain) {
            return;
        }
        LoadPhaseTextures(race ? kRacePhase : kSelectPhase);
        for (int i = 0; i < kLogoLetterCount; ++i) {
            // Letters are created at the origin with an identity transform and are only oriented
            // after the chain exists.
            gLogoInstances[i] =
                CreateInstance(FindObject(kLogoLetterNames[static_cast<std::size_t>(i)]), kOrigin,
                               kIdentityMatrix, -1, 0);
        }
        gLogoChain = CreateBlitChain(LogoLayout());
        for (int i = 0; i < kLogoLetterCount; ++i) {
            float* rows = LetterRows(gLogoInstances[i]);
            // Each letter is stood up by a quarter turn about X and then turned a further eighth
            // turn about Z per index, so letter 2 starts at pi/2.
            RotateMatrixRowsX(-std::numbers::pi_v<float> / 2.0f, rows);
            RotateMatrixRowsZ(static_cast<float>(i) * std::numbers::pi_v<float> / 4.0f, rows);
            WorldObject& letter = GetWorldObject(gLogoInstances[i]);
            letter.transform[3][0] = kLetterX;
            letter.transform[3][2] = kLetterStartZ;
            MarkObjectDirty(gLogoInstances[i]);
        }
        // Stamped after the letters exist, so the minimum time counts from then. Hiding resets it
        // to -1.
        gLogoStartTime = gClockNowMs.load(std::memory_order_relaxed);
        if (race) {
            BeginRaceLoad();
        } else {
            BeginGame();
        }
        return;
    }
    // Hiding acts only when a chain exists.
    if (!gLogoChain) {
        return;
    }
    for (std::int32_t& instance : gLogoInstances) {
        DestroyInstance(instance);
        instance = 0;
    }
    ClearText();
    RemoveBlit(gLogoChain);
    gLogoChain.reset();
    gLogoStartTime = -1.0;
}

bool IsLogoShown()
{
    // True only for a start time above zero, since -1 marks not shown.
    return gLogoStartTime > 0.0;
}

void ClearLogoStartTime()
{
    gLogoStartTime = -1.0;
}

bool PollLoadJobs(int which)
{
    // 1 polls the race job, and any other value polls the select jobs.
    return which == 1 ? PollRaceJob() : PollSelectJobs();
}

void ResetLoadingScreen()
{
    // Forgets the chain and the instance ids without calling RemoveBlit or DestroyInstance.
    gLogoChain.reset();
    for (std::int32_t& instance : gLogoInstances) {
        instance = 0;
    }
    gLogoStartTime = -1.0;
    gSelectJobs[0] = 0;
    gSelectJobs[1] = 0;
    gRaceJob = 0;
    gCarColourTextureSets.clear();
}

} // namespace cvn
