/*
 * Keeps the alert level of an AI soldier. Each Update turns recent events, player records and item
 * records into the highest level they imply. A result at least as high as the current level is set
 * and restarts the timer; otherwise the timer runs down and the level then drops to its fallback.
 * Both ways go through SetAlertLevel, which copies the level to the player, posts a shout and
 * tells the decision log. Levels are compared as numbers, so the order of EAlertLevel is the order
 * of urgency.
 */
#include "game/logic/ai/CAlertManager.h"

#include <algorithm>

#include "game/logic/ai/CAIDecisionLog.h"
#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CBrainInfo.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

// Kinds 0 to 12 are item kinds and 13 to 24 stand for an ally at alert level kind - 13, so 17
// means level 4. AlertCause relies on this layout.
constexpr int32_t kAlertEventKinds = 26;
// The alert level a recent event of each perception kind implies.
constexpr int32_t kAlertEventLevels[kAlertEventKinds] = {3, 1, 3, 3, 3, 3, 3, 1, 3, 1, 1, 1, 1,
                                                         1, 1, 1, 3, 4, 1, 1, 4, 4, 4, 4, 4, 0};
// Item kinds a knowledge record can hold (13 is none).
constexpr int32_t kAlertItemKinds = 13;
constexpr int32_t kAlertMineKind = 7;
constexpr float kAlertEventAge = 1.5f;
constexpr float kAlertRecordAge = 1.0f;
constexpr float kAlertFaintValue = 20.0f;
constexpr float kAlertNoticedValue = 40.0f;
constexpr float kAlertItemNear = 40.0f;
constexpr float kAlertChildSight = 150.0f;
constexpr float kAlertRangeFactor = 20.0f;
constexpr float kAlertUnarmedRange = 250.0f;
constexpr float kAlertShoutDelay = 0.2f;
constexpr int32_t kAlertWeaponNone = 3;
constexpr int32_t kAlertPerception = 4;

using CAlertTable = CAlertFallback[ALERT_LEVEL_COUNT];

// The row is the current level; it holds the level to fall to and the seconds until then. With
// nothing new, an attacker drops from 11 to 3 after 4 s and from 3 to 1 after 5 s more.
constexpr CAlertTable kAlertAttackerTable = {{0, 0.0f}, {1, 100000.0f}, {1, 5.0f},   {1, 5.0f},
                                             {1, 0.0f}, {3, 2.0f},      {3, 0.0f},   {1, 0.0f},
                                             {3, 5.0f}, {3, 5.0f},      {1, 100.0f}, {3, 4.0f}};
// Rows 4 to 11 lead to 4 and row 4 leads to itself, so a defender who has reached 4 does not calm
// down below it by time.
constexpr CAlertTable kAlertDefenderTable = {{0, 0.0f},      {1, 100000.0f}, {1, 7.5f},   {1, 15.0f},
                                             {4, 100000.0f}, {4, 2.0f},      {4, 0.0f},   {4, 10.0f},
                                             {4, 30.0f},     {4, 60.0f},     {4, 100.0f}, {4, 4.0f}};
constexpr CAlertTable kAlertWandererTable = {{0, 0.0f},  {1, 100000.0f}, {1, 5.0f},   {1, 10.0f},
                                             {1, 50.0f}, {4, 2.0f},      {4, 0.0f},   {4, 0.0f},
                                             {4, 15.0f}, {4, 40.0f},     {4, 100.0f}, {4, 3.0f}};
constexpr CAlertTable kAlertCivilianTable = {{0, 0.0f},  {1, 100000.0f}, {1, 3.0f}, {1, 5.0f},
                                             {1, 0.0f},  {3, 2.0f},      {3, 5.0f}, {1, 10.0f},
                                             {3, 15.0f}, {3, 10.0f},     {1, 0.0f}, {3, 4.0f}};
constexpr CAlertTable kAlertChildTable = {{0, 0.0f},  {1, 100000.0f}, {1, 4.0f}, {1, 10.0f},
                                          {1, 0.0f},  {3, 2.0f},      {3, 5.0f}, {1, 10.0f},
                                          {3, 15.0f}, {3, 40.0f},     {1, 0.0f}, {3, 4.0f}};

