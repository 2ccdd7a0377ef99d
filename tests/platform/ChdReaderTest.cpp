// The CHD reader's results for damaged and unsupported files. That every
// codec reads back its source is tested with the drive images (setup tests).

#include "platform/ChdReader.h"

#include "fixtures/DriveFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::DriveFixturePath;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// These are byte offsets into the CHD header. The version is big-endian, so the cases below write
// its low byte at +3.
constexpr size_t kVersionOffset = 12;
// Codec slots are four bytes each, and one case writes "cdzl" into the slot 12 bytes in.
constexpr size_t kCompressorsOffset = 16;
// Holds the file offset of the map as eight big-endian bytes, which BigEndianAt reads.
constexpr size_t kMapOffsetOffset = 40;
// The cases below expect a changed byte inside this field to make the reader demand a parent.
constexpr size_t kParentSha1Offset = 104;
// This offset counts from the start of the map, not from the start of the file.
constexpr size_t kMapCrcOffset = 10;

// Reads width bytes as one big-endian number; for example, bytes 01 02 give 258. at() throws if
// the range runs past the end.
uint64_t BigEndianAt(const std::string& bytes, size_t at, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
    }
    return value;
}

ChdError Open(const fs::path& path, ChdHandle& handle)
{
    return chd_open(path.string(), ChdOpenMode::ReadOnly, handle);
}

class ChdReaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!fixtures::HaveChdFixtures()) {
            GTEST_SKIP() << "chdman was not found when the tests were built";
        }
        // The untouched fixture is read once per test, and every damaged copy starts from it.
        chd_ = ReadFile(DriveFixturePath("codec-default.chd"));
    }

    // Opens a damaged copy of the default-codec fixture.
    ChdError OpenChanged(const std::function<void(std::string&)>& change, ChdHandle& handle)
    {
        // Each case changes its own copy, so one case's damage never carries into the next.
        std::string bytes = chd_;
        change(bytes);
        // Every case reuses this one file name; the file is rewritten before each open.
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
        EXPECT_EQ(OpenChanged(c.change, handle), c.expected) << c.what;
        // A refused open must leave the handle empty, as well as return the right result.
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
    const uint32_t hunkBytes = chd_get_header(*handle).hunkBytes;
    uint32_t stored = 0;
    size_t at = std::string::npos;
    // Finds the first whole hunk of the raw image whose bytes appear unchanged in the CHD. The
    // 64-bit product keeps the offset from overflowing, and a partial last hunk is never tried.
    for (; stored * uint64_t{hunkBytes} + hunkBytes <= raw.size(); ++stored) {
        at = chd_.find(raw.substr(stored * uint64_t{hunkBytes}, hunkBytes));
        if (at != std::string::npos) {
            break;
        }
    }
    ASSERT_NE(at, std::string::npos);

    // Flips one bit inside that hunk's stored bytes. The header and map stay intact, so the open
    // still succeeds and only the read is expected to fail.
    ASSERT_EQ(OpenChanged([&](std::string& b) { b[at + 100] ^= 0x20; }, handle), ChdError::None);
    std::vector<uint8_t> hunk(hunkBytes);
    EXPECT_EQ(chd_read(*handle, stored, hunk), ChdError::ChecksumMismatch);
    // Hunk 1 is used when the damaged hunk is hunk 0, so the read always touches an undamaged
    // hunk.
    EXPECT_EQ(chd_read(*handle, stored == 0 ? 1 : 0, hunk), ChdError::None);
}

TEST_F(ChdReaderTest, ReadArguments)
{
    ChdHandle handle;
    ASSERT_EQ(Open(DriveFixturePath("codec-default.chd"), handle), ChdError::None);
    const ChdHeader& header = chd_get_header(*handle);
    std::vector<uint8_t> hunk(header.hunkBytes);
    // hunkCount is one past the last valid hunk number.
    EXPECT_EQ(chd_read(*handle, header.hunkCount, hunk), ChdError::HunkOutOfRange);
    EXPECT_EQ(chd_read(*handle, header.hunkCount - 1, hunk), ChdError::None);
    std::vector<uint8_t> shortBuffer(header.hunkBytes - 1);
    // A buffer even one byte shorter than a hunk is refused.
    EXPECT_EQ(chd_read(*handle, 0, shortBuffer), ChdError::InvalidParameter);
    chd_close(handle);
    // chd_close leaves the handle empty.
    EXPECT_FALSE(handle);
}

TEST(ChdErrorTest, EveryResultHasItsOwnText)
{
    std::set<std::string_view> texts;
    // Steps through the results as integers from None to ChecksumMismatch, which takes the values
    // as contiguous with ChecksumMismatch last.
    for (int e = static_cast<int>(ChdError::None);
         e <= static_cast<int>(ChdError::ChecksumMismatch); ++e) {
        std::string_view text = chd_error_string(static_cast<ChdError>(e));
        EXPECT_FALSE(text.empty());
        // insert returns false in second when the same text was already given by another result.
        EXPECT_TRUE(texts.insert(text).second) << text;
    }
}

} // namespace
} // namespace cvn
