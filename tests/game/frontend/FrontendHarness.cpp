/*
 * A harness that runs the game frontend on the test's thread against fakes. It writes a FRONTEND
 * folder of textures and objects, tracks and a drone weights file into a sandbox, and points the
 * game's hooks (controls, load jobs, clock waits, texture bank loads, movie frames and the
 * simulation mutex) at objects it owns. Time lives in gHarnessNow and reaches the game clocks only
 * through WriteClocks. Frame steps time in 5 ms slices, runs the link tick under the simulation
 * lock for each slice, then updates the game once. ResetFrontendModules runs in both the
 * constructor and the destructor, so no hook outlives the harness.
 */
#include "FrontendHarness.h"

#include "../race/RaceTestSupport.h"
#include "assets/ObjectLoader.h"
#include "core/GameClock.h"
#include "core/GameClockWait.h"
#include "core/SimulationThread.h"
#include "fixtures/DroneWeightsWriter.h"
#include "fixtures/TexturesRomWriter.h"
#include "fixtures/TrackBuilder.h"
#include "game/frontend/attract/Attract.h"
#include "game/frontend/attract/AttractPages.h"
#include "game/frontend/attract/Movies.h"
#include "game/frontend/flow/Game.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/kit/StartPrompt.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/scores/HighScoreScreens.h"
#include "game/frontend/scores/HighScores.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkItems.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectNodes.h"
#include "input/WheelPosition.h"
#include "scene/Blits.h"
#include "scene/Instances.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneGameHooks.h"
#include "scene/ScreenLayout.h"
#include "scene/TextureBanks.h"
#include "scene/WorldObjects.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cvn::test {
namespace {

// The folder whose loader serves every bank that is not a car folder.
constexpr const char* kFrontendFolder = "FRONTEND";
constexpr std::uint8_t kTexelFormat = 3;

// The harness clock: whole ms in gGameClockMs, with fraction in gClockNowMs.
double gHarnessNow = static_cast<double>(kGameClockResetMs);
// Texture banks that fail to load (Options::failing_banks).
std::set<std::string> gFailingBanks;

// The sandbox the bank loads read car folders from.
const fixtures::AssetSandbox* gBankSandbox = nullptr;

// A car folder holds the parts every car is built from; written on first use.
bool EnsureCarFolder(const fixtures::AssetSandbox* sandbox, const std::string& folder)
{
    // Only names under CARS/ are car folders. Without a sandbox nothing can be written, so both
    // cases give false and the caller falls back to FRONTEND.
    if (sandbox == nullptr || !folder.starts_with("CARS/")) {
        return false;
    }
    // A folder that already exists is left as it is, so parts written there earlier are kept.
    if (!std::filesystem::exists(*sandbox / folder)) {
        sandbox->Write(folder, CarPartsFolder());
    }
    return true;
}

// Every bank's textures are in FRONTEND, already read, except the car
// folders' parts (the attract races load them here): no GPU upload.
std::int32_t HarnessBankLoad(std::string_view folder)
{
    const std::string name(folder);
    // Bank names listed as failing throw, as a failed load would.
    if (gFailingBanks.count(name) != 0) {
        throw std::runtime_error("synthetic bank failure");
    }
    if (EnsureCarFolder(gBankSandbox, name)) {
        // A car folder gets its own loader, read from disk, and that loader's index is returned.
        // Every other name shares the FRONTEND loader's index.
        const std::shared_ptr<ObjectLoader> loader = GetOrCreateObjectLoader(name);
        loader->LoadDirectory();
        return loader->GetIndex();
    }
    return GetOrCreateObjectLoader(kFrontendFolder)->GetIndex();
}

void WriteClocks()
{
    // gClockNowMs keeps the fraction and gGameClockMs takes the floor, so 1000.7 gives 1000.
    gClockNowMs.store(gHarnessNow, std::memory_order_relaxed);
    gGameClockMs.store(static_cast<std::int64_t>(std::floor(gHarnessNow)),
                       std::memory_order_relaxed);
}

// A running clock thread would let the wait end: the clock moves on at once.
void AdvanceToWaitEnd(std::int64_t untilMs)
{
    // Time only moves forward here. A wait whose end has already passed leaves the clock
    // unchanged.
    if (gGameClockMs.load(std::memory_order_relaxed) < untilMs) {
        gHarnessNow = static_cast<double>(untilMs);
        WriteClocks();
    }
}

// The hooks point at harness members and at the harness's sandbox. Clearing every one here keeps a
// later test from reaching a harness that has been destroyed.
void ResetFrontendModules()
{
    ResetRaceModules();
    ResetGameClockState();
    ResetGameFlowState();
    ResetGameOptions();
    ClearBlits();
    ResetText();
    ResetRaceHud();
    ResetDigitSheets();
    ResetLoadingScreen();
    ResetStartServices();
    ResetSelectFlags();
    ResetAttract();
    ResetHighScores();
    ResetHighScoreScreens();
    ResetMovies();
    ResetStartPrompt();
    ResetGameOverGlyphCounter();
    // The failing names, the bank hook and its sandbox are cleared together, so HarnessBankLoad is
    // not left reading a stale sandbox.
    gFailingBanks.clear();
    SetTextureBankLoad(nullptr);
    gBankSandbox = nullptr;
    ResetTrackSelect();
    ResetCarSelect();
    ResetAgreementBlock();
    gAttractWaitPage = 0;
    SetLoadJobService(nullptr);
    SetGameClockWait(nullptr);
    SetControlSource(nullptr);
    gSimulationMutex = nullptr;
    ResetSceneGameHooks();
}

// The select screens' pictures, with their Japanese variants. WHEEL and PEDAL
// (four 64-wide cells) are the start prompt's and name entry's as well.
void AddSelectTextures(std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>>& textures)
{
    // Each entry is name, width and height; the Japanese variants share their plain twin's size.
    const std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>> fixed{
        {"WHEEL", 256, 64},      {"PEDAL", 256, 64},      {"PANEL00", 256, 256},
        {"PANEL01", 256, 256},   {"PANEL02", 256, 128},   {"PANEL03", 256, 128},
        {"CARICONGLOW", 32, 32}, {"LINKLIGHT", 32, 32},   {"SOLO", 64, 32},
        {"CARICON", 128, 64},    {"JWAITJOIN", 256, 32},  {"AUTOTRANS", 128, 64},
        {"JAUTOTRANS", 128, 64}, {"MANUAL", 128, 64},     {"JMANUAL", 128, 64},
        {"SPEEDCON00", 256, 32}, {"SPEEDCON01", 256, 32}, {"DRONES", 64, 32},
        {"NODRONES", 64, 32},    {"FEEDREG", 64, 32},     {"FEEDMORE", 64, 32},
        {"FEEDFULL", 64, 32},    {"DANGER", 128, 32},     {"JCOLORBAR09", 64, 8},
        {"JCOLORBAR10", 64, 8}};
    textures.insert(textures.end(), fixed.begin(), fixed.end());
    // {:02d} pads to two digits: SWHEEL01 to SWHEEL10.
    for (int i = 1; i <= 10; ++i) {
        textures.emplace_back(fmt::format("SWHEEL{:02d}", i), 256, 128);
    }
    for (int i = 1; i <= 8; ++i) {
        // TRKPIC01 to TRKPIC08, with their J variants and track number tiles.
        textures.emplace_back(fmt::format("TRKPIC0{}", i), 256, 256);
        textures.emplace_back(fmt::format("JTRKPIC0{}", i), 256, 256);
        textures.emplace_back(fmt::format("TRKNUMBER{}", i), 32, 32);
    }
    for (int i = 1; i <= 16; ++i) {
        textures.emplace_back(fmt::format("COLORBAR{:02d}", i), 64, 8);
    }
    for (int i = 0; i < 4; ++i) {
        textures.emplace_back(fmt::format("GRAD{:02d}", i), 32, 32);
        textures.emplace_back(fmt::format("CARLEVEL{:02d}", i), 64, 32);
        textures.emplace_back(fmt::format("JCARLEVEL{:02d}", i), 64, 32);
    }
}

// Collects name, width and height for each texture the frontend screens use. It applies
// options.extra and options.missing, then returns the folder with the logo and car-select objects.
fixtures::RomFolder FrontendFolder(const FrontendHarness::Options& options)
{
    std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>> textures{
        {"FONT1", 256, 64},       {"FONT1YEL", 256, 64},    {"FONT1RED", 256, 64},
        {"FONT3", 256, 64},       {"COUNTDOWN1", 64, 128},  {"COUNTDOWN2", 64, 128},
        {"COUNTDOWN3", 64, 128},  {"BLACK2", 64, 64},       {"SHEET64", 256, 256},
        {"TURNCHOOSE", 128, 32},  {"JTURNCHOOSE", 128, 32}, {"PRESSSELECT", 128, 32},
        {"JPRESSSELECT", 128, 32}};
    // The attract pages, start prompt, game-over screen and high-score pages
    // (PANEL02 and PANEL03 are the select screens' too).
    const std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>> attract{
        {"START", 128, 32},       {"JOINNOW", 128, 32},      {"JJOINNOW", 128, 32},
        {"3DFX", 256, 256},       {"WINRACE", 256, 64},      {"TOURNEY", 256, 64},
        {"GAMEOVER", 128, 32},    {"XLNTDRIVER1", 256, 64},  {"XLNTDRIVER2", 256, 64},
        {"TRACKNAME4", 256, 128}, {"TRACKNAME4A", 256, 128}, {"HUDARROW", 16, 16}};
    textures.insert(textures.end(), attract.begin(), attract.end());
    // The patterns are chosen at run time, so fmt::runtime skips the compile-time format check.
    // For example, CRED0{}A gives CRED00A to CRED03A.
    for (const char* tiles : {"CRED0{}", "CRED0{}A", "TEAMPIC{}", "TEAMPIC{}A"}) {
        for (int i = 0; i < 4; ++i) {
            textures.emplace_back(fmt::format(fmt::runtime(tiles), i), 256, 256);
        }
    }
    for (int i = 1; i <= 4; ++i) {
        textures.emplace_back(fmt::format("STATIC0_{}", i), 256, 256);
        textures.emplace_back(fmt::format("STATIC1_{}", i), 256, 256);
    }
    // Places 5 to 12 give M8F05 to M8F12.
    for (int place = 5; place <= 12; ++place) {
        textures.emplace_back(fmt::format("M8F{:02d}", place), 256, 64);
    }
    for (int car = 1; car <= 12; ++car) {
        textures.emplace_back(fmt::format("HSICON{}", car), 32, 16);
    }
    for (int sheet = 0; sheet < kDigitSheetCount; ++sheet) {
        textures.emplace_back(fmt::format("DIGIT{}", sheet), 256, 128);
    }
    AddSelectTextures(textures);
    // An extra texture replaces a served one of its name.
    std::erase_if(textures, [&options](const auto& texture) {
        return std::ranges::any_of(options.extra, [&texture](const auto& extra) {
            return std::get<0>(extra) == std::get<0>(texture);
        });
    });
    textures.insert(textures.end(), options.extra.begin(), options.extra.end());
    fixtures::RomFolder folder;
    folder.objects = {{.name = "LOGOD"}, {.name = "LOGOA"}, {.name = "LOGOS"}, {.name = "LOGOH"}};
    for (const char* name : {"CSELSCREEN", "CSELROTOR", "CSELDOOR", "CSELPOSTS", "CSELCARLEVE",
                             "CSELROOM", "CSELSCR_BAK", "CSELPAD", "CSELPAD1", "CSELCAGE"}) {
        folder.objects.push_back({.name = name});
    }
    // Fill seeds count from 1 in list order and differ per texture. A missing name takes no seed,
    // so the textures after it shift by one.
    std::uint32_t seed = 1;
    for (const auto& [name, width, height] : textures) {
        // Names in options.missing are left out of the folder; the objects are unaffected.
        if (options.missing.count(name) == 0) {
            folder.textures.push_back(fixtures::MakeTexture(name, kTexelFormat, width, height));
            fixtures::FillTexels(folder.textures.back(), seed++);
        }
    }
    return folder;
}

std::string Number(float value)
{
    // {:g} drops trailing zeros, so 1.0f prints as 1 and 0.5f as 0.5.
    return fmt::format("{:g}", value);
}

} // namespace

