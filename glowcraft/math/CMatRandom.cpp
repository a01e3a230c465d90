#include "glowcraft/math/CMatRandom.h"

#include "glowcraft/base/CrtRand.h"

namespace glowcraft {

namespace {
constexpr float kTwoToMinus32 = 0x1p-32f;
}  // namespace

void CMatRandom::Seed(int32_t s1, int32_t s2) {
  seed1 = s1;
  seed2 = s2;
  glowcraft::srand(static_cast<unsigned int>(s1));
}

uint32_t CMatRandom::Next32() {
  uint32_t v = 0;
  for (int i = 0; i < 3; ++i) v = (v | static_cast<uint32_t>(glowcraft::rand() % 255)) << 8;
  return v | static_cast<uint32_t>(glowcraft::rand() % 255);
}

int32_t CMatRandom::RangeInt(int32_t min, int32_t max) {
  // The difference spans up to 2^32 - 1 and the product up to 2^64: both are formed unsigned, and the
  // floor of a negative product is taken as minus the ceiling of its magnitude.
  const uint64_t r = Next32();
  const int64_t difference = static_cast<int64_t>(max) - min;
  int64_t high;
  if (difference >= 0) {
    high = static_cast<int64_t>((r * static_cast<uint64_t>(difference)) >> 32);
  } else {
    const uint64_t magnitude = r * static_cast<uint64_t>(-difference);
    high = -static_cast<int64_t>((magnitude + 0xFFFFFFFFull) >> 32);
  }
  return static_cast<int32_t>(min + high);
}

uint32_t CMatRandom::RangeUInt(uint32_t min, uint32_t max) {
  const uint64_t product = static_cast<uint64_t>(Next32()) * static_cast<uint32_t>(max - min);
  return min + static_cast<uint32_t>(product >> 32);
}

float CMatRandom::Float01() { return static_cast<float>(NextInt()) * kTwoToMinus32; }

float CMatRandom::Float01Unsigned() { return static_cast<float>(Next32()) * kTwoToMinus32; }

void CMatRandom::Skip(int32_t count) {
  for (int32_t i = 0; i < count; ++i) Next32();
}

}  // namespace glowcraft
