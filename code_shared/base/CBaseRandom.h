// The game rules' random-number generator: the 32-bit Mersenne Twister (MT19937). Sequences must match
// the reference generator exactly, because savegames store the seed and replay the same draws.
#pragma once

#include <cstdint>

class CBaseRandom {
 public:
  static constexpr uint32_t kStateSize = 624;
  static constexpr uint32_t kDefaultSeed = 5489;

  CBaseRandom() { Seed(kDefaultSeed); }
  explicit CBaseRandom(uint32_t seed) { Seed(seed); }

  // Fills the state from seed; the next draw regenerates all words.
  void Seed(uint32_t seed);

  uint32_t NextU32() {
    if (m_index >= kStateSize) Regenerate();
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
  }

  // NextU32 x 2^-32, in [0, 1). Kept in double: a float would round the top draws up to 1.
  double NextUnit() { return NextU32() * (1.0 / 4294967296.0); }

  // min + NextUnit x (max - min). Rounding to float can give max itself, so both ends can occur.
  float NextRange(float min, float max) { return static_cast<float>(min + NextUnit() * (max - min)); }

  // The index of the next word to temper; kStateSize means the next draw regenerates.
  uint32_t GetIndex() const { return m_index; }

 private:
  void Regenerate();

  uint32_t m_state[kStateSize];
  uint32_t m_index = kStateSize;
};
