#include "game/logic/tactical/ProjectToGround.h"

#include <algorithm>
#include <vector>

#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"

namespace Logic::BK {

CMatVector3 ProjectToGround(const CMatVector3& point) {
  if (!g_pPskMain) return point;
  static constexpr float kGroundOffsets[5][2] = {
      {0, 0}, {1.5f, 1.5f}, {-1.5f, 1.5f}, {1.5f, -1.5f}, {-1.5f, -1.5f}};
  std::vector<float> heights;
  for (const auto& o : kGroundOffsets) {
    const CMatVector3 from = point + CMatVector3(o[0], 5.0f, o[1]);
    // Groups 0, 8 and 9: the static world, whatever its surface.
    const CPskRaycastHit hit =
        g_pPskMain->RaycastFiltered(from, CMatVector3(0, -1, 0), 0x301, 1000.0f, false, 0, 0, true, nullptr);
    if (hit.m_hit) heights.push_back(hit.m_position.y);
  }
  if (heights.empty()) return point;
  std::sort(heights.begin(), heights.end());
  CMatVector3 out = point;
  out.y = heights[(heights.size() - 1) / 2];
  return out;
}

}  // namespace Logic::BK
