// How much room an installation needs while it replaces files one after
// another, and how sizes are shown.
#include "setup/FreeSpace.h"

#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSpaceBlock = 4096;

TEST(FreeSpace, PeakBytesOfWritesThatReplaceFiles)
{
    test::TempDir dir;
    // Replaced files give back their blocks once their new file takes the
    // name: a second installation over the first needs room for one file.
    test::WriteFile(dir / "old-a", std::string(3 * kSpaceBlock, 'a'));
    test::WriteFile(dir / "old-b", std::string(3 * kSpaceBlock, 'b'));
    // A file another hard link keeps gives nothing back.
    test::WriteFile(dir / "linked", std::string(3 * kSpaceBlock, 'l'));
    fs::create_hard_link(dir / "linked", dir / "other-link");
    const fs::path none = dir / "none";
    struct Case
    {
        const char* name;
        std::vector<ReplacedBytes> writes;
        std::uint64_t peak;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"new files add up, each in whole blocks",
         {{1, none}, {kSpaceBlock, none}, {kSpaceBlock + 1, none}},
         4 * kSpaceBlock},
        {"replacing files of the same size",
         {{3 * kSpaceBlock, dir / "old-a"}, {3 * kSpaceBlock, dir / "old-b"}},
         3 * kSpaceBlock},
        {"a larger file after replaced ones",
         {{kSpaceBlock, dir / "old-a"}, {kSpaceBlock, dir / "old-b"}, {5 * kSpaceBlock, none}},
         kSpaceBlock},
        {"a larger file after replaced ones, beyond what they gave back",
         {{kSpaceBlock, dir / "old-a"}, {9 * kSpaceBlock, none}},
         7 * kSpaceBlock},
        {"replacing a file another link holds",
         {{3 * kSpaceBlock, dir / "linked"}, {3 * kSpaceBlock, none}},
         6 * kSpaceBlock},
        {"a folder made is never given back",
         {{kSpaceBlock, {}}, {3 * kSpaceBlock, dir / "old-a"}, {3 * kSpaceBlock, none}},
         4 * kSpaceBlock},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeakBytesNeeded(c.writes, kSpaceBlock), c.peak) << c.name;
    }
}

// A new folder takes a block; one whose entries outgrow a block takes an
// index block and leaves enough for its entries split half full.
TEST(FreeSpace, NewFoldersTakeABlockOrMoreForManyEntries)
{
    const std::vector<std::string> few{"objects.rom", "textures.rom"};
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i) {
        many.push_back(fmt::format("a-longer-file-name-{:04}.rom", i)); // 8 + 28 bytes each
    }
    EXPECT_EQ(NewFolderBytes({}, kSpaceBlock), kSpaceBlock);
    EXPECT_EQ(NewFolderBytes(few, kSpaceBlock), kSpaceBlock);
    // 24 + 400 x 36 bytes, twice over, in blocks of 4084: 8 leaves and the index.
    EXPECT_EQ(NewFolderBytes(many, kSpaceBlock), 9 * kSpaceBlock);
}

TEST(FreeSpace, SizesAreShownInTheirUnit)
{
    EXPECT_EQ(FormatSize(0), "0.0 KiB");
    EXPECT_EQ(FormatSize(4096), "4.0 KiB");
    EXPECT_EQ(FormatSize(3 << 20), "3.0 MiB");
    EXPECT_EQ(FormatSize(291ull * 1536 * 1024), "436.5 MiB");
    EXPECT_EQ(FormatSize(5ull << 30), "5.00 GiB");
}

TEST(FreeSpace, AFolderNotMadeYetIsMeasuredOnItsParent)
{
    test::TempDir dir;
    const FolderSpace space = ReadFolderSpace(dir / "Corvane/Data/");
    EXPECT_GT(space.freeBytes, 0u);
    EXPECT_GT(space.blockBytes, 0u);
    EXPECT_FALSE(fs::exists(dir / "Corvane"));
}

} // namespace
} // namespace cvn
