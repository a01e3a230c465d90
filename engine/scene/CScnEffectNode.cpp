#include "engine/scene/CScnEffectNode.h"

#include "engine/scene/CEftEffect.h"
#include "engine/scene/CScnList.h"

CScnEffectNode::CScnEffectNode(CEftEffectTemplate* effectTemplate, const CMatMatrix43& transform)
    : CScnNode(transform),
      m_effectTemplate(effectTemplate),
      m_effect(new CEftEffect(effectTemplate, transform)) {
  m_flags |= kScnNodeDrawable;
  UpdateBounds();
  UpdateWorldBox();
}

CScnEffectNode::~CScnEffectNode() { delete m_effect; }

// The effect's box changes as its elements move and when the effect itself is moved: the node's boxes
// follow at once, so the node is never culled by a box its effect has left.
void CScnEffectNode::Update(float seconds) {
  m_effect->Update(seconds);
  RefreshBounds();
}

void CScnEffectNode::UpdateBounds() {
  GcxEffect* effect = m_effect ? m_effect->GetEffect() : nullptr;
  const float* box = effect ? effect->GetBoundingBox() : nullptr;
  if (!box) return;
  const CMatVector3& p = m_transform.translation;
  m_localBox = CMatBox(CMatVector3(box[0], box[1], box[2]) - p, CMatVector3(box[3], box[4], box[5]) - p);
}

void CScnEffectNode::AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) {
  GcxEffect* effect = m_effect->GetEffect();
  if (effect && effect->IsLooping()) {
    if (record)
      m_effect->ApplyContext(record->context);
    else if (context)
      m_effect->ApplyContext(*context);
  }
  m_effect->AddToRenderList(list);
}

void CScnEffectNode::OnTransformChanged() {
  m_effect->SetTransform(m_transform);
  RefreshBounds();
}

CScnNode* CScnEffectNode::Clone() { return new CScnEffectNode(m_effectTemplate, m_transform); }

void CScnEffectNode::SetElementFlags(uint32_t bits, bool on) { m_effect->SetNodeFlags(bits, on); }
