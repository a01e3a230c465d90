// An element kind for tests and fuzzing while the real kinds are elsewhere: its record is an int16 version,
// the common block, then its duration. It announces itself as a light template and keeps the scale it was
// read with.
#pragma once

#include <string>

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"

namespace glowcraft {

class CBaseStreamIn;

class CGcxTestElementKind : public CGcxEffectElementTemplate, public GcxEffectLightElementTemplate {
 public:
  CGcxTestElementKind(uint32_t code, CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in,
                      float scale);
  int32_t Announce(GcxEffectTemplateResponder& responder) override;
  // The reading constructor the effect template's kind table takes, for the code "ptem".
  static CGcxEffectElementTemplate* Read(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in,
                                         float scale);

  float readScale;
};

}  // namespace glowcraft
