/*
 * Keeps a map from part index to physics body in step with which parts are shown: showing a part
 * creates its body, hiding it releases the body. The stored transform, owner id and collision
 * group are pushed to the bodies present and given to each one made later. The first finite
 * transform places existing bodies and then creates the part remembered by ActivatePart.
 */
#include "game/visual/CPhysic.h"

#include <cmath>

#include "engine/physics/CPskActor.h"
#include "game/visual/CPhysicTemplate.h"

namespace Visual {

namespace {

bool IsFinite(const CMatMatrix43& m) {
  for (const CMatVector3& r : m.rotation.row)
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) return false;
  return std::isfinite(m.translation.x) && std::isfinite(m.translation.y) && std::isfinite(m.translation.z);
}

}  // namespace

CPhysic::CPhysic(CPhysicTemplate* physicTemplate)
    : CTemplateInstance(physicTemplate), m_physicTemplate(physicTemplate) {}

CPhysic::~CPhysic() {
  for (auto& [index, actor] : m_actors) actor->Release();
  m_actors.clear();
}

void CPhysic::SetPartVisible(const std::string& part, bool visible) {
  const uint16_t index = m_physicTemplate->FindPartIndex(part);
  if (visible)
    CreatePartActor(index);
  else
    RemovePartActor(index);
}

void CPhysic::ShowOnlyPart(const std::string& part) {
  const uint16_t index = m_physicTemplate->FindPartIndex(part);
  // The body already standing for the wanted part is kept rather than rebuilt. An unknown name
  // gives kNoPart, which matches no key, so every body goes and none is made.
  for (auto it = m_actors.begin(); it != m_actors.end();) {
    if (it->first == index) {
      ++it;
      continue;
    }
    it->second->Release();
    it = m_actors.erase(it);
  }
  if (!m_actors.count(index)) CreatePartActor(index);
}

void CPhysic::ActivatePart(const char* part) { m_pendingPart = part ? part : ""; }

void CPhysic::SetTransform(const CMatMatrix43& transform) {
  // A rejected first transform leaves m_pending set, so the next finite one still counts as the
  // first placement.
  if (!IsFinite(transform)) return;
  m_transform = transform;
  if (m_pending) {
    m_pending = false;
    // Bodies made before this first placement would otherwise stay at the origin for good.
    PlaceActors();
    SetPartVisible(m_pendingPart, true);
    return;
  }
  PlaceActors();
}

void CPhysic::PlaceActors() {
  for (auto& [index, actor] : m_actors) {
    actor->SetPosition(m_transform.translation);
    actor->SetOrientation(m_transform.rotation);
  }
}

void CPhysic::SetOwnerId(int32_t id) {
  m_ownerId = id;
  for (auto& [index, actor] : m_actors) actor->m_userId = id;
}

void CPhysic::SetCollisionGroup(uint16_t group) {
  m_group = group;
  for (auto& [index, actor] : m_actors) actor->SetGroup(group);
}

void CPhysic::CreatePartActor(uint16_t part) {
  if (part == CTemplate::kNoPart || m_actors.count(part)) return;
  CPskActor* actor = m_physicTemplate->CreatePartActor(part, m_transform);
  // Nothing is stored on failure, so m_actors holds no null and a later call tries again.
  if (!actor) return;
  actor->SetGroup(m_group);
  actor->m_userId = m_ownerId;
  m_actors[part] = actor;
}

void CPhysic::RemovePartActor(uint16_t part) {
  auto it = m_actors.find(part);
  if (it == m_actors.end()) return;
  it->second->Release();
  m_actors.erase(it);
}

}  // namespace Visual
