/*
 * Checks the raw drive image reader on a temporary file of 2000 'a' bytes followed by 48 'b'
 * bytes. The checks cover ranged reads, the size taken at open, a read past the end that throws
 * std::ios_base::failure naming the path and leaves the reader usable, and a missing file that
 * fails in the constructor. The last test checks that OpenDriveImage picks the CHD reader by the
 * file's tag and not its extension, and that either kind mounts as an ArcadeFileSystem.
 */
#include "setup/RawDriveImage.h"

#include "fixtures/DriveFixtures.h"
#include "setup/ArcadeFileSystem.h"
#include "setup/ChdDriveImage.h"
#include "setup/OpenDriveImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::Text;
using test::WriteFile;

class RawDriveImageTest : public testing::Test
{
protected:
    void SetUp() override { WriteFile(path_, bytes_); }

    TempDir temp_;
    fs::path path_ = temp_ / "drive.img";
    // 2048 bytes with the fill changing at 2000, so a read starting at 1998 shows whether both
    // sides of the boundary arrive in order.
    std::string bytes_ = std::string(2000, 'a') + std::string(48, 'b');
};

TEST_F(RawDriveImageTest, ReadsRangesAndSize)
{
    RawDriveImage image(path_);
    EXPECT_EQ(image.Size(), bytes_.size());
    std::vector<uint8_t> target(50);
    // 1998 + 50 = 2048: two 'a' bytes, then all 48 'b' bytes, ending exactly at the image's end.
    image.Read(target, 1998, 50);
    EXPECT_EQ(Text(target), bytes_.substr(1998, 50));
    // A zero-length read at the very end is accepted and writes nothing, so target still holds the
    // previous 50 bytes.
    image.Read(target, 2048, 0);
    EXPECT_EQ(Text(target), bytes_.substr(1998, 50));
}

// The size is taken once, when the image opens, not at every block read.
TEST_F(RawDriveImageTest, SizeIsTakenWhenTheImageOpens)
{
    RawDriveImage image(path_);
    // The file grows to 2560 bytes after the open; a 10-byte read at 2048 must still throw,
    // because the size was fixed at 2048.
    WriteFile(path_, bytes_ + std::string(512, 'c'));
    EXPECT_EQ(image.Size(), bytes_.size());
    std::vector<uint8_t> target(10);
    EXPECT_THROW(image.Read(target, bytes_.size(), 10), std::ios_base::failure);
}

TEST_F(RawDriveImageTest, ReadPastTheEndNamesTheFileAndLeavesTheImageUsable)
{
    RawDriveImage image(path_);
    std::vector<uint8_t> target(100);
    try {
        // 2000 + 100 = 2100, 52 bytes past the 2048-byte end.
        image.Read(target, 2000, 100);
        FAIL() << "read past the end";
    } catch (const std::ios_base::failure& failure) {
        EXPECT_NE(std::string(failure.what()).find(path_.string()), std::string::npos);
    }
    // 1948 + 100 = 2048 ends exactly at the end, so this read succeeds right after the failed one.
    image.Read(target, 1948, 100);
    EXPECT_EQ(Text(target), bytes_.substr(1948, 100));
}

TEST_F(RawDriveImageTest, MissingFileFailsInTheConstructor)
{
    try {
        RawDriveImage image(temp_ / "missing.img");
        FAIL() << "opened a missing file";
    } catch (const std::ios_base::failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("missing.img"), std::string::npos);
    }
}

TEST(OpenDriveImageTest, ChdFilesAreKnownByTheirTagWhateverTheirName)
{
    if (!fixtures::HaveChdFixtures()) {
        GTEST_SKIP() << "chdman was not found when the tests were built";
    }
    TempDir temp;
    fs::copy_file(fixtures::DriveFixturePath("small-mix.chd"), temp / "X.CHD");
    // A raw image under a .chd name, and a CHD under an upper-case name, show that IsChdImage
    // looks at content; a missing path gives false rather than throwing.
    fs::copy_file(fixtures::DriveFixturePath("small-drive.img"), temp / "raw.chd");
    EXPECT_TRUE(IsChdImage(temp / "X.CHD"));
    EXPECT_FALSE(IsChdImage(temp / "raw.chd"));
    EXPECT_FALSE(IsChdImage(temp / "missing"));

    for (const char* name : {"X.CHD", "raw.chd"}) {
        std::unique_ptr<DriveImage> image = OpenDriveImage(temp / name);
        // The reader's type must agree with the tag check for both names.
        EXPECT_EQ(dynamic_cast<ChdDriveImage*>(image.get()) != nullptr, IsChdImage(temp / name));
        ArcadeFileSystem drive(std::move(image));
        EXPECT_EQ(drive.Find("DRONETEST/temp0.rom").size, 700u) << name;
    }
}

} // namespace
} // namespace cvn
