/*
 * Reads the body of a character block into a definition and later prices the equipment it lists.
 * Keywords map to codes: a code below CHARVAL_COUNT is an index into the values array and is
 * stored directly, while the others go through a switch that fills lists, relations and single
 * fields. Parsing needs no database, so fees stay at their defaults until ResolveCharacterItems
 * runs, which requires the item descriptions to be registered by then.
 */
#include "game/logic/data/CCharacterDefinition.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "code_shared/base/CMatMath.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {

namespace {

// Codes for the keys that need handling of their own. They must stay outside 0 to CHARVAL_COUNT -
// 1, because the parser tests that range first and would store such a key as a plain number.
constexpr int32_t kPath = MakeKeywordCode("path");
constexpr int32_t kItem = MakeKeywordCode("item");
constexpr int32_t kTradeItem = MakeKeywordCode("titm");
constexpr int32_t kNpcType = MakeKeywordCode("npty");
constexpr int32_t kAttachment = MakeKeywordCode("attc");
constexpr int32_t kGender = MakeKeywordCode("gend");
constexpr int32_t kSkinColor = MakeKeywordCode("sktp");
constexpr int32_t kUnlockTrader = MakeKeywordCode("untr");
constexpr int32_t kTrait = MakeKeywordCode("trat");
constexpr int32_t kLikes = MakeKeywordCode("like");
constexpr int32_t kDislikes = MakeKeywordCode("disl");
constexpr int32_t kHates = MakeKeywordCode("hats");

// A further plain number needs just a row here with its CHARVAL index; a key with another code
// also needs a case in ParseCharacterDefinition. The row with -1 closes the table.
const CBaseKeyword kBodyKeywords[] = {
    {"Path", kPath},
    {"AddItem", kItem},
    {"AddTradeItem", kTradeItem},
    {"Agility", CHARVAL_AGILITY},
    {"Dexterity", CHARVAL_DEXTERITY},
    {"Strength", CHARVAL_STRENGTH},
    {"Wisdom", CHARVAL_WISDOM},
    {"Perception", CHARVAL_PERCEPTION},
    {"Medical", CHARVAL_MEDICAL},
    {"Explosives", CHARVAL_EXPLOSIVES},
    {"Marksmanship", CHARVAL_MARKSMANSHIP},
    {"Sneak", CHARVAL_SNEAK},
    {"Mechanics", CHARVAL_MECHANICS},
    {"Detect", CHARVAL_DETECT},
    {"HiringFee", CHARVAL_HIRING_FEE},
    {"HiringDeathRate", CHARVAL_HIRING_DEATH_RATE},
    {"HiringReputation", CHARVAL_HIRING_REPUTATION},
    {"VoiceType", CHARVAL_VOICE_TYPE},
    {"EyeColor", CHARVAL_EYE_COLOR},
    {"FacialAnimType", CHARVAL_FACIAL_ANIM_TYPE},
    {"RecruitAchievement", CHARVAL_RECRUIT_ACHIEVEMENT},
    {"Portrait", CHARVAL_PORTRAIT},
    {"TextIndex", CHARVAL_TEXT_INDEX},
    {"RejectAnswer", CHARVAL_REJECT_ANSWER},
    {"NPCType", kNpcType},
    {"Cap", CHARVAL_CAP},
    {"Head", CHARVAL_HEAD},
    {"Torso", CHARVAL_TORSO},
    {"Vest", CHARVAL_VEST},
    {"Legs", CHARVAL_LEGS},
    {"Feet", CHARVAL_FEET},
    {"Glasses", CHARVAL_GLASSES},
    {"Attachment", kAttachment},
    {"Gender", kGender},
    {"SkinColor", kSkinColor},
    {"XPForKilling", CHARVAL_XP_FOR_KILLING},
    {"Level", CHARVAL_LEVEL},
    {"UnlockTrader", kUnlockTrader},
    {"TraderMoney", CHARVAL_TRADER_MONEY},
    {"Trait", kTrait},
    {"Likes", kLikes},
    {"Dislikes", kDislikes},
    {"Hates", kHates},
    {"end", -1},
};

// The position is the trait's code, for example 16 for "Loner", so inserting or reordering names
// renumbers those behind them.
const char* const kTraits[] = {
    "ShotgunAdept",
    "ShotgunExpert",
    "HandgunAdept",
    "HandgunExpert",
    "AssaultRifleAdept",
    "AssaultRifleExpert",
    "SniperRifleAdept",
    "SniperRifleExpert",
    "MachineGunAdept",
    "MachineGunExpert",
    "SubmachineGunAdept",
    "SubmachineGunExpert",
    "ExplosivesAdept",
    "ExplosivesExpert",
    "MeleeAdept",
    "MeleeExpert",
    "Loner",
    "TeamPlayer",
    "Macho",
    "Amazon",
    "NightOps",
    "Nightblind",
    "DeathWish",
    "Wimp",
    "Untouched",
    "ShortSighted",
    "Nudist",
    "Tough",
    "Runner",
    "Overweight",
    "Chameleon",
    "Gunslinger",
    "Bargainer",
    "Scavenger",
    "Scout",
    "Pathfinder",
};

// Laid out by ECharacterValue index, so a new value needs its default at the same place. A row
// left out at the end would silently become 0, not -1.
constexpr int32_t kDefaultValues[CHARVAL_COUNT] = {
    55, 55, 55,  55, 55, 55, 55, 55, 55, 55, 55,  // attributes, skills, Detect
    0,  0,  0,   0,  0,                           // fees, equipment value, hiring
    -1, -1, 0,   -1, 0,  -1,                      // voice, portrait, facial animation, text, eyes, reject
    -1, -1, -1,  -1, -1, -1, -1,                  // outfit places
    -1, 0,  100, 1,  0,  0,  -1,                  // unused, unused, XP for killing, level, trader, recruit
};

// An optional number on the current line: the value keeps its default when none follows.
bool ReadOptionalInt(CUtlScriptParser& p, int32_t& out) {
  if (!p.HasMoreOnLine()) return false;
  // Read into a local so that a failed read cannot disturb the default in out.
  int32_t v = 0;
  if (!p.ReadInt(v, true)) return false;
  out = v;
  return true;
}

}  // namespace

