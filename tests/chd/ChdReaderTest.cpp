// The CHD reader's results for damaged and unsupported files. That every
// codec reads back its source is tested with the drive images (setup tests).

#include "chd/ChdReader.h"

#include "fixtures/CraftedChd.h"
#include "fixtures/DriveFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <span>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::CraftedChd;
using fixtures::DriveFixturePath;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Byte offsets the damaging cases write at: the first four count from the start of the file, while
// kMapCrcOffset counts from the start of the map, whose file position is an 8-byte field at
// kMapOffsetOffset.
constexpr size_t kVersionOffset = 12;
constexpr size_t kCompressorsOffset = 16;
constexpr size_t kMapOffsetOffset = 40;
constexpr size_t kParentSha1Offset = 104;
constexpr size_t kMapCrcOffset = 10;

// Reads width bytes from at as one big-endian number, most significant byte first: bytes 00 01 02
// with width 3 give 0x0102, that is 258. std::string::at throws std::out_of_range if the field
// runs past the end.
uint64_t BigEndianAt(const std::string& bytes, size_t at, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
    }
    return value;
}

// The reader's refusals as their codes: ChdError::None when a call succeeds.
using ChdHandle = std::optional<ChdReader>;

// Turns a ChdFailure thrown by the action into its code; any other exception is not caught here.
template <typename Action> ChdError ResultOf(Action&& action)
{
    try {
        action();
        return ChdError::None;
    } catch (const ChdFailure& failure) {
        return failure.Code();
    }
}

// The handle is emptied first, and emplace leaves it empty when the ChdReader constructor throws,
// so after any refusal the handle is empty, which the damaged-file cases check.
ChdError Open(const fs::path& path, ChdHandle& handle)
{
    handle.reset();
    return ResultOf([&] { handle.emplace(path.string()); });
}

ChdError Read(ChdReader& chd, uint32_t number, std::span<uint8_t> hunk)
{
    return ResultOf([&] { chd.ReadHunk(number, hunk); });
}

class ChdReaderTest : public testing::Test
{
protected:
    // Every test here needs the chdman-made files and is skipped without them; chd_ keeps the
    // unchanged default-codec file for OpenChanged and for the hunk search.
    void SetUp() override
    {
        if (!fixtures::HaveChdFixtures()) {
            GTEST_SKIP() << "chdman was not found when the tests were built";
        }
        chd_ = ReadFile(DriveFixturePath("codec-default.chd"));
    }

    // Opens a damaged copy of the default-codec fixture.
    ChdError OpenChanged(const std::function<void(std::string&)>& change, ChdHandle& handle)
    {
        // Damaging a copy keeps chd_ as it was, so each case starts from the original file rather
        // than from the previous case's result.
        std::string bytes = chd_;
        change(bytes);
        WriteFile(temp_ / "changed.chd", bytes);
        return Open(temp_ / "changed.chd", handle);
    }

    std::string chd_;
    TempDir temp_;
};

TEST_F(ChdReaderTest, DamagedOrUnsupportedFilesAreRefusedWithTheirOwnResult)
{
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> change;
        ChdError expected;
    };
    // One damage per case: three cuts, the low byte of the 4-byte version field, one byte of the
    // parent SHA-1 field, the four bytes 12 past kCompressorsOffset, the first signature byte, and
    // one bit of the map's CRC.
    const Case cases[] = {
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }, ChdError::Truncated},
        {"last byte missing", [](std::string& b) { b.pop_back(); }, ChdError::Truncated},
        {"header cut short", [](std::string& b) { b.resize(60); }, ChdError::Truncated},
        {"version 4", [](std::string& b) { b[kVersionOffset + 3] = 4; },
         ChdError::UnsupportedVersion},
        {"version 3", [](std::string& b) { b[kVersionOffset + 3] = 3; },
         ChdError::UnsupportedVersion},
        {"version 1", [](std::string& b) { b[kVersionOffset + 3] = 1; },
         ChdError::UnsupportedVersion},
        {"parent named", [](std::string& b) { b[kParentSha1Offset + 7] = 0x5A; },
         ChdError::RequiresParent},
        {"a CD-ROM codec", [](std::string& b) { b.replace(kCompressorsOffset + 12, 4, "cdzl"); },
         ChdError::UnsupportedCodec},
        {"not a CHD", [](std::string& b) { b[0] = 'X'; }, ChdError::NotAChd},
        {"map CRC wrong",
         [](std::string& b) { b.at(BigEndianAt(b, kMapOffsetOffset, 8) + kMapCrcOffset) ^= 0x01; },
         ChdError::InvalidMap},
    };
    for (const Case& c : cases) {
        ChdHandle handle;
        // Each damage must be refused with its own code and must leave the handle empty.
        EXPECT_EQ(OpenChanged(c.change, handle), c.expected) << c.what;
        EXPECT_FALSE(handle) << c.what;
    }
}

