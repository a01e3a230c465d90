// A template whose parts name effect files of the effects bridge.
#pragma once

#include <map>
#include <vector>

#include "game/visual/CTemplate.h"

class CEftEffectTemplate;

namespace Visual {

class CEffectTemplate : public CTemplate {
 public:
  CEffectTemplate(CTemplateListener* listener, CBaseStreamIn& in);

  bool ResolveAssets(CAssetManager& assets) override;
  void ReleaseAssets(CAssetManager& assets) override;

  // Appends the part's effects for the selector and answers how many. Modes 1 and 2 append the chosen
  // slot even when it is null (its effect has not loaded): callers test what they get.
  int GetPartEffects(uint16_t part, std::vector<CEftEffectTemplate*>& out, uint32_t selector) const;

 private:
  SlotMap<CEftEffectTemplate> m_slots;
};

}  // namespace Visual
