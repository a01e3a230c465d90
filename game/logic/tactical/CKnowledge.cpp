#include "game/logic/tactical/CKnowledge.h"

#include <algorithm>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {
// Item kinds whose records age out after 5 s.
constexpr bool kKnowledgeItemExpires[ITEMKIND_COUNT] = {true,  false, true, true,  true, true, true,
                                                        false, true,  false, true, true, false};
}  // namespace

CKnowledgePlayer::CKnowledgePlayer(int32_t observerId, const CPlayer& soldier, const CPerceptionResult& result)
    : observer(observerId),
      observedId(soldier.GetId()),
      position(soldier.GetGroundPosition()),
      stance(soldier.GetStance()),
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
    : CFileObject(kTagKnowledge, GetFileObjectVersion(kTagKnowledge)), m_side(side), m_ownerId(ownerId), m_level(level) {
  Reset();
}

namespace {

template <typename Stream, typename Record>
void KnowledgePlayerFields(Stream& s, Record& r) {
  s & r.observer & r.aiValue1 & r.aiValue2 & r.observedId & r.position.x & r.position.y & r.position.z & r.stance &
      r.certainty & r.kind & r.age & r.side & r.alertLevel & r.flags;
}

template <typename Stream, typename Record>
void KnowledgeItemFields(Stream& s, Record& r) {
  s & r.observer & r.ownerId & r.kind & r.itemId & r.position.x & r.position.y & r.position.z & r.age &
      r.ownerSide & r.concealed & r.certainty & r.perceptionKind;
}

struct SKnowledgeWriter {
  CBaseStreamOut& out;
  template <typename T>
  SKnowledgeWriter& operator&(const T& value) {
    out << value;
    return *this;
  }
};

struct SKnowledgeReader {
  CBaseStreamIn& in;
  template <typename T>
  SKnowledgeReader& operator&(T& value) {
    in >> value;
    return *this;
  }
};

template <typename Record, typename Fields>
bool ReadKnowledgeList(CBaseStreamIn& in, std::vector<Record>& out, Fields fields) {
  uint32_t count = 0;
  in >> count;
  if (in.HasFailed() || count > in.Remaining()) return false;
  SKnowledgeReader reader{in};
  for (uint32_t i = 0; i < count && !in.HasFailed(); ++i) {
    Record r;
    fields(reader, r);
    out.push_back(r);
  }
  return !in.HasFailed();
}

}  // namespace

bool CKnowledge::Save(CBaseStreamOut& out) {
  SKnowledgeWriter writer{out};
  for (float t : m_timers) out << t;
  out << uint32_t(m_players.size());
  for (CKnowledgePlayer& r : m_players) KnowledgePlayerFields(writer, r);
  out << uint32_t(m_items.size());
  for (CKnowledgeItem& r : m_items) KnowledgeItemFields(writer, r);
  out << uint32_t(m_fallenAllies.size());
  for (int32_t id : m_fallenAllies) out << id;
  return true;
}

bool CKnowledge::Load(CBaseStreamIn& in, uint16_t) {
  float timers[kTimerCount];
  for (float& t : timers) in >> t;
  std::vector<CKnowledgePlayer> players;
  std::vector<CKnowledgeItem> items;
  std::vector<int32_t> fallen;
  if (in.HasFailed() || !ReadKnowledgeList(in, players, [](auto& s, auto& r) { KnowledgePlayerFields(s, r); }) ||
      !ReadKnowledgeList(in, items, [](auto& s, auto& r) { KnowledgeItemFields(s, r); }) ||
      !ReadKnowledgeList(in, fallen, [](auto& s, int32_t& id) { s & id; }))
    return false;
  std::copy(timers, timers + kTimerCount, m_timers);
  m_players = std::move(players);
  m_items = std::move(items);
  m_fallenAllies = std::move(fallen);
  return true;
}

void CKnowledge::Reset() {
  m_players.clear();
  m_items.clear();
  m_fallenAllies.clear();
  for (float& t : m_timers) t = 36000.0f;
}

int32_t CKnowledge::UpdatePlayer(const CKnowledgePlayer& n) {
  if (n.observedId == m_ownerId) return PERCEIVED_NONE;
  if (GetSideRelation(m_side, n.side) == 0 && n.kind == PERCEIVED_SEEN) {
    if (n.flags & (CHARFLAG_DEAD | CHARFLAG_DYING)) {
      AddFallenAlly(n.observedId);
    } else if (n.alertLevel >= 0 && n.alertLevel <= 11) {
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
  bool replace = e->kind == n.kind && e->age > n.age;
  if (e->kind == PERCEIVED_SEEN && n.kind == PERCEIVED_HEARD && e->age > 10.0f && n.age < 10.0f &&
      !(e->flags & CHARFLAG_DEAD))
    replace = true;
  if (e->kind == PERCEIVED_HEARD && n.kind == PERCEIVED_SEEN && n.age < 5.0f) replace = true;
  if (((n.flags & CHARFLAG_DEAD) && !(e->flags & CHARFLAG_DEAD)) || replace) {
    *e = n;
    e->aiValue1 = e->aiValue2 = 0.0f;
  }
  return old;
}

bool CKnowledge::UpdateItem(const CKnowledgeItem& record) {
  if (CKnowledgeItem* e = FindItemRecord(record.itemId)) {
    *e = record;
    return false;
  }
  m_items.push_back(record);
  return true;
}

void CKnowledge::Update(float dt) {
  for (float& t : m_timers) t = std::min(36000.0f, t + dt);
  for (CKnowledgePlayer& p : m_players) {
    if (p.kind == PERCEIVED_SEEN && (p.flags & CHARFLAG_DEAD)) continue;
    p.age += dt;
  }
  for (size_t i = 0; i < m_items.size();) {
    CKnowledgeItem& r = m_items[i];
    r.age += dt;
    const bool expires = r.kind >= 0 && r.kind < ITEMKIND_COUNT && kKnowledgeItemExpires[r.kind];
    if (r.age > 5.0f && expires) {
      r = m_items.back();  // the last record takes its place and is processed next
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

bool CKnowledge::AddFallenAlly(int32_t characterId) {
  for (int32_t id : m_fallenAllies)
    if (id == characterId) return false;
  m_fallenAllies.push_back(characterId);
  return true;
}

int32_t CKnowledgeHuman::UpdatePlayer(const CKnowledgePlayer& record) {
  if (m_level) m_level->OnPlayerNoticed(record, true);
  return CKnowledge::UpdatePlayer(record);
}

bool CKnowledgeHuman::UpdateItem(const CKnowledgeItem& record) {
  const bool added = CKnowledge::UpdateItem(record);
  if (added && record.concealed && m_level) m_level->OnItemNoticed(record);
  return added;
}

void CKnowledgeHuman::Update(float dt, CCombat&, bool) { CKnowledge::Update(dt); }

}  // namespace Logic::BK
