/*
 * Fills the state words from a seed and replaces them in place once they are used up.
 */
#include "code_shared/base/CBaseRandom.h"

namespace {

constexpr uint32_t kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;

inline uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
  const uint32_t y = (upper & 0x80000000u) | (lower & 0x7FFFFFFFu);
  // 0 - (y & 1) is all ones for odd y and 0 for even, which applies the matrix without a branch.
  return far ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrixA);
}

}  // namespace

void CBaseRandom::Seed(uint32_t seed) {
  m_state[0] = seed;
  for (uint32_t i = 1; i < kStateSize; ++i) {
    m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
  }
  m_index = kStateSize;
}

void CBaseRandom::Regenerate() {
  // Three loops instead of one with modulo indexing: the word kShift ahead wraps only in the second.
  uint32_t i = 0;
  for (; i < kStateSize - kShift; ++i) m_state[i] = Twist(m_state[i], m_state[i + 1], m_state[i + kShift]);
  for (; i < kStateSize - 1; ++i) {
    // At i = 227 the far index is 227 + 397 - 624 = 0, a word already renewed in this pass.
    m_state[i] = Twist(m_state[i], m_state[i + 1], m_state[i + kShift - kStateSize]);
  }
  m_state[kStateSize - 1] = Twist(m_state[kStateSize - 1], m_state[0], m_state[kShift - 1]);
  m_index = 0;
}
