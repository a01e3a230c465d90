// The world map: sectors from the sectors text, their map settings and the stand-alone map files, the
// special items, expansion of container contents, dropped piles and the saved records.
#include "game/logic/strategic/CWorldMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tests/LogicTestItems.h"
#include "game/logic/tests/RecordRoundTrip.h"
#include "tools/configwriter/CConfigBlockWriter.h"

using namespace Logic::BK;

namespace {

using SItems = std::vector<std::pair<int32_t, int32_t>>;

// Two overlapping sectors and a third; containers in groups 1 (three of them), 2 (two) and 3 (one).
std::string MapTestSectors(bool withGroupTwo) {
  CConfigBlockWriter w;
  w.Block("Sector").Arg(1).WordArg("Harbour").Arg("harbour.lvl").Body();
  w.Line("Area").Value(0.0).Value(0.0).Value(100.0).Value(100.0);
  w.Line("Door").Value(4).Braced({1, 5, 7}).Line("Door").Value(5);
  // The numbers after Container are its id and its group. Ids count within a sector, so container
  // 1 of sector 1 and container 1 of sector 2 are two members of group 1.
  w.Line("Container").Value(1).Value(1).ItemList({{101, 3}});
  w.Line("Container").Value(2).Value(1).ItemList({});
  if (withGroupTwo) w.Line("Container").Value(3).Value(2).ItemList({{205, 1}});
  w.End();
  w.Block("Sector").Arg(2).WordArg("Quarry").Arg("quarry").Body();
  // A sector's Area is a corner with a width and a height, unlike the two corners of a location.
  // This one runs from x 50 to x 150 and shares x 50 to 100 with sector 1.
  w.Line("Area").Value(50.0).Value(0.0).Value(100.0).Value(100.0);
  w.Line("Container").Value(1).Value(1).ItemList({});
  if (withGroupTwo) w.Line("Container").Value(2).Value(2).ItemList({});
  w.Line("Container").Value(3).Value(3).ItemList({}).End();
  // Container 9 names no group, so it stays out of the groups that receive special items.
  w.Block("Sector").Arg(3).WordArg("Farm").Arg("farm").Body().Line("Container").Value(9).ItemList({}).End();
  return w.GetText();
}

class CWorldMapTest : public ::testing::Test {
 protected:
  CWorldMapTest() : random(1234) {
    SAmmunitionData shells;
    shells.boxSize = 2;  // stacks of 10
    items.Add(std::make_unique<CItemDescription>(int16_t(110), shells), 10, 10);
  }

  // The sectors text has to be loaded first: the map builds its settings and container groups from
  // it on construction and draws from random to place the special items. A test that predicts
  // those draws must seed before calling this.
  std::unique_ptr<CWorldMap> Make(bool withGroupTwo = true) {
    items.database.LoadSectors(MapTestSectors(withGroupTwo));
    return std::make_unique<CWorldMap>(&options, random, items.database, nullptr, nullptr);
  }

  LogicTest::CTestItems items;
  CGameOptions options;
  CBaseRandom random;
};

}  // namespace

TEST_F(CWorldMapTest, SectorsAreFoundByPointAndByNameIgnoringCase) {
  auto map = Make();
  struct SCase {
    float x, y;
    int32_t sector;  // 0 none
  };
  // The lower edges belong to an area and the upper ones do not: x 0 is inside sector 1, x 100
  // falls to sector 2 alone and x 150 to none, and y 100 is outside too.
  const SCase cases[] = {{0.0f, 0.0f, 1},    {99.9f, 50.0f, 1},  // the overlap goes to the lower id
                         {100.0f, 50.0f, 2}, {149.9f, 99.9f, 2}, {150.0f, 50.0f, 0},
                         {10.0f, 100.0f, 0}, {-0.1f, 5.0f, 0}};
  for (const SCase& c : cases) {
    const SSectorEntry* found = map->FindSectorAt(c.x, c.y);
    EXPECT_EQ(found ? found->id : 0, c.sector) << c.x << " " << c.y;
  }
  ASSERT_NE(map->FindSectorByName("HARBOUR.LVL"), nullptr);
  EXPECT_EQ(map->FindSectorByName("HARBOUR.LVL")->id, 1);
  // The whole map name is compared, extension included, so the part before the dot finds nothing.
  EXPECT_EQ(map->FindSectorByName("harbour"), nullptr);
  // Pointers are compared: the level's name and the sector's id must lead to the same setting, not
  // to two equal ones.
  EXPECT_EQ(map->GetMapSetting(CLevelInfo("", "Harbour.lvl", nullptr)), map->GetSectorSetting(1));
  EXPECT_EQ(map->GetSectorSetting(7), nullptr);
  // The sector's doors and containers become its setting; "Door 5" without a body is not in the text.
  const CWorldMapSetting& harbour = *map->GetSectorSetting(1);
  EXPECT_FLOAT_EQ(harbour.area.x1, 100.0f);
  ASSERT_EQ(harbour.doors.size(), 1u);
  // Of {1, 5, 7} the 1 sets the second flag and the 7 becomes the key; the 5 is not kept and its
  // field stays at -1.
  EXPECT_EQ(harbour.doors.at(4), (SDoorState{false, true, -1, 7}));
}

