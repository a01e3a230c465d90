#include "game/visual/CEffectTemplate.h"

#include "code_shared/base/CBaseStream.h"
#include "game/visual/CAssetManager.h"

namespace Visual {

CEffectTemplate::CEffectTemplate(CTemplateListener* listener, CBaseStreamIn& in)
    : CTemplate(listener, kTemplateEffect, in) {
  if (!IsComplete()) return;
  uint8_t ignored = 0;
  in >> ignored;
  if (in.HasFailed()) {
    MarkIncomplete();
    return;
  }
  for (const auto& [index, part] : GetParts()) m_slots[index].assign(part.assetNames.size(), nullptr);
}

bool CEffectTemplate::ResolveAssets(CAssetManager& assets) {
  bool all = true;
  for (const auto& [index, part] : GetParts())
    if (!FillSlots(assets.GetEffectCache(), part, m_slots[index], [](size_t) {})) all = false;
  return all;
}

void CEffectTemplate::ReleaseAssets(CAssetManager& assets) {
  for (const auto& [index, part] : GetParts())
    EmptySlots(assets.GetEffectCache(), part, m_slots[index], [](size_t) {});
}

int CEffectTemplate::GetPartEffects(uint16_t part, std::vector<CEftEffectTemplate*>& out,
                                    uint32_t selector) const {
  const auto p = GetParts().find(int16_t(part));
  const auto s = m_slots.find(int16_t(part));
  if (p == GetParts().end() || s == m_slots.end()) return 0;
  return SelectSlots(p->second, s->second, selector, out);
}

}  // namespace Visual
