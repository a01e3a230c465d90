/*
 * Holds the part of a running element that is common to its kinds: cycle timing, camera distance,
 * boxes and the framing of saved state. Update turns the effect's clocks into a cycle fraction and
 * lets the kind's IsVisible decide whether the element is active. A change of transform or extent
 * ends in UpdateWorldBox, from which the effect joins its own box.
 */
#include "glowcraft/runtime/CGcxEffectElement.h"

#include <cmath>
#include <vector>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

// A missing template or a duration of 0 gets a tiny period, since Update divides by it.
CGcxEffectElement::CGcxEffectElement(CGcxEffect* effect, CGcxEffectElementTemplate* elementTemplate)
    : m_effect(effect),
      m_elementTemplate(elementTemplate),
      m_period(elementTemplate && elementTemplate->GetDuration() != 0.0f ? elementTemplate->GetDuration()
                                                                         : 0.0001f) {}

CGcxManager* CGcxEffectElement::GetManager() const {
  return m_elementTemplate ? m_elementTemplate->GetManager() : nullptr;
}

void CGcxEffectElement::Update(float totalTime, float time, float fade) {
  bool result = false;
  const CGcxEffectElementTemplate& t = *m_elementTemplate;
  if (m_period > 0.0f && time > t.GetStartDelay()) {
    float g;
    if (t.HasFlag(CGcxEffectElementTemplate::kFlagRepeat)) {
      // The total clock does not wrap with the effect, so a cycle can run on across its loops.
      // With a period of 2 and a total of 5, h is 1 and the fraction 0.5.
      g = totalTime;
    } else if (t.GetDuration() < time - t.GetStartDelay()) {
      // A one-shot past its duration goes inactive and keeps its last depth.
      m_active = false;
      return;
    } else {
      g = time - t.GetStartDelay();
    }
    const float h = std::fmod(g, m_period);
    if (const CGcxManager* manager = GetManager())
      m_depth = (m_transform.t - manager->GetEyePosition()).Length();
    result = IsVisible(totalTime, h / m_period, fade);
  }
  m_active = result;
}

// Without the local box flag, the kind's box is taken to be in world space already.
void CGcxEffectElement::UpdateWorldBox() {
  if (m_elementTemplate && m_elementTemplate->HasFlag(CGcxEffectElementTemplate::kFlagLocalBox))
    m_localBox.Transformed(m_worldBox, m_transform);
  else
    m_worldBox = m_localBox;
}

void CGcxEffectElement::RefreshBounds() {
  UpdateBounds();
  UpdateWorldBox();
}

void CGcxEffectElement::UpdateTransform(const CMatMatrix34& effectTransform) {
  effectTransform.Multiply(m_transform, m_elementTemplate->GetLocalTransform());
  // The kind may change its local box here, so the world box follows afterwards.
  OnTransformChanged();
  UpdateWorldBox();
}

// The state is buffered first because its byte count precedes it.
void CGcxEffectElement::SaveRecord(CBaseStreamOut& out) {
  CBaseMemoryStreamOut state(2000);
  SaveState(state);
  const uint16_t version = 1;
  const uint32_t code = m_elementTemplate->GetTypeCode();
  const int32_t bytes = state.GetSize();
  out.WriteSwapped(&version, 2);
  out.WriteSwapped(&code, 4);
  out.WriteSwapped(&bytes, 4);
  out.Write(state.GetData(), bytes);
}

void CGcxEffectElement::LoadRecord(CBaseStreamIn& in) {
  uint16_t version = 0;
  uint32_t code = 0;
  int32_t bytes = 0;
  in >> version >> code >> bytes;
  if (bytes <= 0 || bytes > in.Remaining()) {
    // A count past the end: the record is cut, and what follows is gone too.
    if (bytes > 0) {
      std::vector<unsigned char> rest(static_cast<size_t>(in.Remaining()));
      in.Read(rest.data(), int(rest.size()));
    }
    return;
  }
  std::vector<unsigned char> state(static_cast<size_t>(bytes));
  // The state is consumed before the code is compared, so a record of another kind still leaves
  // the stream at the next one.
  in.Read(state.data(), bytes);
  if (code != m_elementTemplate->GetTypeCode()) return;
  CBaseMemoryStreamIn own(state.data(), bytes, false, in.GetSwap());
  LoadState(own);
}

}  // namespace glowcraft
