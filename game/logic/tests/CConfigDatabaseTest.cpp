/*
 * Passes texts straight to the database's loaders for quests, locations, sectors and characters,
 * without touching files, and checks the tables they fill. Each loader walks a text block by
 * block, reads a header in parentheses and then a body in braces, and stores the result under its
 * id or name. A later block with the same key replaces the earlier one. Much of the input is
 * deliberately irregular, because how far a loader skips after an error decides which of the
 * following blocks survive.
 */
#include "game/logic/data/CConfigDatabase.h"

#include <gtest/gtest.h>

#include "game/logic/tests/LogicTestItems.h"

using namespace Logic::BK;

// Two of the blocks remain: id 1, where the last one wins, and id 4, whose missing third value
// reads as 0. The header without parentheses and the one without a body are dropped.
TEST(CConfigDatabaseTest, QuestBlocks) {
  CConfigDatabase db("configs\\");
  db.LoadQuests(
      "// quests of the harbour\n"
      "Quest(1, \"Mara\", 3) { MainQuest }\n"
      "Whatever Quest(2, \"Skipped\", 1) { }\n"  // an unknown word skips its whole line
      "Quest(4, \"Orin\") { TimeLimit 5 }\n"
      "Quest 5 { }\n"
      "Quest(6, \"NoBody\", 1)\n"
      "Quest(1, \"Tove\", 9) { /* replaces the first */ RewardMoney 10 }\n");
  ASSERT_EQ(db.GetQuests().size(), 2u);
  const CQuestDefinition* first = db.FindQuestDefinition(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "Tove");
  EXPECT_EQ(first->headerValue, 9);
  // The body is kept as text for later reading. The comment is gone from it, but the blanks around
  // the remaining words stay.
  EXPECT_EQ(first->body, " RewardMoney 10 ");
  const CQuestDefinition* fourth = db.FindQuestDefinition(4);
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(fourth->headerValue, 0);
  EXPECT_EQ(db.FindQuestDefinition(2), nullptr);
  EXPECT_EQ(db.FindQuestDefinition(6), nullptr);
}

// An empty body shows the defaults, side 2 and income 0. Keys match whatever their case, and a key
// without its number gives 0 rather than the default, as the third row shows with side 0.
TEST(CConfigDatabaseTest, LocationBodiesGiveOwnerIncomeAndKind) {
  struct SCase {
    const char* body;
    int32_t side, income;
    bool city, playerBase;
  };
  const SCase cases[] = {
      {"", 2, 0, false, false},
      {"Faction 0\n Income 75\n PlayerBase", 0, 75, false, true},
      {"faction\n city", 0, 0, true, false},  // no number: side 0
      {"Area 1 2 3 4\n Defenders 4 2 1\n Income 9", 2, 9, false, false},
      {"Mystery 12\n City", 2, 0, true, false},        // an unknown word is passed by
      {"/ Income 5\n Faction 3", 3, 0, false, false},  // a line starting with '/' is skipped
      {"Faction 4\n -7 City", 4, 0, false, false},     // no word any more: the body ends
  };
  for (const SCase& c : cases) {
    CLocationDefinition location;
    // Each case starts from a new location, since keys missing from a body leave the fields as
    // they are.
    location.body = c.body;
    ReadLocationBody(location);
    EXPECT_EQ(location.side, c.side) << c.body;
    EXPECT_EQ(location.income, c.income) << c.body;
    EXPECT_EQ(location.city, c.city) << c.body;
    EXPECT_EQ(location.playerBase, c.playerBase) << c.body;
  }
}

// The stray braces in front of the farm do not cost its block, although it stands on the same
// line. Id 7 ends up as the harbour, the later block that carries it.
TEST(CConfigDatabaseTest, LocationBlocksGoOnAfterAnUnknownWord) {
  CConfigDatabase db("configs\\");
  db.LoadLocations(
      "Stray Location(\"Quarry\", 7, 2) { City }\n"
      "} { Location(\"Farm\", 8, 3) { Farm }\n"
      "Location(\"Harbour\", 7, 1) { Income 40 }\n");
  ASSERT_EQ(db.GetLocations().size(), 2u);
  EXPECT_EQ(db.GetLocations().at(7)->name, "Harbour");
  EXPECT_EQ(db.GetLocations().at(7)->sectorId, 1);
  EXPECT_EQ(db.GetLocations().at(8)->body, " Farm ");
}

