// The synthetic data set read back through the game's own readers: every
// folder the installer knows parses, every name the game's tables look up is
// found where the game looks, the track files load through the race's
// loaders, the audio ROMs pass the setup's checks and the audio engine's
// loaders, and the drive images install the same files again.

#include "synth/SynthData.h"
#include "assets/AssetFolder.h"
#include "audio/AudioRom.h"
#include "core/Config.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/CarSets.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/WorldFile.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectTextures.h"
#include "scene/Blits.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/ResetWorld.h"
#include "scene/SceneLookups.h"
#include "setup/ArcadeFileSystem.h"
#include "setup/AssetInstaller.h"
#include "setup/OpenDriveImage.h"
#include "support/TempDir.h"
#include "synth/SynthNames.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace cvn {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 7;
constexpr int kRaceCars = 8;

// A synthetic Data folder beside a configuration that points at it, and the
// published asset folder.
struct SynthSet
{
    SynthSet() : config(temp / "corvane.toml"), folder(&config)
    {
        config.assets_path = temp / "Data";
        synth::WriteSyntheticData(config.assets_path, kSeed);
    }

    test::TempDir temp;
    Config config;
    AssetFolder folder;
};

// The paths whose bytes differ, or that only one side holds.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b)
{
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : a) {
        const auto other = b.find(path);
        if (other == b.end() || other->second != bytes) {
            paths.push_back(path);
        }
    }
    for (const auto& [path, bytes] : b) {
        if (!a.contains(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// One synthetic set for the whole program: writing it is the slow part.
class SynthDataTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { set_ = std::make_unique<SynthSet>(); }
    static void TearDownTestSuite() { set_.reset(); }

    void SetUp() override { ClearObjectLoaders(); }
    void TearDown() override { ClearObjectLoaders(); }

    static const fs::path& Data() { return set_->config.assets_path; }

    // The folders registered as the game registers a finished load job's.
    static void Register(const std::vector<std::string>& folders)
    {
        for (const std::string& folder : folders) {
            AddObjectLoader(std::make_unique<ObjectLoader>(0, folder, true));
        }
    }

    static std::vector<std::string> AllFolders()
    {
        std::vector<std::string> folders = InstalledFrontEndFolders();
        for (const auto& list :
             {InstalledTrackFolders(), InstalledCarFolders(), InstalledDroneFolders()}) {
            folders.insert(folders.end(), list.begin(), list.end());
        }
        return folders;
    }

    static std::unique_ptr<SynthSet> set_;
};

std::unique_ptr<SynthSet> SynthDataTest::set_;

TEST_F(SynthDataTest, EveryFolderParsesAndEveryTextureDecodes)
{
    const std::vector<std::string> folders = AllFolders();
    ASSERT_EQ(folders.size(), 14u + 14u + 96u + 8u);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        ObjectLoader loader(0, folder, true);
        EXPECT_GT(loader.GetObjectCount(), 0);
        EXPECT_GT(loader.GetTextureCount(), 0);
        EXPECT_NO_THROW(loader.GetTextureLoader().DecodeAll());
    }
}

// The game's own lookups, over the folders it has registered when it asks.
TEST_F(SynthDataTest, EveryNameTheGameLooksUpIsFound)
{
    Register({"STATIC", "HUD"});
    std::vector<std::string> objects = synth::SharedModelNames();
    for (const auto& list :
         {synth::FrontEndObjectNames(), synth::SelectScreenNames(), synth::AttractScreenNames()}) {
        objects.insert(objects.end(), list.begin(), list.end());
    }
    for (const std::string& name : objects) {
        if (name != kNullObjectName) {
            EXPECT_NE(FindObject(name), ObjectHandle{0}) << "object " << name;
        }
    }
    // Handle 0 is the first object of the first folder: the null object.
    EXPECT_EQ(GetObjectLoader(0)->GetObject(0).name, kNullObjectName);
    std::vector<std::string> textures = synth::SharedTextureNames();
    for (const auto& list :
         {synth::HudTextureNames(), synth::SelectScreenNames(), synth::AttractScreenNames()}) {
        textures.insert(textures.end(), list.begin(), list.end());
    }
    for (const std::string& name : textures) {
        EXPECT_NE(FindTexture(name), nullptr) << "texture " << name;
    }
}

// The game's own lookups, run as a race sets up: the car and effect models,
// the effect textures, the digit sheets and the HUD's blits.
TEST_F(SynthDataTest, ARaceSetUpFindsEveryModelAndTexture)
{
    Register({"STATIC", "HUD", InstalledTrackFolders().front()});
    const std::vector<std::string> cars = InstalledCarFolders();
    for (int k = 0; k < kRaceCars; ++k) {
        gCarSetIds[k] = ObjectLoaderCount();
        Register({cars[static_cast<std::size_t>(k) * 8]});
    }
    ResetWorld();
    LoadEffectTextures(true);
    for (int i = 0; i < kModelIdCount; ++i) {
        const bool used = i < kRaceCars * kCarModelParts || i >= kFirstEffectModel;
        if (used && ModelName(i) != kNullObjectName) {
            EXPECT_NE(ModelHandle(i), ObjectHandle{0}) << ModelName(i);
        }
    }
    for (int i = 0; i < kEffectTextureCount; ++i) {
        EXPECT_NE(gEffectTextures[i], ObjectHandle{0}) << kEffectTextureNames[i];
    }
    ResolveDigitSheets();
    for (int n = 0; n < kDigitSheetCount; ++n) {
        EXPECT_NE(GetDigitSheet(n).handle, kNoObjectHandle) << GetDigitSheet(n).texture;
    }
    for (const std::vector<BlitDescriptor>& layout : {RaceHudLayout(), RadioOverlayLayout()}) {
        const BlitPtr head = CreateBlitChain(layout);
        ASSERT_TRUE(head);
        for (const Blit* blit = head.get(); blit != nullptr; blit = blit->next.get()) {
            EXPECT_EQ(blit->texture_missing, 0) << blit->texture;
        }
        RemoveBlit(head);
    }
    ResetDigitSheets();
    ClearCarInstances();
    ResetWorld();
}

TEST_F(SynthDataTest, EveryCarFolderHoldsEveryPart)
{
    std::vector<std::string> folders = InstalledCarFolders();
    const std::vector<std::string> drones = InstalledDroneFolders();
    folders.insert(folders.end(), drones.begin(), drones.end());
    const std::vector<std::string> parts = synth::CarPartObjectNames();
    ASSERT_EQ(parts.size(), 29u);
    Register(folders);
    for (std::int32_t loader = 0; loader < ObjectLoaderCount(); ++loader) {
        for (const std::string& part : parts) {
            EXPECT_NO_THROW((void)FindObjectInLoaders(part, loader, loader, kFindThrow))
                << folders[static_cast<std::size_t>(loader)] << " " << part;
        }
    }
}

TEST_F(SynthDataTest, TrackFilesLoadThroughTheRaceLoadersInAllFourteenFolders)
{
    Register({"STATIC"});
    const std::vector<std::string> folders = InstalledTrackFolders();
    ASSERT_EQ(folders.size(), 14u);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(folders[i]);
        Register({folders[i]});
        ResetWorld();
        EXPECT_NO_THROW(LoadRoadData(folders[i]));
        EXPECT_NO_THROW(LoadDronePaths(folders[i]));
        EXPECT_NO_THROW(LoadWorld(static_cast<unsigned>(i / 2), folders[i]));
        // The road, walls and ground of the world are the folder's own.
        for (const char* name : {"SYNROAD", "SYNWALLS", "SYNGROUND"}) {
            EXPECT_NE(FindObject(name), ObjectHandle{0}) << name;
        }
        ClearObjectLoaders();
        Register({"STATIC"});
    }
    ResetWorld();
    ResetWorldData();
    ResetDronePaths();
    ResetRoadData();
}

