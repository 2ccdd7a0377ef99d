// Thousands of damaged track files per loader: truncations, counts, indices,
// offsets and links overwritten with edge values, flipped bits. Each copy must
// load or be refused with std::runtime_error (std::ios_base::failure is one),
// without a crash, a hang or an allocation the file cannot justify; a road that
// loads must answer road queries anywhere.

#include "RaceTestSupport.h"

#include "fixtures/ByteWriter.h"
#include "game/race/car/CarSetup.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/RoadQueries.h"
#include "game/race/track/WorldFile.h"
#include "scene/ResetWorld.h"
#include "support/AllocationWatch.h"
#include "support/TempDir.h"

#include <climits>
#include <functional>
#include <random>

namespace cvn {
namespace {

using fixtures::TrackBuilder;

// The folder each round writes its damaged file into, and the one every loader is pointed at;
// Round joins it with the file name.
constexpr const char* kFolder = "TRACKS/TRACK1";
// Added to every allocation limit, so the largest single allocation in a round may be at most the
// allowed size plus 65536 bytes; a corrupted count that asks for far more than the bytes could
// describe fails the round.
constexpr std::size_t kFixedSlack = 64 * 1024;

// Seeded random source that damages byte strings; with a fixed seed each test produces the same
// sequence of damaged files on every run, so a failing round number can be replayed.
class Damager
{
public:
    explicit Damager(std::uint32_t seed) : random_(seed) {}

    // Both ends are included: Pick(1, 3) returns 1, 2 or 3.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::size_t PickBelow(std::size_t size)
    {
        // Returns an index in [0, size); callers keep size above zero, since size - 1 at zero
        // would wrap to the largest size_t.
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random_);
    }
    float PickFloat(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(random_);
    }

    // Chooses uniformly among sixteen candidates: fixed boundary numbers (zero, small counts, the
    // int32 limits, the 16-bit edges) plus values around near, the count a field is expected to
    // hold, so off-by-one, negated and overlarge counts all get tried. Pick and random_() run
    // while the array is built, so every call draws random numbers even when a fixed entry is
    // returned.
    std::int32_t EdgeValue(std::int32_t near)
    {
        const std::int32_t values[] = {0,
                                       1,
                                       -1,
                                       2,
                                       3,
                                       INT_MAX,
                                       INT_MIN,
                                       0x7FFF,
                                       0x8000,
                                       0xFFFF,
                                       near,
                                       near - 1,
                                       near + 1,
                                       -near,
                                       Pick(0, std::max(near, 1)),
                                       static_cast<std::int32_t>(random_())};
        // std::size gives 16 here, so the index is 0..15.
        return values[PickBelow(std::size(values))];
    }

    // One to three damages anywhere in the bytes, or at the given fields.
    void Damage(std::string& bytes, const std::vector<std::size_t>& fields, std::int32_t near)
    {
        // Stops early once a truncation leaves fewer than 4 bytes, which keeps the aligned patches
        // below in bounds: bytes.size() / 4 is then at least 1.
        for (int n = Pick(1, 3); n > 0 && bytes.size() >= 4; --n) {
            // Six outcomes: 4 and 5 both fall to default, so aimed field damage is twice as likely
            // as each of the four blind kinds.
            switch (Pick(0, 5)) {
            case 0:
                // Truncates to a length in [0, size): at least the last byte is always dropped,
                // and the result may be empty.
                bytes.resize(PickBelow(bytes.size()));
                break;
            case 1:
                // The offset is a multiple of 4 below (size / 4) * 4, so the whole word fits; for
                // a 10-byte string it is 0 or 4.
                fixtures::PatchI32(bytes, PickBelow(bytes.size() / 4) * 4, EdgeValue(near));
                break;
            case 2:
                // Writes only the low 16 bits of the edge value at an even offset: -1 becomes
                // 0xFFFF and INT_MIN becomes 0.
                fixtures::PatchU16(bytes, PickBelow(bytes.size() / 2) * 2,
                                   static_cast<std::uint16_t>(EdgeValue(near)));
                break;
            case 3:
                // Flips one bit, chosen from 0..7, in one byte.
                bytes[PickBelow(bytes.size())] ^= static_cast<char>(1 << Pick(0, 7));
                break;
            default: {
                // fields must not be empty here; a field that an earlier truncation left past the
                // end is skipped, so this damage can change nothing.
                const std::size_t field = fields[PickBelow(fields.size())];
                // Requires room for 4 bytes even when the 16-bit patch is chosen.
                if (field + 4 <= bytes.size()) {
                    if (Pick(0, 1) == 0) {
                        fixtures::PatchI32(bytes, field, EdgeValue(near));
                    } else {
                        fixtures::PatchU16(bytes, field,
                                           static_cast<std::uint16_t>(EdgeValue(near)));
                    }
                }
                break;
            }
            }
        }
    }

private:
    // Mersenne Twister, fully determined by the seed given to the constructor.
    std::mt19937 random_;
};

// loaded_ and refused_ accumulate over all rounds of one test and are judged at its end by
// ExpectBothOutcomes.
class TrackMutation : public test::RaceTest
{
protected:
    // Loads the damaged bytes as file; counts the outcome; checks the allocations.
    void Round(const std::string& file, const std::string& bytes, const std::function<void()>& load,
               std::size_t limit, int round)
    {
        // Written before the watch starts, so the test's own file writing is not counted against
        // the loader.
        WriteFileIn(std::string(kFolder) + "/" + file, bytes);
        test::AllocationWatch watch;
        // Only std::runtime_error and its subclasses count as a refusal; any other exception
        // escapes and fails the test.
        try {
            load();
            ++loaded_;
        } catch (const std::runtime_error&) {
            ++refused_;
        }
        // Checked after either outcome, so a loader that refuses must not have made an oversized
        // allocation first; ASSERT_LE returns from Round only, and the calling loop goes on.
        ASSERT_LE(watch.Largest(), limit) << file << " round " << round;
    }

