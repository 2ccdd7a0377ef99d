// Damaged drive images, raw and CHD, by the thousand: each must mount and
// read without a crash, a hang, an exception other than std::runtime_error,
// or an allocation larger than the drive the file describes. An allocation
// watch sees the largest single allocation of each case.

#include "chd/ChdReader.h"
#include "fixtures/DriveFixtures.h"
#include "setup/ArcadeFileSystem.h"
#include "setup/ChdDriveImage.h"
#include "setup/RawDriveImage.h"
#include "support/AllocationWatch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::DriveFixturePath;

constexpr int kCasesPerSource = 1000;
constexpr size_t kBlock = 512;
constexpr size_t kChdHeaderBytes = 124;
// Room for fixed tables (the huff codec's 128 KiB lookup table), the streams'
// buffers and the test's own bookkeeping.
constexpr uint64_t kSlackBytes = 256 * 1024;
// The reader's largest hunk.
constexpr uint64_t kLargestHunk = 1u << 24;
constexpr uint32_t kExtremeValues[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00FFFFFF};

struct Region
{
    size_t begin;
    size_t end;
};

uint64_t BigEndian(const std::string& bytes, size_t at, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width && at + i < bytes.size(); ++i) {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

// The drive a (possibly damaged) CHD header describes, in bytes; 0 when the
// header cannot be read.
uint64_t DeclaredChdDrive(const std::string& bytes)
{
    if (bytes.size() < kChdHeaderBytes) {
        return 0;
    }
    uint64_t logical = BigEndian(bytes, 32, 8);
    uint64_t hunk = BigEndian(bytes, 56, 4);
    if (hunk == 0 || hunk > kLargestHunk) {
        return 0;
    }
    return std::min<uint64_t>(logical, UINT64_MAX - hunk) / hunk * hunk + hunk;
}

class DriveMutationTest : public testing::Test
{
protected:
    // Damages `original` in 1 to 3 places, mostly inside the structure the
    // readers walk (`hot`), sometimes anywhere; now and then cuts it short.
    std::string Mutate(const std::string& original, const std::vector<Region>& hot)
    {
        std::string bytes = original;
        if (random_() % 10 == 0) {
            bytes.resize(random_() % bytes.size());
            return bytes;
        }
        int changes = 1 + static_cast<int>(random_() % 3);
        for (int i = 0; i < changes; ++i) {
            size_t at = random_() % bytes.size();
            if (random_() % 10 < 7) {
                const Region& region = hot[random_() % hot.size()];
                at = region.begin + random_() % (region.end - region.begin);
            }
            switch (random_() % 4) {
            case 0:
                bytes[at] ^= static_cast<char>(1u << (random_() % 8));
                break;
            case 1:
                bytes[at] = static_cast<char>(random_());
                break;
            default: {
                // A whole field set to an extreme, in either byte order.
                at = std::min(at & ~size_t{3}, bytes.size() - 4);
                uint32_t value = kExtremeValues[random_() % std::size(kExtremeValues)];
                bool big = random_() % 2 == 0;
                for (size_t b = 0; b < 4; ++b) {
                    bytes[at + b] = static_cast<char>(value >> (big ? 24 - 8 * b : 8 * b));
                }
            }
            }
        }
        return bytes;
    }

    // Every hunk the reader gives, past the ones it refuses.
    static void ReadEveryHunk(const fs::path& path)
    {
        std::optional<ChdReader> chd;
        try {
            chd.emplace(path.string());
        } catch (const ChdFailure&) {
            return;
        }
        std::vector<uint8_t> hunk(chd->Header().hunkBytes);
        for (uint32_t number = 0; number < chd->Header().hunkCount; ++number) {
            try {
                chd->ReadHunk(number, hunk);
            } catch (const ChdFailure&) {
            }
        }
    }

    // Opens, mounts and reads everything; only std::runtime_error may end it.
    void ReadAll(const fs::path& path, bool chd)
    {
        try {
            if (chd) {
                ReadEveryHunk(path);
            }
            std::unique_ptr<DriveImage> image;
            if (chd) {
                image = std::make_unique<ChdDriveImage>(path);
            } else {
                image = std::make_unique<RawDriveImage>(path);
            }
            ArcadeFileSystem drive(std::move(image));
            for (const auto& [file, contents] : source_.files) {
                try {
                    fs::remove(temp_ / "out");
                    (void)drive.ExtractFile(file, temp_ / "out");
                } catch (const std::runtime_error&) {
                }
            }
        } catch (const std::runtime_error&) {
        }
    }

    void Run(const std::string& original, const std::vector<Region>& hot, bool chd)
    {
        const fs::path path = temp_ / (chd ? "damaged.chd" : "damaged.img");
        for (int i = 0; i < kCasesPerSource; ++i) {
            std::string bytes = Mutate(original, hot);
            // A new file each time: rewriting one in place makes the file
            // system flush it on every close.
            fs::remove(path);
            test::WriteFile(path, bytes);
            uint64_t bound = std::max<uint64_t>(bytes.size(), kSlackBytes);
            if (chd) {
                bound = std::max(bound, std::min(DeclaredChdDrive(bytes), kLargestHunk));
            }
            test::AllocationWatch watch;
            ASSERT_NO_THROW(ReadAll(path, chd)) << "case " << i;
            ASSERT_LE(watch.Largest(), bound) << "case " << i;
        }
    }

    void RunChd(const char* name)
    {
        if (!fixtures::HaveChdFixtures()) {
            GTEST_SKIP() << "chdman was not found when the tests were built";
        }
        std::string original = test::ReadFile(DriveFixturePath(name));
        uint64_t mapOffset = BigEndian(original, 40, 8);
        ASSERT_LT(mapOffset, original.size());
        Run(original, {{0, kChdHeaderBytes}, {mapOffset, original.size()}}, true);
    }

    fixtures::DriveFixture source_ = fixtures::MakeSmallDrive();
    test::TempDir temp_;
    std::mt19937_64 random_{20240613};
};

TEST_F(DriveMutationTest, RawImages)
{
    // The writer puts the directories, headers and index.sys last.
    const std::string& image = source_.image;
    Run(image, {{0, kBlock}, {image.size() - 24 * kBlock, image.size()}}, false);
}

TEST_F(DriveMutationTest, ChdWithCompressedMap)
{
    RunChd("small-mix.chd");
}

TEST_F(DriveMutationTest, ChdWithSmallHunks)
{
    RunChd("small-hunk512.chd");
}

TEST_F(DriveMutationTest, ChdWithPlainMap)
{
    RunChd("small-none.chd");
}

} // namespace
} // namespace cvn
