/*
 * Watches a level step by step and queues remarks as delayed character events when something has
 * changed since the step before. Update compares the hostile count, the villain and the soldiers'
 * health with stored values, then ages the attacker slots that OnShotAt fills. Records are kept by
 * character name and created in UpdateHealth; without one, OnShotAt does nothing.
 * PostCharacterEvent uses the same records to limit sighting remarks, while CreateCombatItemLayout
 * stands apart and builds physics bodies.
 */
#include "game/logic/ai/CHumanReactions.h"

#include <algorithm>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

constexpr int32_t kReactionsEnemiesThinned = 56;
constexpr int32_t kReactionsLastEnemy = 57;
constexpr int32_t kReactionsLastEnemyHurt = 58;
constexpr int32_t kReactionsLastEnemyBadlyHurt = 59;
constexpr int32_t kReactionsManyAttackers = 60;
constexpr int32_t kReactionsFirstEnemy = 61;
constexpr int32_t kReactionsHealthHalf = 62;
constexpr int32_t kReactionsHealthCritical = 63;
constexpr int32_t kReactionsVillainDown = 71;
constexpr int32_t kReactionsVillainDownAfter = 72;
constexpr float kReactionsSecondsPerDay = 86400.0f;

void ReactionsPostRemark(CWorldCharacter& character, int32_t type, float delay) {
  CCharacterEvent e;
  InitCharacterEventAtOrigin(e, type, delay);
  character.events.Post(e);
}

int32_t ReactionsEnemyClassOf(size_t hostile) { return hostile == 0 ? 0 : hostile <= 3 ? 1 : 2; }

}  // namespace

const char* const CHumanReactions::kVillainName = "Sarvessa";

void CMercenaryRecord::RegisterAttacker(int32_t attackerId) {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (attackerIds[i] == attackerId) {
      attackerTimes[i] = 0.0f;
      return;
    }
  }
  // The strict comparisons let a tie fall to the lower slot, so different attackers fill a fresh
  // record in the order 0, 1, 2: after the first shot the times are 0, empty, empty, and slot 1 is
  // next.
  const float t1 = attackerTimes[0], t2 = attackerTimes[1], t3 = attackerTimes[2];
  int32_t slot = 0;
  if (t3 > std::max({t1, t2, -1.0f}))
    slot = 2;
  else if (std::max(t1, -1.0f) < t2)
    slot = 1;
  attackerIds[slot] = attackerId;
  attackerTimes[slot] = 0.0f;
}

// An empty slot holds the largest float and fails the test, so a record with a slot still unused
// gives false for any ordinary window.
bool CMercenaryRecord::AllSlotsWithin(float seconds) const {
  for (float t : attackerTimes)
    if (!(t <= seconds)) return false;
  return true;
}

void CMercenaryRecord::AgeSlots(float dt) {
  for (float& t : attackerTimes)
    if (t != kEmptySlot) t += dt;
}

CMercenaryRecord* CHumanReactions::FindRecord(const std::string& name) {
  auto it = m_records.find(name);
  return it == m_records.end() ? nullptr : it->second.get();
}

CMercenaryRecord& CHumanReactions::GetOrCreateRecord(const std::string& name) {
  // The map owns the record through a pointer, so a returned reference stays valid while other
  // names are added.
  std::unique_ptr<CMercenaryRecord>& slot = m_records[name];
  if (!slot) slot.reset(new CMercenaryRecord());
  return *slot;
}

void CHumanReactions::NotifyComrades(CWorldCharacter& character, CCombat& level, int32_t kind) {
  std::vector<CPlayer*> own;
  level.GetOwnPlayers(own);
  for (CPlayer* p : own)
    if (&p->GetCharacter() != &character) p->GetCharacter().NotifyRelation(character, kind);
}

void CHumanReactions::Update(CCombat& level, float dt) {
  UpdateEnemyClass(level);
  UpdateVillain(level);
  UpdateHealth(level);
  for (auto& [name, record] : m_records) record->AgeSlots(dt);
}

