/*
 * Keeps what a side or a single soldier remembers of other soldiers and of combat items, together
 * with timers that count the seconds since each sort of event. Records enter through UpdatePlayer,
 * UpdateItem and HandleEvent, which decide whether news replaces what is known, and Update ages
 * them. The human variant gathers the perception of the soldiers allied with side 0 and reports
 * changes to the level; the AI variant merges one soldier's perception, takes over what nearby
 * allies know and scores the enemies for his decisions. Searches hand out pointers into the record
 * lists, so such a pointer must not be kept across a call that adds or removes records.
 */
#include "game/logic/tactical/CKnowledge.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/tactical/CPlayerPose.h"

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CTargetChoice.h"

namespace Logic::BK {

namespace {
// Item kinds whose records age out after 5 s.
constexpr bool kKnowledgeItemExpires[ITEMKIND_COUNT] = {true,  false, true,  true, true, true, true,
                                                        false, true,  false, true, true, false};
// Item kinds that an event hands on to UpdateItem.
constexpr bool kKnowledgeItemRecorded[ITEMKIND_COUNT] = {true, true, false, false, true,  true, true,
                                                         true, true, false, false, false, false};
// Item kinds that reveal their owner to the soldier that noticed them: impacts, grenades, missiles.
constexpr bool kKnowledgeItemRevealsOwner[ITEMKIND_COUNT] = {true,  false, false, false, false, false, true,
                                                             false, true,  false, false, false, false};
constexpr int32_t kKnowledgeSideCount = 7;   // sides 0..5 and 6, none
constexpr int32_t kKnowledgeItemKinds = 14;  // kinds 0..12 and 13, none
// A 4-byte tag and a 2-byte version stand in front of each saved record.
constexpr uint32_t kKnowledgeRecordHeader = 6;
// Size of an item body without the perception kind, which version 2 added. Load needs the smaller
// size, or its count check could refuse a file of older records.
constexpr uint32_t kKnowledgeItemBodyV1 = 41;

constexpr uint32_t kKnowledgeDownFlags = CHARFLAG_DEAD | CHARFLAG_DYING;
constexpr float kKnowledgeShareDistance = 75.0f;

// The upper bound is exclusive, so a caller that accepts a "none" value passes a count one larger.
bool KnowledgeInTable(int32_t value, int32_t count) { return value >= 0 && value < count; }

void WriteKnowledgeVector(CBaseStreamOut& out, const CMatVector3& v) { out << v.x << v.y << v.z; }

// No level reaches a million units from its origin; a saved place beyond, or not a number at all, would only
// make every distance test fail silently.
constexpr float kKnowledgeCoordinateLimit = 1.0e6f;
// NaN compares false with everything, so the <= tests refuse it along with the infinities; exactly
// one million still passes.
bool IsKnowledgePlace(const CMatVector3& v) {
  return std::fabs(v.x) <= kKnowledgeCoordinateLimit && std::fabs(v.y) <= kKnowledgeCoordinateLimit &&
         std::fabs(v.z) <= kKnowledgeCoordinateLimit;
}
// Just finite components are asked for; the length is not checked.
bool IsKnowledgeDirection(const CMatVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
void ReadKnowledgeVector(CBaseStreamIn& in, CMatVector3& v) { in >> v.x >> v.y >> v.z; }

// The tag and version in front of a record; false for another tag or a cut header.
bool ReadKnowledgeHeader(CBaseStreamIn& in, uint32_t expectedTag, uint16_t& version) {
  uint32_t tag = 0;
  in >> tag >> version;
  return !in.HasFailed() && tag == expectedTag;
}

// Reads the fields in the order in which Save writes them. On false the record may be half filled,
// and Load drops it.
bool ReadKnowledgePlayerBody(CBaseStreamIn& in, CKnowledgePlayer& r) {
  in >> r.observer >> r.aiValue1 >> r.aiValue2 >> r.observedId;
  ReadKnowledgeVector(in, r.position);
  in >> r.stance;
  ReadKnowledgeVector(in, r.facing);
  in >> r.certainty >> r.kind >> r.age >> r.side >> r.alertLevel >> r.flags;
  if (in.HasFailed()) return false;
  // Side 6 and PERCEIVED_NONE pass as valid "none" values. The alert level is an index into the
  // timers later on, so it is bounded here.
  if (!KnowledgeInTable(r.side, kKnowledgeSideCount) ||
      !KnowledgeInTable(r.alertLevel, CPlayer::kAlertLevelCount) ||
      !KnowledgeInTable(r.kind, PERCEIVED_NONE + 1) || !IsKnowledgePlace(r.position) ||
      !IsKnowledgeDirection(r.facing))
    return false;
  // The place is kept as it was stored: grounding it again would move a soldier remembered on a step or a
  // slope, and a loaded game would no longer save what it read.
  return true;
}

bool ReadKnowledgeItemBody(CBaseStreamIn& in, uint16_t version, CKnowledgeItem& r) {
  in >> r.observer >> r.ownerId >> r.kind >> r.itemId;
  ReadKnowledgeVector(in, r.position);
  in >> r.age >> r.ownerSide >> r.concealed >> r.certainty;
  // A version 1 record has no perception kind and counts as seen.
  r.perceptionKind = PERCEIVED_SEEN;
  if (version >= 2) in >> r.perceptionKind;
  if (in.HasFailed()) return false;
  // Kind 13, none, is accepted although the item tables end at 12. Code that indexes by kind
  // therefore tests against ITEMKIND_COUNT first, as HandleEvent and Update do.
  return KnowledgeInTable(r.kind, kKnowledgeItemKinds) &&
         KnowledgeInTable(r.ownerSide, kKnowledgeSideCount) &&
         KnowledgeInTable(r.perceptionKind, PERCEIVED_NONE + 1) && IsKnowledgePlace(r.position);
}

}  // namespace

// Takes a snapshot of the soldier as he is now, with age 0. The heading becomes a flat direction:
// 0 gives (1, 0, 0) and a quarter turn gives (0, 0, 1).
CKnowledgePlayer::CKnowledgePlayer(int32_t observerId, const CPlayer& soldier,
                                   const CPerceptionResult& result)
    : observer(observerId),
      observedId(soldier.GetId()),
      position(soldier.GetGroundPosition()),
      stance(soldier.GetStance()),
      facing(std::cos(soldier.GetHeading()), 0.0f, std::sin(soldier.GetHeading())),
      certainty(result.certainty),
      kind(result.kind),
      age(0.0f),
      side(soldier.GetSide()),
      alertLevel(soldier.GetAlertLevel()),
      flags(soldier.GetCharacter().flags) {}

CKnowledgeItem::CKnowledgeItem(int32_t observerId, const CCombatItem& item, const CPerceptionResult& result)
    : observer(observerId),
      ownerId(item.GetOwnerId()),
      kind(item.GetKind()),
      itemId(item.GetId()),
      position(item.GetPosition()),
      ownerSide(item.GetOwnerSide()),
      concealed(item.camouflage > 0.0f),
      certainty(result.certainty),
      perceptionKind(result.kind) {}

CKnowledge::CKnowledge(int32_t side, int32_t ownerId, CCombat* level)
    : CFileObject(kTagKnowledge, GetFileObjectVersion(kTagKnowledge)),
      m_side(side),
      m_ownerId(ownerId),
      m_level(level) {
  // Puts the timers at their limit, so that a new object does not look as if something had just
  // happened.
  Reset();
}

// Each list is preceded by its count, and each record carries its own tag and version so that the
// record formats can change separately. The order of fields must match the Read functions above.
// The fallen allies are not written.
bool CKnowledge::Save(CBaseStreamOut& out) {
  out << uint32_t(kTimerCount);
  for (float t : m_timers) out << t;
  out << uint32_t(m_players.size());
  for (const CKnowledgePlayer& r : m_players) {
    out << kTagKnowledgePlayer << GetFileObjectVersion(kTagKnowledgePlayer);
    out << r.observer << r.aiValue1 << r.aiValue2 << r.observedId;
    WriteKnowledgeVector(out, r.position);
    out << r.stance;
    WriteKnowledgeVector(out, r.facing);
    out << r.certainty << r.kind << r.age << r.side << r.alertLevel << r.flags;
  }
  out << uint32_t(m_items.size());
  for (const CKnowledgeItem& r : m_items) {
    out << kTagKnowledgeItem << GetFileObjectVersion(kTagKnowledgeItem);
    out << r.observer << r.ownerId << r.kind << r.itemId;
    WriteKnowledgeVector(out, r.position);
    out << r.age << r.ownerSide << r.concealed << r.certainty << r.perceptionKind;
  }
  return true;
}

// Appends to the lists without clearing them, so it expects an empty object. Each count is tested
// against the smallest size of its entries before the loop, which stops a damaged count from
// driving it. On false, the records read so far remain in the lists.
bool CKnowledge::Load(CBaseStreamIn& in, uint16_t) {
  uint32_t timerCount = 0;
  in >> timerCount;
  if (!in.CanHold(timerCount, 4)) return false;
  for (uint32_t i = 0; i < timerCount; ++i) {
    float value = 0.0f;
    in >> value;
    // Surplus timers are read and dropped to keep the stream in step; with fewer than kTimerCount,
    // the remaining ones keep their values.
    if (i < static_cast<uint32_t>(kTimerCount)) m_timers[i] = value;
  }
  uint32_t playerCount = 0;
  in >> playerCount;
  if (!in.CanHold(playerCount, kKnowledgeRecordHeader + kPlayerBodySize)) return false;
  for (uint32_t i = 0; i < playerCount; ++i) {
    uint16_t version = 0;
    CKnowledgePlayer r;
    if (!ReadKnowledgeHeader(in, kTagKnowledgePlayer, version) || !ReadKnowledgePlayerBody(in, r))
      return false;
    m_players.push_back(r);
  }
  uint32_t itemCount = 0;
  in >> itemCount;
  if (!in.CanHold(itemCount, kKnowledgeRecordHeader + kKnowledgeItemBodyV1)) return false;
  for (uint32_t i = 0; i < itemCount; ++i) {
    uint16_t version = 0;
    CKnowledgeItem r;
    if (!ReadKnowledgeHeader(in, kTagKnowledgeItem, version) || !ReadKnowledgeItemBody(in, version, r))
      return false;
    m_items.push_back(r);
  }
  return true;
}

void CKnowledge::Reset() {
  m_players.clear();
  m_items.clear();
  m_fallenAllies.clear();
  for (float& t : m_timers) t = kTimerLimit;
}

// Merges one record and returns the kind that was known before, or PERCEIVED_NONE for a newly
// added soldier and for the owner himself. The return value tells nothing about whether the stored
// record was replaced; CKnowledgeAI uses it to tell news from repetition.
int32_t CKnowledge::UpdatePlayer(const CKnowledgePlayer& n) {
  if (n.observedId == m_ownerId) return PERCEIVED_NONE;
  if (GetSideRelation(m_side, n.side) == 0 && n.kind == PERCEIVED_SEEN) {
    if (n.flags & (CHARFLAG_DEAD | CHARFLAG_DYING)) {
      AddFallenAlly(n.observedId);
    } else if (n.alertLevel >= 0 && n.alertLevel <= 11) {
      // Slots 0 to 12 belong to the item kinds and 13 to 24 to the alert levels. A soldier seen at
      // level 2 with age 1.5 lowers slot 15 to 1.5, unless it is already smaller.
      float& timer = m_timers[13 + n.alertLevel];
      if (n.age < timer) timer = n.age;
    }
  }
  CKnowledgePlayer* e = FindPlayer(n.observedId);
  if (!e) {
    m_players.push_back(n);
    return PERCEIVED_NONE;
  }
  const int32_t old = e->kind;
  // Within the same kind the younger record wins: a sighting aged 1 replaces one aged 4, while an
  // equal age changes nothing.
  bool replace = e->kind == n.kind && e->age > n.age;
  // A noise displaces a sighting just when the sighting is older than 10 s and the noise younger
  // than that. A body once seen is not displaced by a noise.
  if (e->kind == PERCEIVED_SEEN && n.kind == PERCEIVED_HEARD && e->age > 10.0f && n.age < 10.0f &&
      !(e->flags & CHARFLAG_DEAD))
    replace = true;
  // A sighting under 5 s old beats a noise even if the noise is more recent.
  if (e->kind == PERCEIVED_HEARD && n.kind == PERCEIVED_SEEN && n.age < 5.0f) replace = true;
  // The first news of a death is taken over whatever the kinds and ages say.
  if (((n.flags & CHARFLAG_DEAD) && !(e->flags & CHARFLAG_DEAD)) || replace) {
    *e = n;
    // The scores start again from 0 with the new contents, until UpdateThreatScores and
    // UpdateProximityScores compute them anew.
    e->aiValue1 = e->aiValue2 = 0.0f;
  }
  return old;
}

// An item already known is overwritten without comparing ages, so the last caller wins. True means
// that the item is new here.
bool CKnowledge::UpdateItem(const CKnowledgeItem& record) {
  if (CKnowledgeItem* e = FindItemRecord(record.itemId)) {
    *e = record;
    return false;
  }
  m_items.push_back(record);
  return true;
}

// Applies one noticed item to the target: it lowers the timer of the kind, may reveal the owner,
// and stores the record if the kind is one that is kept. The timer moves even for kinds that are
// not stored. The range test comes first because the kind indexes three tables.
void CKnowledge::HandleEvent(CKnowledge& target, const CKnowledgeItem& r) {
  if (r.kind < 0 || r.kind >= ITEMKIND_COUNT) return;
  target.m_timers[r.kind] = std::min(target.m_timers[r.kind], r.age);
  // The draw is taken only when the owner itself noticed a fresh item of a revealing kind.
  if (kKnowledgeItemRevealsOwner[r.kind] && r.observer == target.m_ownerId && r.age < 0.5f &&
      target.m_level && target.m_level->GetRandom() &&
      target.m_level->GetRandom()->NextRange(0.0f, 100.0f) < r.certainty) {
    // With a certainty of 60, a draw below 60 gets here. The owner is entered from his present
    // state, as seen with full certainty, and not at the place of the item.
    if (CPlayer* shooter = target.m_level->FindPlayer(r.ownerId))
      target.UpdatePlayer(CKnowledgePlayer(target.m_ownerId, *shooter, {100.0f, PERCEIVED_SEEN}));
  }
  if (kKnowledgeItemRecorded[r.kind]) target.UpdateItem(r);
}

// Passes on the source's soldiers except those of the target's own side, where sides 0 and 1 count
// as one. Items go through HandleEvent, so they affect the target's timers as well.
void CKnowledge::ShareKnowledge(CKnowledge& target, const CKnowledge& source, bool shareItems) {
  for (const CKnowledgePlayer& r : source.m_players) {
    if (r.side == target.m_side || (target.m_side == 0 && r.side == 1) || (target.m_side == 1 && r.side == 0))
      continue;
    target.UpdatePlayer(r);
  }
  if (!shareItems) return;
  for (const CKnowledgeItem& r : source.m_items) HandleEvent(target, r);
}

// Appends to the list without clearing it. A remembered mine that the level no longer finds is
// left out, though its record stays.
void CKnowledge::CollectKnownMines(std::vector<CCombatItem*>& out) const {
  if (!m_level) return;
  for (const CKnowledgeItem& r : m_items) {
    if (r.kind != ITEMKIND_MINE || r.itemId <= 0) continue;
    if (CCombatItem* mine = m_level->GetCombatItem(r.itemId)) out.push_back(mine);
  }
}

void CKnowledge::Update(float dt) {
  for (float& t : m_timers) t = std::min(kTimerLimit, t + dt);
  for (CKnowledgePlayer& p : m_players) {
    // A body that was seen does not age, so its record stays as fresh as when it was made.
    if (p.kind == PERCEIVED_SEEN && (p.flags & CHARFLAG_DEAD)) continue;
    p.age += dt;
  }
  for (size_t i = 0; i < m_items.size();) {
    CKnowledgeItem& r = m_items[i];
    r.age += dt;
    const bool expires = r.kind >= 0 && r.kind < ITEMKIND_COUNT && kKnowledgeItemExpires[r.kind];
    // An item aged exactly 5 s is still kept. Kinds that do not expire stay until Reset.
    if (r.age > 5.0f && expires) {
      r = m_items.back();  // the last record takes its place and is processed next
      // When the expired record is itself the last, the copy above changes nothing and this
      // removes it.
      m_items.pop_back();
      continue;
    }
    ++i;
  }
}

CKnowledgePlayer* CKnowledge::FindPlayer(int32_t characterId) {
  for (CKnowledgePlayer& p : m_players)
    if (p.observedId == characterId) return &p;
  return nullptr;
}

CKnowledgeItem* CKnowledge::FindItemRecord(int32_t itemId) {
  for (CKnowledgeItem& r : m_items)
    if (r.itemId == itemId) return &r;
  return nullptr;
}

// False for a soldier already listed, which lets MergePerception react once to each fallen ally.
bool CKnowledge::AddFallenAlly(int32_t characterId) {
  for (int32_t id : m_fallenAllies)
    if (id == characterId) return false;
  m_fallenAllies.push_back(characterId);
  return true;
}

// The level hears of each record before it is merged, whether or not it is news; the AI variant
// reports news alone, and after merging.
int32_t CKnowledgeHuman::UpdatePlayer(const CKnowledgePlayer& record) {
  if (m_level) m_level->OnPlayerNoticed(record, true);
  return CKnowledge::UpdatePlayer(record);
}

// The base must run first, since its result tells whether the item is new. A concealed item is
// thus reported on its first notice and not on repeats.
bool CKnowledgeHuman::UpdateItem(const CKnowledgeItem& record) {
  const bool added = CKnowledge::UpdateItem(record);
  if (added && record.concealed && m_level) m_level->OnItemNoticed(record);
  return added;
}

void CKnowledgeHuman::EnterSoldier(CPlayer& soldier) {
  // The observer -1 stands for no particular soldier.
  UpdatePlayer(CKnowledgePlayer(-1, soldier, {100.0f, PERCEIVED_SEEN}));
}

// Enters the allied soldiers and their perception first, then corrects the flags, and ages the
// records last. The flags must come before the ageing because a body that was seen no longer ages.
void CKnowledgeHuman::Update(float dt, CCombat& level, bool calm) {
  for (const auto& [id, soldier] : level.GetPlayers()) {
    if (!soldier->IsActive() || GetSideRelation(soldier->GetSide(), 0) != RELATION_ALLIED) continue;
    EnterSoldier(*soldier);
    if (CPlayerPerception* perception = soldier->GetPerception()) {
      ShareKnowledge(*this, perception->GetKnowledge(), true);
      // Side 0's perception is emptied after sharing, so that the same records are not merged
      // again in the next step. That of other allied sides is left as it is.
      if (soldier->GetSide() == 0) perception->GetKnowledge().Reset();
    }
  }
  // While calm lasts, active neutral soldiers are entered as seen without anyone having to notice
  // them.
  if (calm) {
    for (const auto& [id, soldier] : level.GetPlayers())
      if (soldier->IsActive() && GetSideRelation(soldier->GetSide(), 0) == RELATION_NEUTRAL)
        EnterSoldier(*soldier);
  }
  for (CKnowledgePlayer& r : m_players) {
    // Death or removal is noticed for sightings under 10 s old; an older record keeps the flags it
    // was remembered with.
    if (r.age >= 10.0f || r.kind != PERCEIVED_SEEN) continue;
    CPlayer* soldier = level.GetPlayer(r.observedId);
    if (soldier && (!soldier->IsActive() || (soldier->GetCharacter().flags & CHARFLAG_DEAD)))
      r.flags = soldier->GetCharacter().flags;
  }
  // The states before ageing are needed to find the records whose status changes in this very
  // step.
  const std::vector<CKnowledgePlayer> before = m_players;
  CKnowledge::Update(dt);
  // Ageing keeps the records in place, so the copy lines up with the list.
  for (size_t i = 0; i < before.size() && i < m_players.size(); ++i) {
    const CKnowledgePlayer& r = m_players[i];
    if (r.side == 0 || r.side == 1) continue;
    const int32_t oldStatus = CKnowledgeAI::GetStatus(before[i]);
    // Reported when the status number rises through ageing, so a record that stays at one status
    // is not reported again in each step.
    if (oldStatus < CKnowledgeAI::GetStatus(r)) level.ReportPlayerSighting(oldStatus, r);
  }
}

// Returns 0 for a soldier to be shown fully, otherwise the status of his record, or PERCEIVED_NONE
// when nothing is known of him. Sides 0 and 1 count as shown; the second side test, on the record,
// covers a soldier the level no longer finds.
int32_t CKnowledgeHuman::GetVisibility(int32_t characterId, bool hideUnseen) {
  if (!hideUnseen) return 0;
  CPlayer* soldier = m_level ? m_level->GetPlayer(characterId) : nullptr;
  if (soldier && (soldier->GetSide() == 0 || soldier->GetSide() == 1)) return 0;
  const CKnowledgePlayer* r = FindPlayer(characterId);
  if (r && (r->side == 0 || r->side == 1)) return 0;
  return r ? CKnowledgeAI::GetStatus(*r) : PERCEIVED_NONE;
}

// Seconds for which an own sighting counts as present contact, the inverse of the range factor:
// 0.5 gives 2 s. Without a perception, or with a factor of zero or below, it is 1 s.
float CKnowledgeAI::GetOwnSightingHold() const {
  const CPlayer* soldier = GetSoldier();
  const CPlayerPerception* perception = soldier ? soldier->GetPerception() : nullptr;
  const float rate = perception ? perception->GetRangeFactor() : 1.0f;
  return rate > 0.0f ? 1.0f / rate : 1.0f;
}

int32_t CKnowledgeAI::UpdatePlayer(const CKnowledgePlayer& record) {
  // A soldier who saw the enemy himself within his last perception pass still has contact when an ally's
  // fresher record of the same enemy arrives: the ally's record moves the position on, the observer stays.
  const CKnowledgePlayer* own = record.observer != m_ownerId ? FindPlayer(record.observedId) : nullptr;
  // Must be settled before the merge, which may overwrite the observer and age that own points to.
  const bool keepObserver =
      own && own->observer == m_ownerId && own->kind == PERCEIVED_SEEN && own->age < GetOwnSightingHold();
  const int32_t result = CKnowledge::UpdatePlayer(record);
  if (keepObserver)
    if (CKnowledgePlayer* kept = FindPlayer(record.observedId)) kept->observer = m_ownerId;
  // News is a soldier unknown until now, or one who was not known by sight and is now seen. What
  // allies pass on is not reported, as the observer must be the owner.
  const bool news = result == PERCEIVED_NONE || (result != PERCEIVED_SEEN && record.kind == PERCEIVED_SEEN);
  if (news && record.observer == m_ownerId && m_level) m_level->OnPlayerNoticed(record, false);
  return result;
}

}  // namespace Logic::BK

namespace Logic::BK {

// Null without a level or when the level does not find the owner; a result that is not null
// therefore proves that m_level is set.
CPlayer* CKnowledgeAI::GetSoldier() const { return m_level ? m_level->GetPlayer(m_ownerId) : nullptr; }

// Moves a soldier's perception into his lasting knowledge and then empties it. An ally in the
// perception is not recorded; he serves as the occasion to take over what his own control knows.
void CKnowledgeAI::MergePerception(CKnowledge& perception, const CAIArmyController* controller) {
  // The smaller time is the more recent event.
  for (int i = 0; i < kTimerCount; ++i) m_timers[i] = std::min(m_timers[i], perception.GetTimer(i));
  for (int32_t id : perception.GetFallenAllies()) {
    if (AddFallenAlly(id)) {
      // Slot 25 follows the 13 item slots and 12 alert slots, and holds the time since a newly
      // found fallen ally.
      m_timers[25] = 0.0f;
      break;  // further new ones come with later merges
    }
  }
  CPlayer* soldier = GetSoldier();
  for (const CKnowledgePlayer& r : perception.GetPlayers()) {
    const bool ownSide = r.side == m_side || (r.side == 0 && m_side == 1) || (r.side == 1 && m_side == 0);
    if (!ownSide) {
      UpdatePlayer(r);
      continue;
    }
    if ((r.flags & CHARFLAG_DEAD) || !controller || !soldier || !m_level) continue;
    const CPlayerControlAI* control = controller->GetControl(r.observedId);
    CPlayer* ally = m_level->GetPlayer(r.observedId);
    // The owner's own knowledge is left out, since sharing would walk the same list that it
    // updates.
    if (!control || !ally || &control->GetKnowledge() == this) continue;
    // Allies 75 units or further apart share nothing. Items are not passed on this way.
    if ((ally->GetGroundPosition() - soldier->GetGroundPosition()).Length() < kKnowledgeShareDistance)
      ShareKnowledge(*this, control->GetKnowledge(), false);
  }
  for (const CKnowledgeItem& r : perception.GetItems()) HandleEvent(*this, r);
  perception.Reset();
}

// Rates each living hostile by nearness within the enemy's own engagement range and by freshness
// over 6 s. At distance 30 with range 60 and age 3 the score is 0.5 * 0.5 = 0.25. The others get
// -1, which FindTopThreat takes as "no candidate".
void CKnowledgeAI::UpdateThreatScores() {
  CPlayer* soldier = GetSoldier();
  for (CKnowledgePlayer& r : m_players) {
    r.aiValue1 = -1.0f;
    if (!soldier || (r.flags & kKnowledgeDownFlags) || GetSideRelation(m_side, r.side) != RELATION_HOSTILE)
      continue;
    const float d = (r.position - soldier->GetGroundPosition()).Length();
    const CPlayer* known = m_level->GetPlayer(r.observedId);
    const float range = known ? GetEngagementRange(*known) : 10.0f;
    // The floor of 1 under the range keeps the division defined.
    r.aiValue1 = (1.0f - std::clamp(d / std::max(1.0f, range), 0.0f, 1.0f)) *
                 (1.0f - std::clamp(r.age, 0.0f, 6.0f) / 6.0f);
  }
}

// Like the threat score, but measured by the owner's own engagement range and fading over 4 s,
// with 0 for records that do not count. At distance 15 with range 60 and age 1 it is 0.75 * 0.75 =
// 0.5625.
void CKnowledgeAI::UpdateProximityScores() {
  CPlayer* soldier = GetSoldier();
  for (CKnowledgePlayer& r : m_players) {
    r.aiValue2 = 0.0f;
    if (!soldier || (r.flags & kKnowledgeDownFlags) || r.age > 4.0f ||
        GetSideRelation(m_side, r.side) != RELATION_HOSTILE)
      continue;
    const float d = (r.position - soldier->GetGroundPosition()).Length();
    const float range = GetEngagementRange(*soldier);
    r.aiValue2 = (1.0f - std::clamp(d / std::max(1.0f, range), 0.0f, 1.0f)) *
                 (1.0f - std::clamp(r.age, 0.0f, 4.0f) * 0.25f);
  }
}

// Lets a well-noticed soldier be followed for a short while: records with a certainty of at least
// 40 and under 3 s old take the live place, stance and facing. Their age is left alone, so this
// ends unless he is noticed again.
void CKnowledgeAI::RefreshPositions() {
  if (!m_level) return;
  for (CKnowledgePlayer& r : m_players) {
    if (r.certainty < 40.0f || r.age >= 3.0f) continue;
    const CPlayer* live = m_level->GetPlayer(r.observedId);
    if (!live) continue;
    CPlayerPose pose;
    pose.InitFromPlayer(*live);
    r.position = pose.GetPosition();
    r.stance = pose.GetStance();
    r.facing = pose.GetFacing();
  }
}

// Relies on scores from UpdateThreatScores. A score of 0 still qualifies, the earlier record wins
// a tie, and the result is null if all stand at -1.
CKnowledgePlayer* CKnowledgeAI::FindTopThreat() {
  CKnowledgePlayer* best = nullptr;
  for (CKnowledgePlayer& r : m_players)
    if (r.aiValue1 > -1.0f && (!best || r.aiValue1 > best->aiValue1)) best = &r;
  return best;
}

// Looks at age alone, so allies and the fallen can be returned too; records of an hour or more are
// passed over.
CKnowledgePlayer* CKnowledgeAI::FindFreshest() {
  CKnowledgePlayer* best = nullptr;
  for (CKnowledgePlayer& r : m_players)
    if (r.age < 3600.0f && (!best || r.age < best->age)) best = &r;
  return best;
}

void CKnowledgeAI::CollectPlayers(const CMatVector3& position, float maxAge, float maxDistance,
                                  int32_t filterSide, int32_t filterRelation,
                                  std::vector<CKnowledgePlayer*>& out) {
  for (CKnowledgePlayer& r : m_players) {
    if (r.flags & kKnowledgeDownFlags) continue;
    // A relation of 3 or a side of 6 switches the side filter off.
    if (filterRelation != 3 && filterSide != 6 && GetSideRelation(filterSide, r.side) != filterRelation)
      continue;
    if (r.age >= maxAge || (r.position - position).Length() >= maxDistance) continue;
    out.push_back(&r);
  }
}

// The straight distance narrows the choice before the path queries. Null when the soldier has no
// agent or no candidate has a path.
CKnowledgePlayer* CKnowledgeAI::FindNearestByPath(float maxAge, float maxDistance, int32_t filterSide,
                                                  int32_t filterRelation) {
  CPlayer* soldier = GetSoldier();
  if (!soldier || !soldier->GetAgent()) return nullptr;
  std::vector<CKnowledgePlayer*> candidates;
  CollectPlayers(soldier->GetGroundPosition(), maxAge, maxDistance, filterSide, filterRelation, candidates);
  CKnowledgePlayer* best = nullptr;
  float bestLength = 0.0f;
  for (CKnowledgePlayer* r : candidates) {
    const float length = Navigation::CNavMoveEntity::GetPathLengthTo(*soldier->GetAgent(), r->position);
    // FLT_MAX marks a place without a usable path.
    if (length == FLT_MAX) continue;
    if (!best || length < bestLength) {
      best = r;
      bestLength = length;
    }
  }
  return best;
}

// Returns the first match in list order, not the nearest grenade. Age and distance are tested
// before the visibility query, which needs some part of the soldier to be visible from the
// grenade's place.
const CKnowledgeItem* CKnowledgeAI::FindThreateningGrenade() {
  CPlayer* soldier = GetSoldier();
  if (!soldier) return nullptr;
  CPlayerPose pose;
  pose.InitFromPlayer(*soldier);
  for (const CKnowledgeItem& r : m_items) {
    if (r.kind != ITEMKIND_GRENADE || r.age >= 3.0f) continue;
    if ((r.position - soldier->GetGroundPosition()).Length() >= 60.0f) continue;
    float fraction = 0.0f;
    CMatVector3 mean;
    GetVisibleFraction(CRaycast::RAY_EYES, r.position, pose, 5, fraction, mean, r.itemId, 1);
    if (fraction > 0.0f) return &r;
  }
  return nullptr;
}

// Asks whether a known living hostile could hit the soldier, not whether a shot was fired. Records
// must be under 3 s old and nearer than 150 units.
bool CKnowledgeAI::IsUnderFire() {
  CPlayer* soldier = GetSoldier();
  if (!soldier) return false;
  CPlayerPose target;
  target.InitFromPlayer(*soldier);
  for (const CKnowledgePlayer& r : m_players) {
    if ((r.flags & kKnowledgeDownFlags) || r.age >= 3.0f ||
        GetSideRelation(m_side, r.side) != RELATION_HOSTILE)
      continue;
    if ((r.position - soldier->GetGroundPosition()).Length() >= 150.0f) continue;
    CPlayerPose shooter;
    // The shooter is posed from memory, while the target uses the soldier's present pose. The
    // answer thus rests on where the enemy is believed to be.
    shooter.InitFromValues(r.observedId, r.position, r.stance, r.facing, false);
    float fraction = 0.0f;
    CMatVector3 point;
    int32_t line = 0;
    EvaluateLineOfFire(CRaycast::RAY_FIRE, shooter, target, 5, fraction, point, line);
    if (fraction > 1.1920929e-7f) return true;
  }
  return false;
}

}  // namespace Logic::BK
