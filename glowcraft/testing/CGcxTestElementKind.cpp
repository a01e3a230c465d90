#include "glowcraft/testing/CGcxTestElementKind.h"

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"

namespace glowcraft {

CGcxTestElementKind::CGcxTestElementKind(uint32_t code, CGcxEffectTemplate* owner, const std::string& name,
                                         CBaseStreamIn& in, float scale)
    : CGcxEffectElementTemplate(code, owner, name), readScale(scale) {
  int16_t version = 0;
  in >> version;
  ReadCommonBlock(in);
  float duration = 0.0f;
  in >> duration;
  SetDuration(duration);
}

int32_t CGcxTestElementKind::Announce(GcxEffectTemplateResponder& responder) {
  return responder.OnLightTemplate(this);
}

CGcxEffectElementTemplate* CGcxTestElementKind::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                     CBaseStreamIn& in, float scale) {
  return new CGcxTestElementKind(CGcxEffectTemplate::kEmitterCode, owner, name, in, scale);
}

}  // namespace glowcraft
