// The race replayed: sixty simulated seconds of the local car on its recorded
// inputs and seven drones (ReplayRace.h), stepped tick by tick and frame by
// frame on one thread, end in car states that hash to a recorded value, and a
// second run in the same process ends in the same states. The simulation is
// float arithmetic built without contraction or -march=native and draws from
// the game's own generator, so the result is the same bit for bit on every
// build; a changed hash means the simulation's arithmetic or order changed.
//
// Re-recording: when a change to the physics, the drones, the race set-up or
// the replay's track or inputs (ReplayRace.cpp) moves the result on purpose,
// the failure message prints the new hash; put it in kRecordedHash.

#include "ReplayRace.h"

#include "game/race/SimTick.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <vector>

namespace cvn {
namespace {

constexpr std::uint64_t kRecordedHash = 0x287dca5a0a9b4317;
constexpr std::uint32_t kSeed = 1;

// 64-bit FNV-1a over the bits of the values added.
class StateHash
{
public:
    void Add(std::uint64_t bits, int bytes)
    {
        for (int i = 0; i < bytes; ++i) {
            hash_ = (hash_ ^ ((bits >> (8 * i)) & 0xFFU)) * kPrime;
        }
    }
    void Add(float v) { Add(std::bit_cast<std::uint32_t>(v), 4); }
    void Add(std::int32_t v) { Add(static_cast<std::uint32_t>(v), 4); }
    void Add(const Vec3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    [[nodiscard]] std::uint64_t Value() const { return hash_; }

private:
    static constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// What a car's race is made of: its pose and motion, its wheels and
// suspension, its drivetrain, its place in the race and its drone follower.
void HashCar(StateHash& hash, int slot)
{
    const CarState& car = gCarState[slot];
    hash.Add(car.position);
    for (const auto& axis : car.position_acc) {
        hash.Add(axis[0]);
        hash.Add(axis[1]);
    }
    for (int i = 0; i < 9; ++i) {
        hash.Add(car.orient_frame.m[i]);
        hash.Add(car.orient_frame.fixed[i]);
    }
    hash.Add(car.orient_frame.refresh_count);
    hash.Add(car.vel);
    hash.Add(car.world_vel);
    hash.Add(car.ang_vel);
    for (int i = 0; i < kWheelCount; ++i) {
        const Wheel& wheel = car.wheels[i];
        hash.Add(wheel.spin);
        hash.Add(wheel.slip_state);
        hash.Add(car.susp_comp[i]);
        hash.Add(car.susp_pos[i]);
        hash.Add(car.susp_rate[i]);
    }
    hash.Add(car.steer_angle);
    hash.Add(car.engine_speed);
    hash.Add(car.gear);
    hash.Add(car.sim_time);
    hash.Add(car.lap);
    hash.Add(car.checkpoint);
    hash.Add(car.next_checkpoint);
    hash.Add(car.place_state);
    hash.Add(car.crashed);
    hash.Add(car.solid);
    hash.Add(static_cast<std::int32_t>(car.state_bits));
    const DroneFollower& follower = gDroneFollower[slot];
    hash.Add(follower.point);
    hash.Add(follower.along);
    hash.Add(follower.lateral);
    hash.Add(follower.path);
    hash.Add(gCarView[slot].progress);
}

struct ReplayResult
{
    std::uint64_t hash = 0;
    // Feet each car covered, summed tick by tick.
    std::array<double, kCarSlots> travelled{};
    // Checkpoints each car passed.
    std::array<int, kCarSlots> checkpoints{};
};

class ReplayTest : public test::RaceTest
{
protected:
    ReplayResult Run(std::uint32_t seed,
                     std::span<const test::InputSample> inputs = test::RecordedInputs())
    {
        test::ReplayRace race(sandbox_, seed, inputs);
        ReplayResult result;
        std::array<Vec3, kCarSlots> last{};
        std::array<std::int16_t, kCarSlots> checkpoint{};
        for (int slot = 0; slot < kCarSlots; ++slot) {
            last[slot] = gCarState[slot].position;
            checkpoint[slot] = gCarState[slot].checkpoint;
        }
        for (int i = 0; i < test::kReplayTicks; ++i) {
            race.BeginTick();
            SimTick();
            race.EndTick();
            for (int slot = 0; slot < kCarSlots; ++slot) {
                const CarState& car = gCarState[slot];
                const Vec3 step = car.position - last[slot];
                result.travelled[slot] += std::sqrt(Dot(step, step));
                last[slot] = car.position;
                if (car.checkpoint != checkpoint[slot]) {
                    ++result.checkpoints[slot];
                    checkpoint[slot] = car.checkpoint;
                }
            }
        }
        StateHash hash;
        for (int slot = 0; slot < kCarSlots; ++slot) {
            HashCar(hash, slot);
        }
        result.hash = hash.Value();
        return result;
    }
};

TEST_F(ReplayTest, SixtySecondsOfRacingHashToTheRecordedValue)
{
    const ReplayResult first = Run(kSeed);
    EXPECT_EQ(first.hash, kRecordedHash)
        << "new hash: 0x" << std::hex << std::setw(16) << std::setfill('0') << first.hash;
    // A race, not a standing world: every car covered thousands of feet and
    // passed checkpoints, and every drone went a long way along its path
    // (its points are about 60 ft apart).
    for (int slot = 0; slot < kCarSlots; ++slot) {
        EXPECT_GT(first.travelled[slot], 4000.0) << "slot " << slot;
        EXPECT_GE(first.checkpoints[slot], 2) << "slot " << slot;
        if (slot != gLocalSlot) {
            EXPECT_GT(gDroneFollower[slot].point, 100) << "slot " << slot;
        }
    }

    const ReplayResult second = Run(kSeed);
    EXPECT_EQ(second.hash, first.hash);
}

// The hash sees what drives the race: the seed the drones' cars are drawn
// with, and one sample of the recorded inputs.
TEST_F(ReplayTest, TheSeedAndEachInputSampleMoveTheHash)
{
    const std::uint64_t recorded = Run(kSeed).hash;
    EXPECT_NE(Run(kSeed + 1).hash, recorded);

    const std::span<const test::InputSample> inputs = test::RecordedInputs();
    std::vector<test::InputSample> changed(inputs.begin(), inputs.end());
    changed[changed.size() / 2].wheel =
        static_cast<std::int8_t>(changed[changed.size() / 2].wheel + 1);
    EXPECT_NE(Run(kSeed, changed).hash, recorded);
}

} // namespace
} // namespace cvn
