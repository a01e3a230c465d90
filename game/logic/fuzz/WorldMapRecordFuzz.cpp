// Feeds any bytes to the savegame readers of the world map (its locations table with every location's
// object, and the sector settings), of the mail service and of the troop manager (mercenaries, squads,
// members and targets), then runs the rules that read what was loaded. The first byte chooses the record.
#include <memory>

#include "bench/world/WorldBenchSetup.h"
#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "platform/win32/WinCrt.h"
#include "tools/configwriter/CConfigBlockWriter.h"

using namespace Logic::BK;

namespace {

// Content with an odd id counts as there.
class CWorldMapFuzzNetwork : public CWorldBenchNetwork {
 public:
  // The remainder takes the sign of the id, so 3 passes while 4, 0 and -3 (remainder -1) do not.
  bool IsContentAvailable(int32_t id) override { return id % 2 == 1; }
};

// A small world built from text made in memory: two sectors, two locations, three characters and
// three items. Members are destroyed in reverse order, so world, declared last, goes before the
// options, config, random source, network and items it was set up with. A new member that the
// world refers to belongs above it.
struct SWorldMapFuzzWorld {
  SWorldMapFuzzWorld() : config("configs\\"), random(5) {
    CConfigBlockWriter sectors;
    sectors.Block("Sector").Arg(1).WordArg("Harbour").Arg("harbour").Body();
    sectors.Line("Area").Value(0.0).Value(0.0).Value(100.0).Value(100.0).Line("Door").Value(2).Braced(
        {0, 3, 7});
    // Ids 20 and 10 here and 30 in the next sector match the items registered below, so keep the
    // lists and the Register calls in step.
    sectors.Line("Container").Value(1).Value(1).ItemList({{20, 25}, {10, 1}}).End();
    sectors.Block("Sector").Arg(2).WordArg("Farm").Arg("farm").Body();
    sectors.Line("Container").Value(4).Value(2).ItemList({{30, 2}}).End();
    config.LoadSectors(sectors.GetText());
    CConfigBlockWriter locations;
    locations.Block("Location")
        .Arg("Town")
        .Arg(1)
        .Arg(1)
        .Body()
        .Line("Area")
        .Value(0.0)
        .Value(0.0)
        .Value(50.0);
    locations.Value(50.0).Line("City").Line("Income").Value(100).Line("DefSlots").Value(4);
    locations.Line("Defenders").Value(2).Value(1).End();
    locations.Block("Location").Arg("Farm").Arg(2).Arg(2).Body().Line("Function").Word("Farm");
    locations.Line("Faction").Value(0).Line("MilSlots").Value(3).End();
    config.LoadLocations(locations.GetText());
    // EfFuzzSeeds uses "Hired" and "Guard" by these spellings, so a rename here must be made there
    // too.
    config.LoadCharacters(
        "Character(\"Guard\", 2) { Level 2 }\nCharacter(\"Drill\", 1) { Level 1 }\n"
        "Character(\"Hired\", 0) { Agility 40 }\n");
    SAmmunitionData rounds;
    rounds.boxSize = 2;
    Register(std::make_unique<CItemDescription>(int16_t(20), rounds));
    SWeaponData rifle;
    rifle.quality = 90;
    Register(std::make_unique<CItemDescription>(int16_t(10), 0, rifle));
    Register(std::make_unique<CItemDescription>(int16_t(30), 0, SClothingData{}));
    world = std::make_unique<CWorld>(0, options, config, nullptr, random, network, nullptr);
  }
  // The config gets a bare pointer while items keeps the ownership. The pointer has to be handed
  // over before the move, which leaves d empty.
  void Register(std::unique_ptr<CItemDescription> d) {
    config.RegisterItem(d->GetId(), d.get());
    items.push_back(std::move(d));
  }

  CGameOptions options;
  CConfigDatabase config;
  CBaseRandom random;
  CWorldMapFuzzNetwork network;
  std::vector<std::unique_ptr<CItemDescription>> items;
  std::unique_ptr<CWorld> world;
};

// Puts the selector in front of the written record, the layout the fuzz target expects: it takes
// the first byte modulo 3 and gives the rest to a reader.
std::string WorldMapFuzzBytes(CFileObject& object, char selector) {
  CBaseMemoryStreamOut out;
  WriteObject(out, object);
  return std::string(1, selector) +
         std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}

}  // namespace