// A level outside the table (never set by the rules) falls straight back to the floor.
CAlertFallback AlertRow(const CAlertTable& table, int32_t level) {
  if (level < 0 || level >= ALERT_LEVEL_COUNT) return {ALERT_UNALERTED, 0.0f};
  return table[level];
}

bool AlertRecordIsStale(const CKnowledgePlayer& record) {
  return (record.flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) != 0 || record.age >= kAlertRecordAge;
}

std::string AlertPlayerName(const CBrainInfo& info, int32_t id) {
  const CPlayer* p = info.control ? info.control->GetLevel().GetPlayer(id) : nullptr;
  return p ? p->GetCharacter().name : "soldier " + std::to_string(id);
}

// What gave the evaluated level, for a reader of the decisions.
std::string AlertCause(const CBrainInfo& info, const CKnowledgePlayer* player, const CKnowledgeItem* item,
                       int32_t event) {
  // A player record goes before an item, and an item before an event. A record made by another
  // soldier reads like "told by A: saw B".
  if (player) {
    const char* how = player->kind == PERCEIVED_SEEN    ? "saw "
                      : player->kind == PERCEIVED_HEARD ? "heard "
                                                        : "knows ";
    const bool own = info.control && player->observer == info.control->GetPlayer().GetId();
    return (own ? std::string(how)
                : std::string("told by ") + AlertPlayerName(info, player->observer) + ": " + how) +
           AlertPlayerName(info, player->observedId);
  }
  if (item) return "noticed an item of kind " + std::to_string(item->kind);
  if (event >= 0 && event < kAlertItemKinds) return "recent item of kind " + std::to_string(event);
  if (event == kAlertEventKinds - 1) return "a downed ally";
  if (event > 0) return "saw an ally at alert level " + std::to_string(event - kAlertItemKinds);
  return "nothing known";
}

}  // namespace

// Returns true only when the level rose; setting the same level again or falling gives false.
// Evaluate never gives less than 1, so at level 1 each call restarts the timer and it never runs
// out.
bool CAlertManager::Update(CBrainInfo& info, float seconds) {
  // The cause is put into words only for a listener.
  const bool told = info.control && info.control->GetDecisionLog();
  std::string cause;
  const int32_t evaluated = Evaluate(info, told ? &cause : nullptr);
  // A level that is evaluated again is set again, which restarts its timer.
  if (evaluated >= m_level) return SetAlertLevel(evaluated, *this, info, cause);
  m_timer -= seconds;
  // The timer runs only while the evidence is weaker than the level held. A row of 0 s therefore
  // ends at the first such update that takes any time.
  if (m_timer < 0.0f && m_level > ALERT_UNALERTED)
    return SetAlertLevel(GetFallback(m_level).level, *this, info, told ? "its time ran out" : "");
  return false;
}

// For a hostile, certainty decides first: below 20 gives 2, below 40 gives 3. From 40 on, range
// comes before the observer: out of range gives 9 even if the soldier made the record himself; in
// range, his own record gives 11 and a reported one 8.
int32_t CAlertManager::EvaluatePlayer(CBrainInfo& info, const CKnowledgePlayer& record) {
  if (AlertRecordIsStale(record)) return ALERT_UNALERTED;
  if (!info.control) return ALERT_UNALERTED;
  const CPlayer& soldier = info.control->GetPlayer();
  if (GetSideRelation(record.side, soldier.GetSide()) == RELATION_HOSTILE) {
    if (record.certainty < kAlertFaintValue) return ALERT_HEARD_STH;
    if (record.certainty < kAlertNoticedValue) return ALERT_NOTICED_STH;
    if (!IsInWeaponRange(record.position, info)) return ALERT_KNOWS_ENEMY_OUT_RANGE;
    return record.observer == soldier.GetId() ? ALERT_ENEMY_CONTACT : ALERT_KNOWS_ENEMY_IN_RANGE;
  }
  return record.alertLevel == ALERT_ENEMY_CONTACT ? ALERT_NEAR_COMBAT : ALERT_UNALERTED;
}

