/*
 * Turns the situation of an addressed character into one text id and fetches its text. One Choose
 * overload collects plain facts from the rules, draws a random number and hands both to the other,
 * which decides from those alone. Quest lines and line groups run through counters kept in the
 * object, so the same CSpeechLines has to live on between calls for the variants to cycle;
 * location lines are drawn at random and have no counter.
 */
#include "game/client/interface/combat/CSpeechLines.h"

#include "game/client/interface/CDesktop.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/data/CQuestDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client::Interface {

namespace {

// Variant 0 of each group, plain and second set.
constexpr int32_t kGroupBases[CSpeechLines::kGroups][2] = {
    {3033, 3295}, {3081, 3343}, {3097, 3359}, {3113, 3375}, {3231, 3231}, {3247, 3247},
    {3263, 3263}, {3049, 3311}, {3065, 3327}, {3129, 3391}, {3145, 3407}, {3161, 3423},
};
// Index 1 serves a character with a running quest, index 0 one without. Five variants give the ids
// 4439 to 4443 and 4446 to 4450.
constexpr int32_t kQuestBases[2] = {4439, 4446};
constexpr int32_t kAlternativeMapOffset = 1000;
// Location type and id of variant 0. The bases lie 9 apart and 8 variants are drawn, so type 27
// uses 3177 to 3184 and stays below type 61's 3186.
constexpr int32_t kLocationTypes[][2] = {{27, 3177}, {34, 3222}, {40, 3195},
                                         {53, 3204}, {57, 3213}, {61, 3186}};
// The second set has a location line for this type alone; other types yield -1 there, and the
// choice goes on to the groups picked by value.
constexpr int32_t kSecondSetLocationType = 53, kSecondSetLocationBase = 3439;
constexpr uint32_t kLocationVariants = 8;
// The location types of the functions that have lines of their own.
constexpr int32_t kFunctionTypes[][2] = {{Logic::BK::LOCFN_BAR, 27},      {Logic::BK::LOCFN_SHOP, 34},
                                         {Logic::BK::LOCFN_HOSPITAL, 40}, {Logic::BK::LOCFN_HARBOR, 53},
                                         {Logic::BK::LOCFN_MINE, 57},     {Logic::BK::LOCFN_FARM, 61}};
constexpr int32_t kGuardOrder = Logic::BK::AIORDER_HOLD_LOCATION;

// A character a quest names as its giver or as the one to report to.
bool IsQuestCharacter(const std::string& name, const Logic::BK::CWorldQuestManager& quests) {
  // The quest's state is not looked at, so a quest in any state counts. HasRunningQuest is the
  // narrower test: whoever passes it passes this one too.
  for (const Logic::BK::SQuestState& quest : quests.GetStates())
    if (quest.definition && (quest.definition->name == name || quest.definition->destinationNpc == name))
      return true;
  return false;
}

}  // namespace

bool CSpeechLines::SpeaksAtAll(int32_t side) { return side == 0 || side == 1 || side == 5; }

bool CSpeechLines::HasRunningQuest(const std::string& name, const Logic::BK::CWorldQuestManager& quests) {
  for (const Logic::BK::SQuestState& quest : quests.GetStates())
    if (quest.definition && quest.state == Logic::BK::QUEST_ACTIVE && !quest.met &&
        (quest.definition->name == name || quest.definition->destinationNpc == name))
      return true;
  return false;
}

int32_t CSpeechLines::GroupBase(int group, bool secondSet) {
  return group >= 0 && group < kGroups ? kGroupBases[group][secondSet ? 1 : 0] : -1;
}

int32_t CSpeechLines::LocationBase(int32_t locationType, bool secondSet) {
  if (secondSet) return locationType == kSecondSetLocationType ? kSecondSetLocationBase : -1;
  for (const auto& row : kLocationTypes)
    if (row[0] == locationType) return row[1];
  return -1;
}

