// Feeds any text to the configuration readers: the quest, sector, location and character files.
#include "cmake/FuzzTarget.h"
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
  // The world map takes owner and income from the location definitions.
  CGameOptions options;
  CWorldMap map(database, &options);
  for (const auto& location : map.GetLocations().GetAll()) {
    volatile int32_t income = map.GetLocations().GetLocationIncome(*location);
    (void)income;
  }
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
  seeds.push_back(locations.End().GetText());

  CConfigBlockWriter characters;
  characters.Block("Character").Arg("Ada").Arg(0).Body();
  characters.Line("Agility").Value(70).Line("AddTradeItem").Value(20).Value(2);
  characters.Line("Likes").Value(0).Value("Bram").Line("Trait").Word("Loner");
  characters.Line("RecruitAchievement").Value(5).Line("Path").Value("a/b");
  seeds.push_back(characters.End().GetText());
}