TEST_F(ChdReaderTest, MissingFileAndRawImage)
{
    ChdHandle handle;
    EXPECT_EQ(Open(temp_ / "missing.chd", handle), ChdError::FileNotFound);
    EXPECT_EQ(Open(DriveFixturePath("codec-drive.img"), handle), ChdError::NotAChd);
}

TEST_F(ChdReaderTest, CorruptedHunkFailsItsCrcCheckAndOthersStillRead)
{
    // Noise is stored as it is, so its bytes can be found in the file.
    std::string raw = ReadFile(DriveFixturePath("codec-drive.img"));
    ChdHandle handle;
    ASSERT_EQ(Open(DriveFixturePath("codec-default.chd"), handle), ChdError::None);
    const uint32_t hunkBytes = handle->Header().hunkBytes;
    uint32_t stored = 0;
    size_t at = std::string::npos;
    // Tries each whole hunk of the raw image until its bytes appear verbatim in the CHD file; the
    // 64-bit product keeps stored * hunkBytes from wrapping, and the bound skips a partial last
    // hunk. With hunkBytes 4096, stored 2 searches for raw bytes 8192 to 12287.
    for (; stored * uint64_t{hunkBytes} + hunkBytes <= raw.size(); ++stored) {
        at = chd_.find(raw.substr(stored * uint64_t{hunkBytes}, hunkBytes));
        if (at != std::string::npos) {
            break;
        }
    }
    ASSERT_NE(at, std::string::npos);

    // One flipped bit inside the hunk's data leaves the header and map as they were, so the file
    // still opens and only that hunk's read can notice.
    ASSERT_EQ(OpenChanged([&](std::string& b) { b[at + 100] ^= 0x20; }, handle), ChdError::None);
    std::vector<uint8_t> hunk(hunkBytes);
    EXPECT_EQ(Read(*handle, stored, hunk), ChdError::ChecksumMismatch);
    // Another hunk, 1 when the damaged one is 0 and 0 otherwise, still reads, so one bad hunk does
    // not spoil the rest.
    EXPECT_EQ(Read(*handle, stored == 0 ? 1 : 0, hunk), ChdError::None);
}

TEST_F(ChdReaderTest, ReadArguments)
{
    ChdHandle handle;
    ASSERT_EQ(Open(DriveFixturePath("codec-default.chd"), handle), ChdError::None);
    const ChdHeader& header = handle->Header();
    std::vector<uint8_t> hunk(header.hunkBytes);
    // hunkCount is one past the last hunk number: it is refused, while hunkCount - 1 reads.
    EXPECT_EQ(Read(*handle, header.hunkCount, hunk), ChdError::HunkOutOfRange);
    EXPECT_EQ(Read(*handle, header.hunkCount - 1, hunk), ChdError::None);
    std::vector<uint8_t> shortBuffer(header.hunkBytes - 1);
    EXPECT_EQ(Read(*handle, 0, shortBuffer), ChdError::InvalidParameter);
    handle.reset();
    EXPECT_FALSE(handle);
}

