/*
 * Reads the level's texture patterns, gives each a surface value from its physics material, and
 * hands them out by the index that a patch stores per layer.
 */
#include "game/visual/terrain/CPatternManager.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"

namespace PatchGround {

bool CPattern::Read(CBaseStreamIn& in, uint8_t version, CPskMain* physics) {
  in >> colourIndex >> normalIndex >> maskIndex >> angle >> scaleU >> scaleV;
  if (version >= 2) in >> physicsMaterial;
  if (version >= 3) in >> offsetU >> offsetV;
  if (in.HasFailed()) return false;
  for (float v : {angle, scaleU, scaleV, offsetU, offsetV})
    if (!std::isfinite(v)) return false;
  if (physics != nullptr) {
    CPskMaterial* material = physicsMaterial.empty() ? nullptr : physics->GetMaterial(physicsMaterial);
    // An unnamed or unknown material falls back to "ground", the name CMain's constructor gives
    // its material.
    if (material == nullptr) material = physics->GetMaterial("ground");
    if (material != nullptr) surfaceValue = uint32_t(material->m_userId);
  }
  return true;
}

CPatternManager::CPatternManager(CBaseStreamIn& in, CPskMain* physics) {
  uint16_t count = 0;
  in >> count;
  // 0xFFFF is a marker: a version and the real count follow. Another value is the count itself.
  if (count == 0xFFFF) {
    in >> m_version >> count;
  }
  // Indices, angle and scales at the least.
  if (in.HasFailed() || uint64_t(count) * 18 > in.Remaining()) return;
  m_patterns.resize(count);
  for (CPattern& p : m_patterns)
    if (!p.Read(in, m_version, physics)) return;
  m_valid = true;
}

const CPattern* CPatternManager::GetPattern(uint32_t index) const {
  // An index with bit 15 set, such as 0xFFFF, names no pattern. Callers must expect null, as
  // CPatch::BuildPhysics does.
  if ((index & 0x8000u) != 0) return nullptr;
  const int16_t i = int16_t(uint16_t(index));
  if (i < 0 || size_t(i) >= m_patterns.size()) return nullptr;
  return &m_patterns[size_t(i)];
}

}  // namespace PatchGround
