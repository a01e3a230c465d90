/*
 * Holds a run-time decal whose setters store a value and raise two flags. The box flag is cleared
 * by UpdateBoxIfDirty, the changed flag by ClearChanged, so the box can be brought up to date
 * while the change still waits to be noticed.
 */
#include "game/visual/terrain/CDynamicDecal.h"

#include "game/visual/terrain/CGroundMaterials.h"

namespace PatchGround {

// Both flags start raised: the box is computed at once, and the new decal still reports itself as
// changed.
CDynamicDecal::CDynamicDecal(const CGroundMaterial* material, uint32_t handle, bool flag)
    : CBaseFlagSuper<uint8_t>(flag ? 0x07 : 0x03), m_material(material) {
  m_id = handle;
  UpdateBoxIfDirty();
}

void CDynamicDecal::SetPosition(float x, float z) {
  m_x = x;
  m_z = z;
  Touch();
}
void CDynamicDecal::SetAngle(float angle) {
  m_angle = angle;
  Touch();
}
void CDynamicDecal::SetScale(float x, float z) {
  m_scaleX = x;
  m_scaleZ = z;
  Touch();
}
void CDynamicDecal::SetOpacity(float opacity) {
  m_opacity = opacity;
  Touch();
}
void CDynamicDecal::SetHeightRange(float minimum, float maximum) {
  m_heightMin = minimum;
  m_heightMax = maximum;
  Touch();
}
void CDynamicDecal::SetOrder(int32_t order) {
  m_order = order;
  Touch();
}
void CDynamicDecal::SetSubOrder(uint32_t subOrder) {
  m_subOrder = subOrder;
  Touch();
}
void CDynamicDecal::SetThreshold(float threshold) {
  m_threshold = threshold;
  Touch();
}
void CDynamicDecal::SetThresholdWidth(float width) {
  m_thresholdWidth = width;
  Touch();
}

void CDynamicDecal::UpdateBoxIfDirty() {
  if (!HasFlags(kBoxDirty)) return;
  // Without a material there is no size, so the box stays as it was.
  if (m_material != nullptr) UpdateBox(m_material->width, m_material->length);
  RemoveFlags(kBoxDirty);
}

}  // namespace PatchGround