void CHumanReactions::UpdateEnemyClass(CCombat& level) {
  std::vector<CPlayer*> hostile;
  level.GetPlayersByRelation(hostile, 0, 2);
  const int32_t enemyClass = ReactionsEnemyClassOf(hostile.size());
  // Only a fall in class brings a remark. Going from 4 hostiles to 3 takes class 2 to 1 and
  // speaks; 3 to 2 stays in class 1 and is silent. The class starts at 0, so the first count of a
  // level can't trigger one.
  if (enemyClass < m_enemyClass) {
    std::vector<CPlayer*> own;
    level.GetOwnPlayers(own);
    if (!own.empty()) {
      CPlayer* speaker = own.front();
      // Scales a 32-bit draw to an index below the squad size: 0x80000000 with three soldiers
      // gives 1. Without a random source the first soldier speaks.
      if (CBaseRandom* random = level.GetRandom())
        speaker = own[static_cast<size_t>((uint64_t(random->NextU32()) * own.size()) >> 32)];
      int32_t type = enemyClass == 0 ? kReactionsLastEnemy : kReactionsEnemiesThinned;
      // The health tested is the speaker's own, not an enemy's: a ratio of 0.3 gives type 59, 0.5
      // gives 58, and 0.65 or more keeps 57.
      if (type == kReactionsLastEnemy) {
        const float ratio = GetHealthRatio(speaker->GetCharacter());
        if (ratio < 0.4f)
          type = kReactionsLastEnemyBadlyHurt;
        else if (ratio < 0.65f)
          type = kReactionsLastEnemyHurt;
      }
      ReactionsPostRemark(speaker->GetCharacter(), type, kEventDelay);
    }
  }
  m_enemyClass = enemyClass;
}

void CHumanReactions::UpdateVillain(CCombat& level) {
  // The name is looked up on the first update only. A villain not found then counts as absent for
  // good; one that is found is followed by id, so its later removal from the level counts as its
  // fall.
  if (m_villainState == kVillainUnknown) {
    const CPlayer* villain = level.GetPlayerByName(kVillainName);
    m_villainState = villain ? kVillainTracked : kVillainAbsent;
    m_villainId = villain ? villain->GetId() : -1;
  }
  if (m_villainState != kVillainTracked) return;
  const CPlayer* villain = level.GetPlayer(m_villainId);
  if (villain && villain->IsActive() && (villain->GetCharacter().flags & CHARFLAG_DEAD) == 0) return;
  // Set before anything is posted or unlocked, so the whole reaction runs once even when there is
  // no network object.
  m_villainState = kVillainHandled;
  // The mercenaries speak in turn: every one's first remark, then every one's second.
  std::vector<CPlayer*> own;
  level.GetOwnPlayers(own);
  // The delay runs on through both rounds so that no two remarks overlap in start time: three
  // mercenaries speak at 0.2, 4.2 and 8.2, then again at 12.2, 16.2 and 20.2.
  float delay = kEventDelay;
  for (int32_t type : {kReactionsVillainDown, kReactionsVillainDownAfter}) {
    for (CPlayer* p : own) {
      ReactionsPostRemark(p->GetCharacter(), type, delay);
      delay += kSpeakerGap;
    }
  }
  CNetwork* network = level.GetNetwork();
  if (!network) return;
  const uint32_t* clock = level.GetWorldClock();
  // The limit is 15 days on the world clock, that is, fewer than 1296000 seconds.
  if (clock && float(*clock) / kReactionsSecondsPerDay < 15.0f) network->UnlockAchievement(0);
  const CGameOptions* options = level.GetSector() ? level.GetSector()->GetOptions() : nullptr;
  if (options && options->difficulty == 1) network->UnlockAchievement(53);
  if (options && options->presentationOption) network->UnlockAchievement(52);
  network->UnlockAchievement(34);
}

