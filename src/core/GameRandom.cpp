/*
 * Keeps the game's three generators. GameRand is a per-thread linear congruential generator, and
 * RandomFloat is scaled from it. RandomInt advances one shared minimal-standard word. RandomBelow
 * uses a mutex-guarded Mersenne Twister built on its first call. ResetGameRandom rewinds only the
 * first two.
 */
#include "core/GameRandom.h"

#include <mutex>
#include <random>

namespace cvn {
namespace {

constexpr std::uint32_t kRandMultiplier = 214013;
constexpr std::uint32_t kRandIncrement = 2531011;
constexpr std::uint32_t kRandDefaultSeed = 1;
constexpr std::uint64_t kMinimalStandardMultiplier = 48271;
constexpr std::uint64_t kMinimalStandardModulus = 2147483647; // 2^31 - 1

thread_local std::uint32_t tRandState = kRandDefaultSeed;
std::uint32_t gRandomIntState = 0;

struct BelowGenerator
{
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
};

BelowGenerator& Below()
{
    static BelowGenerator generator;
    return generator;
}

} // namespace

std::int32_t GameRand()
{
    // Unsigned arithmetic wraps mod 2^32; from seed 1 the state becomes 2745024, and bits 16..30
    // give 41.
    tRandState = tRandState * kRandMultiplier + kRandIncrement;
    return static_cast<std::int32_t>((tRandState >> 16) & 0x7FFFu);
}

void SeedGameRand(std::uint32_t seed)
{
    tRandState = seed;
}

float RandomFloat(float limit)
{
    return static_cast<float>(GameRand() & 0x7FFF) * limit / static_cast<float>(kGameRandMax);
}

std::int32_t RandomInt(std::int32_t n)
{
    if (n <= 0) {
        return 0;
    }
    // The word holds state minus 1, so its start value 0 is state 1: 1 x 48271 mod (2^31 - 1) =
    // 48271, stored as 48270, and RandomInt(10) then returns 0.
    const std::uint64_t x = (static_cast<std::uint64_t>(gRandomIntState) + 1) *
                            kMinimalStandardMultiplier % kMinimalStandardModulus;
    gRandomIntState = static_cast<std::uint32_t>(x - 1);
    return static_cast<std::int32_t>(gRandomIntState % static_cast<std::uint32_t>(n));
}

std::uint32_t RandomBelow(std::uint32_t n)
{
    BelowGenerator& generator = Below();
    std::lock_guard lock(generator.mutex);
    if (n == 0) {
        return static_cast<std::uint32_t>(generator.engine());
    }
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(generator.engine);
}

void ResetGameRandom()
{
    tRandState = kRandDefaultSeed;
    gRandomIntState = 0;
}

} // namespace cvn
