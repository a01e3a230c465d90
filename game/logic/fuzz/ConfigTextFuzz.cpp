// Feeds any text to the configuration readers: the quest, sector, location and character files, and a
// map settings file; then builds the world map from what was read and runs its location rules.
#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldMap.h"
#include "tools/configwriter/CConfigBlockWriter.h"

using namespace Logic::BK;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CConfigDatabase database("configs\\");
  database.LoadQuests(text);
  database.LoadSectors(text);
  database.LoadLocations(text);
  database.LoadCharacters(text);
  for (auto& [name, definition] : database.GetCharacters()) {
    CCharacterDefinition copy = *definition;
    ResolveCharacterItems(copy, database);
  }
  // The world map builds its sectors, settings and locations from the definitions.
  CGameOptions options;
  CBaseRandom random(7);
  CWorldMap map(&options, random, database, nullptr, nullptr);
  const CWorldLocations& locations = map.GetLocations();
  for (const auto& location : locations.GetAll()) {
    volatile int32_t income = locations.GetLocationIncome(*location);
    volatile int32_t slots = locations.GetFreeMilitiaSlots(*location);
    volatile float distance = location->DistanceTo(location->position.x + 1.0f, location->position.y);
    (void)income, (void)slots, (void)distance;
    (void)locations.FindNearestLocationFiltered(location->position.x, location->position.y, true);
  }
  for (const auto& [id, sector] : map.GetSectors()) {
    (void)map.FindSectorAt(sector.rect.x0, sector.rect.y0);
    (void)map.FindSectorByName(sector.name);
    map.GetSectorSetting(id)->ExpandContents(database);
  }
  // The same text as a map settings file.
  CWorldMapSetting setting;
  CUtlScriptParser parser(text);
  setting.ParseMapSettings(parser);
  setting.ExpandContents(database);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CConfigBlockWriter quests;
  quests.Comment("quests").Block("Quest").Arg(1).Arg("Mara").Arg(2).Body().Line("MainQuest").End();
  seeds.push_back(quests.GetText());

  CConfigBlockWriter sectors;
  sectors.Block("Sector").Arg(3).WordArg("Harbour").Arg("Harbour").Body();
  sectors.Line("Area").Value(0.0).Value(0.0).Value(100.0).Value(80.0);
  sectors.Line("Door").Value(4).Raw(" { 0 2 17 }");
  sectors.Line("Container").Value(12).Value(1).Raw(" { 101 3, 205\n 300 }").End();
  seeds.push_back(sectors.GetText());

  CConfigBlockWriter locations;
  locations.Block("Location").Arg("Harbour").Arg(1).Arg(3).Body().Line("City").Line("Income").Value(40);
  locations.Line("Faction").Value(0).Line("PlayerBase");
  locations.Line("Area").Value(0.0).Value(0.0).Value(10.0).Value(10.0).Line("Function").Word("Hospital");
  locations.Line("Defenders").Value(1).Value(2).Value(3).Line("CounterAttack").Value(5).Value(6).Value(1);
  locations.Line("ConquestAchievement").Value(12).Line("Picture").Value(1).Value(2).Value(3);
  seeds.push_back(locations.End().GetText());

  seeds.push_back("Area 0 0 64 64\nDoor 4 { 1 5 7 }\nDoor 5\nContainer 12 { 101 3, 205 }\nContainer 13\n");

  CConfigBlockWriter characters;
  characters.Block("Character").Arg("Ada").Arg(0).Body();
  characters.Line("Agility").Value(70).Line("AddTradeItem").Value(20).Value(2);
  characters.Line("Likes").Value(0).Value("Bram").Line("Trait").Word("Loner");
  characters.Line("RecruitAchievement").Value(5).Line("Path").Value("a/b");
  seeds.push_back(characters.End().GetText());
}
