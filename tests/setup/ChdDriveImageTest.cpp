/*
 * Tests ChdDriveImage and ChdReader against CHD files built by chdman from known source drives,
 * and against CHD files assembled in the test. The parameterized suite decodes every hunk and
 * hundreds of random ranges and compares them with the source bytes. It then mounts each image
 * with ArcadeFileSystem and extracts every file. The fixed tests cover reads at hunk edges, error
 * types and texts, a drive ending at the logical size, and reuse of the buffered hunk. Tests that
 * need the built fixtures are skipped when those are missing.
 */
#include "setup/ChdDriveImage.h"

#include "chd/ChdCodec.h"
#include "fixtures/CraftedChd.h"
#include "fixtures/DriveFixtures.h"
#include "fixtures/PlainChd.h"
#include "setup/ArcadeFileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::CraftedChd;
using fixtures::DriveFixture;
using fixtures::DriveFixturePath;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Marks fixtures whose first compressor slot is not checked.
constexpr uint32_t kMixedCodecs = UINT32_MAX;
constexpr int kRandomReads = 300;

// One built fixture: its file name stem, which source drive it holds, its expected first
// compressor and its hunk size.
struct ChdFixture
{
    const char* name;
    bool codecDrive; // else the small drive
    uint32_t firstCodec;
    uint32_t hunkBytes;
};

// gtest prints the parameter by its name in failure messages.
void PrintTo(const ChdFixture& fixture, std::ostream* out)
{
    *out << fixture.name;
}