void FakeControls::SetAccelerator(std::int16_t value)
{
    gAccelerator4096.store(value, std::memory_order_relaxed);
}

void FakeControls::SetWheelItem(int item, int n)
{
    // With n items, the 2·kWheelFullLock range is cut into 2n slots of step = kWheelFullLock/n.
    // Item i sits half a slot into slot 2i+1, shifted down by kWheelFullLock. For n = 2 that gives
    // about −kWheelFullLock/4 for item 0 and 3·kWheelFullLock/4 for item 1.
    const int step = 2 * kWheelFullLock / (2 * n);
    gWheelPosition.store(
        static_cast<std::int16_t>((2 * item + 1) * step + step / 2 - kWheelFullLock));
}

std::int32_t FakeLoadJobs::Submit(std::vector<std::string> folders, LoadJobFlags flags)
{
    // Ids count up from next_. A new job reports done only once Finish or FinishAll sets it.
    const std::int32_t id = next_++;
    jobs[id] = Job{std::move(folders), flags};
    return id;
}

bool FakeLoadJobs::IsDone(std::int32_t id) const
{
    const auto it = jobs.find(id);
    // Unknown ids, and jobs already taken, read as not done.
    return it != jobs.end() && it->second.done;
}

std::unique_ptr<LoadResult> FakeLoadJobs::Take(std::int32_t id)
{
    const auto it = jobs.find(id);
    // A job can be taken only once it is done; before then, and after it has been taken, this
    // gives nullptr.
    if (it == jobs.end() || !it->second.done) {
        return nullptr;
    }
    auto result = std::make_unique<LoadResult>();
    result->id = id;
    result->flags = it->second.flags;
    result->failed = it->second.failed;
    if (result->failed) {
        result->error = "synthetic failure";
    }
    // A failed job keeps what it read before it failed, so the game must not
    // register it.
    for (const std::string& folder : it->second.folders) {
        LoadedAsset asset;
        // Each folder gets a new loader. Only car folders, with a sandbox set, are read from disk;
        // the others stay unread.
        asset.loader = std::make_unique<ObjectLoader>(0, folder, false);
        if (EnsureCarFolder(sandbox, folder)) {
            asset.loader->LoadDirectory();
        }
        result->assets.push_back(std::move(asset));
    }
    // Erasing the job makes a second Take of the same id return nullptr.
    jobs.erase(it);
    return result;
}