TEST(ChdCopyTest, CopiesFollowTheirChainsAndLoopsAreRefused)
{
    TempDir temp;
    auto open = [&](const CraftedChd& chd, ChdHandle& handle) {
        WriteFile(temp / "crafted.chd", chd.Build());
        return Open(temp / "crafted.chd", handle);
    };
    std::vector<uint8_t> hunk(CraftedChd::kHunkBytes);

    // Copies of a later hunk and a chain of copies read the stored hunk.
    CraftedChd chain;
    // Hunk 0 copies the later hunk 2, and hunk 1 copies hunk 0, so hunk 1 reaches the stored 'S'
    // bytes only through a chain of two copies.
    chain.Add(CraftedChd::kCopy, 2);
    chain.Add(CraftedChd::kCopy, 0);
    chain.Add(CraftedChd::kStored, 0, 'S');
    ChdHandle handle;
    ASSERT_EQ(open(chain, handle), ChdError::None);
    for (uint32_t number = 0; number < 3; ++number) {
        ASSERT_EQ(Read(*handle, number, hunk), ChdError::None);
        EXPECT_EQ(hunk, std::vector<uint8_t>(CraftedChd::kHunkBytes, 'S')) << number;
    }

    struct Case
    {
        const char* what;
        std::vector<std::pair<uint8_t, uint32_t>> hunks;
        ChdError expected;
    };
    // Each bad map is refused at open, before any hunk is read. A copy of itself and a pair
    // copying each other never reach stored data, hunk 0 copying hunk 1 in a one-hunk file points
    // past the end, and a parent hunk needs a parent.
    const Case cases[] = {
        {"copy of itself", {{CraftedChd::kCopy, 0}}, ChdError::InvalidMap},
        {"two copies of each other",
         {{CraftedChd::kStored, 0}, {CraftedChd::kCopy, 2}, {CraftedChd::kCopy, 1}},
         ChdError::InvalidMap},
        {"copy past the last hunk", {{CraftedChd::kCopy, 1}}, ChdError::InvalidMap},
        {"parent hunk without a parent",
         {{CraftedChd::kStored, 0}, {CraftedChd::kParent, 0}},
         ChdError::RequiresParent},
    };
    for (const Case& c : cases) {
        CraftedChd chd;
        for (auto [type, target] : c.hunks) {
            chd.Add(type, target);
        }
        EXPECT_EQ(open(chd, handle), c.expected) << c.what;
    }
}

// Run-length codes let a map of a few kilobytes declare millions of hunks; the
// reader refuses before it allocates the map for them (at 29 bytes a hunk,
// this one would take 116 MiB before the stream is found too short).
TEST(ChdMapBoundTest, MapsDeclaringMoreHunksThanTheFileCanHoldAreRefused)
{
    TempDir temp;
    CraftedChd chd;
    chd.Add(CraftedChd::kStored, 0, 'S');
    chd.DeclareUndescribed(1u << 22);
    const std::string bytes = chd.Build();
    // The file stays under 32 KiB, so the refusal comes from the declared count set against the
    // file's size, not from a large file.
    EXPECT_LT(bytes.size(), 32u * 1024);
    WriteFile(temp / "declared.chd", bytes);
    ChdHandle handle;
    EXPECT_EQ(Open(temp / "declared.chd", handle), ChdError::ImageTooLarge);

    // The same run codes over fewer hunks are read on, until the first hunk
    // the stream does not describe claims bytes past the end of the file.
    CraftedChd fewer;
    fewer.Add(CraftedChd::kStored, 0, 'S');
    // 1000 declared hunks pass that bound, so the reader goes on into the map and stops with
    // Truncated instead.
    fewer.DeclareUndescribed(1000);
    WriteFile(temp / "fewer.chd", fewer.Build());
    EXPECT_EQ(Open(temp / "fewer.chd", handle), ChdError::Truncated);
}

TEST(ChdErrorTest, EveryResultHasItsOwnText)
{
    // insert reports false in .second for a text already in the set, so two codes that share one
    // text fail.
    std::set<std::string_view> texts;
    for (int e = static_cast<int>(ChdError::None);
         e <= static_cast<int>(ChdError::ChecksumMismatch); ++e) {
        std::string_view text = ChdErrorText(static_cast<ChdError>(e));
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(texts.insert(text).second) << text;
    }
}

} // namespace
} // namespace cvn