TEST_F(CWorldMapTest, SpecialItemsLandInTheirGroupsByTheGenerator) {
  for (bool withGroupTwo : {true, false}) {
    random.Seed(99);
    // A second generator with the same seed repeats the draws made by the map's constructor.
    CBaseRandom expected(99);
    auto map = Make(withGroupTwo);
    // In this order: 851 in group 3 (one container), 850 in group 2 (two), 702 in group 1 (three).
    const auto& groups = map->GetContainerGroups();
    ASSERT_EQ(groups.at(1).size(), 3u);
    EXPECT_EQ(groups.count(2) != 0, withGroupTwo);
    auto place = [&](int32_t group) {
      const auto& list = groups.at(group);
      // Scales a 32-bit number to an index from 0 to size - 1: with three containers, 2^31 gives
      // 1. Even a group of one uses up a number, so place has to be called in the same order in
      // which the map places its items.
      return list[size_t((uint64_t(list.size()) * expected.NextU32()) >> 32)];
    };
    auto has = [&](std::pair<int32_t, int32_t> at, int16_t id) {
      for (const CItemStack& s : map->GetSectorSetting(at.first)->containers.at(at.second).items) {
        if (s == CItemStack{id, 1, 0, 0}) return true;
      }
      return false;
    };
    EXPECT_TRUE(has(place(3), 851));
    // Without group 2 no number is drawn for 850, so place must not be called and the next number
    // goes to 702.
    if (withGroupTwo) {
      EXPECT_TRUE(has(place(2), 850));
    } else {
      for (const auto& [id, sector] : map->GetSectors()) {
        for (const auto& [cid, c] : map->GetSectorSetting(id)->containers) {
          for (const CItemStack& s : c.items) EXPECT_NE(s.id, 850);  // an empty group places nothing
        }
      }
    }
    EXPECT_TRUE(has(place(1), 702));
  }
}

TEST_F(CWorldMapTest, MapFilesCreateDoorsAndContainersEvenWithoutABody) {
  CConfigBlockWriter w;  // a header-less body
  w.Comment("a map of its own").Line("Area").Value(1.0).Value(2.0).Value(10.0).Value(20.0);
  // Here a door without a body does exist, unlike in the sectors text. The pair {0, 3} keeps its
  // 3, where {1, 5, 7} loses the middle number.
  w.Line("Door").Value(4).Braced({1, 5, 7}).Line("door").Value(6).Line("Door").Value(8).Braced({0, 3});
  w.Line("Container").Value(12).ItemList({{101, 3}, {205, 1}}).Line("Container").Value(13);
  // A line of items holds an id and perhaps a count. Three numbers on one line (container 14) give
  // nothing, while an id alone on its line (container 15) counts as one piece.
  w.Line("Container").Value(14).Raw(" { 101 3 205 }").Line("Container").Value(15).Raw(" { 101 3\n 205 }");
  // The unknown key is passed by, and a second block for container 12 adds to its contents: 300
  // comes after 101 and 205.
  w.Line("Mystery").Value(1).Line("Container").Value(12).Raw(" { 300 }");
  CWorldMapSetting setting;
  CUtlScriptParser parser(w.GetText());
  setting.ParseMapSettings(parser);
  EXPECT_FLOAT_EQ(setting.area.x1, 11.0f);
  EXPECT_FLOAT_EQ(setting.area.y1, 22.0f);
  EXPECT_EQ(setting.doors.at(4), (SDoorState{false, true, -1, 7}));
  EXPECT_EQ(setting.doors.at(6), (SDoorState{false, false, -1, -1}));
  EXPECT_EQ(setting.doors.at(8), (SDoorState{false, false, 3, -1}));
  using SStacks = std::vector<CItemStack>;
  EXPECT_EQ(setting.containers.at(12).items, (SStacks{{101, 3, 0, 0}, {205, 1, 0, 0}, {300, 1, 0, 0}}));
  EXPECT_TRUE(setting.containers.at(13).items.empty());
  EXPECT_TRUE(setting.containers.at(14).items.empty());
  EXPECT_EQ(setting.containers.at(15).items, (SStacks{{101, 3, 0, 0}, {205, 1, 0, 0}}));

  // Read from its file on first use, then kept; a name with a folder in it is refused.
  const std::string file = "map_i24_fixture.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // map reads it. The file's name is map_, then the level's name without folder and extension,
  // then .txt.
  std::ofstream(file, std::ios::binary) << w.GetText();
  auto map = Make();
  CWorldMapSetting* loaded = map->GetMapSetting(CLevelInfo("", "levels\\i24_fixture.lvl", nullptr));
  // Removed before the checks, so that a failed ASSERT leaves no file behind and the second
  // request below can be answered only from the kept setting.
  std::filesystem::remove(file);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->doors, setting.doors);
  EXPECT_EQ(map->LoadMapSetting("i24_fixture"), loaded);
  EXPECT_EQ(map->LoadMapSetting("..\\i24_fixture"), nullptr);
}

