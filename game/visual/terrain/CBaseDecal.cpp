/*
 * Reads a decal's placement from a versioned stream and derives its world box. Read leaves the box
 * alone, so UpdateBox must follow it and any later change of placement.
 */
#include "game/visual/terrain/CBaseDecal.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatMatrix43.h"

namespace PatchGround {

void CBaseDecal::UpdateBox(float width, float depth) {
  const float hx = 0.5f * width * m_scaleX, hz = 0.5f * depth * m_scaleZ;
  const CMatBox local(CMatVector3(-hx, m_heightMin, -hz), CMatVector3(hx, m_heightMax, hz));
  const CMatMatrix43 m(CMatMatrix33::FromAxisRotation(1, m_angle), CMatVector3(m_x, 0, m_z));
  m_box = local.Transformed(m);
}

bool CBaseDecal::Read(CBaseStreamIn& in, uint32_t version) {
  if (version >= 8) in >> m_id;
  in >> m_angle >> m_scaleX;
  // Older records hold one scale, used for both axes.
  if (version >= 6)
    in >> m_scaleZ;
  else
    m_scaleZ = m_scaleX;
  in >> m_x >> m_z >> m_opacity >> m_heightMin >> m_heightMax;
  if (version >= 5) in >> m_threshold;
  if (version >= 6) in >> m_thresholdWidth;
  if (version >= 9) in >> m_order;
  // Fields are already overwritten at this point, so a decal that failed to read should not be
  // used.
  if (in.HasFailed()) return false;
  for (float v : {m_angle, m_scaleX, m_scaleZ, m_x, m_z, m_opacity, m_heightMin, m_heightMax, m_threshold,
                  m_thresholdWidth})
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace PatchGround
