/*
 * Connects an instance from the effects library to the scene. The constructor creates the instance
 * and gives it this object, whose element callbacks wrap library elements in nodes for lights,
 * sounds and rendering. Update advances the instance and then its active nodes, AddToRenderList
 * offers the active nodes to a scene list, and ApplyContext passes in velocity, emission volume
 * and lights. Without an instance these three do nothing.
 */
#include "engine/scene/CEftEffect.h"

#include <algorithm>

#include "engine/display/CDspContext.h"
#include "engine/scene/CEftEffectElementPointLightNode.h"
#include "engine/scene/CEftEffectElementRenderNode.h"
#include "engine/scene/CEftEffectElementSoundNode.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnList.h"

// Rotation is stored row by row: row r, column c sits at r * 3 + c, so row 1 fills 3 to 5.
// EftFromFloats reads the same layout.
void EftToFloats(const CMatMatrix43& transform, float position[3], float rotation[9]) {
  position[0] = transform.translation.x;
  position[1] = transform.translation.y;
  position[2] = transform.translation.z;
  for (int r = 0; r < 3; ++r) {
    rotation[r * 3 + 0] = transform.rotation.row[r].x;
    rotation[r * 3 + 1] = transform.rotation.row[r].y;
    rotation[r * 3 + 2] = transform.rotation.row[r].z;
  }
}

CMatMatrix43 EftFromFloats(const float* position, const float* rotation) {
  CMatMatrix43 m;
  // A null position or rotation leaves that part at its default.
  if (position) m.translation = CMatVector3(position[0], position[1], position[2]);
  if (rotation)
    for (int r = 0; r < 3; ++r)
      m.rotation.row[r] = CMatVector3(rotation[r * 3 + 0], rotation[r * 3 + 1], rotation[r * 3 + 2]);
  return m;
}

CEftEffect::CEftEffect(CEftEffectTemplate* effectTemplate, const CMatMatrix43& transform)
    : m_effectTemplate(effectTemplate), m_transform(transform) {
  GcxEffectTemplate* library = effectTemplate ? effectTemplate->GetLibraryTemplate() : nullptr;
  if (!library) return;
  m_effect = library->CreateEffect(this);
  if (!m_effect) return;
  float position[3], rotation[9];
  EftToFloats(m_transform, position, rotation);
  m_effect->SetPosition(position);
  m_effect->SetRotation(rotation);
}

CEftEffect::~CEftEffect() {
  // Nodes point to elements of the library instance, so they go before it is released. The trails
  // are not owned here and are just forgotten.
  for (CEftEffectElementNode* node : m_elementNodes) delete node;
  m_elementNodes.clear();
  m_trails.clear();
  if (m_effect) m_effect->Release();
  m_effect = nullptr;
}

void CEftEffect::OnLightElement(GcxEffectLightElement* element, int32_t) {
  if (element) m_elementNodes.push_back(new CEftEffectElementPointLightNode(element));
}

void CEftEffect::OnSoundElement(GcxEffectSoundElement* element, int32_t) {
  if (element) m_elementNodes.push_back(new CEftEffectElementSoundNode(element));
}

void CEftEffect::AddRenderNode(GcxEffectRenderElement* element, int32_t index) {
  CEftEffectElementRenderTemplate* renderTemplate =
      m_effectTemplate ? m_effectTemplate->GetRenderTemplate(index) : nullptr;
  if (element && renderTemplate)
    m_elementNodes.push_back(new CEftEffectElementRenderNode(element, renderTemplate));
}

void CEftEffect::OnLightningElement(GcxEffectLightningElement* element, int32_t index) {
  AddRenderNode(element, index);
}
void CEftEffect::OnTrailElement(GcxEffectTrailElement* element, int32_t index) {
  // Recorded even when there is no render template, so AddTrailPoint still reaches the trail.
  if (element) m_trails.push_back(element);
  AddRenderNode(element, index);
}

