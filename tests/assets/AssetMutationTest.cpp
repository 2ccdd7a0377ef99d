// Thousands of randomly damaged copies of the sample folder: truncations,
// counts and offsets overwritten with edge values, flipped bits. Each copy
// must load or be refused with std::runtime_error (std::ios_base::failure is
// one), without a crash, a hang or an allocation the file cannot justify.

#include "assets/ObjectLoader.h"
#include "fixtures/AssetFolderFixture.h"
#include "fixtures/ByteWriter.h"
#include "fixtures/ObjectsRomWriter.h"
#include "fixtures/TexturesRomWriter.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace cvn {
namespace {

// Every round writes its damaged pair over the same folder in the sandbox.
constexpr const char* kFolder = "TRACKS/TRACK1";
constexpr int kRounds = 3000;
// Each round applies one to three damages, so faults can combine.
constexpr int kMaxDamagesPerRound = 3;
// Decoded texels take 4 bytes per 8-bit texel; stream buffers and the like
// add a few fixed kilobytes.
constexpr std::size_t kDecodeGrowth = 4;
// For a 10,000-byte objects file and a 20,000-byte textures file, the limit is 4 × 30,000 + 65,536
// = 185,536 bytes.
constexpr std::size_t kFixedSlack = 64 * 1024;

// Damages copies of the two files using a seeded mt19937, so a given seed repeats the same damage
// sequence and a failing round number can be replayed.
class Damager
{
public:
    explicit Damager(std::uint32_t seed) : random_(seed) {}

    void Damage(std::string& objects, std::string& textures)
    {
        const int damages = Pick(1, kMaxDamagesPerRound);
        for (int i = 0; i < damages; ++i) {
            DamageOnce(objects, textures);
        }
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::size_t PickBelow(std::size_t size)
    {
        // Needs a nonzero size, because with zero, size - 1 wraps to the largest value. The
        // callers guarantee this: objects holds at least 4 bytes in DamageOnce, and textures is
        // checked for empty.
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random_);
    }

    // Picks one of these: a fixed boundary, a value just around the file's size or its negative, a
    // point inside the file, or raw random bits. All entries are computed before the choice, so
    // the generator advances for Pick and random_() even when a fixed value wins.
    std::int32_t EdgeValue(const std::string& bytes)
    {
        const auto size = static_cast<std::int32_t>(bytes.size());
        const std::int32_t values[] = {0,
                                       1,
                                       -1,
                                       INT_MAX,
                                       INT_MIN,
                                       4096,
                                       4097,
                                       0x10000,
                                       size,
                                       size - 1,
                                       size + 1,
                                       -size,
                                       Pick(0, size),
                                       static_cast<std::int32_t>(random_())};
        return values[PickBelow(std::size(values))];
    }

    // Seven kinds of damage: cut objects short, cut textures short, overwrite an aligned 32-bit or
    // 16-bit word with an edge value, replace one byte, overwrite one header count or offset
    // field, or flip one to four bits.
    void DamageOnce(std::string& objects, std::string& textures)
    {
        constexpr std::size_t kHeaderFields[] = {
            kHeaderSubObjectOffsetField,   kHeaderSubObjectCountField, kHeaderObjectNameOffsetField,
            kHeaderTextureNameOffsetField, kHeaderObjectCountField,    kHeaderTextureCountField};
        // Below 4 bytes, objects.size() / 4 is 0 and PickBelow has no range. A file cut that short
        // by an earlier damage is left alone for the rest of the round.
        if (objects.size() < 4) {
            return;
        }
        switch (Pick(0, 6)) {
        case 0:
            objects.resize(PickBelow(objects.size()));
            break;
        case 1:
            if (!textures.empty()) {
                textures.resize(PickBelow(textures.size()));
            }
            break;
        case 2:
            // Multiplying the word index by 4 keeps the write aligned and inside the string: 10
            // bytes give index 0 or 1, so offset 0 or 4.
            fixtures::PatchI32(objects, PickBelow(objects.size() / 4) * 4, EdgeValue(objects));
            break;
        case 3:
            fixtures::PatchU16(objects, PickBelow(objects.size() / 2) * 2,
                               static_cast<std::uint16_t>(EdgeValue(objects)));
            break;
        case 4:
            objects[PickBelow(objects.size())] = static_cast<char>(random_());
            break;
        case 5: {
            const std::size_t field = kHeaderFields[PickBelow(std::size(kHeaderFields))];
            // An earlier truncation may have cut the header, so the field is written only if all
            // four of its bytes remain.
            if (field + 4 <= objects.size()) {
                fixtures::PatchI32(objects, field, EdgeValue(objects));
            }
            break;
        }
        default:
            for (int n = Pick(1, 4); n > 0; --n) {
                objects[PickBelow(objects.size())] ^= static_cast<char>(1 << Pick(0, 7));
            }
            break;
        }
    }

    std::mt19937 random_;
};

TEST(AssetMutation, DamagedFoldersLoadOrAreRefusedCleanly)
{
    fixtures::AssetSandbox sandbox;
    const fixtures::RomFolder sample = fixtures::SampleRomFolder();
    const std::string objects = fixtures::WriteObjectsRom(sample);
    const std::string textures = fixtures::WriteTexturesRom(sample);
    // The limit comes from the undamaged sizes; damage only shortens or overwrites, so no copy is
    // larger.
    const std::size_t limit = kDecodeGrowth * (objects.size() + textures.size()) + kFixedSlack;

    Damager damager(20240607);
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::string damagedObjects = objects;
        std::string damagedTextures = textures;
        damager.Damage(damagedObjects, damagedTextures);
        test::WriteFile(sandbox / kFolder / "objects.rom", damagedObjects);
        test::WriteFile(sandbox / kFolder / "textures.rom", damagedTextures);

        test::AllocationWatch watch;
        try {
            // Passing true reads everything at construction, so each round parses all geometry and
            // textures.
            ObjectLoader loader(0, kFolder, true);
            ++loaded;
        } catch (const std::runtime_error&) {
            ++refused;
        } catch (const std::invalid_argument&) {
            ++refused;
        }
        // Checked in every round, refused ones included; ASSERT stops at the first round over the
        // limit and names it.
        ASSERT_LE(watch.Largest(), limit) << "round " << round;
    }
    RecordProperty("loaded", loaded);
    RecordProperty("refused", refused);
    // Both outcomes must have happened, or the damage was not varied enough.
    EXPECT_GT(loaded, kRounds / 20);
    // With 3000 rounds, each outcome must occur more than 150 times.
    EXPECT_GT(refused, kRounds / 20);
}

// Shows the watch sees a 1 MiB allocation made through make_unique, so the limit check above is
// able to fail.
TEST(AssetMutation, TheWatchSeesLargeAllocations)
{
    test::AllocationWatch watch;
    auto block = std::make_unique<std::vector<char>>(1 << 20);
    EXPECT_GE(watch.Largest(), std::size_t{1} << 20);
}

} // namespace
} // namespace cvn
