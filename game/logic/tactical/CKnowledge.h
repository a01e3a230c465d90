// What one side or one soldier believes about the soldiers and combat items of a level: the records, their
// merge, sharing and ageing rules, the item events, the saved form and the human side's per-step sightings.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CAIArmyController;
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
  CMatVector3 facing{1.0f, 0.0f, 0.0f};  // the pose's facing direction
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
  static constexpr float kTimerLimit = 36000.0f;
  static constexpr uint32_t kPlayerBodySize = 68;
  static constexpr uint32_t kItemBodySize = 49;

  CKnowledge(int32_t side, int32_t ownerId, CCombat* level);
  ~CKnowledge() override = default;

  // Appends the stored records to the lists. A wrong tag, a cut record, a count beyond the bytes left, or a
  // side, alert level, item kind or perception kind outside its table answers false; the records read
  // before it stay. Timers beyond the table are read and dropped.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void Reset();
  // The perception kind known before (2 for none, or a record about the owner itself).
  virtual int32_t UpdatePlayer(const CKnowledgePlayer& record);
  // True when the record was appended, false when it replaced a known one.
  virtual bool UpdateItem(const CKnowledgeItem& record);
  // The item event rule: timers, the owner revealed by what the owner noticed, and the item record.
  static void HandleEvent(CKnowledge& target, const CKnowledgeItem& record);
  // Passes the source's player records (not those of the target's own side, nor between sides 0 and 1)
  // and, when asked, its item records as events.
  static void ShareKnowledge(CKnowledge& target, const CKnowledge& source, bool shareItems);
  void Update(float dt);
  // Appends the live mines this knowledge has records of.
  void CollectKnownMines(std::vector<CCombatItem*>& out) const;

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
  // Every step: the allied soldiers (and, when calm, the neutral ones) are entered as seen with their own
  // knowledge shared in, then everything ages.
  void Update(float dt, CCombat& level, bool calm);
  // What the presentation shows of a soldier: 0 with the hiding of unseen enemies off and for sides 0 and
  // 1, else the status of this side's record of it (2 without one).
  int32_t GetVisibility(int32_t characterId, bool hideUnseen);

 private:
  void EnterSoldier(CPlayer& soldier);

  void* m_worldLink;
};

// The knowledge of one AI soldier: its own sightings reach the level's hooks.
// The scores live in the records: aiValue1 the threat, aiValue2 the proximity.
class CKnowledgeAI : public CKnowledge {
 public:
  CKnowledgeAI(int32_t side, int32_t ownerId, CCombat* level) : CKnowledge(side, ownerId, level) {}

  int32_t UpdatePlayer(const CKnowledgePlayer& record) override;
  // How long the soldier's own sighting counts as his own contact: one interval of his perception passes.
  float GetOwnSightingHold() const;

  // Takes in the soldier's own perception knowledge (then resets it) and what allies close by know.
  void MergePerception(CKnowledge& perception, const CAIArmyController* controller);
  // The threat of every record (aiValue1), -1 for those neither hostile nor standing: the one rating of
  // known soldiers, which the brains and the guard's target choice read.
  void UpdateThreatScores();
  void UpdateProximityScores();
  // Records of value 40 or more younger than 3 s follow their live soldier.
  void RefreshPositions();

  CKnowledgePlayer* FindTopThreat();
  CKnowledgePlayer* FindFreshest();
  // Records neither dying nor dead, admitted by {side, relation} (relation 3 or side 6: all), younger than
  // maxAge and closer than maxDistance to position. Appends.
  void CollectPlayers(const CMatVector3& position, float maxAge, float maxDistance, int32_t filterSide,
                      int32_t filterRelation, std::vector<CKnowledgePlayer*>& out);
  CKnowledgePlayer* FindNearestByPath(float maxAge, float maxDistance, int32_t filterSide,
                                      int32_t filterRelation);
  const CKnowledgeItem* FindThreateningGrenade();
  bool IsUnderFire();

  // The status decisions read: the perception kind below age 10, None from then on.
  static int32_t GetStatus(const CKnowledgePlayer& record) {
    return record.age < 10.0f ? record.kind : PERCEIVED_NONE;
  }

 private:
  CPlayer* GetSoldier() const;
};

}  // namespace Logic::BK