// Whether `got`, read from byte `offset` of the drive, matches the source
// image. chdman rounds the drive up to a whole disk geometry and fills that
// tail with leftover buffer bytes, so only the source's own range is compared
// (the hunk CRCs still cover the tail).
bool MatchesSource(std::span<const uint8_t> got, uint64_t offset, const std::string& source)
{
    // A read wholly in the padded tail is not compared.
    if (offset >= source.size()) {
        return true;
    }
    // For a 1000-byte source, offset 900 and 200 bytes read, only 100 bytes are compared.
    size_t compared = std::min<uint64_t>(got.size(), source.size() - offset);
    return std::equal(got.begin(), got.begin() + compared, source.begin() + offset,
                      [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
}

class ChdFixtureTest : public testing::TestWithParam<ChdFixture>
{
protected:
    void SetUp() override
    {
        if (!fixtures::HaveChdFixtures()) {
            GTEST_SKIP() << "chdman was not found when the tests were built";
        }
        path_ = DriveFixturePath(std::string(GetParam().name) + ".chd");
        source_ = GetParam().codecDrive ? fixtures::MakeCodecDrive() : fixtures::MakeSmallDrive();
    }

    fs::path path_;
    DriveFixture source_;
};

TEST_P(ChdFixtureTest, EveryHunkAndRandomRangesEqualTheSource)
{
    // The reader is checked hunk by hunk first; ChdDriveImage is then checked over the same file.
    ChdReader chd(path_.string());
    const ChdHeader& header = chd.Header();
    EXPECT_EQ(header.hunkBytes, GetParam().hunkBytes);
    if (GetParam().firstCodec != kMixedCodecs) {
        EXPECT_EQ(header.compressors[0], GetParam().firstCodec);
    }
    const uint64_t size = header.logicalBytes;
    // The logical size can exceed the source because of the geometry padding.
    ASSERT_GE(size, source_.image.size());
    std::vector<uint8_t> hunk(header.hunkBytes);
    for (uint32_t number = 0; number < header.hunkCount; ++number) {
        ASSERT_NO_THROW(chd.ReadHunk(number, hunk)) << "hunk " << number;
        // The hunk number is widened before multiplying, so offsets in large drives don't wrap at
        // 32 bits.
        ASSERT_TRUE(MatchesSource(hunk, uint64_t{number} * header.hunkBytes, source_.image))
            << "hunk " << number;
    }

    ChdDriveImage image(path_);
    ASSERT_EQ(image.Size(), size);
    // Seeded from the hunk size and drive size, so each fixture repeats its own sequence of reads.
    std::mt19937_64 random(GetParam().hunkBytes + size);
    std::vector<uint8_t> target;
    for (int read = 0; read < kRandomReads; ++read) {
        uint64_t offset = random() % size;
        // Short reads, reads over a few hunks, and the file system's blocks.
        uint64_t longest = std::min<uint64_t>(size - offset, 3 * uint64_t{header.hunkBytes} + 700);
        uint64_t length = read % 3 == 0 ? random() % std::min<uint64_t>(longest + 1, 64)
                                        : random() % (longest + 1);
        // Filled with 0xEE so that bytes the read left untouched would show up in the comparison.
        target.assign(length, 0xEE);
        image.Read(target, offset, length);
        ASSERT_TRUE(MatchesSource(target, offset, source_.image))
            << "offset " << offset << " length " << length;
    }
}

TEST_P(ChdFixtureTest, MountsAndExtractsEveryFile)
{
    ArcadeFileSystem drive(std::make_unique<ChdDriveImage>(path_));
    TempDir temp;
    for (const auto& [path, contents] : source_.files) {
        const FileEntry& entry = drive.Find(path);
        EXPECT_EQ(entry.size, contents.size());
        // Every file is extracted to the same path, replacing the previous one.
        const ExtractedFile extracted = drive.ExtractEntry(entry, temp / "out");
        std::string written = ReadFile(temp / "out");
        ASSERT_GE(written.size(), contents.size()) << path;
        EXPECT_EQ(written.substr(0, contents.size()), contents) << path;
        EXPECT_EQ(written.size() % 512, 0u) << path;
        EXPECT_EQ(extracted.written, written.size()) << path;
        EXPECT_FALSE(extracted.IsShort()) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(ChdmanFixtures, ChdFixtureTest,
                         testing::Values(ChdFixture{"codec-none", true, 0, 4096},
                                         ChdFixture{"codec-zlib", true, kChdCodecZlib, 4096},
                                         ChdFixture{"codec-lzma", true, kChdCodecLzma, 4096},
                                         ChdFixture{"codec-huff", true, kChdCodecHuffman, 4096},
                                         ChdFixture{"codec-flac", true, kChdCodecFlac, 4096},
                                         ChdFixture{"codec-default", true, kMixedCodecs, 4096},
                                         ChdFixture{"codec-hunk512", true, kMixedCodecs, 512},
                                         ChdFixture{"small-mix", false, kMixedCodecs, 2048},
                                         ChdFixture{"small-hunk512", false, kMixedCodecs, 512},
                                         ChdFixture{"small-none", false, 0, 4096}),
                         [](const testing::TestParamInfo<ChdFixture>& info) {
                             std::string name = info.param.name;
                             // gtest test names take only letters, digits and underscores, so '-'
                             // becomes '_'.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

class ChdDriveImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!fixtures::HaveChdFixtures()) {
            GTEST_SKIP() << "chdman was not found when the tests were built";
        }
    }

    // 512-byte hunks: a block read is one hunk.
    fs::path path_ = DriveFixturePath("codec-hunk512.chd");
    // The raw bytes these reads are compared against.
    std::string source_ = ReadFile(DriveFixturePath("codec-drive.img"));
    TempDir temp_;
};

TEST_F(ChdDriveImageTest, ReadsAtHunkEdges)
{
    ChdDriveImage image(path_);
    struct Range
    {
        uint64_t offset;
        uint64_t length;
    };
    // A whole hunk, the last hunk, 1324 bytes from offset 300 across hunks 0 to 3, the last byte
    // and the first byte.
    for (Range range : {Range{1024, 512}, Range{image.Size() - 512, 512}, Range{300, 1024 + 300},
                        Range{image.Size() - 1, 1}, Range{0, 1}}) {
        std::vector<uint8_t> target(range.length);
        image.Read(target, range.offset, range.length);
        EXPECT_TRUE(MatchesSource(target, range.offset, source_)) << range.offset;
    }
    std::vector<uint8_t> untouched(4, 0xEE);
    // A zero-length read at the end of the drive neither throws nor writes.
    image.Read(untouched, image.Size(), 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4, 0xEE));
}

TEST_F(ChdDriveImageTest, FailuresAreFileSystemErrorsWithTheReaderTextAndPath)
{
    ChdDriveImage image(path_);
    std::vector<uint8_t> target(1024);
    try {
        // Runs 512 bytes past the end, so the reader's error comes back as filesystem_error with
        // EIO and the image path.
        image.Read(target, image.Size() - 512, 1024);
        FAIL() << "read past the end";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1(), path_);
        EXPECT_EQ(error.code(), std::error_code(EIO, std::generic_category()));
        EXPECT_NE(std::string(error.what()).find("hunk number out of range"), std::string::npos);
    }
    // A length larger than the 1024-byte target is refused with invalid_argument.
    EXPECT_THROW(image.Read(target, 0, 1025), std::invalid_argument);

    std::string version4 = ReadFile(path_);
    // Byte 15 is the low byte of the header's big-endian version field.
    version4[15] = 4;
    test::WriteFile(temp_ / "old.chd", version4);
    try {
        ChdDriveImage old(temp_ / "old.chd");
        FAIL() << "version 4 opened";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1(), temp_ / "old.chd");
        EXPECT_EQ(error.code(), std::error_code(EIO, std::generic_category()));
        EXPECT_NE(std::string(error.what()).find("unsupported CHD version"), std::string::npos);
    }
}