CCharacterDefinition::CCharacterDefinition() {
  std::copy(std::begin(kDefaultValues), std::end(kDefaultValues), values);
}

int32_t FindTrait(const std::string& name) {
  // Built once, on the first call, with the index in kTraits as code. The closing "end" row is
  // what stops the search, as in the constant tables.
  static const std::vector<CBaseKeyword> table = [] {
    std::vector<CBaseKeyword> rows;
    int32_t code = 0;
    for (const char* trait : kTraits) {
      CBaseKeyword row{};
      std::snprintf(row.name, sizeof(row.name), "%s", trait);
      row.code = code++;
      rows.push_back(row);
    }
    rows.push_back(CBaseKeyword{"end", -1});
    return rows;
  }();
  return FindKeyword(table.data(), name);
}

// A repeated number key overwrites the earlier value, while items, trade items, attachments and
// traits accumulate. Unknown words cost the rest of their line.
CCharacterDefinition ParseCharacterDefinition(const std::string& name, int32_t side, CUtlScriptParser& p) {
  CCharacterDefinition def;
  def.name = name;
  def.side = side;
  // The file counts achievements from 1, the rules from 0: the number is read raw (0 for none) and
  // lowered by one after the body, so a block without the key keeps -1.
  def.values[CHARVAL_RECRUIT_ACHIEVEMENT] = 0;
  std::string word;
  while (p.SkipWhitespace(false) && p.SkipComments(false)) {
    // The position is kept to detect a standstill: if SkipLine fails without moving, the same byte
    // would be read for ever, so the loop ends there.
    const size_t before = p.GetPosition();
    p.ReadIdentifier(word);
    if (word.empty()) {
      // Not a word at all (a stray quote or bracket): the line means nothing to us.
      if (!p.SkipLine(false) && p.GetPosition() == before) break;
      continue;
    }
    const int32_t code = FindKeyword(kBodyKeywords, word);
    if (code >= 0 && code < CHARVAL_COUNT) {
      def.values[code] = ReadIntOrZero(p);
      continue;
    }
    switch (code) {
      case kItem:
        def.items.push_back(int16_t(ReadIntOrZero(p)));
        break;
      // The numbers after the id are optional but positional, and the first one missing ends the
      // reading. "AddTradeItem 12 5 24" gives count 5 and first hour 24, while interval stays -1
      // and maximum 0. The count goes through a 32-bit local because its field has 16 bits.
      case kTradeItem: {
        STradeItem t;
        t.itemId = int16_t(ReadIntOrZero(p));
        int32_t v = t.count;
        if (ReadOptionalInt(p, v)) {
          t.count = int16_t(v);
          if (ReadOptionalInt(p, t.firstHour) && ReadOptionalInt(p, t.interval))
            ReadOptionalInt(p, t.maximum);
        }
        def.tradeItems.push_back(t);
        break;
      }
      case kAttachment:
        def.attachments.push_back(ReadIntOrZero(p));
        break;
      case kLikes:
      case kDislikes:
      case kHates: {
        // Slot and name are both read before the slot is checked, so a line with a bad slot is
        // consumed but not stored; the array has room for slots 0 and 1 alone.
        const int32_t slot = ReadIntOrZero(p);
        std::string other;
        if (!p.ReadQuotedString(other)) break;
        const int32_t which = code == kHates ? REL_HATED : code == kDislikes ? REL_DISLIKED : REL_LIKED;
        if (slot == 0 || slot == 1) def.relations[which][slot] = other;
        break;
      }
      case kGender:
        def.gender = ReadIntOrZero(p);
        break;
      case kNpcType:
        def.npcType = ReadIntOrZero(p);
        break;
      case kSkinColor:
        def.skinColor = ReadIntOrZero(p);
        break;
      // The path is not kept, but its string must be read so that it is not taken for the next
      // key.
      case kPath: {
        std::string ignored;
        p.ReadQuotedString(ignored);
        break;
      }
      // An unknown name is stored as -1 and still uses up one of the three places. Beyond three
      // the word is consumed and dropped.
      case kTrait: {
        std::string trait;
        p.ReadIdentifier(trait);
        if (def.traits.size() < CCharacterDefinition::kMaxTraits) def.traits.push_back(FindTrait(trait));
        break;
      }
      case kUnlockTrader:
        def.values[CHARVAL_UNLOCK_TRADER] = 1;
        break;
      default:
        p.SkipLine(false);
        break;
    }
  }
  // Subtracted as unsigned because lowering the smallest 32-bit number would overflow as a signed
  // operation.
  int32_t& recruit = def.values[CHARVAL_RECRUIT_ACHIEVEMENT];
  recruit = int32_t(uint32_t(recruit) - 1u);
  return def;
}

// Sums in 64 bits and saturates at the end. With a hiring fee of 1000 and items worth 300 and 200
// the equipment value is 500 and the total fee 1500. Ids without a description are skipped, and
// both results are overwritten, so it can be run again.
void ResolveCharacterItems(CCharacterDefinition& def, const CConfigDatabase& database) {
  int64_t equipment = 0;
  for (int16_t id : def.items) {
    const CItemDescription* d = database.FindItemDescription(id);
    if (!d) continue;
    CItemStack piece;
    InitItemStack(piece, *d, 1);
    const int32_t value = GetItemStackRawValue(piece, database);
    // Pieces with a zero or negative value must not lower the sum.
    if (value >= 1) equipment += value;
  }
  def.values[CHARVAL_EQUIPMENT_VALUE] = SaturateToInt<int32_t>(equipment);
  def.values[CHARVAL_TOTAL_FEE] = SaturateToInt<int32_t>(int64_t(def.values[CHARVAL_HIRING_FEE]) + equipment);
}

}  // namespace Logic::BK
