// A terrain decal placed at run time from a ground material: footprints, blood, scorch marks.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseFlagSuper.h"
#include "game/visual/terrain/CBaseDecal.h"

namespace PatchGround {

struct CGroundMaterial;

class CDynamicDecal : public CBaseDecal, public CBaseFlagSuper<uint8_t> {
 public:
  static constexpr uint8_t kBoxDirty = 0x01;
  static constexpr uint8_t kChanged = 0x02;
  static constexpr uint8_t kCreationFlag = 0x04;

  CDynamicDecal(const CGroundMaterial* material, uint32_t handle, bool flag);
  ~CDynamicDecal() override = default;

  void SetPosition(float x, float z);
  void SetAngle(float angle);
  void SetScale(float x, float z);
  void SetOpacity(float opacity);
  void SetHeightRange(float minimum, float maximum);
  void SetOrder(int32_t order);
  void SetSubOrder(uint32_t subOrder);
  void SetThreshold(float threshold);
  void SetThresholdWidth(float width);
  // The box from the material's width and length, when a setter moved it.
  void UpdateBoxIfDirty();
  void ClearChanged() { RemoveFlags(kChanged); }
  bool IsChanged() const { return HasFlags(kChanged); }

  const CGroundMaterial* GetMaterial() const { return m_material; }
  uint32_t GetSubOrder() const { return m_subOrder; }

 private:
  void Touch() { AddFlags(kBoxDirty | kChanged); }

  const CGroundMaterial* m_material;
  uint32_t m_subOrder = 0;
};

}  // namespace PatchGround