// The last hunk runs past the logical size; its tail is stale bytes of the
// image's maker, not part of the drive.
TEST(ChdDriveImageSizeTest, TheDriveEndsAtTheLogicalSize)
{
    TempDir temp;
    CraftedChd chd;
    chd.Add(CraftedChd::kStored, 0, 'a');
    chd.Add(CraftedChd::kStored, 0, 'z');
    chd.SetLogicalBytes(700);
    WriteFile(temp / "tail.chd", chd.Build());

    ChdDriveImage image(temp / "tail.chd");
    EXPECT_EQ(image.Size(), 700u);
    std::vector<uint8_t> target(10);
    // The last ten bytes before the logical end come from the second hunk.
    image.Read(target, 690, 10);
    EXPECT_EQ(target, std::vector<uint8_t>(10, 'z'));
    // A read crossing the logical end by five bytes throws, as does a read lying wholly past it.
    EXPECT_THROW(image.Read(target, 695, 10), fs::filesystem_error);
    EXPECT_THROW(image.Read(target, 1014, 10), fs::filesystem_error);
}

// The buffer serves reads in the hunk it holds: the file system reads a
// block at a time, and decoding a large hunk for each block made a mount
// take minutes. Seen through the file: a hunk changed on disk after it was
// read shows only once another hunk has taken the buffer.
TEST(ChdDriveImageBufferTest, AReadInTheBufferedHunkDoesNotDecodeItAgain)
{
    constexpr uint32_t kHunk = 4096;
    TempDir temp;
    std::string drive(kHunk, 'a');
    drive += std::string(kHunk, 'b');
    // The first hunk's bytes appear verbatim in the file, which the find below relies on.
    const std::string file = fixtures::MakePlainChd(drive, kHunk);
    const fs::path path = temp / "plain.chd";
    WriteFile(path, file);

    ChdDriveImage image(path);
    std::vector<uint8_t> block(512);
    auto readBlock = [&](uint64_t offset) {
        image.Read(block, offset, block.size());
        return static_cast<char>(block[0]);
    };
    EXPECT_EQ(readBlock(0), 'a');
    std::string changed = file;
    const size_t firstHunk = changed.find(std::string(kHunk, 'a'));
    ASSERT_NE(firstHunk, std::string::npos);
    std::fill_n(changed.begin() + static_cast<std::ptrdiff_t>(firstHunk), kHunk, 'c');
    // In place, so the open image reads the new bytes whenever it decodes.
    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary)
        .write(changed.data(), static_cast<std::streamsize>(changed.size()));

    // Offset 512 is still in hunk 0, so it is served from the buffer with the old bytes.
    EXPECT_EQ(readBlock(512), 'a') << "the buffered hunk";
    // Reading hunk 1 takes the buffer away from hunk 0.
    EXPECT_EQ(readBlock(kHunk), 'b');
    EXPECT_EQ(readBlock(512), 'c') << "decoded again once another hunk was read";
}

} // namespace
} // namespace cvn
