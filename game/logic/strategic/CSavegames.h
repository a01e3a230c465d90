// The register of the savegames in the savegame folder: "register.dat" lists every savegame with what the
// load and save screens show, and hands out the numbers that name new files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CBaseDateTime.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CSystem;

// One register entry; stored as 60 bytes in this order (44 in a register of the first version).
struct SSavegameEntry {
  CBaseDateTime time;  // local time of saving
  uint16_t reserved = 0;
  int32_t slotKey = 0;  // 0 for a free save; any other value names a reusable slot
  int32_t number = 0;   // the number in the file name
  uint32_t campaignDay = 0;
  int32_t money = 0;
  int32_t dailyIncome = 0;
  int32_t mercenaries = 0;
  int32_t lostMercenaries = 0;
  int32_t control = 0;  // share of the locations the player owns, in whole percent
  int32_t contentId = -1;
  int32_t reservedValues[3] = {-1, -1, -1};
};

class CSavegames : public CFileObject {
 public:
  static constexpr uint32_t kEntrySize = 60;
  static constexpr uint32_t kEntrySizeV1 = 44;
  using Clock = CBaseDateTime (*)();

  // folder ends with a path separator. Reads "register.dat", or creates it empty when there is none. A
  // register that does not read in full (not one of a newer version) is renamed to "register.dat.bad" (or
  // .bad1, ...) and the list rebuilt from the savegame files present, with unknown figures. Temporary files
  // of writes killed in the folder are removed first.
  explicit CSavegames(const std::string& folder);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  int32_t CountManualSaves() const;
  // Refreshes the entry of that number from the world, sorts the register and rewrites "register.dat".
  // False when there is no such entry or the register could not be written.
  bool UpdateEntry(int32_t number, CSystem& root);
  // The number of the slot's entry (a new one for key 0 or an unknown key), refreshed and written; -1
  // when the register could not be written, no number is left or that number has no savegame file.
  int32_t SaveToSlot(int32_t slotKey, CSystem& root);
  // Removes the entry and its savegame file; false when no entry had that number.
  bool Delete(int32_t number);

  // Writes a whole savegame (the bytes the caller serialised) and then its entry: to slot key when number
  // is -1, else to that number. The file is replaced in one step and the register is rewritten only after
  // that succeeded, so a failure leaves the old file and register as they were. The number used, or -1.
  int32_t WriteSavegame(int32_t slotKey, int32_t number, CSystem& root, const void* data, uint32_t size);

  std::string GetFileName(int32_t number) const;
  const std::string& GetFolder() const { return m_folder; }
  const std::string& GetRegisterPath() const { return m_registerPath; }
  int32_t GetNextNumber() const { return m_nextNumber; }
  const std::vector<SSavegameEntry>& GetEntries() const { return m_entries; }
  // Set while "register.dat" is of a newer version: it is never overwritten, so every save refuses.
  bool IsRegisterNewer() const { return m_registerNewer; }

  // The local time that stamps entries; tests put a fixed clock in. Null restores the real one. Answers
  // the previous clock.
  static Clock SetClockForTest(Clock clock);

 private:
  SSavegameEntry* Find(int32_t number);
  bool WriteRegister();
  void SetAsideRegister();
  void Rebuild();
  // The slot's existing number, or the next one neither listed nor on disk (without taking it); -1 when
  // none is left.
  int32_t ChooseNumber(int32_t slotKey) const;
  // Takes number for a slot: appends an entry when none has that number.
  void Claim(int32_t slotKey, int32_t number);

  std::string m_folder;
  std::string m_registerPath;
  int32_t m_nextNumber = 0;
  std::vector<SSavegameEntry> m_entries;
  bool m_registerNewer = false;
};

// Saving time order: time of day within a day, else the calendar day difference. True when a is older.
bool IsSavedBefore(const SSavegameEntry& a, const SSavegameEntry& b);
void WriteSavegameEntry(CBaseStreamOut& out, const SSavegameEntry& entry);
// Reads 44 bytes, and the last 16 only when full is set (else they stay -1).
bool ReadSavegameEntry(CBaseStreamIn& in, SSavegameEntry& entry, bool full);

}  // namespace Logic::BK
