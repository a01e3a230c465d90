/*
 * Gives the level's items their common life. An item begins as a bare pose; its first update
 * without camouflage spawns it, building a physics body when its kind has a template. From then on
 * position and pose are read from that body, if there is one. Spawning and state changes are
 * reported to the level, and an item's layout supplies the footprint used to flag navigation
 * polygons.
 */
#include "game/logic/tactical/CCombatItem.h"

#include <cmath>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"
#include "platform/win32/WinCrt.h"

namespace Logic::BK {

const std::vector<uint32_t>* GetLinkedObjectIds(const Logic::CObject* object) {
  return object ? &object->m_idLists[1] : nullptr;
}

// Doors begin in state 2, every other kind in state 0.
CCombatItem::CCombatItem(CCombat& level, int32_t kind, const CMatVector3& position,
                         const Logic::CObject* layout, int32_t ownerId, int32_t ownerSide, float camouflage,
                         float parameter)
    : m_id(level.TakeNextItemId()),
      m_kind(kind),
      m_ownerSide(ownerSide),
      m_ownerId(ownerId),
      m_resource(level.GetItemTemplate(kind)),
      m_level(level),
      m_parameter(parameter),
      m_layout(layout),
      m_state(kind == ITEMKIND_DOOR ? 2 : 0) {
  this->camouflage = camouflage;
  perception = level.GetPerceptionConfig();
  m_pose.translation = position;
}

CCombatItem::~CCombatItem() {
  if (m_body) m_body->Release();
}

// Camouflage above zero holds the spawn back and is tested again on each update. A derived item
// can call this for the timer, noise and spawn, then return its own verdict.
bool CCombatItem::Update(float dt) {
  illuminationTimer += dt;
  UpdateNoise(dt);
  if (!m_spawned && camouflage <= 0.0f) Spawn();
  return true;
}

void CCombatItem::GetTransition(CDoorTransition& out, int32_t, int32_t, int32_t) { out = CDoorTransition(); }

// Setting the current state again reports nothing. The new state is stored before the level is
// told, so whoever reacts already reads it from the item.
void CCombatItem::SetState(int32_t state, int32_t) {
  if (state == m_state) return;
  const int32_t old = m_state;
  m_state = state;
  m_level.NotifyCombatItemChanged(this, old, state);
}

void CCombatItem::Spawn() {
  // Set even when no body results, so Update does not try again.
  m_spawned = true;
  if (m_resource && g_pPskMain && !m_body) {
    m_body = g_pPskMain->CreateActor(m_resource, CMatMatrix43(CMatMatrix33(), m_pose.translation));
    if (m_body) {
      m_body->m_userId = m_id;
      m_body->AddForce(m_launchVector);
      if (m_kind == ITEMKIND_GRENADE) {
        // It tumbles, but no faster than the ground's contacts can hold: spun freely, its ends dig deeper
        // into the quay each step than a contact pushes back and it sinks through.
        m_body->SetMaxAngularVelocity(7.0f);
        // Each axis draws 0 to 99, mapped to -1.0 to 0.98 and scaled: a draw of 75 gives 1.5 - 1 =
        // 0.5, a torque of 10000.
        CMatVector3 torque;
        for (float* axis : {&torque.x, &torque.y, &torque.z})
          *axis = (static_cast<float>(Win32::rand() % 100) * 0.02f - 1.0f) * 20000.0f;
        m_body->AddTorque(torque);
      }
    }
  }
  // Sent last, and also for items without a body, so listeners find any body already in place.
  m_level.NotifyCombatItemAdded(this);
}

void CCombatItem::SetLaunchVector(const CMatVector3& vector) {
  m_launchVector = vector;
  if (m_body) m_body->SetLinearVelocity(vector);
}

CMatVector3 CCombatItem::GetPosition() const {
  return m_body ? m_body->m_pose.translation : m_pose.translation;
}

CMatMatrix43 CCombatItem::GetPose() const { return m_body ? m_body->m_pose : m_pose; }

CMatVector3 CCombatItem::GetAimPoint() const {
  // A placed door or container is aimed at in the middle of its box.
  if (m_layout && (m_kind == ITEMKIND_CONTAINER || m_kind == ITEMKIND_DOOR))
    return m_layout->GetAnchorPoint(1);
  if (m_body) return m_body->m_pose.translation;
  return m_pose.translation + CMatVector3(0.0f, 1.5f, 0.0f);
}

// Entry i looks along i times 45 degrees: i = 2 has sine 1 and cosine 0, which is +X. A direction
// without a hit, or no physics at all, leaves maxDistance.
void CCombatItem::SampleSurroundings(float maxDistance, float out[8]) const {
  const CMatVector3 from = m_pose.translation + CMatVector3(0.0f, 3.0f, 0.0f);
  for (int i = 0; i < 8; ++i) {
    out[i] = maxDistance;
    if (!g_pPskMain) continue;
    const float angle = static_cast<float>(i) * 0.78539816f;
    const CMatVector3 direction(std::sin(angle), 0.0f, std::cos(angle));
    const CPskRaycastHit hit = g_pPskMain->Raycast(from, direction, 513, maxDistance, false);
    if (hit.m_hit) out[i] = hit.m_distance;
  }
}

bool CCombatItem::GetFootprint(Navigation::CNavFootprintObject& out) const {
  if (!m_layout) return false;
  out.shape = static_cast<int>(m_layout->m_shape);
  out.position = m_layout->m_position;
  // The footprint's size holds half extents, not full lengths.
  out.size = m_layout->m_halfExtent;
  out.yaw = m_layout->GetYaw();
  return true;
}

void CCombatItem::ChangeFootprintFlags(uint16_t flags, bool on) const {
  Navigation::CNavMesh* mesh = m_level.GetNavMesh();
  Navigation::CNavFootprintObject footprint;
  if (!mesh || !GetFootprint(footprint)) return;
  mesh->ChangeFlagsUnderFootprint(footprint, flags, on ? 1 : 0, 64, true);
}

const CItemDescription* FindItemOfItemKind(const CCombat& level, int32_t itemId, int32_t itemKind) {
  const CConfigDatabase* database = level.GetConfigDatabase();
  const CItemDescription* item = database ? database->FindItemDescription(itemId) : nullptr;
  // The kind is tested before GetItem is read; an unknown id or a missing database also ends in
  // null.
  if (!item || item->GetKind() != ITEM_KIND_ITEM || item->GetItem().itemKind != itemKind) return nullptr;
  return item;
}

}  // namespace Logic::BK