std::vector<std::int32_t> FakeLoadJobs::Install(LoadResult& result)
{
    std::vector<std::int32_t> indices;
    for (LoadedAsset& asset : result.assets) {
        // The loaders move into the registry. Their indices are returned and also kept in
        // installed, so tests can see what the game registered.
        indices.push_back(AddObjectLoader(std::move(asset.loader)));
    }
    installed.insert(installed.end(), indices.begin(), indices.end());
    return indices;
}

void FakeLoadJobs::FinishAll(bool failed)
{
    // Every job still held gets the same outcome, including jobs already finished.
    for (auto& [id, job] : jobs) {
        job.done = true;
        job.failed = failed;
    }
}

void FakeLoadJobs::Finish(std::int32_t id, bool failed)
{
    // at() throws for an id that was never submitted or was already taken.
    Job& job = jobs.at(id);
    job.done = true;
    job.failed = failed;
}

std::int32_t FakeMovieFrames::Open(std::string_view folder, std::uint64_t count)
{
    // Folders listed in failing throw, as a failed open would.
    if (failing.count(std::string(folder)) != 0) {
        throw std::runtime_error("synthetic movie folder failure");
    }
    // Loader numbers count up from next_loader_ with each open. Opens, uploads and releases are
    // all logged to calls in order.
    const std::int32_t loader = next_loader_++;
    opened[loader] = {std::string(folder), count};
    calls.push_back(fmt::format("Open {} {}", folder, count));
    return loader;
}

