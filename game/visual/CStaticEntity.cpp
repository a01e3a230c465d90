/*
 * Builds an entity's template instances from a template set and keeps its bounds, render flags and
 * animation in step with them. Construction only creates the instances; TryActivate is to be
 * called until it succeeds, which places them and runs OnReady to apply flags, start playback and
 * measure again. Any instance may be absent, so each step tests its pointer first.
 */
#include "game/visual/CStaticEntity.h"

#include <algorithm>

#include "code_shared/base/CBaseStream.h"
#include "game/visual/CAnimation.h"
#include "game/visual/CAnimationTemplate.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CResource.h"
#include "game/visual/CTemplate.h"
#include "game/visual/CTemplateSet.h"

namespace Visual {

namespace {

void Merge(CMatBox& box, const CMatBox& other) {
  box.Extend(other.min);
  box.Extend(other.max);
}

}  // namespace

CStaticEntity::CStaticEntity(const CTemplateSet& templateSet, const CMatMatrix43& transform, uint32_t id,
                             uint32_t ownerValue, bool noPhysics)
    : CEntity(false, transform, id, ownerValue), m_templateSet(&templateSet) {
  const CMatVector3& t = transform.translation;
  m_localBounds = CMatBox(t - CMatVector3(1, 1, 1), t + CMatVector3(1, 1, 1));
  m_resource = templateSet.CreateResource(ownerValue);
  m_animation = templateSet.CreateAnimation(ownerValue);
  m_effect = templateSet.CreateEffect(ownerValue);
  m_shadowResource = templateSet.CreateSecondResource(ownerValue);
  for (CTemplateInstance* i :
       std::initializer_list<CTemplateInstance*>{m_resource, m_animation, m_effect, m_shadowResource})
    if (i) m_instances.push_back(i);
  if (!noPhysics) {
    m_physic = templateSet.CreatePhysic(ownerValue);
    if (m_physic) {
      // Ties the body to this entity's id.
      m_physic->SetOwnerId(int32_t(id));
      m_instances.push_back(m_physic);
    }
  }
  SetFlag(kChangeable, m_animation || m_effect);
  RecomputeBounds();
}

// The resource leads, widened by the shadow resource and the effect; without it the shadow
// resource alone counts, then the effect alone. With none of them the earlier local box stays. The
// size is the longest local side, so a box of 2 by 5 by 1 gives 5 whatever the placement's scale.
void CStaticEntity::RecomputeBounds() {
  if (m_resource) {
    m_localBounds = m_resource->GetBounds();
    if (m_shadowResource) Merge(m_localBounds, m_shadowResource->GetBounds());
    if (m_effect) Merge(m_localBounds, m_effect->GetBounds());
  } else if (m_shadowResource) {
    m_localBounds = m_shadowResource->GetBounds();
  } else if (m_effect) {
    m_localBounds = m_effect->GetBounds();
  }
  m_worldBounds = m_localBounds.Transformed(m_transform);
  CMatVector3 extent;
  m_localBounds.GetSize(extent);
  m_size = std::max({extent.x, extent.y, extent.z});
}

void CStaticEntity::UpdateWorldBounds() { m_worldBounds = m_localBounds.Transformed(m_transform); }

// All templates are checked before any instance is touched, so a late one never leaves the entity
// half activated. The ready flag makes later calls return at once, so OnReady runs once from here.
bool CStaticEntity::TryActivate() {
  if (m_flags & kReady) return true;
  for (CTemplateInstance* i : m_instances)
    if (!i->GetTemplate()->IsResolved()) return false;
  for (CTemplateInstance* i : m_instances) {
    i->ActivatePart("default");
    i->SetTransform(m_transform);
  }
  m_flags |= kReady;
  OnReady();
  return true;
}

void CStaticEntity::OnReady() {
  ApplyRenderFlags();
  if (m_animation) {
    const char* part =
        m_animation->GetTemplate()->FindPartIndex("idle") != CTemplate::kNoPart ? "idle" : "default";
    // Looping is set only after the part has started, on the playback that start set up.
    if (m_animation->PlayPart(part, false, 0.0f, true)) m_animation->GetPlayback().SetLoop(true);
  }
  if (m_effect) m_effect->Play(true);
  // The constructor measured before any part was activated, so the boxes are taken again.
  RecomputeBounds();
}

// Copies the render flags as they stand now, so a later change to them needs another call. Note
// the inversion: node flag 0x200 is set while kRenderNotBlended is clear.
void CStaticEntity::ApplyRenderFlags() {
  if (m_shadowResource) {
    m_shadowResource->SetNodeFlags(0x1, false);
    m_shadowResource->SetNodeFlags(0x80, true);
    m_shadowResource->SetNodeFlags(0x8000, (m_renderFlags & kRenderShadowHidden) != 0);
  }
  const bool behind = (m_renderFlags & kRenderBehindTranslucent) != 0;
  const bool blended = !(m_renderFlags & kRenderNotBlended);
  if (m_resource) {
    m_resource->SetNodeFlags(0x100, behind);
    m_resource->SetNodeFlags(0x200, blended);
  }
  if (m_effect) {
    m_effect->SetNodeFlags(0x100, behind);
    m_effect->SetNodeFlags(0x200, blended);
  }
}

bool CStaticEntity::Update(float seconds) {
  const bool keep = CEntity::Update(seconds);
  // The pose is applied after the base update and skipped while the entity is not visible.
  if (m_animation && m_resource && (m_flags & kVisible))
    m_resource->ApplyBlendTree(m_animation->GetPlayback().root);
  return keep;
}

// Without a resource not even the presence byte is read, so the stream stays where it was.
bool CStaticEntity::ReadState(CBaseStreamIn& in) {
  if (!m_resource) return true;
  uint8_t present = 0;
  if (!in.Read(&present, 1)) return false;
  return present ? m_resource->ReadState(in) : true;
}

void CStaticEntity::BuildShadowVolumes(bool enable, uint8_t mask, const CDspLight& light, float extrusion,
                                       float bias) {
  if (m_shadowResource) m_shadowResource->BuildShadowVolumes(enable, mask, light, extrusion, bias);
}

}  // namespace Visual
