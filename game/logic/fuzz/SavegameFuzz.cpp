// Feeds any bytes to the whole savegame reader (file byte, visual byte, root record with its world and
// level information), enters its level and reads the level state when it has one, then runs what a loaded
// game runs first: the register's figures, a world step and saving it again.
#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/fuzz/SavegameFuzzRoot.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "tools/savegame/CSavegameWriter.h"

using namespace Logic::BK;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSystem& root = *SavegameFuzz::Root().root;
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  uint8_t fileByte = 0, visualByte = 0;
  in >> fileByte >> visualByte;
  if (in.HasFailed() || !root.Load(in)) return 0;
  if (root.GetLevelInfo()) {
    const std::string name = root.GetLevelInfo()->name;
    root.NewLevel(nullptr);
    root.EnterLevel(name);
    root.InitLevelFromSavegame(in);
  }
  CWorld& world = *root.GetWorld();
  world.GetDailyIncome();
  world.CountLostMercenaries();
  world.GetControlPercentage();
  world.Advance(1.0f);
  CBaseMemoryStreamOut out;
  root.Save(out);
  root.UnloadLevel();
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CSystem& root = *SavegameFuzz::Root().root;
  auto add = [&] {
    CBaseMemoryStreamOut out;
    out << uint8_t(1) << uint8_t(1);
    root.Save(out);
    seeds.emplace_back(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  };
  root.NewGame();
  add();
  root.GetWorld()->Advance(120.0f);
  root.EnterLevel("harbour.lvl");
  add();
  root.LeaveLevel();
  // A record of the third version around the same world.
  CBaseMemoryStreamOut world;
  WriteObject(world, *root.GetWorld());
  SavegameTool::SRootRecord record;
  record.version = 3;
  record.world.assign(world.GetBuffer(), world.GetBuffer() + world.GetPosition());
  const std::vector<uint8_t> file = SavegameTool::WriteSavegameFile(record);
  seeds.emplace_back(file.begin(), file.end());
}
