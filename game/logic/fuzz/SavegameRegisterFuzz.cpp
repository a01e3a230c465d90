// Feeds any bytes as "register.dat" to the savegame register, then uses it as the save screens do: counts,
// a slot save that sorts and rewrites it, a free save and a slot save that write files, a delete, and
// reading the rewritten file back. A damaged register is set aside and rebuilt from the files present.
#include <filesystem>
#include <fstream>

#include "cmake/FuzzTarget.h"
#include "game/logic/fuzz/SavegameFuzzRoot.h"
#include "game/logic/strategic/CSavegames.h"
#include "tools/savegame/CSavegameWriter.h"

using namespace Logic::BK;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SavegameFuzz::SRoot& fuzz = SavegameFuzz::Root();
  const std::string folder = fuzz.path + "saves/";
  // Each input starts from the same folder: three savegames and what a killed write left.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  for (const char* name :
       {"savegame0000.dat", "savegame0001.dat", "savegame0002.dat", "~savegame0003.dat.a1b2c3"})
    std::ofstream(folder + name) << "x";
  std::ofstream(folder + "register.dat", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CSavegames saves(folder);
  saves.CountManualSaves();
  saves.SaveToSlot(2, *fuzz.root);
  saves.WriteSavegame(0, -1, *fuzz.root, "y", 1);
  saves.WriteSavegame(2, -1, *fuzz.root, "z", 1);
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
