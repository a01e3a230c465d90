// The sample content set's configuration texts read as the game reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"

using namespace Logic::BK;

namespace {

// Reads the sample texts from disk, loads them into a configuration database and checks the result
// at two depths. The first test looks at the parsed definitions; the second builds a world from
// them, starts it, captures a location and lets a midnight pass. The folder comes from
// EF_SOURCE_DIR, or the working directory if that is not set. A text that cannot be opened comes
// back empty and raises no error, so a wrong folder shows up only in the checks that follow.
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
  // Stops here if the folder is wrong, because the lookups below dereference their results and
  // need the definitions to be present.
  ASSERT_FALSE(quests.empty());
  db.LoadQuests(quests);
  db.LoadSectors(ReadSample("main_sectors.txt"));
  db.LoadLocations(ReadSample("main_locations.txt"));
  db.LoadCharacters(ReadSample("main_characters.txt"));

  ASSERT_EQ(db.GetQuests().size(), 3u);
  EXPECT_EQ(db.FindQuestDefinition(2)->name, "Edric Vell");
  EXPECT_EQ(db.FindQuestDefinition(2)->headerValue, 3);  // its three pages

  ASSERT_EQ(db.GetSectors().size(), 3u);
  const CSectorDefinition& harbour = *db.GetSectors().at(1);
  EXPECT_EQ(harbour.name, "harbour.lvl");  // the name the level is entered by
  EXPECT_FLOAT_EQ(harbour.area.x1, 1920.0f);
  ASSERT_EQ(harbour.doors.size(), 2u);
  EXPECT_EQ(harbour.doors[0].lockLevel, 2);
  EXPECT_EQ(harbour.doors[0].keyItemId, 610);
  ASSERT_EQ(harbour.containers.size(), 3u);
  EXPECT_EQ(harbour.containers[0].items.size(), 2u);
  // Whole stacks are compared, so each field and the order of the stacks have to match.
  EXPECT_EQ(harbour.containers[1].items, (std::vector<CItemStack>{{201, 30, 0, 0}, {401, 1, 0, 0}}));

  ASSERT_EQ(db.GetLocations().size(), 3u);
  EXPECT_EQ(db.GetLocations().at(2)->name, "Greystone Pit");
  EXPECT_EQ(db.GetLocations().at(3)->sectorId, 3);
  struct SOwner {
    int32_t id, side, income;
    bool city, playerBase;
  };
  // The three rows differ in city and playerBase, so a reader that mixed up the two flags would
  // fail. The id is printed with a failure to show which row it was.
  for (const SOwner& o :
       {SOwner{1, 2, 400, true, false}, SOwner{2, 2, 250, false, false}, SOwner{3, 1, 120, false, true}}) {
    const CLocationDefinition& location = *db.GetLocations().at(o.id);
    EXPECT_EQ(location.side, o.side) << o.id;
    EXPECT_EQ(location.income, o.income) << o.id;
    EXPECT_EQ(location.city, o.city) << o.id;
    EXPECT_EQ(location.playerBase, o.playerBase) << o.id;
  }

  EXPECT_EQ(db.GetCharacters().size(), 20u);  // with the tutorial's squad, its two patients and Orrin
  ASSERT_NE(db.FindCharacterDefinition("Belgrin"), nullptr);
  EXPECT_EQ(db.FindCharacterDefinition("Belgrin")->values[CHARVAL_VOICE_TYPE], 1);
  const CCharacterDefinition* ansel = db.FindCharacterDefinition("Ansel Brook");
  ASSERT_NE(ansel, nullptr);
  EXPECT_EQ(ansel->values[CHARVAL_MARKSMANSHIP], 72);
  EXPECT_EQ(ansel->items, (std::vector<int16_t>{202, 302, 502}));
  EXPECT_EQ(ansel->relations[REL_LIKED][0], "Corra Fenn");
  EXPECT_EQ(db.FindCharacterDefinition("Dorran Pike")->values[CHARVAL_RECRUIT_ACHIEVEMENT], 2);
  const CCharacterDefinition* trader = db.FindCharacterDefinition("Tamsin Oake");
  ASSERT_NE(trader, nullptr);
  // The count is asserted before the entries are indexed, since reading entry 2 of a shorter list
  // would be undefined.
  ASSERT_EQ(trader->tradeItems.size(), 3u);
  EXPECT_EQ(trader->tradeItems[0].maximum, 3);
  EXPECT_EQ(trader->tradeItems[2].count, 1);
  EXPECT_EQ(trader->side, 5);
}