int32_t CAlertManager::Evaluate(CBrainInfo& info, std::string* cause) {
  // Starting at 1 makes every source that implies 1 or less fail the comparisons below, so none of
  // them is named as the cause.
  int32_t level = ALERT_UNALERTED;
  if (!info.control) return level;
  CKnowledgeAI& knowledge = info.control->GetKnowledge();
  // The first source of the highest level is its cause.
  const CKnowledgePlayer* byPlayer = nullptr;
  const CKnowledgeItem* byItem = nullptr;
  int32_t byEvent = -1;
  for (int32_t kind = 0; kind < CKnowledge::kTimerCount; ++kind) {
    if (!(knowledge.GetTimer(kind) < kAlertEventAge) || GetEventAlertLevel(kind) <= level) continue;
    level = GetEventAlertLevel(kind);
    byEvent = kind;
  }
  for (const CKnowledgePlayer& record : knowledge.GetPlayers()) {
    const int32_t l = EvaluatePlayer(info, record);
    if (l <= level) continue;
    level = l;
    byPlayer = &record;
    byEvent = -1;
  }
  for (const CKnowledgeItem& record : knowledge.GetItems()) {
    const int32_t l = EvaluateItem(info, record);
    if (l <= level) continue;
    level = l;
    byItem = &record;
    // AlertCause looks at the player first, so a player outdone by an item must be cleared here.
    byPlayer = nullptr;
    byEvent = -1;
  }
  if (cause) *cause = AlertCause(info, byPlayer, byItem, byEvent);
  return level;
}

CAlertFallback CAlertManagerBuildingAttacker::GetFallback(int32_t level) const {
  return AlertRow(kAlertAttackerTable, level);
}
CAlertFallback CAlertManagerBuildingDefender::GetFallback(int32_t level) const {
  return AlertRow(kAlertDefenderTable, level);
}
CAlertFallback CAlertManagerWanderer::GetFallback(int32_t level) const {
  return AlertRow(kAlertWandererTable, level);
}
CAlertFallback CAlertManagerCivilian::GetFallback(int32_t level) const {
  return AlertRow(kAlertCivilianTable, level);
}
CAlertFallback CAlertManagerChild::GetFallback(int32_t level) const {
  return AlertRow(kAlertChildTable, level);
}

// Contact is tested before the side, so a person of any side in contact gives 7. Otherwise only
// someone of the player's side, seen and closer than 150, counts and gives 6; certainty and weapon
// range play no part.
int32_t CAlertManagerChild::EvaluatePlayer(CBrainInfo& info, const CKnowledgePlayer& record) {
  if (AlertRecordIsStale(record)) return ALERT_UNALERTED;
  if (record.alertLevel == ALERT_ENEMY_CONTACT) return ALERT_NEAR_COMBAT;
  if (record.side != SIDE_PLAYER || record.kind != PERCEIVED_SEEN || !info.control) return ALERT_UNALERTED;
  const float d = CMatVector3::Distance(record.position, info.control->GetPlayer().GetPosition());
  return d < kAlertChildSight ? ALERT_SEEN_MERC : ALERT_UNALERTED;
}

// The caller owns the manager and must expect null for a value that is no brain type, such as 8
// (AIORDER_DEFAULT). Militia shares the civilian manager.
std::unique_ptr<CAlertManager> CreateAlertManager(int32_t brainType) {
  switch (brainType) {
    case BRAIN_ATTACKER:
      return std::make_unique<CAlertManagerBuildingAttacker>();
    case BRAIN_BUILDING_DEFENDER:
    case BRAIN_AREA_DEFENDER:
    case BRAIN_SELF_DEFENDER:
      return std::make_unique<CAlertManagerBuildingDefender>();
    case BRAIN_WANDERER:
      return std::make_unique<CAlertManagerWanderer>();
    case BRAIN_MILITIA:
    case BRAIN_CIVILIAN:
      return std::make_unique<CAlertManagerCivilian>();
    case BRAIN_CHILD:
      return std::make_unique<CAlertManagerChild>();
    default:
      return nullptr;
  }
}

// The old level is kept first because the shout, the report and the result compare with it. The
// time comes from the manager's own table: level 9 lasts 60 s for a defender but 5 s for an
// attacker.
bool SetAlertLevel(int32_t level, CAlertManager& manager, CBrainInfo& info, const std::string& cause) {
  const int32_t old = manager.m_level;
  manager.m_level = level;
  manager.m_timer = manager.GetFallback(level).seconds;
  if (info.control) {
    CPlayer& player = info.control->GetPlayer();
    player.SetAlertLevel(level);
    const int32_t shout = GetAlertShout(level);
    // Without the comparison, a soldier in steady contact would shout again at each update, since
    // the same level is set anew each time.
    if (level != old && shout >= 0) {
      CCharacterEvent event;
      InitCharacterEventAtOrigin(event, shout, kAlertShoutDelay);
      CWorldCharacter::PostEvent(player.GetCharacter().events, event);
    }
    if (level != old)
      if (CAIDecisionLog* log = info.control->GetDecisionLog())
        log->OnAlertChanged(player, old, level, cause);
  }
  return old < level;
}