std::int32_t FakeMovieFrames::TextureCount(std::int32_t loader)
{
    // at() throws for a loader that was never opened or has been released.
    const auto& [folder, count] = opened.at(loader);
    const auto it = texture_counts.find(folder);
    // A count set in texture_counts for the folder wins over the count given to Open.
    return it != texture_counts.end() ? it->second : static_cast<std::int32_t>(count);
}

ObjectHandle FakeMovieFrames::Texture(std::int32_t loader, std::int32_t n)
{
    // The handle packs frame and loader, and ReleaseTexture unpacks both for its log line.
    return MakeObjectHandle(n, loader);
}

void FakeMovieFrames::Upload(std::int32_t loader, std::int32_t n)
{
    calls.push_back(fmt::format("Upload {} {}", loader, n));
}

void FakeMovieFrames::ReleaseTexture(ObjectHandle texture)
{
    calls.push_back(fmt::format("ReleaseTexture {} {}", GetHandleLoaderIndex(texture),
                                GetHandleIndex(texture)));
}

void FakeMovieFrames::ReleaseLoader(std::int32_t loader)
{
    calls.push_back(fmt::format("ReleaseLoader {}", loader));
    // After release, TextureCount on this loader throws.
    opened.erase(loader);
}

FrontendHarness::FrontendHarness() : FrontendHarness(Options{}) {}