TEST(SampleConfigsTest, ANewSampleWorldHasItsGarrisonsSpecialItemsAndAFarmThatPays) {
  CConfigDatabase db("configs\\");
  db.LoadSectors(ReadSample("main_sectors.txt"));
  db.LoadLocations(ReadSample("main_locations.txt"));
  db.LoadCharacters(ReadSample("main_characters.txt"));
  // The finances issue's readers register the equipment texts; until then the special items are registered
  // here as the sample's collectibles text describes them.
  std::vector<std::unique_ptr<CItemDescription>> specials;
  // The database is handed plain pointers, and the vector keeps the descriptions alive. It is
  // declared before the world, so it also outlives it.
  for (int16_t id : {702, 850, 851}) {
    specials.push_back(std::make_unique<CItemDescription>(id, SCollectibleData{1, 0}));
    db.RegisterItem(id, specials.back().get());
  }
  // Ties the hand-made registration to the sample: item 851 must really appear in the collectibles
  // text.
  EXPECT_NE(ReadSample("collectibles.txt").find("Collectible(851)"), std::string::npos);
  CGameOptions options;
  CBaseRandom random(31);
  LogicTest::CRecordingNetwork network;
  CWorld world(0, options, db, nullptr, random, network, nullptr);
  // The name pools checked next are numbered six to a rank, with the side as the offset: side 2
  // has pool 2 at rank 1 and 6 * 4 + 2 = 26 at rank 5, and pool 1 is side 1 at rank 1.
  world.SetupStandardStart();
  // Every rank of side 2 and the militia of side 1 have names to draw.
  for (int32_t rank = 1; rank <= 5; ++rank)
    EXPECT_FALSE(world.GetTroops().GetNamePool(6 * (rank - 1) + 2).empty());
  // Every side-1 definition of a rank counts, the named one as well, in name order.
  EXPECT_EQ(world.GetTroops().GetNamePool(1),
            (std::vector<std::string>{"Militia Volunteer", "Wenna Harrow"}));
  const CWorldLocations& locations = world.GetWorldMap().GetLocations();
  const CWorldObjectLocation& saltmere = *locations.FindLocationById(1);
  EXPECT_TRUE(saltmere.known);
  EXPECT_EQ(saltmere.visibility, 0.0f);
  for (int32_t id : {1, 2}) {
    const CWorldObjectNPCSquad* garrison = locations.FindLocationById(id)->garrison;
    ASSERT_NE(garrison, nullptr) << id;
    EXPECT_EQ(garrison->side, 2);
    EXPECT_EQ(garrison->members.size(), id == 1 ? 7u : 6u);
    EXPECT_EQ(garrison->members[0], "Garrison Soldier");
  }
  // The player's base starts without a garrison, unlike the two locations of side 2.
  EXPECT_EQ(locations.FindLocationById(3)->garrison, nullptr);
  // Each special item lies in one container of its group.
  const std::pair<int16_t, int32_t> specialGroups[] = {{851, 3}, {850, 2}, {702, 1}};
  for (const auto& [item, group] : specialGroups) {
    int found = 0;
    // A group lists pairs of a sector and a container index in that sector's settings. Matching
    // stacks are summed over the whole group, so the test need not know which container was
    // chosen, and it catches an item that is missing as well as one placed twice.
    for (const auto& [sector, container] : world.GetWorldMap().GetContainerGroups().at(group)) {
      for (const CItemStack& s : world.GetWorldMap().GetSectorSetting(sector)->containers.at(container).items)
        found += s == CItemStack{item, 1, 0, 0};
    }
    EXPECT_EQ(found, 1) << item;
  }
  // Taking the farm, the player's base: the first capture's mail and the base's mail, 48 at midnight.
  CWorldObjectLocation& farm = *locations.FindLocationById(3);
  // Drops the mails of the start, so the list below holds just what the capture sends, in order.
  world.GetMail().GetMails().clear();
  farm.SetOwner(0, world);
  std::vector<int32_t> types;
  for (const SMail& m : world.GetMail().GetMails()) types.push_back(m.type);
  EXPECT_EQ(types, (std::vector<int32_t>{27, 4}));
  // Read after the capture, so that nothing the capture itself may pay is counted in the 48.
  const int32_t money = world.GetFinances().money;
  // One second before midnight, 86400, so a single short step crosses it and the income is paid
  // once. The incomes of the two locations still held by side 2 are not part of the sum.
  world.seconds = 86399;
  world.Advance(1.0f / 60.0f);
  EXPECT_EQ(world.GetFinances().money, money + 48);
}
