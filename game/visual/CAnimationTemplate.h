// A template whose parts name animation clips.
#pragma once

#include <map>
#include <vector>

#include "game/visual/CTemplate.h"

class CAniAnimation;

namespace Visual {

class CAnimationTemplate : public CTemplate {
 public:
  CAnimationTemplate(CTemplateListener* listener, CBaseStreamIn& in);

  bool ResolveAssets(CAssetManager& assets) override;
  void ReleaseAssets(CAssetManager& assets) override;

  // Every mode up to 2 appends one clip, slot (selector modulo name count), even a null one: 1 when one
  // was appended, else 0.
  int GetPartAnimation(uint16_t part, std::vector<CAniAnimation*>& out, uint32_t selector) const;

 private:
  SlotMap<CAniAnimation> m_slots;
};

}  // namespace Visual
