// Feeds any bytes as "register.dat" to the savegame register, then uses it as the save screens do: counts,
// a slot save that sorts and rewrites it, a delete, and reading the rewritten file back.
#include <fstream>

#include "cmake/FuzzTarget.h"
#include "game/logic/fuzz/SavegameFuzzRoot.h"
#include "game/logic/strategic/CSavegames.h"
#include "tools/savegame/CSavegameWriter.h"

using namespace Logic::BK;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SavegameFuzz::SRoot& fuzz = SavegameFuzz::Root();
  const std::string folder = fuzz.path + "saves/";
  for (const char* name : {"savegame0000.dat", "savegame0001.dat", "savegame0002.dat"})
    std::ofstream(folder + name) << "x";
  std::ofstream(folder + "register.dat", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CSavegames saves(folder);
  saves.CountManualSaves();
  saves.SaveToSlot(2, *fuzz.root);
  if (!saves.GetEntries().empty()) saves.Delete(saves.GetEntries().front().number);
  CSavegames reread(folder);
  reread.CountManualSaves();
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  SavegameTool::SRegisterEntry entry;
  std::vector<SavegameTool::SRegisterEntry> entries;
  for (int32_t i = 0; i < 3; ++i) {
    entry.number = i;
    entry.slotKey = i == 2 ? 2 : 0;
    entry.day = uint8_t(1 + i);
    entries.push_back(entry);
  }
  for (uint16_t version : {1, 2, 3}) {
    const std::vector<uint8_t> bytes = SavegameTool::WriteRegister(version, 3, entries);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}
