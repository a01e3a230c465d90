/*
 * Reads an element template from a stream and makes the elements that play it. The two static
 * readers differ only in the code they give the constructor, which takes the record off the stream
 * field by field. CreateElement then copies the template's drift into the element, and IsVisible
 * uses that drift to move the element's box.
 */
#include "glowcraft/testing/CGcxTestElementKind.h"

#include <new>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/runtime/CGcxEffect.h"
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
  // A version 1 record ends after the duration, so drift keeps its 0 and no bytes beyond the
  // record are consumed.
  if (version >= 2) in >> drift;
}

int32_t CGcxTestElementKind::Announce(GcxEffectTemplateResponder& responder) {
  return responder.OnLightTemplate(this);
}

CGcxEffectElement* CGcxTestElementKind::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxTestElement(effect, this);
  // Set before the responder is told, so it sees a finished element. A failed allocation skips
  // both steps and returns null.
  if (element) element->drift = drift;
  if (element && effect->GetResponder()) effect->GetResponder()->OnLightElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxTestElementKind::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                     CBaseStreamIn& in, float scale) {
  return new CGcxTestElementKind(CGcxEffectTemplate::kEmitterCode, owner, name, in, scale);
}

CGcxEffectElementTemplate* CGcxTestElementKind::ReadTestCode(CGcxEffectTemplate* owner,
                                                             const std::string& name, CBaseStreamIn& in,
                                                             float scale) {
  return new CGcxTestElementKind(kTestCode, owner, name, in, scale);
}

void CGcxTestElement::UpdateBounds() {
  // With offsetX 2 and halfSize 1 a local box spans x from 1 to 3. A world box adds only the
  // transform's translation.
  const bool local = GetElementTemplate()->HasFlag(CGcxEffectElementTemplate::kFlagLocalBox);
  const CMatVector3 centre =
      local ? CMatVector3(offsetX, 0, 0) : GetTransform().t + CMatVector3(offsetX, 0, 0);
  const CMatVector3 half(halfSize, halfSize, halfSize);
  SetLocalBox(CMatBox(centre - half, centre + half));
}

bool CGcxTestElement::IsVisible(float, float cycleFraction, float fade) {
  lastFraction = cycleFraction;
  lastFade = fade;
  // The shift is per call, not per second: drift 0.5 gives offsetX 1.5 after three calls.
  if (drift != 0.0f) {
    offsetX += drift;
    RefreshBounds();
  }
  return true;
}

void CGcxTestElement::SaveState(CBaseStreamOut& out) { out.WriteSwapped(&halfSize, 4); }

void CGcxTestElement::LoadState(CBaseStreamIn& in) { in >> halfSize; }

}  // namespace glowcraft