// Trade items outrank side and gender. Otherwise side 1 adds 1 and gender 1 adds 2, so side 1 with
// gender 1 gives 3. Choose takes the second set for 2 and 3.
int32_t CSpeechLines::SpeechBehaviour(const Logic::BK::CWorldCharacter& character) {
  const Logic::BK::CCharacterDefinition& definition = character.GetDefinition();
  if (!definition.tradeItems.empty()) return 4;
  const int32_t second = definition.gender == 1 ? 2 : 0;
  return (character.GetSide() == 1 ? 1 : 0) + second;
}

int32_t CSpeechLines::LocationKind(const Logic::BK::CWorldObjectLocation& location) {
  // Tested before the city flag, so a city that is also a base counts as a base.
  if (location.definition.playerBase || location.definition.enemyBase) return 2;
  return location.definition.city ? 0 : 1;
}

int32_t CSpeechLines::LocationType(const Logic::BK::CWorldObjectLocation& location) {
  for (const auto& row : kFunctionTypes)
    if (row[0] == location.definition.function) return row[1];
  // LocationBase has no row for -1 either, so LocationLine then declines.
  return -1;
}

std::u16string CSpeechLines::Text(int32_t id) const {
  return m_desktop != nullptr ? m_desktop->GetText(kTextCharacter, id) : std::u16string();
}

// Each group has its own counter per set: group 9 of the second set uses counter 21 and base 3391,
// giving 3391 up to 3405 and then 3391 again. The alternative map shifts the id by 1000 but shares
// the counter.
std::u16string CSpeechLines::NextCycledLine(int group, bool secondSet, bool alternativeMap) {
  if (group < 0 || group >= kGroups) return {};
  const int index = group + (secondSet ? kGroups : 0);
  const int32_t id =
      int32_t(m_counters[index]) + GroupBase(group, secondSet) + (alternativeMap ? kAlternativeMapOffset : 0);
  // The counter moves on even without a desktop to supply the text. Different bases are at least
  // 16 apart, so 15 variants never run into the next group.
  m_counters[index] = (m_counters[index] + 1) % kVariants;
  return Text(id);
}

std::u16string CSpeechLines::NextQuestLine(int line) {
  if (line < 0 || line > 1) return {};
  const int32_t id = int32_t(m_questCounters[line]) + kQuestBases[line];
  m_questCounters[line] = (m_questCounters[line] + 1) % kQuestVariants;
  return Text(id);
}

bool CSpeechLines::LocationLine(int32_t locationType, bool secondSet, uint32_t random,
                                std::u16string& out) const {
  const int32_t base = LocationBase(locationType, secondSet);
  // A false return leaves out untouched, which lets Choose try another group.
  if (base < 0) return false;
  out = Text(base + int32_t(random % kLocationVariants));
  return true;
}

bool CSpeechLines::Choose(const Logic::BK::CPlayer& addressed, Logic::BK::CSystem& rules,
                          std::u16string& out) {
  SSpeechFacts facts;
  if (!GatherFacts(addressed, rules, facts)) return false;
  // The Windows runtime's generator, as the interface's other draws.
  m_random = m_random * 214013u + 2531011u;
  // Uses the upper bits as a number from 0 to 32767. The generator is stepped once per gathered
  // set of facts, even if the chosen line turns out not to need it.
  return Choose(facts, (m_random >> 16) & 0x7FFF, out);
}

