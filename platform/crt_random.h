// The C runtime's random generator: a linear congruential generator whose
// state each scene keeps for itself, so that two scenes never share it.
#pragma once

#include <cstdint>

struct CrtRandom {
  std::uint32_t seed = 1;
};

inline void crtSrand(CrtRandom& random, std::uint32_t seed) { random.seed = seed; }

// Values 0 to 32767: bits 16 to 30 of the next state.
inline int crtRand(CrtRandom& random) {
  random.seed = random.seed * 214013u + 2531011u;
  return static_cast<int>((random.seed >> 16) & 0x7FFFu);
}
