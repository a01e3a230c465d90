// A static terrain decal of the level: a template placed on the ground, in the level variants of its mask.
#pragma once

#include <cstdint>

#include "game/visual/terrain/CBaseDecal.h"

class CBaseStreamIn;

namespace PatchGround {

class CDecalTemplate;

class CDecal : public CBaseDecal {
 public:
  // Reads the variant mask and a version-9 record; template may be null (the decal is then read only to
  // be dropped). Check IsValid.
  CDecal(CDecalTemplate* decalTemplate, CBaseStreamIn& in);
  ~CDecal() override = default;

  bool IsValid() const { return m_valid; }
  CDecalTemplate* GetTemplate() const { return m_template; }
  uint32_t GetVariantMask() const { return m_variantMask; }
  // Position in the manager's list: ties of the sort keys keep it.
  uint32_t m_listIndex = 0;

 private:
  CDecalTemplate* m_template;
  uint32_t m_variantMask = 0;
  bool m_valid = false;
};

}  // namespace PatchGround