void CEftEffect::AddTrailPoint(const CMatVector3& point, float age) {
  const float p[3] = {point.x, point.y, point.z};
  for (GcxEffectTrailElement* trail : m_trails) trail->AddPoint(p, age);
}
void CEftEffect::OnOrbiterElement(GcxEffectOrbiterElement* element, int32_t index) {
  AddRenderNode(element, index);
}
void CEftEffect::OnEmitterClusterElement(GcxEffectEmitterClusterElement* element, int32_t index) {
  AddRenderNode(element, index);
}
void CEftEffect::OnEmitterElement(GcxEffectEmitterElement* element, int32_t index) {
  AddRenderNode(element, index);
}

void CEftEffect::Update(float seconds) {
  if (!m_effect) return;
  // The first step after a stop takes zero time, so the stopped period is not made up in one jump.
  // The flag is set again below while the effect is still not playing.
  if (m_stateFlags & kStateNotPlaying) seconds = 0.0f;
  m_stateFlags &= ~kStateNotPlaying;
  m_effect->Update(seconds);
  // After each step the library's position and rotation replace the stored transform.
  m_transform = EftFromFloats(m_effect->GetPosition(), m_effect->GetRotation());
  if (!m_effect->IsPlaying(true)) {
    m_stateFlags |= kStateNotPlaying;
    return;
  }
  for (CEftEffectElementNode* node : m_elementNodes)
    if (node->GetElement()->IsActive()) node->Update(seconds);
}

void CEftEffect::AddToRenderList(CScnList& list) {
  if (!m_effect || !m_effect->IsPlaying(true) || !CEftManager::AreEffectsShown()) return;
  // Instances are prepared just for active nodes that the list accepted.
  for (CEftEffectElementNode* node : m_elementNodes)
    if (node->GetElement()->IsActive() && list.AddNode(node, nullptr)) node->PrepareInstances();
}

void CEftEffect::ApplyContext(const CDspContext& context) {
  if (!m_effect) return;
  const CMatVector3& v = context.GetEffectVelocity();
  const float velocity[3] = {v.x, v.y, v.z};
  m_effect->SetVelocity(velocity);
  const CMatVector3& h = context.GetEmitterHalfSize();
  const CMatVector3& c = context.GetEmitterCenter();
  const float halfSize[3] = {h.x, h.y, h.z}, centre[3] = {c.x, c.y, c.z};
  m_effect->SetEmissionVolume(halfSize, centre);
  const int count = m_effect->GetPointLightCount();
  // Each light takes two slots, position at 2i and colour at 2i + 1. With 4 lights in the effect
  // and 2 in the context, 0 and 1 are copied and 2 and 3 are blacked out below.
  const int lights = std::min(count, std::min(context.GetLightCount(), int(CDspContext::kMaxLights)));
  const CMatVector4* slots = context.GetLightsA();
  for (int i = 0; i < lights; ++i) {
    const CMatVector4& position = slots[i * 2];
    const CMatVector4& colour = slots[i * 2 + 1];
    const float p[3] = {position.x, position.y, position.z}, rgb[3] = {colour.x, colour.y, colour.z};
    m_effect->SetPointLight(uint32_t(i), rgb, p, context.GetLightRange(i));
  }
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  // Blacks out the remaining lights so that those of an earlier context do not linger; the max
  // keeps a negative light count from becoming a start index.
  for (int i = std::max(lights, 0); i < count; ++i) m_effect->SetPointLight(uint32_t(i), zero, zero, 0.01f);
}

// Affects the nodes present now; a node added later does not receive the change.
void CEftEffect::SetNodeFlags(uint32_t bits, bool on) {
  for (CEftEffectElementNode* node : m_elementNodes)
    node->SetFlags(on ? node->GetFlags() | bits : node->GetFlags() & ~bits);
}

void CEftEffect::SetTransform(const CMatMatrix43& transform) {
  if (m_effect) {
    float position[3], rotation[9];
    EftToFloats(transform, position, rotation);
    m_effect->SetTransform(position, rotation);
  }
  // Kept even without an instance; with one, the next Update replaces it with the library's
  // values.
  m_transform = transform;
}
