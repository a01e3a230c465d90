/*
 * Runs one instance of an effect template, owning the elements that the template's element
 * templates create. Update advances the clocks and any fade, steps the elements, then gathers
 * their depths and boxes into those of the effect. A change of transform goes through
 * UpdateBounds, which moves the elements before joining their boxes. SaveState and LoadState must
 * keep the same field order, since the blob carries no field names.
 */
#include "glowcraft/runtime/CGcxEffect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/runtime/CGcxEffectElement.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {
namespace {

constexpr float kEmptyBoxSize = 0.00001f;
// Starting just above zero lets an element without a start delay pass its strict time > delay test
// even if the first update has a dt of 0.
constexpr float kStartTime = 0.00001f;
constexpr float kGroupDepthStep = 0.001f;

// The size of T fixes the width in the blob, so callers cast counts to int32_t before passing
// them. T must be plain data, as its bytes are written as they lie.
template <typename T>
void Put(CBaseStreamOut& out, const T& value) {
  out.WriteSwapped(&value, int(sizeof(T)));
}

void PutVector(CBaseStreamOut& out, const CMatVector3& v) {
  Put(out, v.x);
  Put(out, v.y);
  Put(out, v.z);
}

void GetVector(CBaseStreamIn& in, CMatVector3& v) { in >> v.x >> v.y >> v.z; }

}  // namespace

// An element that cannot be made is left out, so m_elements may be shorter than the template's
// list. One created element with the lit flag makes the whole effect lit, which also decides
// whether SaveState writes the lights.
CGcxEffect::CGcxEffect(CGcxEffectTemplate* effectTemplate, GcxEffectResponder* responder)
    : m_template(effectTemplate), m_duration(effectTemplate->GetDuration()), m_responder(responder) {
  m_elements.reserve(effectTemplate->GetElementTemplates().size());
  for (CGcxEffectElementTemplate* elementTemplate : effectTemplate->GetElementTemplates()) {
    CGcxEffectElement* element = elementTemplate->CreateElement(this);
    if (!element) continue;
    if (elementTemplate->HasFlag(CGcxEffectElementTemplate::kFlagLit)) m_flags |= kFlagLit;
    m_elements.push_back(element);
  }
  UpdateBounds();
}

CGcxEffect::~CGcxEffect() {
  for (CGcxEffectElement* element : m_elements) delete element;
  m_elements.clear();
}

// The effect must have been made with new, and the pointer is dead after this call.
void CGcxEffect::Release() { delete this; }

// Asks the template instead of counting m_elements, which lacks the elements that could not be
// made.
int32_t CGcxEffect::GetElementCount() { return m_template->GetElementCount(); }

void CGcxEffect::Start(bool loop, float) {
  // Only the loop and playing bits change; the lit bit set by the constructor has to survive a
  // restart.
  m_flags = (m_flags & ~kFlagLoop) | (loop ? kFlagLoop : 0) | kFlagPlaying;
  m_time = kStartTime;
  m_totalTime = m_duration * kStartTime;
  // Clearing both fade values cancels a fade-out still running from an earlier Stop.
  m_fadeTime = 0.0f;
  m_fadeRemaining = 0.0f;
  for (CGcxEffectElement* element : m_elements) element->Start();
}

// With a positive time the playing flag stays set, so Update keeps stepping the elements while it
// counts the fade down. With 0 or less the effect ends at once, and the next Update marks the
// elements inactive.
void CGcxEffect::Stop(float fadeSeconds) {
  m_fadeTime = fadeSeconds;
  if (fadeSeconds <= 0.0f) {
    m_flags &= ~kFlagPlaying;
    m_time = 0.0f;
    m_totalTime = 0.0f;
  }
  m_fadeRemaining = fadeSeconds;
  for (CGcxEffectElement* element : m_elements) element->Stop();
}

bool CGcxEffect::IsPlaying(bool includeFadeOut) {
  // During a fade-out the effect counts as playing only for callers that ask to include it.
  return (m_flags & kFlagPlaying) && (includeFadeOut || m_fadeRemaining <= 0.0f);
}

