#include "game/visual/CAnimationTemplate.h"

#include "code_shared/base/CBaseStream.h"
#include "game/visual/CAssetManager.h"

namespace Visual {

CAnimationTemplate::CAnimationTemplate(CTemplateListener* listener, CBaseStreamIn& in)
    : CTemplate(listener, kTemplateAnimation, in) {
  if (!IsComplete()) return;
  uint8_t ignored = 0;
  in >> ignored;
  if (in.HasFailed()) {
    MarkIncomplete();
    return;
  }
  for (const auto& [index, part] : GetParts()) m_slots[index].assign(part.assetNames.size(), nullptr);
}

bool CAnimationTemplate::ResolveAssets(CAssetManager& assets) {
  bool all = true;
  for (const auto& [index, part] : GetParts())
    if (!FillSlots(assets.GetAnimationCache(), part, m_slots[index], [](size_t) {})) all = false;
  return all;
}

void CAnimationTemplate::ReleaseAssets(CAssetManager& assets) {
  for (const auto& [index, part] : GetParts())
    EmptySlots(assets.GetAnimationCache(), part, m_slots[index], [](size_t) {});
}

int CAnimationTemplate::GetPartAnimation(uint16_t part, std::vector<CAniAnimation*>& out,
                                         uint32_t selector) const {
  const auto p = GetParts().find(int16_t(part));
  const auto s = m_slots.find(int16_t(part));
  if (p == GetParts().end() || s == m_slots.end() || p->second.mode > 2 || s->second.empty()) return 0;
  out.push_back(s->second[selector % s->second.size()]);
  return 1;
}

}  // namespace Visual
