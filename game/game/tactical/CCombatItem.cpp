/*
 * Shows one rules combat item as an optional mesh and an optional effect, both placed by the
 * item's pose. The constructor builds them and measures a bounding sphere in item space. Update
 * moves that sphere along with the item, tests it against the two frustums and leaves the answer
 * in m_visible, which AddToRenderList reads, so mesh and effect are not drawn before the first
 * Update. The rules item is borrowed, while the mesh, effect and tracer are deleted here.
 */
#include "game/game/tactical/CCombatItem.h"

#include <algorithm>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix33.h"
#include "engine/display/CDspViewFrustum.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/visual/CEffect.h"
#include "game/visual/CResource.h"

namespace Game::BK {

const char* const CCombatItem::kStateParts[kStateCount] = {"default", "open",   "closed",
                                                           "damaged", "active", "xxxxxx"};

const char* CCombatItem::StatePart(int32_t state) {
  // An index outside the table, such as -1 or 6, falls back to the name of state 5 instead of
  // reading past the end.
  return state >= 0 && state < kStateCount ? kStateParts[state] : kStateParts[5];
}

namespace {

// The sphere around both boxes (an empty box adds nothing).
CMatSphere SphereOf(const CMatBox& a, bool hasA, const CMatBox& b, bool hasB) {
  CMatBox box;
  if (hasA && hasB) {
    box.min = CMatVector3(std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z));
    box.max = CMatVector3(std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z));
  } else {
    box = hasA ? a : b;
  }
  CMatSphere s;
  s.centre = box.GetCenter();
  // Half the diagonal reaches every corner: a box of 2 by 4 by 4 has a diagonal of 6, so the
  // radius is 3.
  s.radius = (box.max - box.min).Length() * 0.5f;
  return s;
}

}  // namespace

CCombatItem::CCombatItem(Visual::CResourceTemplate* resourceTemplate, Logic::BK::CCombatItem* item,
                         Visual::CEffectTemplate* effectTemplate)
    : m_item(item) {
  const CMatMatrix43 pose = m_item ? m_item->GetPose() : CMatMatrix43();
  CMatBox resourceBox, effectBox;
  if (resourceTemplate) {
    m_resource = new Visual::CResource(resourceTemplate, 0);
    m_resource->ActivatePart("default");
    resourceBox = m_resource->GetBounds();  // still at the origin: in item space
    m_resource->SetTransform(pose);
  }
  if (effectTemplate) {
    m_effect = new Visual::CEffect(effectTemplate, 0);
    m_effect->SetNodeFlags(0x100, true);
    m_effect->ActivatePart("default");
    for (const char* part : {"open", "closed", "damaged", "active"}) m_effect->CreatePart(part);
    // Read before SetTransform, as for the mesh, so that both boxes are in item space and can be
    // merged.
    effectBox = m_effect->GetBounds();
    m_effect->SetTransform(pose);
    m_effect->Play(true);
  }
  m_localSphere = SphereOf(resourceBox, m_resource != nullptr, effectBox, m_effect != nullptr);
  m_sphere = m_localSphere;
  if (m_item) ShowState(m_item->GetState());
}

CCombatItem::~CCombatItem() {
  delete m_resource;
  delete m_effect;
  delete m_tracer;
}

void CCombatItem::AttachTracer(Visual::CEffectTemplate* tracerTemplate) {
  // An item gets at most one tracer; a second call keeps the first with its trail and origin.
  if (!tracerTemplate || m_tracer || !m_item) return;
  m_tracer = new Visual::CEffect(tracerTemplate, 0);
  m_tracer->SetNodeFlags(0x100, true);
  m_tracer->ActivatePart("default");
  m_tracerOrigin = m_item->GetPose().translation;
  m_tracer->SetTransform(CMatMatrix43(CMatMatrix33(), m_tracerOrigin));
  // A node past its life first: the ribbon starts at the hand, not at the trail's own seed.
  m_tracer->AddTrailPoint(CMatVector3(), 2.0f);
  m_tracer->Play(true);
}

void CCombatItem::ShowState(int32_t state) {
  const char* part = StatePart(state);
  if (m_resource) m_resource->ShowOnlyPart(part);
  if (m_effect) m_effect->ShowOnlyPart(part);
}

void CCombatItem::Update(float seconds, const CDspViewFrustum* mainFrustum,
                         const CDspViewFrustum* reflectionFrustum) {
  if (!m_item) return;
  const CMatMatrix43 pose = m_item->GetPose();
  if (m_tracer) {
    // Null for an item that is not a grenade: it has no landing to end the trail, so points are
    // added for as long as time runs.
    const auto* grenade = dynamic_cast<const Logic::BK::CCombatItemGrenade*>(m_item);
    // A paused frame adds no node: the ribbon would fold onto one point.
    if (seconds > 0.0f && (!grenade || !grenade->HasLanded())) {
      // Thrown from x = 10 and now at x = 13, the grenade adds a point at x = 3, because the
      // tracer's own transform already holds the origin.
      m_tracer->AddTrailPoint(pose.translation - m_tracerOrigin, 0.0f);
      ++m_tracerPoints;
    }
    // Kept ahead of the visibility test, so the trail goes on ageing after the landing and while
    // the item is out of view.
    m_tracer->Update(seconds);
  }
  m_sphere.centre = pose.TransformPoint(m_localSphere.centre);
  m_sphere.radius = m_localSphere.radius;
  m_visible = (mainFrustum && ClassifySphereFrustum(m_sphere, *mainFrustum) != kMatOutside) ||
              (reflectionFrustum && ClassifySphereFrustum(m_sphere, *reflectionFrustum) != kMatOutside);
  // Out of view, mesh and effect keep their old transform and the effect stands still; the next
  // visible frame corrects the transform but does not make up the missed time.
  if (!m_visible) return;
  if (m_resource) m_resource->SetTransform(pose);
  if (m_effect) {
    m_effect->SetTransform(pose);
    m_effect->Update(seconds);
  }
}

void CCombatItem::AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) {
  if (m_tracer) m_tracer->AddToRenderList(list, pass.reflection, nullptr);
  if (!m_visible) return;
  if (m_resource) m_resource->AddToRenderList(list, pass.reflection, nullptr);
  if (m_effect) m_effect->AddToRenderList(list, pass.reflection, nullptr);
}

}  // namespace Game::BK