void CHumanReactions::UpdateHealth(CCombat& level) {
  std::vector<CPlayer*> own;
  level.GetOwnPlayers(own);
  for (CPlayer* p : own) {
    CWorldCharacter& c = p->GetCharacter();
    const float ratio = GetHealthRatio(c);
    CMercenaryRecord* record = FindRecord(c.name);
    // The first sight of a mercenary only stores its ratio, so one that enters the level already
    // hurt makes no remark about it.
    if (!record) {
      if (p->GetSide() == 0) GetOrCreateRecord(c.name).healthRatio = ratio;
      continue;
    }
    // A remark needs the ratio to cross the threshold between two updates. A drop from 0.6 to 0.1
    // posts both remarks, and healing back to 0.5 or above arms the first one again.
    if (ratio < 0.5f && record->healthRatio >= 0.5f)
      ReactionsPostRemark(c, kReactionsHealthHalf, kEventDelay);
    if (ratio < 0.15f && record->healthRatio >= 0.15f)
      ReactionsPostRemark(c, kReactionsHealthCritical, kEventDelay);
    record->healthRatio = ratio;
  }
}

void CHumanReactions::OnShotAt(int32_t attackerId, CPlayer& target) {
  if (target.GetSide() != 0) return;
  CMercenaryRecord* record = FindRecord(target.GetCharacter().name);
  if (!record) return;
  // Registering comes before the test so that this shot counts. With three attackers at 0, 1 and
  // 2.5 s the slots read about 2.5, 1.5 and 0, all within the 3 s window.
  record->RegisterAttacker(attackerId);
  if (record->AllSlotsWithin(kAttackerWindow))
    ReactionsPostRemark(target.GetCharacter(), kReactionsManyAttackers, kEventDelay);
}

float GetHealthRatio(const CWorldCharacter& character) {
  // The lower bound of 1 keeps a Strength of zero or less from dividing by zero or turning the
  // sign.
  return character.health / float(std::max(1, character.values[CHARVAL_STRENGTH]));
}

void PostCharacterEvent(CWorldCharacter& character, CHumanReactions* reactions, CCombat* level,
                        const CCharacterEvent& event) {
  if (character.GetSide() != 0 || !level) {
    character.events.Post(event);
    return;
  }
  // The event goes into the character's own queue first; its comrades are told at once rather than
  // through their queues.
  if (event.type == 4 || event.type == 45) {
    character.events.Post(event);
    CHumanReactions::NotifyComrades(character, *level, event.type == 4 ? 3 : 4);
    return;
  }
  // The remark is settled before the check on recent sightings below, so a sighting that ends up
  // unreported can still bring it.
  if (event.type == 8) {
    // Once per mercenary for the whole level: the record lives as long as the level.
    if (CMercenaryRecord* record = reactions ? reactions->FindRecord(character.name) : nullptr) {
      if (!record->commented) {
        record->commented = true;
        CCharacterEvent comment;
        InitCharacterEvent(comment, kReactionsFirstEnemy, event.position, CHumanReactions::kEventDelay);
        character.events.Post(comment);
      }
    }
    // The event's value is the id of the spotted soldier. If the human side's knowledge has it as
    // seen no more than 40 ago, the event is dropped.
    const CKnowledgePlayer* seen = level->GetHumanKnowledge().FindPlayer(event.value);
    if (seen && seen->kind == PERCEIVED_SEEN && seen->age <= 40.0f) return;
  }
  character.events.Post(event);
}

CPskActorLayout* CreateCombatItemLayout(int32_t kind) {
  if (!g_pPskMain || (kind != 2 && kind != 6)) return nullptr;
  // Smoke gets a body without friction or bounce and with almost no mass, a sphere rather than the
  // grenade's capsule.
  const bool smoke = kind == 2;
  CPskMaterial* material = g_pPskMain->CreateMaterial(smoke ? "smokesphere" : "grenade");
  material->SetStaticFriction(smoke ? 0.0f : 0.3f, -1);
  material->SetDynamicFriction(smoke ? 0.0f : 0.1f, -1);
  material->SetRestitution(smoke ? 0.0f : 0.2f);
  material->Apply();
  CPskActorLayout* layout =
      g_pPskMain->CreateActorLayout(smoke ? "smokesphere" : "grenade", smoke, false, smoke ? 5 : 1);
  if (!layout) return nullptr;
  if (smoke) {
    layout->AddSphere(material, 8.0f, CMatMatrix43());
    layout->SetMass(0.0001f);
  } else {
    layout->AddCapsule(material, 0.5f, 1.0f, CMatMatrix43());
    layout->SetMass(10.0f);
  }
  return layout;
}

}  // namespace Logic::BK