void CGcxEffect::Update(float dt) {
  // Elements receive 0 when no fade is running; a running fade gives them a fraction above 0.
  float fade = 0.0f;
  if (m_flags & kFlagPlaying) {
    if (m_fadeRemaining > 0.0f) {
      m_fadeRemaining -= dt;
      // The elements were already told to stop when the fade began, so its end only clears the
      // clock and the flag.
      if (m_fadeRemaining <= 0.0f) {
        m_fadeRemaining = 0.0f;
        m_time = 0.0f;
        m_flags &= ~kFlagPlaying;
      } else {
        // The fraction falls from 1 towards 0: with a 2 second fade and 1.5 seconds left it is
        // 0.75.
        fade = m_fadeRemaining / m_fadeTime;
      }
    }
    if (m_flags & kFlagPlaying) {
      m_totalTime += dt;
      m_time += dt;
      if (m_time > m_duration) {
        if (m_flags & kFlagLoop) {
          // m_totalTime runs on across loops and only m_time wraps: with a duration of 2 and a
          // total of 2.1, m_time becomes 0.1.
          m_time = std::fmod(m_totalTime, m_duration);
        } else {
          m_time = 0.0f;
          m_flags &= ~kFlagPlaying;
          for (CGcxEffectElement* element : m_elements) element->Stop();
        }
      }
    }
  }
  // Tested again because the fade or the end of a one-shot may have cleared the flag above. Depth
  // and box keep their last values.
  if (!(m_flags & kFlagPlaying)) {
    for (CGcxEffectElement* element : m_elements) element->SetActive(false);
    return;
  }
  // Starts at the largest float so that the first element's depth replaces it; an effect without
  // elements keeps this value.
  m_sortDepth = FLT_MAX;
  float group = FLT_MAX;
  for (CGcxEffectElement* element : m_elements) {
    // The element's Update computes its camera distance, so it has to run before GetDepth is read.
    element->Update(m_totalTime, m_time, fade);
    const float depth = element->GetDepth();
    m_sortDepth = std::min(m_sortDepth, depth);
    if (element->GetElementTemplate()->HasFlag(CGcxEffectElementTemplate::kFlagDepthGroup))
      group = std::min(group, depth);
  }
  // Grouped elements are packed together from the nearest depth in the group, each 0.001 nearer
  // than the one before. Depths 5, 3 and 4 become 3, 2.999 and 2.998 in element order. m_sortDepth
  // was taken earlier and keeps the measured minimum.
  if (m_template->GetFlags() & CGcxEffectTemplate::kFlagDepthOrdered) {
    for (CGcxEffectElement* element : m_elements) {
      if (!element->GetElementTemplate()->HasFlag(CGcxEffectElementTemplate::kFlagDepthGroup)) continue;
      element->SetDepth(group);
      group -= kGroupDepthStep;
    }
  }
  // Elements may have moved their boxes while stepping (their world boxes follow at once): the box the game
  // culls by follows them.
  CombineElementBoxes();
}

// The copies rely on x, y, z and the nine matrix values lying next to each other, and the caller's
// rotation must use the order of m.
void CGcxEffect::SetTransform(const float position[3], const float rotation[9]) {
  std::memcpy(&m_transform.t.x, position, sizeof(float) * 3);
  std::memcpy(&m_transform.r.m[0][0], rotation, sizeof(float) * 9);
  UpdateBounds();
}

void CGcxEffect::SetPosition(const float position[3]) {
  std::memcpy(&m_transform.t.x, position, sizeof(float) * 3);
  UpdateBounds();
}

void CGcxEffect::SetRotation(const float rotation[9]) {
  std::memcpy(&m_transform.r.m[0][0], rotation, sizeof(float) * 9);
  UpdateBounds();
}

void CGcxEffect::SetAmbientLight(const float color[3]) { m_ambientLight = {color[0], color[1], color[2]}; }

void CGcxEffect::SetDirectionalLight(const float color[3], const float direction[3]) {
  // Colours are stored doubled, 0.5 as 1.0. The blob holds the doubled value, so LoadState does
  // not scale it again.
  m_directionalColor = CMatVector3(color[0], color[1], color[2]) * 2.0f;
  m_directionalDirection = {direction[0], direction[1], direction[2]};
}

void CGcxEffect::SetPointLight(uint32_t index, const float color[3], const float position[3], float radius) {
  // An index past the last light is ignored; the unsigned type turns a negative one into a large
  // one.
  if (index >= uint32_t(kPointLights)) return;
  m_pointLights[index].position = {position[0], position[1], position[2]};
  m_pointLights[index].color = CMatVector3(color[0], color[1], color[2]) * 2.0f;
  // Stored inverted and squared, as the light constants need it: a radius of 4 gives 0.0625.
  m_pointLightInvRadiusSq[index] = 1.0f / (radius * radius);
}

void CGcxEffect::SetColorModulation(const float scale[4], const float offset[4]) {
  // The effect keeps no copy, so the values are not part of its own fields in SaveState.
  for (CGcxEffectElement* element : m_elements) element->SetColorModulation(scale, offset);
}

void CGcxEffect::GetLightConstants(CMatVector4 out[3]) const {
  const CMatMatrix34& camera = m_template->GetManager()->GetCamera();
  // A direction has no place, so only the camera's rotation applies; point light positions take
  // the full transform.
  const CMatVector3 d = camera.r.Apply(m_directionalDirection);
  out[0] = {m_ambientLight.x, m_ambientLight.y, m_ambientLight.z, 0};
  out[1] = {m_directionalColor.x, m_directionalColor.y, m_directionalColor.z, 0};
  out[2] = {d.x, d.y, d.z, 0};
}

