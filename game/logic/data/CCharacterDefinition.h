// The definition of one person of the campaign (mercenary, trader, story character, template of generic
// soldiers and civilians), read from a "Character" block of the characters text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CUtlScriptParser;

namespace Logic::BK {

class CConfigDatabase;

enum ECharacterValue : int32_t {
  CHARVAL_AGILITY = 0,
  CHARVAL_DEXTERITY = 1,
  CHARVAL_STRENGTH = 2,
  CHARVAL_WISDOM = 3,
  CHARVAL_PERCEPTION = 4,
  CHARVAL_MEDICAL = 5,
  CHARVAL_EXPLOSIVES = 6,
  CHARVAL_MARKSMANSHIP = 7,
  CHARVAL_SNEAK = 8,
  CHARVAL_MECHANICS = 9,
  CHARVAL_DETECT = 10,
  CHARVAL_TOTAL_FEE = 11,
  CHARVAL_EQUIPMENT_VALUE = 12,
  CHARVAL_HIRING_FEE = 13,
  CHARVAL_HIRING_DEATH_RATE = 14,
  CHARVAL_HIRING_REPUTATION = 15,
  CHARVAL_VOICE_TYPE = 16,
  CHARVAL_PORTRAIT = 17,
  CHARVAL_FACIAL_ANIM_TYPE = 18,
  CHARVAL_TEXT_INDEX = 19,
  CHARVAL_EYE_COLOR = 20,
  CHARVAL_REJECT_ANSWER = 21,
  CHARVAL_CAP = 22,
  CHARVAL_HEAD = 23,
  CHARVAL_GLASSES = 24,
  CHARVAL_TORSO = 25,
  CHARVAL_VEST = 26,
  CHARVAL_LEGS = 27,
  CHARVAL_FEET = 28,
  CHARVAL_XP_FOR_KILLING = 31,
  CHARVAL_LEVEL = 32,
  CHARVAL_UNLOCK_TRADER = 33,
  CHARVAL_TRADER_MONEY = 34,
  CHARVAL_RECRUIT_ACHIEVEMENT = 35,  // achievement number minus 1; -1 for none
  CHARVAL_COUNT = 36,
};

// A piece of a trader's stock and how it is restocked.
struct STradeItem {
  int16_t itemId = -1;
  int16_t count = 1;
  int32_t firstHour = -1;  // campaign hour from which it is restocked; -1 never
  int32_t interval = -1;   // hours between restocks
  int32_t maximum = 0;     // the stock is not filled above it
};

enum ERelationSlot : int32_t { REL_HATED = 0, REL_DISLIKED = 1, REL_LIKED = 2 };

struct CCharacterDefinition {
  static constexpr size_t kMaxTraits = 3;

  CCharacterDefinition();

  int32_t values[CHARVAL_COUNT];
  std::string name;
  int32_t npcType = 0;
  int32_t gender = 0;  // 0 and 1 choose the generic first names; 2 a child
  int32_t skinColor = 0;
  int32_t side = 0;
  std::string relations[3][2];  // [ERelationSlot][slot 0 or 1]
  std::vector<int32_t> traits;  // at most kMaxTraits; -1 for an unknown trait name
  std::vector<int16_t> items;
  std::vector<int32_t> attachments;
  std::vector<STradeItem> tradeItems;
};

// Parses a block body; the parser stands at the start of the body text.
CCharacterDefinition ParseCharacterDefinition(const std::string& name, int32_t side, CUtlScriptParser& body);
// Equipment value (value 12) and total fee (value 11 = hiring fee + equipment value) from the items.
void ResolveCharacterItems(CCharacterDefinition& definition, const CConfigDatabase& database);
// "ShotgunAdept" 0 ... "Pathfinder" 35; -1 for a name not listed.
int32_t FindTrait(const std::string& name);

}  // namespace Logic::BK
