/*
 * Feeds hand-made hits to the ray report without casting a ray, and checks which one it keeps.
 * Materials are created first, so that a hit's index leads to an id and surface flags.
 */
#include <gtest/gtest.h>

#include "engine/physics/nx/CPskNxRayCallback.h"
#include "engine/physics/tests/PskTestScene.h"

namespace {

class PskRayCallbackTest : public PskTest {
 protected:
  uint16_t Material(const char* name, int32_t id, uint32_t flags) {
    CPskMaterial* m = m_main->CreateMaterial(name);
    m->m_userId = id;
    m->m_surfaceFlags = flags;
    return static_cast<CPskMaterialNX*>(m)->GetIndex();
  }
  static NxRaycastHit Hit(uint16_t material, float distance) {
    NxRaycastHit h;
    h.materialIndex = material;
    h.distance = distance;
    return h;
  }
};

TEST_F(PskRayCallbackTest, KeepsTheNearestAcceptedHitAndTheFirstOfEqualOnes) {
  const uint16_t a = Material("a", 1, 0), b = Material("b", 2, 0), c = Material("c", 3, 0);
  CPskNxRayCallback report(true, m_main->GetScene(), 10, 0, 0, nullptr);
  // With a ray length of 10, a at 6 is taken, indices 0 and 999 lead to no created material, and b
  // at 4 replaces a. Then c at 4 is not nearer, and 10 and 11 are too far, so id 2 remains.
  const NxRaycastHit hits[] = {Hit(a, 6), Hit(0, 1),  Hit(999, 1), Hit(b, 4),
                               Hit(c, 4), Hit(c, 10), Hit(a, 11)};
  for (const NxRaycastHit& h : hits) EXPECT_TRUE(report.onHit(h));  // always asks for more
  EXPECT_EQ(report.GetMaterialId(), 2);
  EXPECT_FLOAT_EQ(report.GetBest().distance, 4.0f);
}

TEST_F(PskRayCallbackTest, NothingAcceptedLeavesTheRayLength) {
  const uint16_t bush = Material("bush", 4, 0x2);
  // The bush holds bit 0x2 where false is expected, so its hit is refused.
  CPskNxRayCallback report(false, m_main->GetScene(), 25, 0x2, 0x2, nullptr);
  report.onHit(Hit(bush, 3));
  EXPECT_EQ(report.GetBest().shape, nullptr);
  EXPECT_EQ(report.GetMaterialId(), 0);
  EXPECT_FLOAT_EQ(report.GetBest().distance, 25.0f);
}

}  // namespace
