// The campaign's quests: one state per quest definition (locked, available, active, completed, failed),
// the progress of each condition and the time limit, checked every frame against the world and the
// running level; rewards of handed-in quests are paid by the next update.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/logic/data/CQuestDefinition.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CCombat;
class CNetwork;
class CPlayer;
class CWorld;
class CWorldCharacter;
class CWorldCommunication;

enum EQuestState : int32_t {
  QUEST_ACTIVE = 0,
  QUEST_COMPLETED = 1,
  QUEST_FAILED = 2,
  QUEST_AVAILABLE = 3,
  QUEST_LOCKED = 4,
};

struct SQuestProgress {
  int32_t count = 0;
  bool met = false;
  bool operator==(const SQuestProgress&) const = default;
};

struct SQuestState {
  explicit SQuestState(const CQuestDefinition& definition) : definition(&definition) { Reset(); }
  void Reset();

  const CQuestDefinition* definition;
  int32_t state = QUEST_LOCKED;
  int32_t startDay = -1;  // -1 until the time limit runs
  int32_t daysLeft = 0;
  bool changed = false;                  // reported and cleared by the next evaluation
  bool met = false;                      // every condition was met at the last evaluation
  std::vector<SQuestProgress> progress;  // one per condition
};

struct SPendingQuestReward {
  int32_t questId = 0;
  int32_t playerId = -1;  // the character's soldier, -1 none
  SQuestReward reward;
};

class CWorldQuestManager : public CFileObject {
 public:
  static constexpr int32_t kRewardTransactionType = 16;
  static constexpr int32_t kEventMoney = 48;
  static constexpr int32_t kEventItem = 49;
  static constexpr int32_t kEventHandedOver = 50;
  static constexpr int32_t kEventDropped = 51;

  CWorldQuestManager(const std::map<int32_t, std::unique_ptr<CQuestDefinition>>& definitions,
                     CWorldCommunication& mail);

  // A stored quest that the definitions no longer have cannot be stepped over: such a record answers false.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  SQuestState* FindQuest(int32_t questId);
  const SQuestState* FindQuest(int32_t questId) const;
  // A quest ready to hand in to the character first, then one the character offers, then one it gave.
  SQuestState* FindQuestForName(const std::string& name);
  void GetQuestNames(std::vector<std::string>& out, int32_t state, bool met) const;
  bool IsKillTarget(const std::string& name) const;
  bool AreConditionsMetByCharacter(int32_t questId, const CWorldCharacter& character);
  // Hands the quest in: the character gives up what the conditions take; the rewards are queued.
  void CompleteQuest(int32_t questId, CWorldCharacter* character);
  void MarkChanged(SQuestState& state);
  // Every frame; levelObjects and level only while a level runs.
  void Update(CWorld& world, const Logic::CLevel* levelObjects, CCombat* level, CNetwork& network);
  // Whether the quest's report changed.
  bool Evaluate(SQuestState& state, CWorld& world, const Logic::CLevel* levelObjects, CCombat* level);
  void ApplyReward(CNetwork& network, const std::string& destination, const SQuestReward& reward,
                   CWorld& world, CPlayer* soldier, CCombat* level);

  const std::vector<SQuestState>& GetStates() const { return m_states; }
  const std::vector<SPendingQuestReward>& GetPendingRewards() const { return m_pending; }
  const std::vector<SQuestState*>& GetChangedQuests() const { return m_changed; }
  void ClearChangedQuests() { m_changed.clear(); }

 private:
  void GiveItems(const SQuestReward& reward, CPlayer& soldier, CCombat* level);

  const std::map<int32_t, std::unique_ptr<CQuestDefinition>>& m_definitions;
  CWorldCommunication& m_mail;
  std::vector<SQuestState> m_states;  // ascending quest id
  std::vector<SPendingQuestReward> m_pending;
  std::vector<SQuestState*> m_changed;
};

// Stream forms of the records the manager stores.
void WriteQuestReward(CBaseStreamOut& out, const SQuestReward& reward);
bool ReadQuestReward(CBaseStreamIn& in, SQuestReward& reward);
void WriteQuestState(CBaseStreamOut& out, const SQuestState& state);
// Entries beyond the definition's conditions are read and dropped.
bool ReadQuestState(CBaseStreamIn& in, SQuestState& state);

}  // namespace Logic::BK