// Sets a level without shout or report. The timer starts at the full time of the row, not at what
// was left of it.
void RestoreAlertLevel(int32_t level, CAlertManager& manager, CBrainInfo& info) {
  manager.m_level = level;
  manager.m_timer = manager.GetFallback(level).seconds;
  if (info.control) info.control->GetPlayer().SetAlertLevel(level);
}

// A fresh item whose kind has event level 3 hints at its owner. At a distance of 40 or more, or
// when the owner is not found, it gives 7; nearer, it gives 8 if the owner is in weapon range and
// 9 if not.
int32_t EvaluateItem(CBrainInfo& info, const CKnowledgeItem& record) {
  // A kind beyond the item kinds (a damaged savegame) signals nothing.
  if (record.kind < 0 || record.kind >= kAlertItemKinds || !info.control) return ALERT_UNALERTED;
  const CPlayer& soldier = info.control->GetPlayer();
  if (GetEventAlertLevel(record.kind) == ALERT_NOTICED_STH && record.age < kAlertRecordAge) {
    if (CMatVector3::Distance(record.position, soldier.GetPosition()) >= kAlertItemNear)
      return ALERT_NEAR_COMBAT;
    const CPlayer* owner = soldier.GetLevel().GetPlayer(record.ownerId);
    if (!owner) return ALERT_NEAR_COMBAT;
    return IsInWeaponRange(owner->GetPosition(), info) ? ALERT_KNOWS_ENEMY_IN_RANGE
                                                       : ALERT_KNOWS_ENEMY_OUT_RANGE;
  }
  // Kind 7 has event level 1 and so never enters the branch above. Its records count at any age,
  // unless the owner's side is allied.
  if (record.kind == kAlertMineKind)
    return GetSideRelation(record.ownerSide, soldier.GetSide()) != RELATION_ALLIED ? ALERT_NOTICED_STH
                                                                                   : ALERT_UNALERTED;
  return ALERT_UNALERTED;
}

bool IsInWeaponRange(const CMatVector3& position, const CBrainInfo& info) {
  if (!info.control) return false;
  const CPlayer& soldier = info.control->GetPlayer();
  const float d = CMatVector3::Distance(soldier.GetPosition(), position);
  if (GetWeaponClass(info) != kAlertWeaponNone) {
    const CItemDescription* weapon = GetWeaponDescription(info);
    const CPerceptionConfig* config = soldier.GetLevel().GetPerceptionConfig();
    const float nearest = GetPerceptionSetting(config, PERC_MIN_VIEW_DISTANCE);
    const float farthest = GetPerceptionSetting(config, PERC_MAX_VIEW_DISTANCE);
    const int32_t perception = soldier.GetCharacter().GetEffectiveValue(kAlertPerception);
    // Perception is a percentage of the way between the two view distances: with 100 and 500, a
    // value of 50 gives 300. A weapon with a best range of 10 reaches 10 * 20 = 200, so the limit
    // would then be 200.
    const float view = nearest + (farthest - nearest) * 0.01f * float(perception);
    return d < std::min(weapon->GetWeapon().bestRange * kAlertRangeFactor, view);
  }
  return d < kAlertUnarmedRange;
}

int32_t GetEventAlertLevel(int32_t eventKind) {
  if (eventKind < 0 || eventKind >= kAlertEventKinds) return ALERT_UNALERTED;
  return kAlertEventLevels[eventKind];
}

// A negative result means no shout. Level 3 has none, so an attacker falling from 11 to 3 stays
// silent and posts 75 only on reaching 1.
int32_t GetAlertShout(int32_t level) {
  switch (level) {
    case ALERT_UNALERTED:
      return 75;
    case ALERT_HEARD_STH:
      return 73;
    case ALERT_KNOWS_ENEMY_OUT_RANGE:
      return 76;
    case ALERT_ENEMY_CONTACT:
      return 74;
    default:
      return -1;
  }
}

}  // namespace Logic::BK
