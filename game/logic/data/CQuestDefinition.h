// The static definition of one quest as a "Quest" block of the quests text gives it: who gives it, whom to
// report to, its flags, the conditions that complete it and the rewards it pays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CUtlScriptParser;

namespace Logic::BK {

class CWorldQuestCondition;

enum EQuestRewardType : int32_t {
  QUEST_REWARD_ITEM = 0,
  QUEST_REWARD_MONEY = 1,
  QUEST_REWARD_UNLOCK_QUEST = 2,
  QUEST_REWARD_UNLOCK_TRADER = 3,
  QUEST_REWARD_JOIN = 4,
  QUEST_REWARD_ACHIEVEMENT = 5,
  QUEST_REWARD_MAIL = 6,
};

// Also stored in savegames, for rewards still to be paid.
struct SQuestReward {
  static constexpr int kItemSlots = 3;
  int32_t type = QUEST_REWARD_ITEM;
  int16_t itemIds[kItemSlots] = {-1, -1, -1};
  int32_t counts[kItemSlots] = {0, 0, 0};
  int32_t value = -1;  // amount, quest id, achievement number or mail id
  std::string name;    // trader name
  bool operator==(const SQuestReward&) const = default;
};

struct CQuestDefinition {
  CQuestDefinition();
  ~CQuestDefinition();
  CQuestDefinition(const CQuestDefinition&) = delete;
  CQuestDefinition& operator=(const CQuestDefinition&) = delete;

  int32_t id = 0;
  std::string name;            // the character who gives the quest
  int32_t headerValue = 0;     // third header argument, 0 when missing
  std::string destinationNpc;  // the character to report to
  bool locked = true;
  bool activeByDefault = false;
  bool mainQuest = false;
  int32_t timeLimit = 0;  // days, 0 none
  int32_t reportFile = -1;
  std::vector<std::unique_ptr<CWorldQuestCondition>> conditions;
  std::vector<SQuestReward> rewards;
  std::vector<int32_t> solvedAchievements;  // counted from 1
  std::string body;                         // the block body, comments removed
};

// A definition from one block's header values and body lines; unknown keywords are skipped.
std::unique_ptr<CQuestDefinition> ParseQuestBody(int32_t id, const std::string& name, int32_t headerValue,
                                                 CUtlScriptParser& p);

}  // namespace Logic::BK
