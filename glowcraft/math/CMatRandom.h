// The library's random source: bytes from its own C runtime generator (glowcraft::rand), which every
// CMatRandom shares, so Seed on any one reseeds them all.
#pragma once

#include <cstdint>

namespace glowcraft {

struct CMatRandom {
  int32_t seed1 = 0;
  int32_t seed2 = 0;  // stored, read by nothing

  // Stores both seeds and seeds the generator with seed1.
  void Seed(int32_t s1, int32_t s2);
  // Four draws rand() % 255, the first in the top byte: no byte is ever 255.
  uint32_t Next32();
  int32_t NextInt() { return static_cast<int32_t>(Next32()); }
  // min + floor(Next32 * (max - min) / 2^32), exact for every pair: [min, max) when max > min.
  int32_t RangeInt(int32_t min, int32_t max);
  // min + the high 32 bits of Next32 * (max - min), the difference taken modulo 2^32.
  uint32_t RangeUInt(uint32_t min, uint32_t max);
  // NextInt * 2^-32: [-0.5, 0.5), despite the name.
  float Float01();
  // Next32 * 2^-32: [0, 0.99607843].
  float Float01Unsigned();
  // Draws and drops count values of Next32.
  void Skip(int32_t count);
};

}  // namespace glowcraft
