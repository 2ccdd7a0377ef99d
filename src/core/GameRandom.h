#pragma once
// The game's three random generators.
//
// GameRand is the game's "standard library" generator: the classic C-runtime
// constants of the arcade's platform (state x 214013 + 2531011, 15-bit
// results), one state per thread, seed 1 until SeedGameRand; the same on
// every libc, so races can be replayed and tests pin sequences.
// RandomInt is a minimal-standard generator with its own word (0 at start);
// RandomBelow draws from a Mersenne Twister seeded once by the system's
// random device.

#include <cstdint>

namespace cvn {

inline constexpr std::int32_t kGameRandMax = 32767;

// rand(): 0..32767 from this thread's state.
std::int32_t GameRand();
// srand(seed) for this thread.
void SeedGameRand(std::uint32_t seed);

// (GameRand() & 0x7FFF) x limit / 32767: 0..limit.
float RandomFloat(float limit);

// 0 when n <= 0; else the minimal-standard state advanced once, mod n.
std::int32_t RandomInt(std::int32_t n);

// Uniform in [0, n); n = 0 gives the raw 32-bit draw.
std::uint32_t RandomBelow(std::uint32_t n);

// Back to the start-up states of GameRand (this thread) and RandomInt (for tests).
void ResetGameRandom();

} // namespace cvn
