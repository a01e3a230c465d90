/*
 * Feeds short texts to the character definition parser and checks the fields that come out:
 * defaults, single keys, trade items with optional values and broken input. A body is read first
 * into a plain definition. Its item ids gain a meaning in a second step, which looks them up in an
 * item database and adds their worth to the hiring fee, so that step needs a parsed definition and
 * registered items. Trait names are turned into numbers during parsing by the same lookup that the
 * last test calls directly.
 */
#include "game/logic/data/CCharacterDefinition.h"

#include <gtest/gtest.h>

#include "code_shared/base/CUtlScriptParser.h"
#include "game/logic/tests/LogicTestItems.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

// Takes the text between a block's braces. The name and the side, which a character block carries
// in its header, are passed in as fixed values.
CCharacterDefinition Parse(const std::string& body) {
  CUtlScriptParser parser(body);
  return ParseCharacterDefinition("Ada", 1, parser);
}

}  // namespace

TEST(CCharacterDefinitionTest, EmptyBodyGivesTheDefaults) {
  const CCharacterDefinition d = Parse("");
  EXPECT_EQ(d.name, "Ada");
  EXPECT_EQ(d.side, 1);
  // Relies on the enumerators from CHARVAL_AGILITY to CHARVAL_DETECT being consecutive; a value
  // inserted between them must also default to 55.
  for (int32_t i = CHARVAL_AGILITY; i <= CHARVAL_DETECT; ++i) EXPECT_EQ(d.values[i], 55) << i;
  EXPECT_EQ(d.values[CHARVAL_LEVEL], 1);
  EXPECT_EQ(d.values[CHARVAL_XP_FOR_KILLING], 100);
  EXPECT_EQ(d.values[CHARVAL_RECRUIT_ACHIEVEMENT], -1);
  EXPECT_EQ(d.values[CHARVAL_VOICE_TYPE], -1);
  EXPECT_EQ(d.values[CHARVAL_FEET], -1);
  EXPECT_EQ(d.values[29], -1);
  EXPECT_EQ(d.values[30], 0);
  EXPECT_EQ(d.values[CHARVAL_HIRING_FEE], 0);
  EXPECT_TRUE(d.traits.empty() && d.items.empty() && d.tradeItems.empty());
}

// Keys match whatever their case, and an unknown key such as Whistles is passed over with its line
// without disturbing the next.
TEST(CCharacterDefinitionTest, KeysOfTheBody) {
  const CCharacterDefinition d = Parse(
      "Agility 70\n"
      "marksmanship -3 // comment\n"
      "RecruitAchievement 5\n"
      "HiringFee 1000\n"
      "Level\n"
      "Gender 2\nNPCType 4\nSkinColor 1\n"
      "Path \"walk/harbour\"\n"
      "AddItem 10\nAddItem 30\n"
      "Attachment 7\n"
      "Likes 1 \"Bram\"\nHates 0 \"Cato\"\nDislikes 2 \"Nobody\"\n"
      "Trait Loner\nTrait Scout\nTrait NoSuchTrait\nTrait Tough\n"
      "Whistles loudly 99\n"
      "UnlockTrader\nTraderMoney 5000\n"
      "Strength 99999999999\n");
  EXPECT_EQ(d.values[CHARVAL_AGILITY], 70);
  EXPECT_EQ(d.values[CHARVAL_MARKSMANSHIP], -3);
  // The number in the text counts from one and is stored one lower, so 5 becomes 4.
  EXPECT_EQ(d.values[CHARVAL_RECRUIT_ACHIEVEMENT], 4);
  EXPECT_EQ(d.values[CHARVAL_HIRING_FEE], 1000);
  EXPECT_EQ(d.values[CHARVAL_LEVEL], 0);  // no number follows
  EXPECT_EQ(d.gender, 2);
  EXPECT_EQ(d.npcType, 4);
  EXPECT_EQ(d.skinColor, 1);
  EXPECT_EQ(d.items, (std::vector<int16_t>{10, 30}));
  EXPECT_EQ(d.attachments, (std::vector<int32_t>{7}));
  EXPECT_EQ(d.relations[REL_LIKED][1], "Bram");
  EXPECT_EQ(d.relations[REL_HATED][0], "Cato");
  EXPECT_EQ(d.relations[REL_DISLIKED][0], "");
  // An unknown trait still uses up one of the three places and is stored as -1, which leaves none
  // for Tough.
  EXPECT_EQ(d.traits, (std::vector<int32_t>{16, 34, -1}));  // the fourth Trait is ignored
  EXPECT_EQ(d.values[CHARVAL_UNLOCK_TRADER], 1);
  EXPECT_EQ(d.values[CHARVAL_TRADER_MONEY], 5000);
  // 99999999999 less 23 times 4294967296 leaves 1215752191, which fits a signed 32-bit value.
  EXPECT_EQ(d.values[CHARVAL_STRENGTH], int32_t(uint32_t(99999999999ull)));  // wraps like the tokenizer
  EXPECT_EQ(d.values[CHARVAL_DEXTERITY], 55);
}