// config is built from sandbox in the initializer list, which relies on sandbox being declared
// before config.
FrontendHarness::FrontendHarness(const Options& options) : config(sandbox / "corvane.toml")
{
    // The reset comes first, so hooks left by an earlier harness are cleared before new ones are
    // set.
    ResetFrontendModules();
    link.Install();
    UseFrontendFolder(sandbox, options);
    // Every track, as the attract races go round them all.
    fixtures::TrackBuilder track;
    track.Oval({.straight = 500, .radius = 150});
    track.AddWorld({"TEMP", {{.object = "TREE"}}});
    // Each track number from 1 to kTrackCount gets the same oval with a single tree.
    for (unsigned t = 1; t <= kTrackCount; ++t) {
        track.Write(sandbox.Root(), fmt::format("TRACKS/TRACK{}", t));
    }
    std::filesystem::create_directories(sandbox / "DRONETEST");
    // The drone weights file is built from an empty list.
    std::ofstream(sandbox / "DRONETEST/temp0.rom", std::ios::binary)
        << fixtures::DroneWeightsFile({});
    ResetObjects();
    // Each harness starts its time at the reset value.
    gHarnessNow = static_cast<double>(kGameClockResetMs);
    WriteClocks();
    // The smoothed frame time starts at kFrameMs until SetFrameMs changes it.
    gSmoothedFrameMs.store(kFrameMs, std::memory_order_relaxed);
    SetControlSource(&controls);
    loads.sandbox = &sandbox;
    SetLoadJobService(&loads);
    // A game-clock wait ends at once by jumping the clock to its end.
    SetGameClockWait(AdvanceToWaitEnd);
    gSimulationMutex = &simulationMutex_;
    gFailingBanks = options.failing_banks;
    gBankSandbox = &sandbox;
    SetTextureBankLoad(HarnessBankLoad);
    SetMovieFrameSource(&movies);
    // The movie clock reads harness ms times 1e6, rounded, so 16.5 ms gives 16500000.
    SetMovieClock([] { return static_cast<std::int64_t>(std::llround(gHarnessNow * 1e6)); });
    SetHighScoreFolder(sandbox.Root());
}

FrontendHarness::~FrontendHarness()
{
    ResetFrontendModules();
}

void FrontendHarness::SetClock(std::int64_t ms)
{
    // Sets time to exactly ms; this can move it backwards too.
    gHarnessNow = static_cast<double>(ms);
    WriteClocks();
}

void FrontendHarness::Advance(double ms)
{
    gHarnessNow += ms;
    WriteClocks();
}

void FrontendHarness::SetFrameMs(double ms)
{
    gSmoothedFrameMs.store(ms, std::memory_order_relaxed);
}

std::int64_t FrontendHarness::Now()
{
    return gGameClockMs.load(std::memory_order_relaxed);
}

void FrontendHarness::InitGame()
{
    cvn::InitGame(*this);
    // The start-up's object reset forgot the folder's directory: read again,
    // as the program's start-up loads its folders.
    GetOrCreateObjectLoader(kFrontendFolder)->LoadDirectory();
    // The start-up reset the game clock to 65536 ms: the harness follows it.
    gHarnessNow = static_cast<double>(gGameClockMs.load(std::memory_order_relaxed));
    WriteClocks();
}

void FrontendHarness::ReloadFrontendFolder()
{
    GetOrCreateObjectLoader(kFrontendFolder)->LoadDirectory();
    PinObjectLoaders();
}

void FrontendHarness::UseFrontendFolder(const fixtures::AssetSandbox& sandbox)
{
    UseFrontendFolder(sandbox, Options{});
}

