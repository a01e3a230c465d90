/*
 * Reads a template's effect slots once the base class has taken its own part of the stream,
 * resolves and releases them through the effect cache, and picks from them by part and selector.
 */
#include "game/visual/CEffectTemplate.h"

#include "code_shared/base/CBaseStream.h"
#include "game/visual/CAssetManager.h"

namespace Visual {

CEffectTemplate::CEffectTemplate(CTemplateListener* listener, CBaseStreamIn& in)
    : CTemplate(listener, kTemplateEffect, in) {
  ReadSlotBody(in, m_slots);
}

bool CEffectTemplate::ResolveAssets(CAssetManager& assets) {
  return ResolveSlots(assets.GetEffectCache(), m_slots);
}

void CEffectTemplate::ReleaseAssets(CAssetManager& assets) { ReleaseSlots(assets.GetEffectCache(), m_slots); }

int CEffectTemplate::GetPartEffects(uint16_t part, std::vector<CEftEffectTemplate*>& out,
                                    uint32_t selector) const {
  const auto p = GetParts().find(int16_t(part));
  const auto s = m_slots.find(int16_t(part));
  // A part needs both its description and its slots; if either is missing, out stays untouched.
  if (p == GetParts().end() || s == m_slots.end()) return 0;
  return SelectSlots(p->second, s->second, selector, out);
}

}  // namespace Visual