TEST(CConfigDatabaseTest, SectorBlocks) {
  CConfigDatabase db("configs\\");
  // Door 6 has no braces and is left out, so two doors remain. The unknown key near the end does
  // not spoil the sector, and neither does the line that starts with a slash.
  db.LoadSectors(
      "/ a line starting with a slash\n"
      "Sector(3, Harbour, \"Harbour\") {\n"
      "  Area 10 20 100 50\n"
      "  Door 4 { 1 5 7 }\n"
      "  Door 5 { 0 3 }\n"
      "  Door 6\n"
      "  Container 12 2 { 101 3, 205 }\n"
      "  Container 13 { 101 3 205 }\n"
      "  Container 14 { 101 3\n 205 }\n"
      "  Unknown 5\n"
      "}\n"
      "Sector(4, Quarry, \"Quarry\"\n"
      "Sector(5, Farm, \"Farm\") { Area 0 0 1 1 }\n");
  const CSectorTable& sectors = db.GetSectors();
  ASSERT_EQ(sectors.count(3), 1u);
  const CSectorDefinition& harbour = *sectors.at(3);
  EXPECT_EQ(harbour.name, "Harbour");
  // An area is written as corner and size but stored as two corners: 10 + 100 gives 110 and 20 +
  // 50 gives 70.
  EXPECT_FLOAT_EQ(harbour.area.x1, 110.0f);
  EXPECT_FLOAT_EQ(harbour.area.y1, 70.0f);
  ASSERT_EQ(harbour.doors.size(), 2u);
  EXPECT_TRUE(harbour.doors[0].open);
  // An open door has no lock level: the 5 in the text is dropped for -1, while the key item 7 is
  // kept. The closed door keeps its 3.
  EXPECT_EQ(harbour.doors[0].lockLevel, -1);
  EXPECT_EQ(harbour.doors[0].keyItemId, 7);
  EXPECT_FALSE(harbour.doors[1].open);
  EXPECT_EQ(harbour.doors[1].lockLevel, 3);
  ASSERT_EQ(harbour.containers.size(), 3u);
  EXPECT_EQ(harbour.containers[0].group, 2);
  // Entries are separated by a comma or a line break, and an entry without a count means one
  // piece.
  EXPECT_EQ(harbour.containers[0].items, (std::vector<CItemStack>{{101, 3, 0, 0}, {205, 1, 0, 0}}));
  // Three numbers in a row without a separator are not a valid entry, so the container is kept but
  // stays empty.
  EXPECT_TRUE(harbour.containers[1].items.empty());
  // A container without a second number before its brace belongs to no group, stored as -1.
  EXPECT_EQ(harbour.containers[1].group, -1);
  EXPECT_EQ(harbour.containers[2].items, (std::vector<CItemStack>{{101, 3, 0, 0}, {205, 1, 0, 0}}));
  // A header without its ")" runs on to the next one: sector 4 takes the farm's body, the farm is lost.
  ASSERT_EQ(sectors.count(4), 1u);
  EXPECT_FLOAT_EQ(sectors.at(4)->area.x1, 1.0f);
  EXPECT_EQ(sectors.count(5), 0u);
}

// The blocks are keyed by name, and the second Ada replaces the first, so Agility is 71 and two
// characters remain. The database comes with the test items, because the bodies refer to one by
// id.
TEST(CConfigDatabaseTest, CharacterBlocks) {
  LogicTest::CTestItems items;
  CConfigDatabase& db = items.database;
  db.LoadCharacters(
      "Character(\"Ada\", 0) { Agility 70 HiringFee 500 AddItem 10 }\n"
      "Unknown(\"Skipped\", 0) { }\n"
      "Character(\"Bram\", 2) { }\n"
      "Character(\"Ada\", 0) { Agility 71 HiringFee 500 AddItem 10 }\n");
  ASSERT_EQ(db.GetCharacters().size(), 2u);
  const CCharacterDefinition* ada = db.FindCharacterDefinition("Ada");
  ASSERT_NE(ada, nullptr);
  EXPECT_EQ(ada->values[CHARVAL_AGILITY], 71);
  EXPECT_EQ(db.FindCharacterDefinition("Bram")->side, 2);
  EXPECT_EQ(db.FindCharacterDefinition("Skipped"), nullptr);
}

// Every text goes to all four loaders, including those it was not written for. The loop has no
// expectations of its own: the check is that each call returns.
TEST(CConfigDatabaseTest, MalformedTextsEndWithoutHarm) {
  const char* const texts[] = {
      "",
      "Quest",
      "Quest(",
      "Quest(1, \"x\", 2) {",
      "Quest(1, \"x\", 2) { { {",
      "Location",
      "Location(\"x\"",
      "Location(\"x\", 1, 2) {",
      "}}}}",
      "((((\"",
      "Sector(",
      "Sector(1, a, \"b\") { Door 1 {",
      "Sector(1, a, \"b\") { Container 1 2 {",
      "Character(\"x\", 99999999999999) { Agility 99999999999999 }",
      "/* never closed",
      "Character(\"x\", 1) { Trait",
      "\xFF\xFE\x80 Location\xA0(\"x\",1,1){}",
  };
  for (const char* text : texts) {
    CConfigDatabase db("configs\\");
    db.LoadQuests(text);
    db.LoadLocations(text);
    db.LoadSectors(text);
    db.LoadCharacters(text);
  }
  CConfigDatabase db("configs\\");
  // Bytes outside ASCII are passed over like blanks, both before the word and between it and its
  // parenthesis, so the block is still read.
  db.LoadLocations("\xFF\xFE\x80 Location\xA0(\"x\",1,1){}");
  EXPECT_EQ(db.GetLocations().size(), 1u);
}