void FrontendHarness::UseFrontendFolder(const fixtures::AssetSandbox& sandbox,
                                        const Options& options)
{
    // The folder is written, read again and pinned, and then the screen size is taken from the
    // options.
    sandbox.Write(kFrontendFolder, FrontendFolder(options));
    ReloadFrontendFolder();
    SetScreenLayout(options.width, options.height, 0.0f);
}

void FrontendHarness::Frame(double ms)
{
    // The simulation thread's link calls every 5 ms of the frame.
    constexpr double kTickMs = 5.0;
    // Each step advances at most 5 ms, so a 12 ms frame runs link ticks after 5, 5 and 2 ms. A
    // frame of 0 ms or less runs no tick.
    for (double left = ms; left > 0.0; left -= kTickMs) {
        Advance(std::min(left, kTickMs));
        // The lock is held only around the link tick and is released before the next advance.
        SimulationLock lock(simulationMutex_);
        RunLinkTick();
    }
    // After the ticks the game updates once, the controls end their frame, and new link events are
    // noted.
    UpdateGame(*this);
    controls.EndFrame();
    NoteLinkEvents();
}

void FrontendHarness::RunFrames(int count, double ms)
{
    for (int i = 0; i < count; ++i) {
        Frame(ms);
    }
}

bool FrontendHarness::RunUntil(const std::function<bool()>& done, int limit, double ms)
{
    // done is checked before each frame and once after the last, so up to limit frames run. A
    // limit of 0 only checks once.
    for (int i = 0; i < limit; ++i) {
        if (done()) {
            return true;
        }
        Frame(ms);
    }
    return done();
}

void FrontendHarness::NoteLinkEvents()
{
    const std::vector<SentMessage>& sent = link.Sent();
    // linkEventsSeen_ keeps the place in the sent list across frames, so each message is looked at
    // only once.
    for (; linkEventsSeen_ < sent.size(); ++linkEventsSeen_) {
        const SentMessage& message = sent[linkEventsSeen_];
        // Only event and agreement messages count, and heartbeats are skipped. Each kept event is
        // stamped with the game clock when it is noted, which is the end of its frame.
        const bool event = message.Id() == kEventId || message.Id() == kAgreementId;
        if (event && message.Event() != kHeartbeat) {
            links_.push_back({Now(), static_cast<std::uint16_t>(message.Event())});
        }
    }
}

std::vector<TimedSound> FrontendHarness::TimedSounds()
{
    std::vector<TimedSound> timed;
    for (auto& [clock, words] : sounds.TakeTimed()) {
        // The words are moved, not copied, into each TimedSound.
        timed.push_back({clock, std::move(words)});
    }
    return timed;
}

std::string FrontendHarness::DumpBlits()
{
    std::ostringstream out;
    for (const BlitPtr& blit : GetBlitList()) {
        // One line per blit, in list order. The floats pass through Number, so whole values print
        // without a decimal point.
        out << fmt::format("{} x={} y={} w={} h={} hidden={} fade={} mirror={} depth={} "
                           "src=({},{},{},{}) user={} cache={}\n",
                           blit->texture, Number(blit->x), Number(blit->y), Number(blit->width),
                           Number(blit->height), blit->hidden, blit->fade, blit->mirror,
                           Number(blit->depth), Number(blit->src_left), Number(blit->src_top),
                           Number(blit->src_right), Number(blit->src_bottom), blit->user_word,
                           blit->cache_word);
    }
    return out.str();
}

void FrontendHarness::ExpectGolden(const std::string& name, const std::string& text)
{
    const std::filesystem::path file =
        std::filesystem::path(CVN_SOURCE_DIR) / "tests/game/frontend/golden" / (name + ".txt");
    // With CVN_UPDATE_GOLDEN set to exactly 1, the text is written as the golden file and nothing
    // is compared. Any other value, or none, compares.
    const char* update = std::getenv("CVN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(file.parent_path());
        // Binary mode writes line ends just as they appear in the text.
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    // ASSERT returns from this function only, so a missing file ends the comparison but not the
    // calling test.
    ASSERT_TRUE(in) << "no golden file " << file << " (CVN_UPDATE_GOLDEN=1 writes it)";
    std::ostringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "golden " << file;
}

} // namespace cvn::test
