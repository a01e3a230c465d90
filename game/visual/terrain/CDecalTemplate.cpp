/*
 * Reads a decal template field by field in stream order and rejects non-finite numbers.
 */
#include "game/visual/terrain/CDecalTemplate.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"

namespace PatchGround {

bool CDecalTemplate::Read(CBaseStreamIn& in, uint32_t version) {
  // Older records have no kind byte; reading one would shift every later field.
  if (version >= 4) {
    bool kind = false;
    in >> kind;
    m_kind = kind ? 1 : 0;
  }
  in >> m_materialId >> m_width >> m_depth >> m_uStart >> m_vStart >> m_uEnd >> m_vEnd >> m_hasNormalMap;
  if (in.HasFailed()) return false;
  for (float v : {m_width, m_depth, m_uStart, m_vStart, m_uEnd, m_vEnd})
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace PatchGround
