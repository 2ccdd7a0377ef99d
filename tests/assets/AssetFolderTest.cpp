/*
 * Checks asset path naming and the AssetFolder a sandbox opens: drone detection after a Check,
 * exact-case lookups, and opening against whatever assets path the config holds at the moment of
 * the call. It also checks the process-wide Get pointer, which exists only while a folder lives.
 */
#include "assets/AssetFolder.h"

#include "assets/AssetPaths.h"
#include "core/Config.h"
#include "fixtures/AssetFolderFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::AssetSandbox;

// Indices count from zero while folder names count from one, so (11, 7) gives CAR12/COL8.
TEST(AssetPaths, CountFromOne)
{
    EXPECT_EQ(GetCarPath(0, 0), "CARS/CAR1/COL1");
    EXPECT_EQ(GetCarPath(11, 7), "CARS/CAR12/COL8");
    EXPECT_EQ(GetCarPath(4, 2), "CARS/CAR5/COL3");
    EXPECT_EQ(GetDronePath(0), "CARS/DRONES/DRONE1");
    EXPECT_EQ(GetDronePath(7), "CARS/DRONES/DRONE8");
}

// Writes both ROM files into the first drones drone folders, so 7 fills DRONE1 to DRONE7.
void WriteDroneFiles(const AssetSandbox& sandbox, std::uint32_t drones)
{
    for (std::uint32_t d = 0; d < drones; ++d) {
        test::WriteFile(sandbox / GetDronePath(d) / "objects.rom", "o");
        test::WriteFile(sandbox / GetDronePath(d) / "textures.rom", "t");
    }
}

TEST(AssetFolder, DronesPresentOnlyWhenEveryDroneFolderIsComplete)
{
    AssetSandbox sandbox;
    AssetFolder& folder = sandbox.Folder();
    EXPECT_FALSE(folder.DronesPresent());

    WriteDroneFiles(sandbox, 7);
    // Seven full folders plus half of the eighth are not enough; all eight need both files.
    test::WriteFile(sandbox / "CARS/DRONES/DRONE8/objects.rom", "o");
    folder.Check();
    EXPECT_FALSE(folder.DronesPresent());

    test::WriteFile(sandbox / "CARS/DRONES/DRONE8/textures.rom", "t");
    folder.Check();
    EXPECT_TRUE(folder.DronesPresent());
}

TEST(AssetFolder, NamesAreCaseSensitive)
{
    AssetSandbox sandbox;
    WriteDroneFiles(sandbox, 8);
    // The file still exists under another case, but the drone check looks for the exact name.
    fs::rename(sandbox / "CARS/DRONES/DRONE3/textures.rom",
               sandbox / "CARS/DRONES/DRONE3/TEXTURES.ROM");
    sandbox.Folder().Check();
    EXPECT_FALSE(sandbox.Folder().DronesPresent());
    EXPECT_TRUE(sandbox.Folder().Exists("CARS/DRONES/DRONE3/TEXTURES.ROM"));
    EXPECT_FALSE(sandbox.Folder().Exists("cars/drones/drone3/TEXTURES.ROM"));
}

TEST(AssetFolder, OpenFileOfAMissingFileLeavesTheStreamFailed)
{
    AssetSandbox sandbox;
    std::ifstream stream;
    // A missing file throws nothing, so the caller has to test the stream.
    EXPECT_NO_THROW(sandbox.Folder().OpenFile(stream, "STATIC/objects.rom", std::ios::binary));
    EXPECT_TRUE(stream.fail());
    EXPECT_FALSE(sandbox.Folder().Exists("STATIC/objects.rom"));
}

TEST(AssetFolder, OpensRelativeToTheAssetsPathOfTheMoment)
{
    test::TempDir first;
    test::TempDir second;
    test::WriteFile(first / "HUD/objects.rom", "first");
    test::WriteFile(second / "HUD/objects.rom", "second");
    Config config(first / "corvane.toml");
    config.assets_path = first.path();
    AssetFolder folder(&config);

    auto read = [&] {
        std::ifstream stream;
        folder.OpenFile(stream, "HUD/objects.rom", std::ios::binary);
        std::string text;
        stream >> text;
        return text;
    };
    EXPECT_EQ(read(), "first");
    // The path is looked up again at each open, so changing the config redirects the same folder
    // object. Exists also accepts a directory.
    config.assets_path = second.path();
    EXPECT_EQ(read(), "second");
    EXPECT_TRUE(folder.Exists("HUD"));
}

TEST(AssetFolder, GetFollowsTheObjectsLifetime)
{
    // Get is null while no folder is alive, both before the sandbox is built and after it is
    // destroyed.
    EXPECT_EQ(AssetFolder::Get(), nullptr);
    {
        AssetSandbox sandbox;
        EXPECT_EQ(AssetFolder::Get(), &sandbox.Folder());
    }
    EXPECT_EQ(AssetFolder::Get(), nullptr);
}

} // namespace
} // namespace cvn
