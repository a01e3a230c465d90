/*
 * Keeps a vehicle's health, state and attackers, pays out its reward and stores it all in a
 * stream. TakeDamage only changes the state and notes the attackers; the reward follows in the
 * next Update, which compares the state with the one before. Both states are therefore saved, so
 * that a reward still due survives a load and a paid one is not paid twice. Save and Load must
 * keep the same field order, with the derived class's part last.
 */
#include "game/logic/tactical/CVehicle.h"

#include <algorithm>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/logic/tactical/CVehicleTargetDummy.h"

namespace Logic::BK {

CVehicle::CVehicle(int32_t id, const CMatVector3& position, float yaw, int32_t kind, int32_t health,
                   int32_t armour, int32_t reward)
    : CFileObject(kTagVehicle, kVersion),
      m_id(id),
      m_kind(kind),
      m_position(position),
      m_yaw(yaw),
      m_initialHealth(health),
      m_initialArmour(armour),
      m_reward(reward),
      m_health(health),
      m_armour(armour) {}

// The caller owns the new object. An unknown kind becomes VEHICLE_PLAIN with the default values,
// so the number passed in is not kept.
CVehicle* CVehicle::CreateOfKind(int32_t kind, int32_t id, const CMatVector3& position, float yaw) {
  if (kind == VEHICLE_TANK) return new CVehicleTank(id, position, yaw);
  if (kind == VEHICLE_TARGET_DUMMY) return new CVehicleTargetDummy(id, position, yaw);
  return new CVehicle(id, position, yaw);
}

// Armour is subtracted from each hit and does not wear down: against armour 150, a hit of 180
// costs 30 health, while one of 150 costs nothing and leaves its attacker unrecorded.
void CVehicle::TakeDamage(int32_t attackerId, int32_t damage, int32_t damageType) {
  if (damageType == 0) {
    const int64_t rest = static_cast<int64_t>(damage) - m_armour;
    if (rest > 0) {
      // Held in 64 bits so that a dummy's huge health cannot wrap below its minimum.
      m_health = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, static_cast<int64_t>(m_health) - rest));
      if (attackerId != -1 &&
          std::find(m_attackers.begin(), m_attackers.end(), attackerId) == m_attackers.end())
        m_attackers.push_back(attackerId);
    }
  }
  if (m_health < m_initialHealth) m_state = VEHICLE_DAMAGED;
  // Comes second because a health of 0 usually passes the first test too, and destroyed must win.
  if (m_health <= 0) m_state = VEHICLE_DESTROYED;
}

void CVehicle::AwardExperience(CCombat& level) {
  std::vector<CPlayer*> winners;
  for (int32_t id : m_attackers)
    if (CPlayer* p = level.GetPlayer(id); p && p->GetSide() == 0) winners.push_back(p);
  if (!winners.empty()) {
    // Integer division drops the remainder: 100 among three gives 33 each. The check for winners
    // also keeps the divisor from being 0.
    const int32_t share = m_reward / static_cast<int32_t>(winners.size());
    for (CPlayer* p : winners) CPlayer::GainExperience(*p, p->GetCharacter().experience, share, level);
  }
  m_attackers.clear();
}

void CVehicle::Update(float, CCombat& level) {
  // Only the change to destroyed pays, so later updates of the wreck do nothing more.
  if (m_previousState != VEHICLE_DESTROYED && m_state == VEHICLE_DESTROYED) AwardExperience(level);
  m_previousState = m_state;
}

bool CVehicle::Save(CBaseStreamOut& out) {
  out << m_side << m_health << m_armour << m_state << m_previousState
      << static_cast<uint32_t>(m_attackers.size());
  for (int32_t id : m_attackers) out << id;
  SaveExtra(out);
  return true;
}

// Everything is read into locals first, and LoadExtra is the last step that can fail, so the base
// fields are assigned only once the whole body has been accepted.
bool CVehicle::Load(CBaseStreamIn& in, uint16_t version) {
  int32_t side = 0, health = 0, armour = 0, state = 0, previous = 0;
  uint32_t count = 0;
  in >> side >> health >> armour >> state >> previous >> count;
  if (in.HasFailed()) return false;
  // Sides 0..5 fight; the states are intact, damaged and destroyed.
  const auto inStates = [](int32_t v) { return v >= VEHICLE_INTACT && v <= VEHICLE_DESTROYED; };
  if (side < 0 || side > 5 || !inStates(state) || !inStates(previous)) {
    in.MarkFailed();
    return false;
  }
  // A count the stream cannot hold is a damaged record, never an allocation.
  if (static_cast<uint64_t>(count) * 4u > in.Remaining()) {
    in.MarkFailed();
    return false;
  }
  std::vector<int32_t> attackers(count);
  for (int32_t& id : attackers) in >> id;
  if (in.HasFailed() || !LoadExtra(in, version)) return false;
  m_side = side;
  m_health = health;
  m_armour = armour;
  m_state = state;
  m_previousState = previous;
  m_attackers = std::move(attackers);
  return true;
}

}  // namespace Logic::BK
