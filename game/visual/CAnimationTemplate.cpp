/*
 * Fills the part slots from the stream, resolves and releases them through the animation cache,
 * and hands out one clip of a part by selector.
 */
#include "game/visual/CAnimationTemplate.h"

#include "code_shared/base/CBaseStream.h"
#include "game/visual/CAssetManager.h"

namespace Visual {

CAnimationTemplate::CAnimationTemplate(CTemplateListener* listener, CBaseStreamIn& in)
    : CTemplate(listener, kTemplateAnimation, in) {
  ReadSlotBody(in, m_slots);
}

bool CAnimationTemplate::ResolveAssets(CAssetManager& assets) {
  return ResolveSlots(assets.GetAnimationCache(), m_slots);
}

void CAnimationTemplate::ReleaseAssets(CAssetManager& assets) {
  ReleaseSlots(assets.GetAnimationCache(), m_slots);
}

int CAnimationTemplate::GetPartAnimation(uint16_t part, std::vector<CAniAnimation*>& out,
                                         uint32_t selector) const {
  const auto p = GetParts().find(int16_t(part));
  const auto s = m_slots.find(int16_t(part));
  if (p == GetParts().end() || s == m_slots.end() || p->second.mode > 2 || s->second.empty()) return 0;
  // With 3 slots a selector of 7 takes slot 7 % 3 = 1. The empty check above keeps the modulo from
  // dividing by zero.
  out.push_back(s->second[selector % s->second.size()]);
  return 1;
}

}  // namespace Visual
