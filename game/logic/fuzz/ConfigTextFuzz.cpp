// Feeds any text to the configuration readers: the quest (with its bodies), sector, location and character
// files, a map settings file and the seven equipment texts; then builds the world map from what was read and
// runs its location rules.
#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "game/game/CEquipmentBase.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldMap.h"
#include "tools/configwriter/CConfigBlockWriter.h"

using namespace Logic::BK;

// One text goes to each reader in turn, whatever kind it was written for, so a reader also meets
// blocks meant for the others. They fill a single CConfigDatabase, equipment first and characters
// last, and the item references are resolved after that. A world map is then built over the
// database, and its locations and sectors are queried with their own coordinates and names. At the
// end the raw text is parsed once more as the settings of one map. The seeds are separate texts,
// each in the syntax of one or two readers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The length is passed because the input need not end in a zero byte and may hold zeros in the
  // middle.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CConfigDatabase database("configs\\");
  // The equipment readers register their records first, as the game does; the records outlive the database.
  Game::BK::CWeaponLibrary weapons(&database, text);
  // The kind itself is the index, so EQUIPMENT_COLLECTIBLE has to stay below 5; a further kind
  // needs a larger array.
  Game::BK::CEquipmentMap equipment[5];
  for (int32_t kind = Game::BK::EQUIPMENT_CLOTHING; kind <= Game::BK::EQUIPMENT_COLLECTIBLE; ++kind) {
    Game::BK::ReadEquipmentText(equipment[kind], Game::BK::EEquipmentText(kind), text, &database);
  }
  database.LoadQuests(text);
  database.LoadSectors(text);
  database.LoadLocations(text);
  database.LoadCharacters(text);
  for (auto& [name, definition] : database.GetCharacters()) {
    // Items are resolved on a copy, so the world map below is built from the definitions as they
    // were read.
    CCharacterDefinition copy = *definition;
    ResolveCharacterItems(copy, database);
  }
  // The world map builds its sectors, settings and locations from the definitions.
  CGameOptions options;
  // A fixed seed makes the run depend on the input alone, so that a failure can be repeated.
  CBaseRandom random(7);
  CWorldMap map(&options, random, database, nullptr, nullptr);
  const CWorldLocations& locations = map.GetLocations();
  for (const auto& location : locations.GetAll()) {
    // The volatile variables make the compiler store each result although nothing reads it.
    volatile int32_t income = locations.GetLocationIncome(*location);
    volatile int32_t slots = locations.GetFreeMilitiaSlots(*location);
    // The target point is the location's own position moved by 1 along x. In float the move can
    // vanish for large coordinates: 16777216 + 1 is 16777216 again.
    volatile float distance = location->DistanceTo(location->position.x + 1.0f, location->position.y);
    (void)income, (void)slots, (void)distance;
    (void)locations.FindNearestLocationFiltered(location->position.x, location->position.y, true);
  }
  // The results of the lookups are not compared with the sector, since the text may hold
  // overlapping areas or repeated names, and another sector may then be found.
  for (const auto& [id, sector] : map.GetSectors()) {
    (void)map.FindSectorAt(sector.rect.x0, sector.rect.y0);
    (void)map.FindSectorByName(sector.name);
    // The setting is used without a null check, which relies on the map having one for each id in
    // GetSectors.
    map.GetSectorSetting(id)->ExpandContents(database);
  }
  // The same text as a map settings file.
  CWorldMapSetting setting;
  CUtlScriptParser parser(text);
  // The contents are expanded after the parse because they come from it, and against a database
  // that already holds the items of the same text.
  setting.ParseMapSettings(parser);
  setting.ExpandContents(database);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CConfigBlockWriter quests;
  // A quest with a heading and one flag, without conditions or rewards.
  quests.Comment("quests").Block("Quest").Arg(1).Arg("Mara").Arg(2).Body().Line("MainQuest").End();
  seeds.push_back(quests.GetText());
  CConfigBlockWriter questBody;
  // This body gathers conditions, rewards and flags in one quest, so that changed inputs start
  // from many keywords at once.
  questBody.Block("Quest").Arg(2).Arg("Wenna").Body();
  questBody.Line("ConditionVisitArea").Value("shed").Value(2).Line("ConditionKillType").Value("Rat").Value(3);
  questBody.Line("ConditionConquerLocation").Value(7).Line("ConditionItems").Value(120).Value(2);
  questBody.Line("RewardMoney").Value(500).Line("RewardItem").Value(55).Value(4).Line("RewardJoin");
  questBody.Line("RewardUnlockQuest").Value(3).Line("RewardUnlockTrader").Value("Tamsin");
  questBody.Line("RewardAchievement")
      .Value(5)
      .Line("SolvedAchievement")
      .Value(6)
      .Line("RewardEmail")
      .Value(9);
  questBody.Line("UnlockedByDefault").Line("SetDestinationNPC").Value("Odo").Line("TimeLimit").Value(3);
  questBody.Line("ReportFile").Value(2).Line("ActiveByDefault").Line("MainQuest");
  seeds.push_back(questBody.End().GetText());

  // Raw text brings in what the parser has to skip or split: a comment after a value, a block
  // comment between keys, several keys on one line and a whole block on one line.
  seeds.push_back(
      "// weapons\nWeapon(201, HandGun)\n{\n  GunType Handgun\n  Ammunition 9_mm // nine\n  Quality 100\n"
      "  StanceFactor 2 0.5\n  /* block */ RPM 650 BestRange 9.0 AnchorPoint 1 2 3\n  Icon 0 0 0 64 32\n"
      "  Picture 0 1 0 2\n  Price 900\n  Deliverable\n}\nAttachment(250, Rifle) { Accuracy 4 Aimtime 2 }\n");
  // Glasses has a number after the class word and Cap has none; the second body is empty.
  seeds.push_back("Clothing(12, Glasses 7) { Armor 5 CamoNight 40 Property 1 }\nClothing(13, Cap) { }\n");
  // The heading of item 41 has no closing bracket, which leads the reader into malformed text
  // right after a good block.
  seeds.push_back("Item(40, Medikit 3) { Charges 5 Range 2.5 Weight 500 }\nItem(41 { }\n");
  seeds.push_back("Ammunition(301) { Ammunition 9_mm Damage Physical BoxSize 12 ArmorFactor 0.5 }\n");
  seeds.push_back(
      "Consumable(501, Food) { StackSize 5 Efficiency 10 }\nCollectible(851) { ConvertToMoney }\n");

  CConfigBlockWriter sectors;
  sectors.Block("Sector").Arg(3).WordArg("Harbour").Arg("Harbour").Body();
  sectors.Line("Area").Value(0.0).Value(0.0).Value(100.0).Value(80.0);
  sectors.Line("Door").Value(4).Raw(" { 0 2 17 }");
  // The list mixes an entry of two numbers, a comma, entries of one number and a line break.
  sectors.Line("Container").Value(12).Value(1).Raw(" { 101 3, 205\n 300 }").End();
  seeds.push_back(sectors.GetText());

  // This seed has no sector block, so the world map is built from a location while the database
  // holds no sectors.
  CConfigBlockWriter locations;
  locations.Block("Location").Arg("Harbour").Arg(1).Arg(3).Body().Line("City").Line("Income").Value(40);
  locations.Line("Faction").Value(0).Line("PlayerBase");
  locations.Line("Area").Value(0.0).Value(0.0).Value(10.0).Value(10.0).Line("Function").Word("Hospital");
  locations.Line("Defenders").Value(1).Value(2).Value(3).Line("CounterAttack").Value(5).Value(6).Value(1);
  locations.Line("ConquestAchievement").Value(12).Line("Picture").Value(1).Value(2).Value(3);
  seeds.push_back(locations.End().GetText());

  // Map settings have no heading, so their keys stand at the top level. Door 5 and Container 13
  // come without a list, next to others that have one.
  seeds.push_back("Area 0 0 64 64\nDoor 4 { 1 5 7 }\nDoor 5\nContainer 12 { 101 3, 205 }\nContainer 13\n");

  CConfigBlockWriter characters;
  characters.Block("Character").Arg("Ada").Arg(0).Body();
  // No block in this seed defines item 20, so the character trades in an item the database does
  // not know.
  characters.Line("Agility").Value(70).Line("AddTradeItem").Value(20).Value(2);
  characters.Line("Likes").Value(0).Value("Bram").Line("Trait").Word("Loner");
  characters.Line("RecruitAchievement").Value(5).Line("Path").Value("a/b");
  seeds.push_back(characters.End().GetText());
}