    // Each outcome must reach more than a twentieth of the rounds; with 2000 rounds that is more
    // than 100 loads and more than 100 refusals, so the damage is neither too mild to refuse nor
    // too harsh to ever load.
    void ExpectBothOutcomes(int rounds)
    {
        // Stores both counts in the test report, so the balance can be read even when the run
        // passes.
        RecordProperty("loaded", loaded_);
        RecordProperty("refused", refused_);
        EXPECT_GT(loaded_, rounds / 20);
        EXPECT_GT(refused_, rounds / 20);
    }

    int loaded_ = 0;
    int refused_ = 0;
};

TEST_F(TrackMutation, RoadFiles)
{
    constexpr int kRounds = 2000;
    TrackBuilder track;
    track.Oval({.straight = 600, .radius = 200, .loop = {.curved = true, .wall_height = 6}});
    track.leaf_capacity = 3;
    fixtures::RoadFileLayout layout;
    // layout receives the section offsets that the targets below are computed from.
    const std::string good = track.RoadData(&layout);
    // Counts, the section range, node links and polygon vertex-list entries.
    std::vector<std::size_t> fields{4, 8, 12, 16, 20, 24, 58, 60, 62};
    // Every 4-byte word from the start of the node section up to the polygon section.
    for (std::size_t at = layout.nodes; at < layout.polygons; at += 4) {
        fields.push_back(at);
    }
    // Starting 24 bytes into the polygon section, one target every 28 bytes, stopping before the
    // vertex section.
    for (std::size_t at = layout.polygons + 24; at < layout.vertices; at += 28) {
        fields.push_back(at);
    }
    // Every 16-bit entry from the leaf list to the end of the file.
    for (std::size_t at = layout.leaf_list; at < layout.size; at += 2) {
        fields.push_back(at);
    }
    // The car used for the road queries is set up once and reused for every loaded file.
    InitCarDynamics(gCarState[0]);
    gCarState[0].inv_dt = 200.0f;
    // Fixed seed: the same 2000 damaged files appear on every run.
    Damager damager(20240611);
    for (int round = 0; round < kRounds; ++round) {
        std::string bytes = good;
        // near is 40, so the edge values also include 39, 40, 41 and -40.
        damager.Damage(bytes, fields, 40);
        // A change in loaded_ tells whether this round loaded; only a file that loaded is queried.
        const int before = loaded_;
        Round(
            "roaddat.rom", bytes, [] { LoadRoadData(kFolder); }, bytes.size() + kFixedSlack, round);
        if (loaded_ == before) {
            continue;
        }
        // Whatever loaded is safe to query, from any cached node.
        CarState& car = gCarState[0];
        // Eight random points per loaded file; q % 4 runs the four wheels twice, and neither
        // call's result is checked, only that the queries return.
        for (int q = 0; q < 8; ++q) {
            const Vec3 point{damager.PickFloat(-1200, 1200), damager.PickFloat(-500, 500),
                             damager.PickFloat(-3, 3)};
            Vec3 local{};
            std::int32_t type = 0;
            float frame[9];
            const int wheel = q % 4;
            WheelContact(car, point, &local, &type, frame, wheel);
            WheelRoadForce(car, point, {1, 2, 3}, frame, wheel);
        }
    }
    ExpectBothOutcomes(kRounds);
}

TEST_F(TrackMutation, DronePathFiles)
{
    // A thousand: every round moves several copies of the 384000-byte file.
    constexpr int kRounds = 1000;
    TrackBuilder track;
    track.Oval(
        {.straight = 800, .radius = 250, .loop = {.path_offsets = {-15, 15}, .branch_every = 4}});
    const std::string good = track.DronePaths();
    // The first path's point count serves as near, so near - 1 and near + 1 straddle the last
    // valid point index.
    const auto points = static_cast<std::int32_t>(track.Paths()[0].points.size());
    std::vector<std::size_t> fields;
    // In each of the 8 paths: six header offsets plus two 16-bit fields per point record; the
    // point loop runs two past the count, so records just beyond the last point are aimed at too.
    for (int path = 0; path < 8; ++path) {
        for (const std::size_t field : {0, 4, 8, 10, 12, 14}) {
            fields.push_back(fixtures::DronePathHeaderOffset(path) + field);
        }
        for (int point = 0; point < points + 2; ++point) {
            fields.push_back(fixtures::DronePathPointOffset(path, point) + 20);
            fields.push_back(fixtures::DronePathPointOffset(path, point) + 22);
        }
    }
    Damager damager(20240612);
    std::string bytes;
    for (int round = 0; round < kRounds; ++round) {
        bytes.assign(good);
        // Mostly fields: a random byte of 384000 rarely lands on one.
        if (damager.Pick(0, 9) == 0) {
            damager.Damage(bytes, fields, points);
        } else {
            for (int n = damager.Pick(1, 2); n > 0; --n) {
                const std::size_t field = fields[damager.PickBelow(fields.size())];
                // No bounds check is needed: this branch never truncates, and every target lies
                // inside the intact file.
                fixtures::PatchU16(bytes, field,
                                   static_cast<std::uint16_t>(damager.EdgeValue(points)));
            }
        }
        Round(
            "dpath.rom", bytes, [] { LoadDronePaths(kFolder); }, 384000 + kFixedSlack, round);
    }
    ExpectBothOutcomes(kRounds);
}

TEST_F(TrackMutation, WorldFiles)
{
    constexpr int kRounds = 2000;
    TrackBuilder track;
    track.AddWorld({"SKY", {{.object = "CLOUD"}}});
    // The second world nests three deep (A holds B, which holds C), giving parent and child links
    // for the damage to break.
    track.AddWorld(
        {"TEMP",
         {{.object = "A",
           .children = {{.object = "B", .children = {{.object = "C"}}}, {.object = "D"}}},
          {.object = "E"},
          {.object = "F", .children = {{.object = "G"}, {.object = "H"}}}}});
    const std::string good = track.Worlds();
    std::vector<std::size_t> fields{0, 4, 8, 24, 28};
    // Starts at 4 + 2 * 20 + 76 = 120 and steps by 76 while a whole step remains, aiming at 68 and
    // 70 bytes into each step, so the first targets are 188 and 190.
    for (std::size_t at = 4 + 2 * 20 + 76; at + 76 <= good.size(); at += 76) {
        fields.push_back(at + 68);
        fields.push_back(at + 70);
    }
    Damager damager(20240613);
    for (int round = 0; round < kRounds; ++round) {
        std::string bytes = good;
        // near is 8, so 7, 8, 9 and -8 are among the edge values.
        damager.Damage(bytes, fields, 8);
        // Clears instances left by the previous round, so LiveInstances counts only what this load
        // created.
        ResetWorld();
        Round(
            "worlds.rom", bytes, [] { LoadWorld(0, kFolder); }, bytes.size() + kFixedSlack, round);
        // Checked after refusals too: at most one live instance per 76 bytes of the damaged file,
        // so a 1000-byte copy allows 13.
        EXPECT_LE(test::LiveInstances().size(), bytes.size() / 76);
    }
    ExpectBothOutcomes(kRounds);
}

} // namespace
} // namespace cvn
