#include "assets/AssetFile.h"

#include "assets/ObjectLoader.h"
#include "fixtures/AssetFolderFixture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::AssetSandbox;
using testing::StartsWith;

// Every failure names the file first, also where the stream's own text would
// name nothing.
TEST(AssetFile, EveryFailureStartsWithThePath)
{
    AssetSandbox sandbox;
    fs::create_directories(sandbox / "HUD/objects.rom");
    const std::string folderFile = (sandbox / "HUD/objects.rom").string();
    EXPECT_THAT([] { AssetFile file("HUD/objects.rom"); },
                testing::ThrowsMessage<std::ios_base::failure>(StartsWith(
                    folderFile + ": unable to open the file: it is not a regular file")));
    EXPECT_THAT([] { ObjectLoader loader(0, "HUD", true); },
                testing::ThrowsMessage<std::ios_base::failure>(StartsWith(folderFile + ": ")));

    // Cut short after it was measured: the read fails in the stream.
    test::WriteFile(sandbox / "STATIC/textures.rom", std::string(100, 't'));
    AssetFile file("STATIC/textures.rom");
    fs::resize_file(sandbox / "STATIC/textures.rom", 10);
    EXPECT_THAT(
        [&] { file.Read(0, 50, 1, "the table"); },
        testing::ThrowsMessage<std::ios_base::failure>(StartsWith(
            (sandbox / "STATIC/textures.rom").string() + ": the table could not be read: ")));
}

} // namespace
} // namespace cvn
