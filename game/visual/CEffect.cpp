/*
 * Turns template parts into scene effect nodes and applies each operation by walking one map of
 * nodes keyed by part index. CreatePart has to run before a part can be shown, played or moved,
 * since the other methods act only on nodes that exist. The hidden flag of a node gates updating,
 * drawing and starting, while stopping, moving, trail points and IsPlaying reach hidden nodes as
 * well.
 */
#include "game/visual/CEffect.h"

#include "engine/scene/CEftEffect.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CEffectTemplate.h"

namespace Visual {

namespace {

const CMatMatrix43 kIdentity;

bool IsVisible(const CScnNode& node) { return (node.GetFlags() & kScnNodeHidden) == 0; }

void SetHidden(CScnNode& node, bool hidden) {
  // Changes the hidden bit alone; the node's other flags keep their values.
  node.SetFlags(hidden ? node.GetFlags() | kScnNodeHidden : node.GetFlags() & ~uint32_t(kScnNodeHidden));
}

// Either step may be missing, the node's effect or the effect inside it, so callers must test the
// result for null.
GcxEffect* EffectOf(const CScnEffectNode& node) {
  return node.GetEffect() ? node.GetEffect()->GetEffect() : nullptr;
}

}  // namespace

CTemplateInstance* CEffect::Make(CEffectTemplate* effectTemplate, uint32_t selector) {
  return new CEffect(effectTemplate, selector);
}

CEffect::CEffect(CEffectTemplate* effectTemplate, uint32_t selector)
    : CTemplateInstance(effectTemplate), m_selector(selector), m_effectTemplate(effectTemplate) {}

CEffect::~CEffect() {
  ForEachNode([](CScnEffectNode& node) { delete &node; });
  m_partNodes.clear();
}

void CEffect::CreatePart(const std::string& part) {
  const uint16_t index = m_effectTemplate->FindPartIndex(part);
  // A part that already has nodes is left as it is, so repeated activation adds no duplicates.
  if (index == CTemplate::kNoPart || m_partNodes.count(int16_t(index))) return;
  std::vector<CEftEffectTemplate*> effects;
  m_effectTemplate->GetPartEffects(index, effects, m_selector);
  // The map entry appears only with the first non-null effect. A part with nothing loaded
  // therefore stays absent and passes the check above on the next call.
  for (CEftEffectTemplate* effect : effects)
    if (effect) m_partNodes[int16_t(index)].push_back(new CScnEffectNode(effect, kIdentity));
}

void CEffect::ActivatePart(const char* part) { CreatePart(part ? std::string(part) : std::string()); }

void CEffect::SetPartVisible(const std::string& part, bool visible) {
  const uint16_t index = m_effectTemplate->FindPartIndex(part);
  auto it = m_partNodes.find(int16_t(index));
  if (index == CTemplate::kNoPart || it == m_partNodes.end()) return;
  // The choice lives only in the node flags, so nodes created afterwards do not take it over.
  for (CScnEffectNode* node : it->second) SetHidden(*node, !visible);
}

void CEffect::ShowOnlyPart(const std::string& part) {
  const uint16_t shown = m_effectTemplate->FindPartIndex(part);
  for (const auto& [name, index] : m_effectTemplate->GetPartIndexByName()) {
    auto it = m_partNodes.find(index);
    if (it == m_partNodes.end()) continue;
    for (CScnEffectNode* node : it->second) SetHidden(*node, uint16_t(index) != shown);
  }
}

void CEffect::Update(float seconds) {
  ForEachNode([&](CScnEffectNode& node) {
    GcxEffect* effect = EffectOf(node);
    // A hidden node gets no time here, so an effect hidden while playing can go on counting as
    // playing until it is shown again or stopped.
    if (IsVisible(node) && effect && effect->IsPlaying(true)) node.Update(seconds);
  });
}

void CEffect::SetTransform(const CMatMatrix43& transform) {
  // The transform is not kept: nodes made later start at identity until the next call.
  ForEachNode([&](CScnEffectNode& node) { node.SetTransform(transform, true); });
}

void CEffect::AddToRenderList(CScnList& list, bool reflectionPass, CDspContext* context) {
  if (!reflectionPass) AddNodes(list, context);
}

void CEffect::AddShadowCasters(CScnList& list, bool reflectionPass) {
  if (!reflectionPass) AddNodes(list, nullptr);
}

void CEffect::AddNodes(CScnList& list, CDspContext* context) {
  ForEachNode([&](CScnEffectNode& node) {
    if (IsVisible(node)) list.AddNode(&node, context);
  });
}

void CEffect::Play(bool loop) {
  ForEachNode([&](CScnEffectNode& node) {
    GcxEffect* effect = EffectOf(node);
    // Hidden nodes are skipped, so showing a part after this call does not start it; Play has to
    // be called again.
    if (IsVisible(node) && effect) effect->Start(loop, 0.0f);
  });
}

void CEffect::Stop() {
  ForEachNode([](CScnEffectNode& node) {
    if (GcxEffect* effect = EffectOf(node)) effect->Stop(0.0f);
  });
}

void CEffect::AddTrailPoint(const CMatVector3& point, float age) {
  ForEachNode([&](CScnEffectNode& node) {
    if (CEftEffect* effect = node.GetEffect()) effect->AddTrailPoint(point, age);
  });
}

bool CEffect::IsPlaying() const {
  bool playing = false;
  ForEachNode([&](CScnEffectNode& node) {
    GcxEffect* effect = EffectOf(node);
    if (effect && effect->IsPlaying(true)) playing = true;
  });
  return playing;
}

void CEffect::SetNodeFlags(uint32_t bits, bool on) {
  ForEachNode([&](CScnEffectNode& node) { node.SetElementFlags(bits, on); });
}

// In the entity's frame, as the resource's bounds: the entity places them.
CMatBox CEffect::GetBounds() const {
  bool first = true;
  CMatBox box(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1));
  ForEachNode([&](CScnEffectNode& node) {
    const CMatBox& b = node.GetLocalBox();
    if (first) {
      // The first box replaces the default instead of extending it: a single node spanning 2 to 3
      // gives 2 to 3, not -1 to 3.
      box = b;
      first = false;
    } else {
      box.Extend(b.min);
      box.Extend(b.max);
    }
  });
  return box;
}

}  // namespace Visual