// The values are taken by position: item, count, first hour, interval, maximum. The next word ends
// the list, so the omitted ones keep their defaults and the Agility key after the last item is
// still read.
TEST(CCharacterDefinitionTest, TradeItemsTakeOptionalValues) {
  const CCharacterDefinition d = Parse(
      "AddTradeItem 20\n"
      "AddTradeItem 21 4\n"
      "AddTradeItem 22 2 24 48 6\n"
      "Agility 60\n");
  ASSERT_EQ(d.tradeItems.size(), 3u);
  const STradeItem& only = d.tradeItems[0];
  EXPECT_EQ(only.itemId, 20);
  EXPECT_EQ(only.count, 1);
  EXPECT_EQ(only.firstHour, -1);
  EXPECT_EQ(only.interval, -1);
  EXPECT_EQ(only.maximum, 0);
  EXPECT_EQ(d.tradeItems[1].count, 4);
  EXPECT_EQ(d.tradeItems[1].firstHour, -1);
  const STradeItem& full = d.tradeItems[2];
  EXPECT_EQ(full.firstHour, 24);
  EXPECT_EQ(full.interval, 48);
  EXPECT_EQ(full.maximum, 6);
  EXPECT_EQ(d.values[CHARVAL_AGILITY], 60);
}

// In the loop the check is mainly that parsing comes to an end at all, with the name still in
// place. The two checks after it show that reading also goes on: past bytes outside ASCII, and
// past a string opened with one kind of quote and closed with the other.
TEST(CCharacterDefinitionTest, MalformedBodiesEndCleanly) {
  const char* const bodies[] = {
      "\"unclosed",
      "{ { }",
      "Likes",
      "Likes 0",
      "AddTradeItem",
      "Trait",
      "Path",
      "((((",
      "/* open comment",
      "Agility 5 \xA0\xFF Sneak 7",
      "-",
      "Agility -",
      "Hates 1 'x\" Level 9",
  };
  for (const char* body : bodies) {
    const CCharacterDefinition d = Parse(body);
    EXPECT_EQ(d.name, "Ada") << body;
  }
  EXPECT_EQ(Parse("Agility 5 \xA0\xFF Sneak 7").values[CHARVAL_SNEAK], 7);
  EXPECT_EQ(Parse("Hates 1 'x\" Level 9").values[CHARVAL_LEVEL], 9);
}

// The total is the hiring fee of 1000 plus the equipment's 1000. Neither the item without a price
// nor the id missing from the database changes the sum or stops it.
TEST(CCharacterDefinitionTest, ResolveAddsTheEquipmentToTheFee) {
  CTestItems items;
  // A rifle worth 1000 at full condition, a ration without a price (worth nothing) and an unknown id.
  CCharacterDefinition d = Parse("HiringFee 1000\nAddItem 10\nAddItem 70\nAddItem 999\n");
  ResolveCharacterItems(d, items.database);
  EXPECT_EQ(d.values[CHARVAL_EQUIPMENT_VALUE], 1000);
  EXPECT_EQ(d.values[CHARVAL_TOTAL_FEE], 2000);
}

// The lookup ignores case and gives the trait's number, or -1 for a name it does not know; "end"
// is no trait name.
TEST(CCharacterDefinitionTest, Traits) {
  EXPECT_EQ(FindTrait("ShotgunAdept"), 0);
  EXPECT_EQ(FindTrait("pathfinder"), 35);
  EXPECT_EQ(FindTrait("Gunslinger"), 31);
  EXPECT_EQ(FindTrait("end"), -1);
}
