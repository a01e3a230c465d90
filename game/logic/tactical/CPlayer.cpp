/*
 * Runs one soldier in a level around a strategic character that holds his health, stamina, flags
 * and inventory. Each Update takes the position from the crowd agent, advances the character's
 * time, derives the body state from its flags, turns, ticks the action and tells the listeners.
 * The body state may replace the action, and the action's current leaf decides the move mode,
 * which together with the stance selects speeds from the tables. The soldier owns his one current
 * action and deletes it; listeners and holding actions are plain pointers he does not delete.
 */
#include "game/logic/tactical/CPlayer.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CMatMath.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/CNetwork.h"
#include "game/logic/ai/CHumanReactions.h"
#include "game/logic/ai/CLevelLights.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterExperience.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionDyingFallForward.h"
#include "game/logic/tactical/CPlayerActionDyingFallLadder.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/ProjectToGround.h"

namespace Logic::BK {

namespace {

constexpr float kTwoPi = 6.283185307179586f;
constexpr float kPlayerEpsilon = 1.1920929e-7f;
constexpr float kPlayerIlluminationPeriod = 0.2f;
constexpr int kPlayerAgentWalking = 1;

// Turns per second by stance (rows) and move mode (columns).
constexpr float kPlayerTurnRates[CPlayer::kStanceCount][CPlayer::kMoveModeCount] = {
    {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f},
    {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.8f, 0.8f},
    {0.8f, 0.5f, 0.3f, 0.7f, 0.8f, 0.8f, 0.8f},
    {0.8f, 0.5f, 0.3f, 0.7f, 0.5f, 0.8f, 0.8f},
};

// The clothing value (1..4, the camouflage kinds) that counts on each ground area of the world mesh.
constexpr int32_t kPlayerCamouflageAreas = 7;
// Indexed by ground area. Update subtracts 1 before asking the inventory, so area 0 holds 4 and
// asks for clothing value 3.
constexpr int32_t kPlayerCamouflageByArea[kPlayerCamouflageAreas] = {4, 2, 1, 3, 1, 3, 2};

// Walking speed factors by stance (rows) and move mode (columns), times 36.
constexpr float kPlayerMoveSpeeds[CPlayer::kStanceCount][CPlayer::kMoveModeCount] = {
    {0.25f, 0.25f, 0.25f, 0.19f, 0.25f, 0.0f, 0.0f},
    {0.3f, 0.3f, 0.3f, 0.19f, 0.3f, 0.0f, 0.0f},
    {1.2f, 0.4f, 0.25f, 0.19f, 1.2f, 0.0f, 0.0f},
    {0.35f, 0.35f, 0.25f, 0.19f, 0.35f, 0.0f, 0.0f},
};

CMatMatrix43 PlayerTransformOf(const CPlacement& placement) {
  CMatMatrix43 m;
  m.rotation = CMatMatrix33::FromAxisRotation(1, placement.heading);
  m.translation = placement.position;
  return m;
}

// Whether the soldier's character carries a body type of its own kind (the crowd's third agent class).
int32_t PlayerAgentClassOf(const CWorldCharacter& character) {
  // Side 0 is class 0 whatever its body type; the others are class 2 for type 2 and class 1
  // otherwise.
  if (character.GetSide() == 0) return 0;
  return character.GetDefinition().npcType == 2 ? 2 : 1;
}

}  // namespace

// Brings an angle into -pi up to, but not including, pi. For 4.712 the floor term is floor(0.75 +
// 0.5) = 1, so one full turn comes off and -1.571 remains.
float WrapAngle(float angle) { return angle - kTwoPi * std::floor(angle / kTwoPi + 0.5f); }

// The character is dereferenced in the initialiser list, so it must not be null. The crowd and the
// stream may be.
CPlayer::CPlayer(CCombat& level, const CPlacement& placement, Navigation::CNavMoveEntities* crowd,
                 CWorldCharacter* character, CBaseStreamIn* in)
    : CFileObject(kTagPlayer, GetFileObjectVersion(kTagPlayer)),
      m_level(level),
      m_character(character),
      m_bodyPoints(character->GetDefinition().npcType, PlayerTransformOf(placement)),
      m_heading(placement.heading),
      m_targetHeading(placement.heading),
      m_position(placement.position),
      m_groundPosition(placement.position) {
  perception = level.GetPerceptionConfig();
  visibility = 1.0f;
  illuminationTimer = 3.4028235e38f;
  m_perception = std::make_unique<CPlayerPerception>(false, level, *this);
  // A dead character or a level without a crowd leaves the agent null. Update then takes the
  // position from the body points and stops before turning and actions.
  if (!(character->flags & CHARFLAG_DEAD) && crowd) {
    m_agent = crowd->AddEntity(PlayerAgentClassOf(*character), placement.position);
    if (m_agent) {
      // The start position is read back from the agent, so soldier and crowd agree on it from the
      // first step.
      m_agent->GetPosition(m_position);
      m_groundPosition = ProjectToGround(m_position);
    }
  }
  if (character->GetSide() == 0) m_alertLevel = 8;
  m_armament = GetArmament();
  // An upright soldier with a class 0 weapon starts in the aiming stance. This comes before
  // reading, so a saved stance replaces it.
  if (m_armament == 0 && m_stance == STANCE_UPRIGHT) m_stance = STANCE_AIMING;
  // Reading has to come before PlaceBodyPoints, so that the body points are built with the loaded
  // stance.
  if (in) ReadObject(*in, *this);
  PlaceBodyPoints();
}

// Uses the ground position, not the agent's, so the body stands on the physical ground. Transform
// and stance are set before Update, which works from both.
void CPlayer::PlaceBodyPoints() {
  CMatMatrix43 transform;
  transform.rotation = CMatMatrix33::FromAxisRotation(1, m_heading);
  transform.translation = m_groundPosition;
  m_bodyPoints.SetTransform(transform);
  m_bodyPoints.SetStance(m_stance, m_heading);
  m_bodyPoints.Update();
}

CPlayer::~CPlayer() {
  if (m_agent) m_agent->Release();
  delete m_action;
}

int32_t CPlayer::GetId() const { return m_character->playerId; }
int32_t CPlayer::GetSide() const { return m_character->GetSide(); }

// Load reads these fields in the same order, so a change here needs a matching one there and a new
// version. Position and heading are not written; they come from the placement given to the
// constructor.
bool CPlayer::Save(CBaseStreamOut& out) {
  out << uint32_t(m_stance) << uint32_t(m_alertLevel) << uint32_t(m_bodyState) << uint32_t(m_moveMode)
      << m_damageThisLevel << uint8_t(m_guardFlag ? 1 : 0) << m_flags;
  out << uint32_t(m_attackers.size());
  for (int32_t id : m_attackers) out << uint32_t(id);
  out << uint32_t(m_plantedCharges.size());
  for (int32_t id : m_plantedCharges) out << uint32_t(id);
  const std::vector<CMakeWayRequest>& requests = m_crowding.GetMakeWayRequests();
  out << uint32_t(requests.size());
  for (const CMakeWayRequest& r : requests)
    out << uint32_t(r.requesterId) << r.direction.x << r.direction.y << r.direction.z;
  return true;
}

namespace {

// A stored count of records of recordBytes each, refused when the stream cannot hold them.
bool ReadPlayerCount(CBaseStreamIn& in, uint32_t recordBytes, uint32_t& count) {
  in >> count;
  // The product is formed in 64 bits: a count of 0x40000000 with 4-byte records would wrap to 0 in
  // 32 bits and pass. Checking here also keeps a damaged count from reaching resize.
  return !in.HasFailed() && uint64_t(count) * recordBytes <= in.Remaining();
}

bool ReadPlayerIds(CBaseStreamIn& in, std::vector<int32_t>& ids) {
  uint32_t n = 0;
  if (!ReadPlayerCount(in, 4, n)) return false;
  ids.resize(n);
  for (int32_t& id : ids) {
    uint32_t v = 0;
    in >> v;
    id = static_cast<int32_t>(v);
  }
  return !in.HasFailed();
}

}  // namespace

// Everything is read into locals and checked first; members change after the last check, so a
// refused record leaves the soldier as he was.
bool CPlayer::Load(CBaseStreamIn& in, uint16_t version) {
  uint32_t stance = 0, alert = 0, bodyState = 0, savedMoveMode = 0, damage = 0, flags = 0;
  uint8_t guard = 0;
  in >> stance >> alert >> bodyState >> savedMoveMode;
  // Version 1 has no damage field, and the value stays 0.
  if (version >= 2) in >> damage;
  in >> guard >> flags;
  // Stance is used unchecked as a table row for speed and turn rate, so a value beyond the table
  // has to be refused here.
  if (in.HasFailed() || stance >= uint32_t(kStanceCount) || alert >= uint32_t(kAlertLevelCount) ||
      bodyState >= uint32_t(kBodyStateCount))
    return false;
  std::vector<int32_t> attackers, charges;
  if (!ReadPlayerIds(in, attackers) || !ReadPlayerIds(in, charges)) return false;
  std::vector<CMakeWayRequest> requests;
  if (version >= 3) {
    uint32_t n = 0;
    // A request takes 16 bytes: a 4-byte id and three 4-byte floats.
    if (!ReadPlayerCount(in, 16, n)) return false;
    requests.resize(n);
    for (CMakeWayRequest& r : requests) {
      uint32_t id = 0;
      in >> id >> r.direction.x >> r.direction.y >> r.direction.z;
      r.requesterId = static_cast<int32_t>(id);
    }
    if (in.HasFailed()) return false;
  }
  m_stance = static_cast<int32_t>(stance);
  m_alertLevel = static_cast<int32_t>(alert);
  m_bodyState = static_cast<int32_t>(bodyState);
  // The saved move mode goes on until the next update chooses one; a mode beyond the table keeps the default.
  if (savedMoveMode < uint32_t(kMoveModeCount)) m_moveMode = static_cast<int32_t>(savedMoveMode);
  m_damageThisLevel = damage;
  m_guardFlag = guard != 0;
  m_flags = flags;
  // Loaded ids are added behind those already present; nothing is cleared first.
  m_attackers.insert(m_attackers.end(), attackers.begin(), attackers.end());
  m_plantedCharges.insert(m_plantedCharges.end(), charges.begin(), charges.end());
  for (const CMakeWayRequest& r : requests) m_crowding.AddMakeWayRequest(r.requesterId, r.direction);
  return true;
}

// Any holding action, or a current action whose leaf is neither goto nor guard, pins the soldier
// to 0. Otherwise the table applies: stance row 2 in mode 0 gives 1.2 x 36 = 43.2, then times the
// action speed.
float CPlayer::GetMoveSpeed() {
  if (!m_holdingActions.empty()) return 0.0f;
  if (m_action) {
    CPlayerAction* leaf = m_action->GetCurrentLeaf();
    if (!leaf || (leaf->GetType() != ACTION_GOTO && leaf->GetType() != ACTION_GUARD)) return 0.0f;
  }
  const float speed = kPlayerMoveSpeeds[m_stance][m_moveMode] * 36.0f;
  // Mode 2 skips the action speed factor, so its pace depends on the stance alone.
  if (m_moveMode == 2) return speed;
  return speed * GetActionSpeed(*this);
}

void CPlayer::SetPerceptionRangeFactor(float value) {
  if (m_perception) m_perception->SetRangeFactor(value);
}

void CPlayer::AddListener(CPlayerListener* listener) {
  // Null and already registered listeners are ignored, so a second call does not repeat the
  // initial reports.
  if (!listener || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) return;
  m_listeners.push_back(listener);
  // A new listener is told the present armament, stance and place at once, since later calls
  // report changes it could not otherwise build on. The velocity is given as zero.
  listener->OnChangeArmament(m_armament, -1, -1, 1);
  listener->OnChangeStance(m_stance, true);
  listener->OnMove(m_position, CMatVector3(), m_heading, m_targetHeading, m_moveMode);
}

void CPlayer::RemoveListener(CPlayerListener* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// Takes ownership of the new action. The old one is cancelled whatever its interrupt protection,
// unlike in CancelAction, and must not be used by the caller afterwards.
void CPlayer::SetAction(CPlayerAction* action) {
  if (m_action) {
    m_action->Cancel(m_character->events);
    delete m_action;
  }
  m_action = action;
}

bool CPlayer::CancelAction(int32_t level) {
  if (!m_action) return true;
  CPlayerAction* leaf = m_action->GetCurrentLeaf();
  if (!leaf) return true;
  // Protection above the given level refuses. A leaf with protection 2 resists a stun, which asks
  // with level 1, but gives way to dying, which asks with level 2.
  if (leaf->GetInterruptProtection() > level) return false;
  m_action->Cancel(m_character->events);
  delete m_action;
  m_action = nullptr;
  return true;
}

// An action blocks new commands until its duration has run out and no post steps remain. Body
// states 3 (stunned) and 4 (dying) block them in any case.
bool CPlayer::IsReadyForCommand() const {
  if (m_action && (m_action->GetElapsed() < m_action->GetDuration() || m_action->HasPostSteps()))
    return false;
  return m_bodyState != 3 && m_bodyState != 4;
}

int32_t CPlayer::GetArmament() const {
  const CItemDescription* weapon = m_character->inventory.GetWeapon();
  if (!weapon) return kArmamentNone;
  const int32_t weaponClass = weapon->GetWeapon().weaponClass;
  // Classes outside the drawable range are reported like no weapon at all, which Update relies on
  // to avoid starting a draw for them.
  return weaponClass >= 0 && weaponClass < kArmamentNone ? weaponClass : kArmamentNone;
}

float CPlayer::GetGuardReadinessTime() const {
  const CWorldCharacter& c = *m_character;
  const float sum = float(c.GetEffectiveValue(CHARVAL_AGILITY) + c.GetEffectiveValue(CHARVAL_DEXTERITY) +
                          c.GetEffectiveValue(CHARVAL_PERCEPTION));
  // Three values of 80 give r = 240 / 300 = 0.8. With half the stamina left the result is (1 - 0.8
  // x 1.5 x 0.5) x 2 + 1 = 1.8; full values and full stamina give 1, and r = 0 gives 3.
  const float r = std::clamp(sum / 300.0f, 0.0f, 1.0f);
  const int32_t agility = c.values[CHARVAL_AGILITY];
  // Without an Agility pool there is no stamina to speak of.
  const float staminaShare = agility > 0 ? float(c.GetRoundedPoints(1)) / float(agility) : 0.0f;
  return (1.0f - r * (staminaShare + 1.0f) * 0.5f) * 2.0f + 1.0f;
}

void CPlayer::GetPerceptionParameters(CPerceptionParameters& out, bool alternative) const {
  const CWorldCharacter& c = *m_character;
  out.eyePosition = m_bodyPoints.GetPoint(1);
  out.observerId = GetId();
  out.heading = m_heading;
  out.viewDistance = c.GetDerivedValue(DERIVED_VIEW_DISTANCE, nullptr);
  out.halfViewAngle = c.GetDerivedValue(DERIVED_HALF_VIEW_ANGLE, nullptr);
  out.hearingDistance = c.GetDerivedValue(DERIVED_HEARING_DISTANCE, nullptr);
  // The gaze drops 0.2 for each unit forward, about 11 degrees, before it is turned by the
  // heading. Heading 0 looks along +x.
  const CMatVector3 forward(1.0f, -0.2f, 0.0f);
  const float cs = std::cos(m_heading), sn = std::sin(m_heading);
  out.viewDirection = CMatVector3(forward.x * cs, forward.y, forward.x * sn).Normalized();
  out.fixedFactor = 0.75f;
  const CItemDescription* head = c.inventory.GetItemInSlot(SLOT_GLASSES, 0);
  out.headCovered = head && head->GetKind() == ITEM_KIND_CLOTHING && head->GetClothing().clothingClass == 0;
  const CPerceptionConfig* p = perception;
  if (GetSide() == 0) {
    if (!alternative) {
      // The default view angle replaces the character's own, while the view distance is scaled
      // from it.
      out.halfViewAngle = GetPerceptionSetting(p, PERC_DEFAULT_MERC_HALF_VIEW_ANGLE);
      out.viewDistance *= GetPerceptionSetting(p, PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR);
    } else {
      // With a weapon the sight reaches ten times its best range, but at least 50 and no further
      // than the character can see: a best range of 4 gives 40, raised to 50.
      if (const CItemDescription* w = c.inventory.GetWeapon())
        out.viewDistance = std::min(out.viewDistance, std::max(50.0f, w->GetWeapon().bestRange * 10.0f));
      else
        out.viewDistance *= GetPerceptionSetting(p, PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR);
      out.halfViewAngle *= GetPerceptionSetting(p, PERC_GUARDING_MERC_VIEW_ANGLE_FACTOR);
    }
  } else if (m_alertLevel == 1) {
    // Sides other than 0 have both factors applied at alert level 1; at other levels they keep
    // their derived values.
    out.viewDistance *= GetPerceptionSetting(p, PERC_UNALERTED_VIEW_DISTANCE_FACTOR);
    out.halfViewAngle *= GetPerceptionSetting(p, PERC_UNALERTED_VIEW_ANGLE_FACTOR);
  }
}

// Sets both headings, so Update has no turn left to make. SetTargetHeading leaves the present
// heading alone and lets Update turn towards it at the table's rate.
void CPlayer::SetHeading(float angle) { m_heading = m_targetHeading = WrapAngle(angle); }
void CPlayer::SetTargetHeading(float angle) { m_targetHeading = WrapAngle(angle); }

void CPlayer::Heal(float points) {
  m_character->AddHealth(points);
  const int32_t health = std::max(0, m_character->GetRoundedPoints(0));
  for (CPlayerListener* l : m_listeners) {
    // The message shows whole points with the fraction cut off, so 7.9 appears as 7, while the
    // character receives the full amount. The progress value is never below 0.
    l->ShowFeedbackMessage(static_cast<int32_t>(points), 0);
    l->OnProgress(health, m_character->GetConditionMaximum(0));
  }
}

bool CPlayer::IsWounded() const {
  // The health is rounded first: 14.4 counts as wounded, 14.6 does not.
  return (m_character->flags & CHARFLAG_INJURED) || RoundToInt(m_character->health) <= 14;
}

// Takes the pointer off the list without deleting it. While the list holds anything, GetMoveSpeed
// gives 0 and UpdateMoveMode picks mode 5 unless a ladder or dying overrides it.
void CPlayer::RemoveHoldingAction(CPlayerAction* action) {
  auto it = std::find(m_holdingActions.begin(), m_holdingActions.end(), action);
  if (it != m_holdingActions.end()) m_holdingActions.erase(it);
}

// Works on the soldier and experience passed in, not on this object. The award is scaled by his
// Wisdom value and event 44 carries the scaled points; event 45 follows when a level was gained.
// Returns whether it was.
bool CPlayer::GainExperience(CPlayer& soldier, CWorldCharacterExperience& experience, int32_t amount,
                             CCombat& level) {
  CWorldCharacter& c = soldier.GetCharacter();
  const int32_t points = ScaleExperienceAward(c.values[CHARVAL_WISDOM], amount);
  // The qualified name selects the free function; a plain call would look up this method instead.
  const bool levelled = Logic::BK::GainExperience(experience, points);
  const CMatVector3& at = soldier.GetPosition();
  const float position[3] = {at.x, at.y, at.z};
  CCharacterEvent e;
  InitCharacterEventWithValue(e, 44, position, points);
  PostCharacterEvent(c, &level.GetReactions(), &level, e);
  if (!levelled) return false;
  InitCharacterEvent(e, 45, position, 0.2f);
  PostCharacterEvent(c, &level.GetReactions(), &level, e);
  // The level's network is preferred, with the one in the character's statistics as fallback. With
  // neither, the level-up is still announced by event but not counted.
  CNetwork* network = level.GetNetwork() ? level.GetNetwork() : c.statistics.GetNetwork();
  if (c.GetSide() == 0 && network) {
    network->AddStatInt(NETSTAT_LEVELUPS, 1);
    if (experience.level == CWorldCharacterExperience::kMaxLevel) network->UnlockAchievement(74);
  }
  return true;
}

// The order matters: position and body points are refreshed even for an inactive soldier,
// character time comes before the body state that reads its flags, and the action is ticked before
// the move mode that looks at its leaf. Listeners hear of the movement last, with the finished
// values.
void CPlayer::Update(float dt, CCombat& level) {
  CWorldCharacter& c = *m_character;
  // The timer starts at the largest float, so light is sampled on the first step and then about
  // every 0.2 s. Other sides keep their visibility.
  if (GetSide() == 0 && illuminationTimer > kPlayerIlluminationPeriod) {
    if (level.HasLightSampler()) visibility = ComputeIllumination(level.GetLightSampler(), *this);
    illuminationTimer = 0.0f;
  }
  c.events.Update(dt, m_listeners);
  if (!(c.flags & (CHARFLAG_DEAD | CHARFLAG_DYING))) m_perception->Update(dt, level);
  illuminationTimer += dt;
  UpdateNoise(dt);
  if (m_agent)
    m_agent->GetPosition(m_position);
  else
    m_position = m_bodyPoints.GetTransform().translation;
  // A walking agent follows the mesh, which lies a little off the physical ground; a climber is placed
  // where it is.
  m_groundPosition = m_agent && m_agent->GetState() == kPlayerAgentWalking
                         ? ProjectToGround(m_position, m_groundMemo)
                         : m_position;
  PlaceBodyPoints();
  if (!IsActive()) return;

  // Character time can set the dying and dead flags, so the two calls below must see its result
  // within the same step.
  UpdateCharacterTime(dt, level.GetHasEnemies());
  UpdateBodyState();
  if (c.flags & CHARFLAG_DEAD) {
    Die(m_hitImpulse, m_hitZone, level);
    return;
  }
  // The last hit is cleared after the death check, so that Die still receives the impulse and zone
  // of the hit.
  m_hitImpulse = CMatVector3();
  m_hitZone = 1;
  // Asked again because the calls above may have changed the soldier's state. Without an agent
  // there is nothing to turn or move.
  if (!IsActive() || !m_agent) return;

  // The largest turn in this step, in radians: a rate of 0.2 at dt 0.1 allows 0.02 of a circle,
  // about 0.126.
  const float turn = kPlayerTurnRates[m_stance][m_moveMode] * kTwoPi * dt;
  // Wrapping picks the shorter way round. From 3.0 to -3.0 the plain difference is -6.0, wrapped
  // 0.283, so he turns on through pi. Landing on the target when it is within reach prevents
  // swinging around it.
  const float difference = WrapAngle(m_targetHeading - m_heading);
  if (std::fabs(difference) <= turn)
    m_heading = m_targetHeading;
  else
    m_heading = WrapAngle(m_heading + (difference > 0.0f ? turn : -turn));

  m_crowding.UpdateCrowding(dt, *this, level);
  if (GetSide() == 0) {
    // Clothing values are in hundredths here: 60 becomes 0.6. Sides other than 0 get neither
    // armour nor camouflage.
    armourValue = float(c.inventory.GetClothingValue(-1)) * 0.01f;
    camouflage = 0.0f;
    if (CLevelSector* sector = level.GetSector()) {
      const int32_t area = sector->GetNavigationArea(sector->LevelToMap(m_position));
      // The mesh allows areas up to 63; only the seven ground kinds have a camouflage.
      if (area >= 0 && area < kPlayerCamouflageAreas)
        camouflage = float(c.inventory.GetClothingValue(kPlayerCamouflageByArea[area] - 1)) * 0.01f;
    }
  } else {
    armourValue = 0.0f;
    camouflage = 0.0f;
  }

  if (!m_action) {
    // A weapon of no drawable class would leave the armament at 4 and start a draw on every step.
    if (m_armament == kArmamentNone && (m_bodyState == 0 || m_bodyState == 1) && c.inventory.GetWeapon() &&
        GetArmament() != kArmamentNone) {
      m_action = new CPlayerActionChangeArmament(m_level, *this, 0);
      // The waiting command type also keeps the idle report below from going out on the step that
      // starts the draw.
      m_waitingCommandType = 4;
    }
    if (m_waitingCommandType == kCommandNone)
      for (CPlayerListener* l : m_listeners) l->OnIdle();
  } else if (m_action->Tick(dt, c.events, m_listeners) != ACTION_RUNNING) {
    // An action that has stopped running is cancelled before deletion too, whether it succeeded or
    // not, and the pointer is cleared so that the next step can report idle.
    m_action->Cancel(c.events);
    delete m_action;
    m_action = nullptr;
  }
  UpdateMoveMode();
  CMatVector3 velocity;
  m_agent->GetVelocity(velocity);
  for (CPlayerListener* l : m_listeners)
    l->OnMove(m_groundPosition, velocity, m_heading, m_targetHeading, m_moveMode);
}

// Dying comes before stun, and stun before the states taken from the alert level: 1 for alert
// level 1, 2 for side 5 from level 7 up, else 0.
void CPlayer::UpdateBodyState() {
  CWorldCharacter& c = *m_character;
  const int32_t before = m_bodyState;
  if (c.flags & CHARFLAG_DYING) {
    // The fall is started once. If the current action refuses to be cancelled, the state stays as
    // it was and the next update tries again.
    if (m_bodyState != 4) {
      CPlayerAction* leaf = m_action ? m_action->GetCurrentLeaf() : nullptr;
      // The leaf must be examined before CancelAction, which deletes the action it belongs to.
      const bool climbing = leaf && leaf->GetType() == ACTION_CLIMB;
      if (CancelAction(2)) {
        if (climbing)
          m_action = new CPlayerActionDyingFallLadder(m_level, *this);
        else
          m_action = new CPlayerActionDyingFallForward(m_level, *this);
        m_bodyState = 4;
      }
    }
  } else if (c.stunTimer > 0.0f) {
    CPlayerAction* leaf = m_action ? m_action->GetCurrentLeaf() : nullptr;
    if (leaf && leaf->GetType() == ACTION_CLIMB) {
      // A stunned climber needs a fall from the ladder; on the ground state 3 is enough and no
      // action is started.
      if (CancelAction(1)) {
        m_action = new CPlayerActionDyingFallLadder(m_level, *this);
        m_bodyState = 3;
      }
    } else if (CancelAction(1)) {
      m_bodyState = 3;
    }
  } else if (m_alertLevel == 1) {
    m_bodyState = 1;
  } else {
    m_bodyState = GetSide() == 5 && m_alertLevel >= 7 ? 2 : 0;
  }
  // Listeners are told when the state differs from the one at entry, not on each step.
  if (m_bodyState != before)
    for (CPlayerListener* l : m_listeners) l->SetIdlePose(m_bodyState);
}

// Later rules override earlier ones: a started goto picks its mode, lockout or a holding action
// forces 5, and ladder access or dying forces 6. With none of them the mode is 4.
void CPlayer::UpdateMoveMode() {
  CWorldCharacter& c = *m_character;
  CPlayerAction* leaf = m_action ? m_action->GetCurrentLeaf() : nullptr;
  int32_t m = 4;
  if (leaf && leaf->GetType() == ACTION_GOTO && !leaf->IsNotStarted()) {
    // A wounded soldier stays at mode 3 whatever his command asks. Otherwise crouching or aiming
    // gives 1, and the command's own mode counts in the other stances.
    m = 3;
    if (!IsWounded()) {
      // A mode from a saved command outside the tables counts as no mode of its own.
      const int32_t own = static_cast<CPlayerActionGoto*>(leaf)->GetMoveMode();
      m = m_stance == STANCE_CROUCHING || m_stance == STANCE_AIMING ? 1
          : own >= 0 && own < kMoveModeCount                        ? own
                                                                    : 4;
    }
    // Empty stamina drops the goto to mode 1. The event is posted on each update in which another
    // mode would have been used, not just on the first.
    if (c.stamina < kPlayerEpsilon && m != 1) {
      const float position[3] = {m_groundPosition.x, m_groundPosition.y, m_groundPosition.z};
      CCharacterEvent e;
      InitCharacterEvent(e, CHAREVENT_EXHAUSTED, position, 0.2f);
      c.events.Post(e);
      m = 1;
    }
  }
  if (c.HasLockoutTime() || !m_holdingActions.empty()) m = 5;
  if (leaf && leaf->GetType() == ACTION_ACCESS_LADDER) m = 6;
  if (c.flags & CHARFLAG_DYING) m = 6;
  if (m == m_moveMode) return;
  // Must be stored before the agent is updated, because GetMoveSpeed reads the member. The agent's
  // limits are rewritten here when the mode changes.
  m_moveMode = m;
  if (!m_agent) return;
  m_agent->SetMaxSpeed(GetMoveSpeed());
  m_agent->SetMaxAcceleration(GetMaxAcceleration());
}

void CPlayer::UpdateCharacterTime(float dt, bool hasEnemies) {
  CWorldCharacter& c = *m_character;
  const int32_t h0 = c.GetRoundedPoints(0);
  const uint32_t flagsBefore = c.flags;
  CPlayerAction* leaf = m_action ? m_action->GetCurrentLeaf() : nullptr;
  // The move mode passed is still that of the previous update, since UpdateMoveMode runs later in
  // the step.
  c.Update(dt, leaf ? leaf->GetType() : ACTION_NONE, m_moveMode, hasEnemies);
  const int32_t h1 = c.GetRoundedPoints(0);
  // Only a loss is damage: a rise (a civilian coming to) must not wrap around into a huge one.
  if (h1 < h0) ReportDamage(static_cast<uint32_t>(int64_t(h0) - h1), c.flags & ~flagsBefore);
}

}  // namespace Logic::BK

namespace Logic::BK {}  // namespace Logic::BK
