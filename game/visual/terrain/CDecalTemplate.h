// The template of static terrain decals: its material, its size on the ground and its picture's
// rectangle in the material's texture.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseSmallObject.h"

class CBaseStreamIn;

namespace PatchGround {

class CDecalManager;

class CDecalTemplate : public CBaseSmallObject {
 public:
  explicit CDecalTemplate(CDecalManager* manager) : m_manager(manager) {}
  ~CDecalTemplate() override = default;

  // False when the stream ends early or a value is not finite.
  bool Read(CBaseStreamIn& in, uint32_t version);

  uint32_t m_kind = 0;  // 1: a direct-light-scale decal
  CDecalManager* m_manager;
  uint32_t m_materialId = 0;
  float m_width = 0, m_depth = 0;
  float m_uStart = 0, m_vStart = 0, m_uEnd = 1, m_vEnd = 1;
  bool m_hasNormalMap = false;
};

}  // namespace PatchGround