// Where a track's built-in checkpoints run round their middle one way, the
// road passes them in race order: each snaps to a later section than the one
// before, so the race route finds them in turn and laps count.
TEST_F(SynthDataTest, RingTracksPassTheirCheckpointsInRaceOrder)
{
    for (const std::int16_t track : {0, 1, 4, 5}) {
        for (const std::uint8_t mirrored : {0, 1}) {
            const std::string folder =
                fmt::format("TRACKS/{}{}", mirrored != 0 ? "MIRROR" : "TRACK", track + 1);
            SCOPED_TRACE(folder);
            Register({folder});
            ASSERT_NO_THROW(LoadRoadData(folder));
            ResetRoadSectionRange();
            gTrackIndex = track;
            gTrackMirrored = mirrored;
            InitCheckpoints();
            const CheckpointSet& set = TrackCheckpoints();
            EXPECT_EQ(set.direction, 1);
            for (std::uint16_t k = 1; k < set.count; ++k) {
                EXPECT_GT(set.records[k].section, set.records[k - 1].section) << k;
            }
            ClearObjectLoaders();
        }
    }
    gTrackIndex = 0;
    gTrackMirrored = 0;
    ResetCheckpointState();
    ResetRoadData();
}

TEST_F(SynthDataTest, AudioRomsPassTheSetupChecksAndLoadInTheAudioEngine)
{
    AssetInstaller installer(Data(), ShippedAudioRomChecksums());
    for (const AssetId id : {AssetAudioU62, AssetAudioU61, AssetAudioU53, AssetAudioU49}) {
        EXPECT_TRUE(installer.Verify(id, Data() / AudioRomFileName(id))) << installer.Message();
    }
    AudioRom rom(set_->folder);
    EXPECT_NO_THROW(rom.LoadSampleDescriptors());
    EXPECT_NO_THROW(rom.LoadTables());
}

