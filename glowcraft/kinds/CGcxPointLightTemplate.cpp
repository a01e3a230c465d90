/*
 * Holds a light's colour and radius curves, reads and writes them, and creates the elements that
 * evaluate them. The stream constructor reads the block, scales the radii and takes the duration
 * from the block's lifetime; an element then calls Evaluate on the same block through GetBlock, so
 * the elements of a template share its curves. The largest radius is derived from the keys and has
 * to be refreshed after a change to them, because the elements build their bounds from it.
 */
#include "glowcraft/kinds/CGcxPointLightTemplate.h"

#include <new>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxPointLightElement.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

namespace {

// Treats a key as a run of floats, so its values must come first and its time after them, as in
// both key types used here. Between two bracketing keys the result is linear: values 2 at time 0
// and 6 at time 1 give 2 + 4 * 0.25 = 3 at x = 0.25.
template <typename Key>
void EvaluateKeys(const std::vector<Key>& keys, float x, float* out, int components) {
  for (int i = 0; i < components; ++i) out[i] = 0.0f;
  if (keys.empty()) return;
  const float* first = reinterpret_cast<const float*>(&keys[0]);
  if (keys.size() == 1) {
    for (int i = 0; i < components; ++i) out[i] = first[i];
    return;
  }
  size_t lower = 0, upper = 1;
  float lowerTime = 0.0f, upperTime = 1.1f;
  FindKeys(keys, x, lower, lowerTime, upper, upperTime);
  const float* a = reinterpret_cast<const float*>(&keys[lower]);
  const float* b = reinterpret_cast<const float*>(&keys[upper]);
  const float f = (x - lowerTime) / (upperTime - lowerTime);
  for (int i = 0; i < components; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
}

}  // namespace

void GcxLightBlock::UpdateMaxRadius() {
  maxRadius = 0.0f;
  for (const GcxScalarKey& key : radiusKeys)
    if (key.value > maxRadius) maxRadius = key.value;
}

void GcxLightBlock::ApplyScale(float factor) {
  for (GcxScalarKey& key : radiusKeys) key.value *= factor;
  UpdateMaxRadius();
}

void GcxLightBlock::Evaluate(float x, float color[3], float& radius) const {
  EvaluateKeys(colorKeys, x, color, 3);
  EvaluateKeys(radiusKeys, x, &radius, 1);
}

CBaseStreamIn& ReadLightBlock(CBaseStreamIn& in, GcxLightBlock& block) {
  uint32_t version = 0;
  in >> version >> block.lifetime;
  ReadKeyList(in, block.colorKeys);
  ReadKeyList(in, block.radiusKeys);
  block.UpdateMaxRadius();
  return in;
}

// Each put writes exactly four bytes, which is why the sizes are cast to uint32_t first. The
// largest radius is left out, since ReadLightBlock works it out again from the keys.
CBaseStreamOut& WriteLightBlock(CBaseStreamOut& out, const GcxLightBlock& block) {
  const auto put = [&](const auto& value) { out.WriteSwapped(&value, 4); };
  put(uint32_t(1));
  put(block.lifetime);
  put(uint32_t(block.colorKeys.size()));
  for (const GcxColorKey& k : block.colorKeys) {
    put(k.red);
    put(k.green);
    put(k.blue);
    put(k.time);
  }
  put(uint32_t(block.radiusKeys.size()));
  for (const GcxScalarKey& k : block.radiusKeys) {
    put(k.value);
    put(k.time);
  }
  return out;
}

CGcxPointLightTemplate::CGcxPointLightTemplate(CGcxEffectTemplate* owner, const std::string& name,
                                               CBaseStreamIn& in, float scale)
    : CGcxEffectElementTemplate(kLightCode, owner, name) {
  SetFlag(kFlagDepthGroup, false);
  uint16_t version = 0;
  in >> version;
  ReadCommonBlock(in);
  ReadLightBlock(in, m_block);
  const CGcxManager* manager = GetManager();
  // The two scales multiply: a manager scale of 2 and an argument of 0.5 leave a radius of 5 at 5.
  m_block.ApplyScale((manager ? manager->GetScale() : 1.0f) * scale);
  SetDuration(m_block.lifetime);
}

CGcxPointLightTemplate::CGcxPointLightTemplate(CGcxEffectTemplate* owner, const std::string& name)
    : CGcxEffectElementTemplate(kLightCode, owner, name) {
  SetFlag(kFlagDepthGroup, false);
  SetFlag(kFlagRepeat, false);
  SetDuration(1.0f);
}

// The radii are copied as the source holds them; scaling here would apply the factor twice to a
// template read from a stream.
CGcxPointLightTemplate::CGcxPointLightTemplate(const CGcxPointLightTemplate& source,
                                               CGcxEffectTemplate* owner)
    : CGcxEffectElementTemplate(kLightCode, source, owner), m_block(source.m_block) {
  SetFlag(kFlagDepthGroup, false);
  SetFlag(kFlagRepeat, source.HasFlag(kFlagRepeat));
  SetDuration(m_block.lifetime);
}

CGcxEffectElementTemplate* CGcxPointLightTemplate::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                        CBaseStreamIn& in, float scale) {
  return new (std::nothrow) CGcxPointLightTemplate(owner, name, in, scale);
}

CGcxEffectElement* CGcxPointLightTemplate::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxPointLightElement(effect, this);
  if (effect && effect->GetResponder()) effect->GetResponder()->OnLightElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxPointLightTemplate::Clone(CGcxEffectTemplate* owner) {
  return new (std::nothrow) CGcxPointLightTemplate(*this, owner);
}

void CGcxPointLightTemplate::Rebuild(bool) { SetDuration(m_block.lifetime); }

}  // namespace glowcraft