TEST_F(CWorldMapTest, ExpansionSplitsStacksOnceAndGivesNewItemsTheirState) {
  CWorldMapSetting setting;
  setting.FindOrCreateContainer(1).items = {{110, 25, 0, 0},
                                            {110, 0, 0, 0},
                                            {999, 4, 0, 0},
                                            {LogicTest::kRifle, 1, 0, 0},
                                            {LogicTest::kVest, 2, 0, 0},
                                            {LogicTest::kMedikit, 1, 0, 0},
                                            {LogicTest::kZeroStack, 2, 0, 0}};
  // A stack is an id, a count, a condition and charges. Stacks are cut to the item's stack size in
  // their order, so 25 pieces at 10 become 10, 10 and 5. The rifle and the vests start at
  // condition 100, the medikit with 4 charges.
  ASSERT_TRUE(setting.ExpandContents(items.database));
  using SStacks = std::vector<CItemStack>;
  EXPECT_EQ(setting.containers.at(1).items,
            (SStacks{{110, 10, 0, 0},
                     {110, 10, 0, 0},
                     {110, 5, 0, 0},  // count 0 and id 999 give nothing
                     {LogicTest::kRifle, 1, 100, 0},
                     {LogicTest::kVest, 1, 100, 0},
                     {LogicTest::kVest, 1, 100, 0},
                     {LogicTest::kMedikit, 1, 0, 4},
                     // A stack size of 0 stacks one piece instead of never finishing.
                     {LogicTest::kZeroStack, 1, 0, 0},
                     {LogicTest::kZeroStack, 1, 0, 0}}));
  const SStacks before = setting.containers.at(1).items;
  // The setting remembers that it was expanded: a second call returns false and leaves the
  // contents alone.
  EXPECT_FALSE(setting.ExpandContents(items.database));
  EXPECT_EQ(setting.containers.at(1).items, before);
}

TEST_F(CWorldMapTest, DroppedItemsShareANearPileOfState6) {
  CWorldMapSetting setting;
  const CItemStack stack{LogicTest::kCoin, 1, 0, 0};
  SPileState& first = setting.AddLyingItem({1.0f, 0.0f, 1.0f}, stack);
  EXPECT_EQ(first.state, 6);
  EXPECT_TRUE(first.known);
  // Only 0.5 from the pile, so the coin joins it, as a second entry and not merged with the equal
  // stack.
  setting.AddLyingItem({1.5f, 0.0f, 1.0f}, stack);
  EXPECT_EQ(setting.piles.size(), 1u);
  EXPECT_EQ(setting.piles[0].items.size(), 2u);
  setting.AddLyingItem({2.5f, 0.0f, 1.0f}, stack);  // 1.5 from the pile
  ASSERT_EQ(setting.piles.size(), 2u);
  setting.piles[1].state = 2;  // a loose container of another state takes nothing
  // The same point as piles[1], but the state of that pile is no longer 6, so a third pile is
  // made.
  setting.AddLyingItem({2.5f, 0.0f, 1.0f}, stack);
  EXPECT_EQ(setting.piles.size(), 3u);
  EXPECT_EQ(setting.piles[1].items.size(), 1u);
}

