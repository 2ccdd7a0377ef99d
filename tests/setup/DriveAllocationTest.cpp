// Sizes a damaged drive claims, on an image large enough that they pass every
// check against the image's size: the mount and the reads allocate only what
// the extents hold. An allocation watch sees the largest single allocation.

#include "fixtures/ByteWriter.h"
#include "fixtures/DriveImageWriter.h"
#include "setup/ArcadeFileSystem.h"
#include "setup/RawDriveImage.h"
#include "support/AllocationWatch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::DriveImageWriter;
using fixtures::PatchU32;

constexpr uint64_t kBlock = 512;
constexpr uint64_t kHeaderSizeOffset = 4;
// The image is made this large with a sparse tail.
constexpr uint64_t kImageBytes = uint64_t{256} << 20;
// The largest allocation the mount and the reads may make: a read piece.
constexpr size_t kLimit = size_t{2} << 20;

TEST(DriveAllocationTest, ClaimedSizesAllocateOnlyWhatTheExtentsHold)
{
    DriveImageWriter writer;
    uint32_t directory = writer.AddDirectory("DIR");
    uint32_t file = writer.AddFile("DIR/file", "x");
    std::string image = writer.Build();
    auto claim = [&](uint32_t entry, uint32_t size) {
        PatchU32(image, writer.HeaderBlock(entry) * kBlock + kHeaderSizeOffset, size);
    };
    claim(0, 12u << 24); // index.sys: 2^24 entries, 192 MiB
    claim(directory, 200u << 20);
    claim(file, 100u << 20);
    test::TempDir temp;
    test::WriteFile(temp / "drive.img", image);
    fs::resize_file(temp / "drive.img", kImageBytes);

    test::AllocationWatch watch;
    ArcadeFileSystem drive(std::make_unique<RawDriveImage>(temp / "drive.img"));
    EXPECT_EQ(drive.IndexEntryCount(), size_t{1} << 24);
    EXPECT_EQ(drive.Find("DIR/file").size, 100u << 20);
    EXPECT_THROW(drive.ReadFile(drive.ReadHeader({writer.HeaderBlock(file)})), std::runtime_error);
    EXPECT_LE(watch.Largest(), kLimit);
}

} // namespace
} // namespace cvn
