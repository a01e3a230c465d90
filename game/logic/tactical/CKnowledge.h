// What one side or one soldier believes about the soldiers and combat items of a level. This holds the
// records, the merge rules and the human side's hooks into the level; the saved form, sharing, item
// events and the human side's per-step sightings come with the knowledge rules.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CCombat;
class CCombatItem;
class CPlayer;

enum EPerceptionKind : int32_t { PERCEIVED_SEEN = 0, PERCEIVED_HEARD = 1, PERCEIVED_NONE = 2 };

struct CPerceptionResult {
  float certainty = 0.0f;
  int32_t kind = PERCEIVED_NONE;
};

struct CKnowledgePlayer {
  int32_t observer = -1;
  float aiValue1 = 0.0f;
  float aiValue2 = 0.0f;
  int32_t observedId = -1;  // the pose's id
  CMatVector3 position;     // the pose's position
  int32_t stance = 2;
  float certainty = 0.0f;
  int32_t kind = PERCEIVED_NONE;
  float age = 1000.0f;
  int32_t side = 6;
  int32_t alertLevel = 0;
  uint32_t flags = 0;

  CKnowledgePlayer() = default;
  CKnowledgePlayer(int32_t observerId, const CPlayer& soldier, const CPerceptionResult& result);
};

struct CKnowledgeItem {
  int32_t observer = -1;
  int32_t ownerId = -1;
  int32_t kind = 13;
  int32_t itemId = -1;
  CMatVector3 position;
  float age = 0.0f;
  int32_t ownerSide = 6;
  bool concealed = false;
  float certainty = 0.0f;
  int32_t perceptionKind = PERCEIVED_NONE;

  CKnowledgeItem() = default;
  CKnowledgeItem(int32_t observerId, const CCombatItem& item, const CPerceptionResult& result);
};

class CKnowledge : public CFileObject {
 public:
  static constexpr int kTimerCount = 26;

  CKnowledge(int32_t side, int32_t ownerId, CCombat* level);
  ~CKnowledge() override = default;

  // The saved form: timers, then the player and item records and the fallen allies. A cut record fails
  // and leaves the lists as they were.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void Reset();
  // The perception kind known before (2 for none, or a record about the owner itself).
  virtual int32_t UpdatePlayer(const CKnowledgePlayer& record);
  // True when the record was appended, false when it replaced a known one.
  virtual bool UpdateItem(const CKnowledgeItem& record);
  void Update(float dt);

  CKnowledgePlayer* FindPlayer(int32_t characterId);
  CKnowledgeItem* FindItemRecord(int32_t itemId);
  bool KnowsItem(int32_t itemId) { return FindItemRecord(itemId) != nullptr; }
  bool AddFallenAlly(int32_t characterId);

  int32_t GetSide() const { return m_side; }
  int32_t GetOwnerId() const { return m_ownerId; }
  const std::vector<CKnowledgePlayer>& GetPlayers() const { return m_players; }
  const std::vector<CKnowledgeItem>& GetItems() const { return m_items; }
  const std::vector<int32_t>& GetFallenAllies() const { return m_fallenAllies; }
  float GetTimer(int index) const { return m_timers[index]; }

 protected:
  int32_t m_side;
  int32_t m_ownerId;
  CCombat* m_level;
  float m_timers[kTimerCount];
  std::vector<CKnowledgePlayer> m_players;
  std::vector<CKnowledgeItem> m_items;
  std::vector<int32_t> m_fallenAllies;
};

// The knowledge of the player's side (side 0, owner -1): new sightings reach the level's hooks.
class CKnowledgeHuman : public CKnowledge {
 public:
  CKnowledgeHuman(CCombat* level, void* worldLink) : CKnowledge(0, -1, level), m_worldLink(worldLink) {}

  int32_t UpdatePlayer(const CKnowledgePlayer& record) override;
  bool UpdateItem(const CKnowledgeItem& record) override;
  // Ages the records; the human side's own sightings come with the knowledge rules.
  void Update(float dt, CCombat& level, bool calm);

 private:
  void* m_worldLink;
};

}  // namespace Logic::BK