TEST_F(CWorldMapTest, StoringFromTheLevelReplacesPilesAndMinesAndFlagsMissingSpots) {
  CWorldMapSetting setting;
  setting.FindOrCreateDoor(3).keyItemId = 610;
  setting.FindOrCreateExplosivesSpot(1);
  setting.FindOrCreateExplosivesSpot(2);
  setting.AddLyingItem({}, {LogicTest::kCoin, 1, 0, 0});
  std::vector<SLevelCombatItem> level(6);
  // The first number is the kind and the second the id. Kind 1 is a container, or a pile when the
  // id is 0; 7 is a mine, 9 a door and 11 a spot for explosives.
  level[0] = {1, 5, true, {}, 4, true, 2, -1, {{LogicTest::kRifle, 1, 50, 3}}};
  level[1] = {1, 0, false, {7.0f, 0.0f, 8.0f}, 6, false, 2, -1, {{LogicTest::kCoin, 2, 0, 0}}};
  level[2] = {7, 0, false, {1.0f, 2.0f, 3.0f}, 0, true, 0, -1, {}};
  level[3] = {9, 3, false, {}, 1, true, 2, 4, {}};
  level[4] = {11, 2, false, {}, 0, false, 2, -1, {}};
  level[5] = {5, 9, false, {}, 0, false, 2, -1, {}};  // another kind is passed by
  // Piles are rebuilt from the level, so the coin dropped above is gone afterwards. Containers and
  // doors are stored by id, and door 3 is updated in place because the level does not carry its
  // key.
  setting.StoreFromLevel(level);
  EXPECT_EQ(setting.containers.at(5), (SContainerState{{{LogicTest::kRifle, 1, 50, 3}}, 4, true}));
  ASSERT_EQ(setting.piles.size(), 1u);
  EXPECT_FLOAT_EQ(setting.piles[0].position.z, 8.0f);
  ASSERT_EQ(setting.mines.size(), 1u);
  EXPECT_EQ(setting.mines[0].ownerSide, 0);
  EXPECT_EQ(setting.doors.at(3), (SDoorState{true, true, 4, 610}));  // the key is kept
  // Spot 1 does not appear in the level's list and is flagged with 1; spot 2 does and has 0.
  EXPECT_EQ(setting.explosivesSpots.at(1), 1);
  EXPECT_EQ(setting.explosivesSpots.at(2), 0);
  EXPECT_FALSE(setting.expanded);
}

TEST_F(CWorldMapTest, RecordsReadBackAndBadOnesFail) {
  CWorldMapSetting setting;
  setting.SetArea({1.0f, 2.0f, 3.0f, 4.0f});
  setting.FindOrCreateDoor(2) = {true, false, 3, 610};
  setting.FindOrCreateExplosivesSpot(4) = 1;
  setting.FindOrCreateContainer(7) = {
      {{LogicTest::kMedikit, 1, 9, 2}, {LogicTest::kRounds, 40, 0, 0}}, 3, true};
  setting.AddLyingItem({1.0f, 2.0f, 3.0f}, {LogicTest::kCoin, 5, 0, 0});
  setting.mines.push_back({{4.0f, 5.0f, 6.0f}, true, 1});
  LogicTest::ExpectRoundTripAndCuts(setting, [] { return std::make_unique<CWorldMapSetting>(); });
  // Charges go before condition.
  const std::vector<uint8_t> bytes = LogicTest::SaveRecord(setting);
  // Four 16-bit numbers, low byte first: the id, count 1, charges 2, condition 9. CItemStack
  // itself holds the condition before the charges.
  const std::vector<uint8_t> stack = {uint8_t(LogicTest::kMedikit), 0, 1, 0, 2, 0, 9, 0};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), stack.begin(), stack.end()), bytes.end());

  // The map saves only expanded sectors; an unknown sector or a cut record fails the load.
  auto map = Make();
  // No sector is expanded yet, so nothing follows the header of 6 bytes, the record of the
  // locations and the last 4 bytes.
  EXPECT_EQ(LogicTest::SaveRecord(*map).size(), 6u + LogicTest::SaveRecord(map->GetLocations()).size() + 4u);
  // Expansion brings sector 2 into the record, and the coin gives it something that a newly made
  // map lacks.
  map->GetSectorSetting(2)->ExpandContents(items.database);
  map->GetSectorSetting(2)->AddLyingItem({}, {LogicTest::kCoin, 1, 0, 0});
  LogicTest::ExpectRoundTripAndCuts(*map, [&] { return Make(); });
  std::vector<uint8_t> saved = LogicTest::SaveRecord(*map);
  // Sector 2 is the one sector saved, so its id stands directly after the 4 bytes that end the
  // empty record above.
  const size_t idAt = 6 + LogicTest::SaveRecord(map->GetLocations()).size() + 4;
  saved[idAt] = 9;  // sector 9 is not in the sectors text
  auto fresh = Make();
  CBaseMemoryStreamIn in(saved.data(), uint32_t(saved.size()), false, false);
  EXPECT_FALSE(ReadObject(in, *fresh));
}