bool CSpeechLines::GatherFacts(const Logic::BK::CPlayer& addressed, Logic::BK::CSystem& rules,
                               SSpeechFacts& facts) {
  const Logic::BK::CWorldCharacter& character = addressed.GetCharacter();
  facts.side = character.GetSide();
  Logic::BK::CSystemLevelInstance* instance = rules.GetLevelInstance();
  Logic::BK::CWorld* world = rules.GetWorld();
  // From here on a false return leaves facts only partly filled, so the caller must not use them.
  if (instance == nullptr || world == nullptr) return false;
  Logic::BK::CCombat& level = instance->GetCombat();
  const Logic::BK::CLevelSector* sector = level.GetSector();
  if (sector == nullptr || level.GetWorldLink() == nullptr) return false;
  // Locations are searched in map coordinates, so the position within the level is converted
  // first.
  const CMatVector2 point = sector->LevelToMap(addressed.GetPosition());
  const Logic::BK::CWorldObjectLocation* location =
      world->GetWorldMap().GetLocations().FindNearestLocation(point.x, point.y);
  if (location == nullptr) return false;
  const Logic::BK::CCharacterDefinition& definition = character.GetDefinition();
  Logic::BK::CWorldQuestManager& quests = world->GetQuests();
  facts.questCharacter = IsQuestCharacter(character.name, quests);
  facts.runningQuest = HasRunningQuest(character.name, quests);
  facts.trades = !definition.tradeItems.empty();
  const Logic::BK::CPlayerControlAI* ai = rules.GetArmy().GetController().GetControl(addressed.GetId());
  facts.guard = ai != nullptr && ai->GetOrder().kind == kGuardOrder;
  facts.behaviour = SpeechBehaviour(character);
  facts.locationKind = LocationKind(*location);
  facts.locationType = LocationType(*location);
  facts.value = location->loyalty;
  // Without history lastEvent keeps its default 2, which matches neither event Choose tests for,
  // so the zero in lastSeconds has no effect.
  if (!location->history.empty()) {
    facts.lastEvent = location->history.back().event;
    facts.lastSeconds = location->history.back().seconds;
  }
  facts.now = world->seconds;
  facts.alternativeMap = world->mode == 1;
  return true;
}

bool CSpeechLines::Choose(const SSpeechFacts& facts, uint32_t random, std::u16string& out) {
  // Comes before any counter moves, so a side that does not speak uses up no variant.
  if (!SpeaksAtAll(facts.side)) return false;
  const int32_t kind = facts.locationKind;
  const bool own = (kind != 0 && kind != 1) || facts.trades;
  // The rules' characters have no personal lines.
  if (facts.questCharacter) {
    out = NextQuestLine(facts.runningQuest ? 1 : 0);
    return true;
  }
  // The times are unsigned: for a record later than now the subtraction would wrap, hence the
  // first comparison. The window is six hours, its last second included.
  const bool recent = facts.now >= facts.lastSeconds && facts.now - facts.lastSeconds <= kHistorySeconds;
  const bool recent1 = recent && facts.lastEvent == 1;
  // An owner change is split by kind: a city leads to group 9, any other place to group 11, and
  // the latter only where own holds.
  const bool recent0 = recent && facts.lastEvent == 0 && kind == 0;
  const bool recent0b = recent && facts.lastEvent == 0 && kind != 0;
  const int32_t value = facts.value;
  const bool guard = facts.guard;

  int group = 0;
  bool second = false;
  switch (facts.behaviour) {
    case 0:
    case 2:
      second = facts.behaviour == 2;
      if (guard) {
        group = 8;
      } else if (own) {
        group = recent0b ? 11 : 0;
      } else if (recent0) {
        group = 9;
      } else if (recent1) {
        group = 10;
      } else if (LocationLine(facts.locationType, second, random, out)) {
        return true;
      } else {
        // With value 50 or less this is group 1, from 51 to 89 group 2 and from 90 group 3, so 70
        // gives group 2.
        group = value <= 50 ? 1 : value >= 90 ? 3 : 2;
      }
      break;
    case 1:
    case 3:
      second = facts.behaviour == 3;
      // Side 1 ignores location and events; only the guard order makes a difference.
      group = guard ? 8 : 7;
      break;
    case 4:
      if (own) {
        group = recent0b ? 11 : 0;
      } else {
        group = value <= 50 ? 4 : value >= 90 ? 5 : 6;
      }
      break;
    default:
      return true;
  }
  out = NextCycledLine(group, second, facts.alternativeMap);
  return true;
}

}  // namespace Client::Interface
