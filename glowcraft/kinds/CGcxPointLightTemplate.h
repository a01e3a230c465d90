// Point lights of an effect: a colour and a radius over the element's cycle, which the game reads every
// frame to feed a light of its own at the element's position. The library lights nothing itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"

namespace glowcraft {

class CBaseStreamIn;
class CBaseStreamOut;

struct GcxLightBlock {
  float lifetime = 1.0f;
  float maxRadius = 5.0f;  // derived: the largest radius key, 0 when none is above 0
  std::vector<GcxColorKey> colorKeys = {{0.8f, 0.1f, 0.05f, 0.0f}, {0.8f, 0.1f, 0.05f, 1.0f}};
  std::vector<GcxScalarKey> radiusKeys = {{5.0f, 0.0f}, {5.0f, 1.0f}};

  void UpdateMaxRadius();
  void ApplyScale(float factor);
  // The colour and radius at the cycle fraction x. A curve of one key gives that key, of none black and 0.
  void Evaluate(float x, float color[3], float& radius) const;
};

// Key counts beyond the bytes left read only the keys present.
CBaseStreamIn& ReadLightBlock(CBaseStreamIn& in, GcxLightBlock& block);
CBaseStreamOut& WriteLightBlock(CBaseStreamOut& out, const GcxLightBlock& block);

class CGcxPointLightTemplate : public CGcxEffectElementTemplate, public GcxEffectLightElementTemplate {
 public:
  static constexpr uint32_t kLightCode = 0x6C677074;  // "lgpt"

  CGcxPointLightTemplate(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in, float scale);
  CGcxPointLightTemplate(CGcxEffectTemplate* owner, const std::string& name);
  CGcxPointLightTemplate(const CGcxPointLightTemplate& source, CGcxEffectTemplate* owner);

  static CGcxEffectElementTemplate* Read(CGcxEffectTemplate* owner, const std::string& name,
                                         CBaseStreamIn& in, float scale);

  int32_t Announce(GcxEffectTemplateResponder& responder) override { return responder.OnLightTemplate(this); }
  CGcxEffectElement* CreateElement(CGcxEffect* effect) override;
  CGcxEffectElementTemplate* Clone(CGcxEffectTemplate* owner) override;
  void Rebuild(bool full) override;

  const GcxLightBlock& GetBlock() const { return m_block; }

 private:
  GcxLightBlock m_block;
};

}  // namespace glowcraft