void CGcxEffect::GetPointLightConstants(CMatVector4 out[6]) const {
  const CMatMatrix34& camera = m_template->GetManager()->GetCamera();
  for (int k = 0; k < kPointLights; ++k) {
    CMatVector3 p;
    camera.TransformPoint(p, m_pointLights[k].position);
    const CMatVector3& c = m_pointLights[k].color;
    // Each light fills two neighbouring slots, so light 1 goes to out[2] and out[3].
    out[2 * k] = {p.x, p.y, p.z, m_pointLightInvRadiusSq[k]};
    out[2 * k + 1] = {c.x, c.y, c.z, 1};
  }
}

void CGcxEffect::UpdateBounds() {
  for (CGcxEffectElement* element : m_elements) element->UpdateTransform(m_transform);
  CombineElementBoxes();
}

void CGcxEffect::CombineElementBoxes() {
  if (m_elements.empty()) {
    const CMatVector3 size(kEmptyBoxSize, kEmptyBoxSize, kEmptyBoxSize);
    m_box = CMatBox(m_transform.t, m_transform.t + size);
    return;
  }
  // The first box replaces m_box instead of joining it. Otherwise the previous box would stay
  // included and the result could grow but never shrink.
  bool first = true;
  for (CGcxEffectElement* element : m_elements) {
    const CMatBox& b = element->GetWorldBox();
    if (first) {
      m_box = b;
      first = false;
      continue;
    }
    m_box.min = {std::min(m_box.min.x, b.min.x), std::min(m_box.min.y, b.min.y),
                 std::min(m_box.min.z, b.min.z)};
    m_box.max = {std::max(m_box.max.x, b.max.x), std::max(m_box.max.y, b.max.y),
                 std::max(m_box.max.z, b.max.z)};
  }
}

// The needed length is reported even when the call returns false, so a caller can ask with a null
// buffer first and then pass one large enough.
bool CGcxEffect::SaveState(void* buffer, uint32_t capacity, uint32_t* size) {
  CBaseMemoryStreamOut out(10000);
  Put(out, kStateVersion);
  PutVector(out, m_transform.t);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Put(out, m_transform.r.m[r][c]);
  Put(out, m_time);
  Put(out, m_totalTime);
  Put(out, m_sortDepth);
  Put(out, m_flags);
  // LoadState branches on the flag word written just before this, so both sides agree on whether
  // the light block is present.
  if (m_flags & kFlagLit) {
    PutVector(out, m_ambientLight);
    PutVector(out, m_directionalColor);
    PutVector(out, m_directionalDirection);
    for (const PointLight& light : m_pointLights) {
      PutVector(out, light.position);
      PutVector(out, light.color);
    }
    for (float inverse : m_pointLightInvRadiusSq) Put(out, inverse);
  }
  // The records go to their own stream first because their total byte count has to stand in front
  // of them.
  CBaseMemoryStreamOut records(5000);
  for (CGcxEffectElement* element : m_elements) element->SaveRecord(records);
  Put(out, int32_t(m_elements.size()));
  Put(out, int32_t(records.GetSize()));
  out.Write(records.GetData(), records.GetSize());

  const uint32_t length = uint32_t(out.GetSize());
  if (size) *size = length;
  if (!buffer || length > capacity) return false;
  std::memcpy(buffer, out.GetData(), length);
  return true;
}

void CGcxEffect::LoadState(const void* data, uint32_t size) {
  if (!data || size > uint32_t(INT32_MAX)) return;
  CBaseMemoryStreamIn in(data, int(size), false, false);
  uint16_t version = 0;
  in >> version;
  // Saved data is outside input: a blob of another layout is not guessed at.
  if (version != kStateVersion) return;
  GetVector(in, m_transform.t);
  in >> m_transform.r;
  in >> m_time >> m_totalTime >> m_sortDepth >> m_flags;
  // The flags just read from the blob decide this, not those the effect had before.
  if (m_flags & kFlagLit) {
    GetVector(in, m_ambientLight);
    GetVector(in, m_directionalColor);
    GetVector(in, m_directionalDirection);
    for (PointLight& light : m_pointLights) {
      GetVector(in, light.position);
      GetVector(in, light.color);
    }
    for (float& inverse : m_pointLightInvRadiusSq) in >> inverse;
  }
  int32_t count = 0;
  int32_t bytes = 0;
  in >> count >> bytes;
  // Records carry no element index and are matched by order alone, so the count must equal this
  // effect's. Otherwise the elements keep their state, while the effect's own fields have already
  // been loaded.
  if (count == int32_t(m_elements.size()) && count > 0 && bytes > 0) {
    // The records are read from their own bytes, so a record's count cannot reach past them.
    const int32_t present = int32_t(std::min<int64_t>(bytes, in.Remaining()));
    CBaseMemoryStreamIn records(static_cast<const unsigned char*>(data) + in.GetPosition(), present, false,
                                false);
    for (CGcxEffectElement* element : m_elements) element->LoadRecord(records);
  }
  // The transform came straight from the blob, so the elements and the joined box must be brought
  // to it.
  UpdateBounds();
}

}  // namespace glowcraft