TEST_F(SynthDataTest, TheSameSeedWritesTheSameBytesAndAnotherSeedOthers)
{
    test::TempDir again;
    test::TempDir other;
    synth::WriteSyntheticData(again.path(), kSeed);
    synth::WriteSyntheticData(other.path(), kSeed + 1);
    const std::map<std::string, std::string> first = test::ReadFolderFiles(Data());
    EXPECT_EQ(Differences(first, test::ReadFolderFiles(again.path())), std::vector<std::string>{});
    const std::map<std::string, std::string> changed = test::ReadFolderFiles(other.path());
    ASSERT_EQ(changed.size(), first.size());
    EXPECT_FALSE(Differences(first, changed).empty());
}

// The setup's installer takes the drive images apart again: the raw images
// and, when chdman is installed, their CHD files.
TEST_F(SynthDataTest, DriveImagesInstallTheSameFiles)
{
    test::TempDir drive;
    const synth::DriveFiles files = synth::WriteDriveFiles(Data(), drive.path());
    std::vector<std::pair<fs::path, fs::path>> images = {{files.mainRaw, files.earlierRaw}};
    if (!files.mainChd.empty()) {
        images.emplace_back(files.mainChd, files.earlierChd);
    }
    const std::map<std::string, std::string> expected = test::ReadFolderFiles(Data());
    for (const auto& [main, earlier] : images) {
        SCOPED_TRACE(main.string());
        test::TempDir target;
        AssetInstaller installer(target.path(), ShippedAudioRomChecksums());
        ASSERT_TRUE(installer.Verify(AssetMainDrive, main)) << installer.Message();
        ASSERT_TRUE(installer.Verify(AssetEarlierDrive, earlier)) << installer.Message();
        installer.AddSource(AssetMainDrive, main);
        installer.AddSource(AssetEarlierDrive, earlier);
        for (const AssetId id : {AssetAudioU62, AssetAudioU61, AssetAudioU53, AssetAudioU49}) {
            installer.AddSource(id, drive.path() / AudioRomFileName(id));
            installer.CopyAudioRom(id);
        }
        installer.Extract(AssetMainDrive);
        installer.Extract(AssetEarlierDrive);
        EXPECT_EQ(Differences(test::ReadFolderFiles(target.path()), expected),
                  std::vector<std::string>{});
    }
}

} // namespace
} // namespace cvn
