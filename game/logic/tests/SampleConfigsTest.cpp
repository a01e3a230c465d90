// The sample content set's configuration texts read as the game reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/logic/data/CConfigDatabase.h"

using namespace Logic::BK;

namespace {

std::string ReadSample(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/configs/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(SampleConfigsTest, MainContentSetReads) {
  CConfigDatabase db("configs\\");
  const std::string quests = ReadSample("main_quests.txt");
  ASSERT_FALSE(quests.empty());
  db.LoadQuests(quests);
  db.LoadSectors(ReadSample("main_sectors.txt"));
  db.LoadLocations(ReadSample("main_locations.txt"));
  db.LoadCharacters(ReadSample("main_characters.txt"));

  ASSERT_EQ(db.GetQuests().size(), 2u);
  EXPECT_EQ(db.FindQuestDefinition(2)->name, "Edric Vell");
  EXPECT_EQ(db.FindQuestDefinition(2)->headerValue, 2);

  ASSERT_EQ(db.GetSectors().size(), 3u);
  const CSectorDefinition& harbour = *db.GetSectors().at(1);
  EXPECT_EQ(harbour.name, "harbour");
  EXPECT_FLOAT_EQ(harbour.area.x1, 1920.0f);
  ASSERT_EQ(harbour.doors.size(), 2u);
  EXPECT_EQ(harbour.doors[0].lockLevel, 2);
  EXPECT_EQ(harbour.doors[0].keyItemId, 610);
  ASSERT_EQ(harbour.containers.size(), 2u);
  EXPECT_EQ(harbour.containers[0].items.size(), 2u);
  EXPECT_EQ(harbour.containers[1].items, (std::vector<CItemStack>{{201, 30, 0, 0}, {401, 1, 0, 0}}));

  ASSERT_EQ(db.GetLocations().size(), 3u);
  EXPECT_EQ(db.GetLocations().at(2)->name, "Greystone Pit");
  EXPECT_EQ(db.GetLocations().at(3)->sectorId, 3);
  struct SOwner {
    int32_t id, side, income;
    bool city, playerBase;
  };
  for (const SOwner& o :
       {SOwner{1, 2, 400, true, false}, SOwner{2, 2, 250, false, false}, SOwner{3, 1, 120, false, true}}) {
    const CLocationDefinition& location = *db.GetLocations().at(o.id);
    EXPECT_EQ(location.side, o.side) << o.id;
    EXPECT_EQ(location.income, o.income) << o.id;
    EXPECT_EQ(location.city, o.city) << o.id;
    EXPECT_EQ(location.playerBase, o.playerBase) << o.id;
  }

  EXPECT_EQ(db.GetCharacters().size(), 7u);
  const CCharacterDefinition* ansel = db.FindCharacterDefinition("Ansel Brook");
  ASSERT_NE(ansel, nullptr);
  EXPECT_EQ(ansel->values[CHARVAL_MARKSMANSHIP], 72);
  EXPECT_EQ(ansel->items, (std::vector<int16_t>{202, 302, 502}));
  EXPECT_EQ(ansel->relations[REL_LIKED][0], "Corra Fenn");
  EXPECT_EQ(db.FindCharacterDefinition("Dorran Pike")->values[CHARVAL_RECRUIT_ACHIEVEMENT], 2);
  const CCharacterDefinition* trader = db.FindCharacterDefinition("Tamsin Oake");
  ASSERT_NE(trader, nullptr);
  ASSERT_EQ(trader->tradeItems.size(), 3u);
  EXPECT_EQ(trader->tradeItems[0].maximum, 3);
  EXPECT_EQ(trader->tradeItems[2].count, 1);
  EXPECT_EQ(trader->side, 5);
}
