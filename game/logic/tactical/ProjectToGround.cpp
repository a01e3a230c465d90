#include "game/logic/tactical/ProjectToGround.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"

namespace Logic::BK {

namespace {

// Groups 0, 8 and 9: the static world, whatever its surface.
constexpr uint32_t kGroundGroups = 0x301;

// The median height of the hits under the point, false when nothing is hit.
bool GroundHeight(const CMatVector3& point, float& height) {
  static constexpr float kGroundOffsets[5][2] = {
      {0, 0}, {1.5f, 1.5f}, {-1.5f, 1.5f}, {1.5f, -1.5f}, {-1.5f, -1.5f}};
  std::vector<float> heights;
  for (const auto& o : kGroundOffsets) {
    const CMatVector3 from = point + CMatVector3(o[0], 5.0f, o[1]);
    const CPskRaycastHit hit = g_pPskMain->RaycastFiltered(from, CMatVector3(0, -1, 0), kGroundGroups,
                                                           1000.0f, false, 0, 0, true, nullptr);
    if (hit.m_hit) heights.push_back(hit.m_position.y);
  }
  if (heights.empty()) return false;
  std::sort(heights.begin(), heights.end());
  height = heights[(heights.size() - 1) / 2];
  return true;
}

}  // namespace

CMatVector3 ProjectToGround(const CMatVector3& point) {
  if (!g_pPskMain) return point;
  CMatVector3 out = point;
  float height = 0.0f;
  if (GroundHeight(point, height)) out.y = height;
  return out;
}

CMatVector3 ProjectToGround(const CMatVector3& point, SGroundMemo& memo) {
  if (!g_pPskMain) return point;
  const uint64_t revision = g_pPskMain->GetRayRevision(kGroundGroups);
  // The same bits: the same five rays (-0 and 0 give the same rays, but not the same point back).
  const bool same = memo.valid && memo.physics == g_pPskMain && memo.revision == revision &&
                    std::memcmp(&memo.point, &point, sizeof point) == 0;
  if (!same) {
    memo.point = point;
    memo.physics = g_pPskMain;
    memo.revision = revision;
    memo.hit = GroundHeight(point, memo.height);
    memo.valid = true;
  }
  CMatVector3 out = point;
  if (memo.hit) out.y = memo.height;
  return out;
}

}  // namespace Logic::BK
