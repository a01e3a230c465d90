/*
 * Reads one placed decal, which becomes valid only after its whole record is accepted; the
 * template's size gives its box.
 */
#include "game/visual/terrain/CDecal.h"

#include "code_shared/base/CBaseStream.h"
#include "game/visual/terrain/CDecalTemplate.h"

namespace PatchGround {

CDecal::CDecal(CDecalTemplate* decalTemplate, CBaseStreamIn& in) : m_template(decalTemplate) {
  in >> m_variantMask;
  if (in.HasFailed() || !Read(in, 9)) return;
  if (m_template != nullptr) UpdateBox(m_template->m_width, m_template->m_depth);
  m_valid = true;
}

}  // namespace PatchGround
