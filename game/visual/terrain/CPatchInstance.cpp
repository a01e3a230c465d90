/*
 * Fills a patch's height vertices and picks its texture level of detail. The constructor sizes the
 * vertices from the patch's columns and rows and fills them once. SelectLod only proposes a level;
 * CMain::PrepareFrame then gives back the atlas place and calls SetLod, whose dirty mark asks for
 * a new bake.
 */
#include "game/visual/terrain/CPatchInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/display/CDspViewFrustum.h"

namespace PatchGround {

CPatchInstance::CPatchInstance(CPatch* patch, CWorld* world) : m_patch(patch), m_world(world) {
  const uint32_t count = (uint32_t(patch->GetColumns()) + 1) * (uint32_t(patch->GetRows()) + 1);
  m_heightVertices = std::make_unique<CHeightVertices>(count);
  UpdateVertices();
}

CPatchInstance::~CPatchInstance() = default;

void CPatchInstance::UpdateVertices() {
  void* data = nullptr;
  if (!m_heightVertices || m_heightVertices->GetCount() == 0 || !m_heightVertices->Lock(&data) ||
      data == nullptr)
    return;
  const std::vector<int16_t>& heights = m_patch->GetHeights();
  const uint16_t base = m_patch->GetBaseHeight();
  auto* out = static_cast<uint8_t*>(data);
  const size_t n = std::min<size_t>(heights.size(), m_heightVertices->GetCount());
  for (size_t i = 0; i < n; ++i) {
    // The sum wraps at 16 bits: sample -100 is 65436 unsigned, and with base 300 it gives 65736,
    // stored as 200.
    const int16_t v[2] = {int16_t(uint16_t(uint16_t(heights[i]) + base)), 0};
    std::memcpy(out + i * 4, v, 4);
  }
  m_heightVertices->Unlock();
}

void CPatchInstance::SetLod(uint32_t level) {
  m_lodLevel = level;
  m_textureDirty = 1;
}

void CPatchInstance::SetAtlasRect(const float rect[4]) {
  std::memcpy(m_atlasRect, rect, sizeof(m_atlasRect));
}

float CPatchInstance::WeightedDistance(const CMatBox& box, const CMatVector3& p) {
  const CMatVector3 q = box.Clamp(p);
  const CMatVector3 d = p - q;
  const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
  const float a = std::fabs(p.y - box.min.y);
  const float e = d.x * d.x + a * a + d.z * d.z;
  // A camera on the box's floor level and above its area has no view angle: taken as seen from above.
  float h = 0.0f;
  if (e > 0.0f) {
    // min keeps rounding from pushing asin's argument over 1, max keeps pow's base from going
    // negative. From straight above, h is 0 and the weight 1; towards a level view h nears 1.1 and
    // the weight 2.21, so a flat view counts as farther.
    const float g = std::asin(std::min(1.0f, (a * a) / e));
    h = 1.1f * std::pow(std::max(0.0f, 1.0f - g / 1.5707964f), 1.3f);
  }
  return distance * (1.0f + h * h);
}

bool CPatchInstance::SelectLod(const std::vector<CLodLevel>& table, const CDspViewFrustum& camera,
                               uint32_t& level) const {
  level = m_lodLevel;
  const float m = WeightedDistance(m_patch->GetBox(), camera.eye);
  // A level is kept from hysteresisStart but entered only from start, so a camera moving about a
  // limit does not switch it back and forth.
  if (m_lodLevel < table.size() && table[m_lodLevel].hysteresisStart <= m && m <= table[m_lodLevel].end)
    return false;
  for (uint32_t i = 0; i < table.size(); ++i) {
    // Both ends are inclusive; on a shared limit the lower index wins.
    if (table[i].start <= m && m <= table[i].end) {
      level = i;
      return i != m_lodLevel;
    }
  }
  return false;
}

}  // namespace PatchGround