// Builds a new world for each input, so nothing loaded by one run reaches the next and a failing
// input can be replayed alone. A refused record ends the run before any rule sees the half-read
// object.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no selector, and size - 1 would wrap around.
  if (size == 0) return 0;
  SWorldMapFuzzWorld fuzz;
  CWorld& world = *fuzz.world;
  CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, false);
  // Remainder 0 reads the map, 2 the troop manager and 1 the mail, so a first byte of 3 reads the
  // map again.
  if (data[0] % 3 == 0) {
    CWorldMap& map = world.GetWorldMap();
    if (!ReadObject(in, map)) return 0;
    CWorldLocations& locations = map.GetLocations();
    for (const auto& location : locations.GetAll()) {
      (void)locations.GetLocationIncome(*location);
      (void)locations.GetFreeMilitiaSlots(*location);
      location->IsDefenderPresent(1);
      // Thirty hours is more than a day, so each location passes every hour of the day at least
      // once. The clock is shared and not set back: a second location starts 30 hours after the
      // first.
      for (int hour = 0; hour < 30; ++hour) {
        world.seconds += 3600;
        location->UpdateHour(world);
      }
      // Side 0 goes to 2 and any other side to 0, so the call always asks for a real change of
      // owner.
      location->SetOwner(location->side == 0 ? 2 : 0, world);
    }
    (void)locations.GetIncomeShareOfSide0();
    for (const auto& [id, sector] : map.GetSectors()) {
      CWorldMapSetting& setting = *map.GetSectorSetting(id);
      setting.ExpandContents(fuzz.config);
      setting.AddLyingItem({1.0f, 0.0f, 1.0f}, {20, 3, 0, 0});
    }
    CBaseMemoryStreamOut out;
    WriteObject(out, map);
  } else if (data[0] % 3 == 2) {
    // A manager of its own, apart from the one the world holds, takes the record. It works on the
    // world's map and event log, and finds characters by name through the world.
    CWorldTroopManager troops(fuzz.config, fuzz.random, &world.GetWorldMap(), &world.GetEventLog(),
                              &fuzz.network,
                              [&](const std::string& name) { return world.FindCharacter(name); });
    if (!ReadObject(in, troops)) return 0;
    for (uint32_t minute = 0; minute < 30; ++minute) {
      // The time passed runs from 43200 to 44940 in steps of 60; world.seconds itself stays put.
      troops.UpdateMinute(43200 + minute * 60);
      troops.UpdateSquads(64.0f);
    }
    // front() needs a non-empty list, and a record may load without mercenaries. Removing one
    // before the write below also puts the state after a removal through the writer.
    if (!troops.GetMercenaries().empty()) troops.RemoveMercenary(troops.GetMercenaries().front()->id);
    CBaseMemoryStreamOut out;
    WriteObject(out, troops);
    // The world's locations must not keep the squads of this manager beyond it.
    for (const auto& location : world.GetWorldMap().GetLocations().GetAll()) location->garrison = nullptr;
  } else {
    CWorldCommunication& mail = world.GetMail();
    if (!ReadObject(in, mail)) return 0;
    // Reseeding for each input keeps draws from this generator the same when an input is replayed.
    Win32::srand(3);
    mail.OnWorldEvent(13, world.seconds);
    mail.OnWorldEvent(6, world.seconds);
    // The hour is run as if 604800 seconds, one week, had passed; only the argument moves, not the
    // world's clock.
    mail.UpdateHour(world.seconds + 86400 * 7, world.GetFinances(), fuzz.config);
    (void)mail.HasUnreadMail();
    CBaseMemoryStreamOut out;
    WriteObject(out, mail);
  }
  return 0;
}

// Gives each of the three readers at least one well-formed record to start from. The order
// matters: the untouched map is written first, before the calls below change it.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  SWorldMapFuzzWorld fuzz;
  CWorld& world = *fuzz.world;
  CWorldMap& map = world.GetWorldMap();
  seeds.push_back(WorldMapFuzzBytes(map, 0));
  CWorldObjectLocation& town = *map.GetLocations().FindLocationById(1);
  town.IsDefenderPresent(4);
  town.SetOwner(0, world);
  town.AddBattleRecord(world.seconds);
  map.GetSectorSetting(1)->ExpandContents(fuzz.config);
  map.GetSectorSetting(1)->AddLyingItem({2.0f, 0.0f, 3.0f}, {10, 1, 90, 0});
  map.GetSectorSetting(1)->mines.push_back({{1.0f, 2.0f, 3.0f}, true, 2});
  map.GetSectorSetting(1)->FindOrCreateExplosivesSpot(3) = 1;
  // 3 % 3 is 0, so this changed map goes to the same reader as the first seed, under a different
  // first byte.
  seeds.push_back(WorldMapFuzzBytes(map, 3));
  world.GetMail().AddMail(5, 77, u"Harbour", 120);
  seeds.push_back(WorldMapFuzzBytes(world.GetMail(), 1));
  CWorldTroopManager& troops = world.GetTroops();
  CWorldObjectPlayerSquad& squad = troops.GetFreePlayerSquad();
  squad.AddMember(troops.AddMercenary(*world.FindCharacter("Hired"), 100));
  squad.AppendRouteSegment({{10.0f, 10.0f}, {20.0f, 20.0f}}, false);
  CWorldObjectNPCSquad& roamer = troops.GetFreeNPCSquad();
  roamer.members = {"Guard"};
  // Points one squad at another, so the seed holds a link between squads as well as plain values.
  roamer.target = &squad;
  seeds.push_back(WorldMapFuzzBytes(troops, 2));
}
