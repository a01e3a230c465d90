#include "game/logic/tactical/CCombatItem.h"

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskMain.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"
#include "platform/win32/WinCrt.h"

namespace Logic::BK {

const std::vector<uint32_t>* GetLinkedObjectIds(const Logic::CObject* object) {
  return object ? &object->m_idLists[1] : nullptr;
}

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

bool CCombatItem::Update(float dt) {
  illuminationTimer += dt;
  UpdateNoise(dt);
  if (!m_spawned && camouflage <= 0.0f) Spawn();
  return true;
}

void CCombatItem::SetState(int32_t state, int32_t) {
  if (state == m_state) return;
  const int32_t old = m_state;
  m_state = state;
  m_level.NotifyCombatItemChanged(this, old, state);
}

void CCombatItem::Spawn() {
  m_spawned = true;
  if (m_resource && g_pPskMain && !m_body) {
    m_body = g_pPskMain->CreateActor(m_resource, CMatMatrix43(CMatMatrix33(), m_pose.translation));
    if (m_body) {
      m_body->m_userId = m_id;
      m_body->AddForce(m_launchVector);
      if (m_kind == ITEMKIND_GRENADE) {
        CMatVector3 torque;
        for (float* axis : {&torque.x, &torque.y, &torque.z})
          *axis = (static_cast<float>(Win32::rand() % 100) * 0.02f - 1.0f) * 20000.0f;
        m_body->AddTorque(torque);
      }
    }
  }
  m_level.NotifyCombatItemAdded(this);
}

void CCombatItem::SetLaunchVector(const CMatVector3& vector) {
  m_launchVector = vector;
  if (m_body) m_body->SetLinearVelocity(vector);
}

CMatVector3 CCombatItem::GetPosition() const { return m_body ? m_body->m_pose.translation : m_pose.translation; }

CMatVector3 CCombatItem::GetAimPoint() const {
  if (m_body) return m_body->m_pose.translation;
  return m_pose.translation + CMatVector3(0.0f, 1.5f, 0.0f);
}

}  // namespace Logic::BK
