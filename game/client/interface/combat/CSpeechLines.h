// Chooses what a character of the level says when a soldier addresses him: by who he is, the world
// location nearest to him and what happened there lately, cycling through the variants of each line group
// so that nobody repeats himself at once. The texts are character texts.
//
// The rules' records carry no speech behaviour: it follows from the character's side and gender (side 1
// speaks the guard's groups, women the second set) and traders speak group 4's lines. The location's value
// is its loyalty, its history kinds are 0 owner changed and 1 battle, its kind is 0 for a city, 2 for a
// base and 1 otherwise, and its type is taken from its function (bar, shop, hospital, harbour, mine, farm).
#pragma once

#include <cstdint>
#include <string>

namespace Logic::BK {
class CPlayer;
class CSystem;
class CWorldCharacter;
class CWorldObjectLocation;
class CWorldQuestManager;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;

// What the choice reads of the addressed character and the location nearest to him.
struct SSpeechFacts {
  int32_t side = 5;
  bool questCharacter = false;  // a quest names him
  bool runningQuest = false;    // one of them runs, not yet met
  bool trades = false;
  bool guard = false;
  int32_t behaviour = 0;  // SpeechBehaviour
  int32_t locationKind = 0, locationType = -1, value = 0;
  int32_t lastEvent = 2;  // the location's last history record, 2 when it has none
  uint32_t lastSeconds = 0, now = 0;
  bool alternativeMap = false;
};

class CSpeechLines {
 public:
  static constexpr int kGroups = 12;
  static constexpr uint32_t kVariants = 15;
  static constexpr uint32_t kQuestVariants = 5;
  static constexpr uint32_t kHistorySeconds = 21600;

  explicit CSpeechLines(CDesktop* desktop) : m_desktop(desktop) {}

  // True when a line was chosen for the addressed character.
  bool Choose(const Logic::BK::CPlayer& addressed, Logic::BK::CSystem& rules, std::u16string& out);
  // random: any number; its remainder by 8 picks the variant.
  bool Choose(const SSpeechFacts& facts, uint32_t random, std::u16string& out);
  // The facts of a character of the running level; false outside a level of the world.
  static bool GatherFacts(const Logic::BK::CPlayer& addressed, Logic::BK::CSystem& rules,
                          SSpeechFacts& facts);

  std::u16string NextCycledLine(int group, bool secondSet, bool alternativeMap);
  std::u16string NextQuestLine(int line);
  bool LocationLine(int32_t locationType, bool secondSet, uint32_t random, std::u16string& out) const;

  // Ids, for the tests and the text tables: the cycled group's text of variant 0 and the location line's.
  static int32_t GroupBase(int group, bool secondSet);
  static int32_t LocationBase(int32_t locationType, bool secondSet);
  // 0..4 as the table of groups reads it; -1 for a character who does not speak.
  static int32_t SpeechBehaviour(const Logic::BK::CWorldCharacter& character);
  static int32_t LocationKind(const Logic::BK::CWorldObjectLocation& location);
  static int32_t LocationType(const Logic::BK::CWorldObjectLocation& location);
  // Only sides 0, 1 and 5 speak.
  static bool SpeaksAtAll(int32_t side);
  // An active quest, not yet met, gives the character or is reported to him.
  static bool HasRunningQuest(const std::string& name, const Logic::BK::CWorldQuestManager& quests);

  uint32_t GetCounter(int index) const { return index >= 0 && index < 2 * kGroups ? m_counters[index] : 0; }

 private:
  std::u16string Text(int32_t id) const;

  CDesktop* m_desktop;
  uint32_t m_counters[2 * kGroups] = {};
  uint32_t m_questCounters[2] = {};
  uint32_t m_random = 0x2545F491u;
};

}  // namespace Client::Interface
