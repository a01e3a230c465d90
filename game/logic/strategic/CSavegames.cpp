#include "game/logic/strategic/CSavegames.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "platform/win32/WinFile.h"

namespace Logic::BK {

namespace {

CSavegames::Clock g_savegameClock = nullptr;

// A damaged register is kept aside under the first of these names that is free.
constexpr int kSetAsideAttempts = 100;

// A register lists at most a few thousand entries; anything far larger is no register.
constexpr long kSavegameRegisterMaxBytes = 64L << 20;

bool ReadSavegameRegisterFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = Win32::OpenFile(path, "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && size <= kSavegameRegisterMaxBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  return ok;
}

}  // namespace

void WriteSavegameEntry(CBaseStreamOut& out, const SSavegameEntry& e) {
  out << e.time.second << e.time.minute << e.time.hour << e.time.weekday << e.time.yearDay;
  out << e.time.date.day << e.time.date.month << e.time.date.year << e.reserved;
  out << e.slotKey << e.number << e.campaignDay << e.money << e.dailyIncome << e.mercenaries;
  out << e.lostMercenaries << e.control << e.contentId;
  for (int32_t value : e.reservedValues) out << value;
}

bool ReadSavegameEntry(CBaseStreamIn& in, SSavegameEntry& e, bool full) {
  in >> e.time.second >> e.time.minute >> e.time.hour >> e.time.weekday >> e.time.yearDay;
  in >> e.time.date.day >> e.time.date.month >> e.time.date.year >> e.reserved;
  in >> e.slotKey >> e.number >> e.campaignDay >> e.money >> e.dailyIncome >> e.mercenaries;
  in >> e.lostMercenaries >> e.control;
  e.contentId = -1;
  for (int32_t& value : e.reservedValues) value = -1;
  if (full) {
    in >> e.contentId;
    for (int32_t& value : e.reservedValues) in >> value;
  }
  return !in.HasFailed();
}

bool IsSavedBefore(const SSavegameEntry& a, const SSavegameEntry& b) {
  // The day difference decides across days; the time of day only within one. Comparing by day number
  // (not by the stored day, month and year) keeps the order strict for dates a damaged file holds.
  const int days = DaysBetween(a.time.date, b.time.date);
  if (days != 0) return days < 0;
  return std::tie(a.time.hour, a.time.minute, a.time.second) <
         std::tie(b.time.hour, b.time.minute, b.time.second);
}

CSavegames::Clock CSavegames::SetClockForTest(Clock clock) {
  const Clock previous = g_savegameClock;
  g_savegameClock = clock;
  return previous;
}

CSavegames::CSavegames(const std::string& folder)
    : CFileObject(kTagSavegames, GetFileObjectVersion(kTagSavegames)),
      m_folder(folder),
      m_registerPath(folder + "register.dat") {
  // What a write killed in the middle left behind is of no use to anyone.
  Win32::RemoveReplacementLeftovers(m_folder);
  std::vector<uint8_t> bytes;
  const bool read = ReadSavegameRegisterFile(m_registerPath, bytes);
  if (read && bytes.empty()) return;
  if (read) {
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    uint32_t tag = 0;
    uint16_t version = 0;
    in >> tag >> version;
    // A register of a newer version keeps entries this build cannot read: it must never be overwritten.
    m_registerNewer = !in.HasFailed() && tag == GetTag() && version > GetVersion();
    in.Seek(0);
    if (m_registerNewer || ReadObject(in, *this)) return;
  } else if (!Win32::FileExists(m_registerPath)) {
    WriteRegister();
    return;
  }
  // A register that cannot be read is kept aside for whoever wants to look at it, and the list is
  // rebuilt from the savegames present, so none drops out of it at the next save.
  SetAsideRegister();
  Rebuild();
  WriteRegister();
}

void CSavegames::SetAsideRegister() {
  for (int attempt = 0; attempt < kSetAsideAttempts; ++attempt) {
    const std::string aside =
        m_registerPath + ".bad" + (attempt == 0 ? std::string() : std::to_string(attempt));
    // Without replacing: an earlier damaged register stays as it was.
    if (Win32::MoveFileEx(m_registerPath, aside, 0)) return;
  }
}

void CSavegames::Rebuild() {
  m_entries.clear();
  m_nextNumber = 0;
  for (const std::string& name : Win32::FindFiles(m_folder, "savegame*.dat", false)) {
    // "savegame", at least four digits, ".dat": the names GetFileName gives.
    const std::string digits = name.substr(8, name.size() - 12);
    if (digits.size() < 4 || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const int64_t value = std::stoll(digits);
    if (value > INT32_MAX || GetFileName(int32_t(value)) != m_folder + name || Find(int32_t(value))) continue;
    Claim(0, int32_t(value));
  }
  std::sort(m_entries.begin(), m_entries.end(), IsSavedBefore);
}

bool CSavegames::Load(CBaseStreamIn& in, uint16_t version) {
  if (version > GetVersion()) return false;
  uint32_t count = 0;
  uint32_t next = 0;
  in >> count >> next;
  if (in.HasFailed()) return false;
  m_entries.clear();
  m_nextNumber = next > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(next);
  const bool full = version >= 2;
  for (uint32_t i = 0; i < count; ++i) {
    SSavegameEntry entry;
    if (!ReadSavegameEntry(in, entry, full)) return false;
    if (!CFsFileSystem::Instance().FileExists(GetFileName(entry.number), true)) continue;
    // A new number never names a listed savegame, whatever the stored next number says.
    if (entry.number >= m_nextNumber && entry.number < INT32_MAX) m_nextNumber = entry.number + 1;
    m_entries.push_back(entry);
  }
  return true;
}

bool CSavegames::Save(CBaseStreamOut& out) {
  out << uint32_t(m_entries.size()) << uint32_t(m_nextNumber);
  for (const SSavegameEntry& entry : m_entries) WriteSavegameEntry(out, entry);
  return true;
}

int32_t CSavegames::CountManualSaves() const {
  return int32_t(std::count_if(m_entries.begin(), m_entries.end(),
                               [](const SSavegameEntry& e) { return e.slotKey == 0; }));
}

std::string CSavegames::GetFileName(int32_t number) const {
  char name[32];
  std::snprintf(name, sizeof name, "savegame%4.4d.dat", number);
  return m_folder + name;
}

SSavegameEntry* CSavegames::Find(int32_t number) {
  for (SSavegameEntry& entry : m_entries) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

bool CSavegames::WriteRegister() {
  if (m_registerNewer) return false;
  CBaseMemoryStreamOut out;
  WriteObject(out, *this);
  return !out.HasFailed() && Win32::WriteFileReplacing(m_registerPath, out.GetBuffer(), out.GetPosition());
}

bool CSavegames::UpdateEntry(int32_t number, CSystem& root) {
  if (m_registerNewer) return false;
  SSavegameEntry* entry = Find(number);
  if (!entry) return false;
  entry->time = g_savegameClock ? g_savegameClock() : GetLocalDateTime();
  if (const CWorld* world = root.GetWorld()) {
    entry->campaignDay = world->seconds / 86400;
    entry->money = world->GetFinances().money;
    entry->dailyIncome = world->GetDailyIncome();
    entry->mercenaries = int32_t(root.GetWorld()->GetTroops().GetMercenaries().size());
    entry->lostMercenaries = world->CountLostMercenaries();
    entry->control = world->GetControlPercentage();
  }
  entry->contentId = root.GetContent() ? root.GetContent()->contentId : -1;
  for (int32_t& value : entry->reservedValues) value = -1;
  std::sort(m_entries.begin(), m_entries.end(), IsSavedBefore);
  return WriteRegister();
}

int32_t CSavegames::ChooseNumber(int32_t slotKey) const {
  if (slotKey != 0) {
    for (const SSavegameEntry& entry : m_entries) {
      if (entry.slotKey == slotKey) return entry.number;
    }
  }
  // A file left by a save whose register was never written is not overwritten either; past the last
  // number there is none left.
  const auto taken = [this](int32_t n) {
    return CFsFileSystem::Instance().FileExists(GetFileName(n), true) ||
           std::any_of(m_entries.begin(), m_entries.end(),
                       [n](const SSavegameEntry& e) { return e.number == n; });
  };
  int32_t number = std::max(m_nextNumber, 0);
  while (number < INT32_MAX && taken(number)) ++number;
  return taken(number) ? -1 : number;
}

void CSavegames::Claim(int32_t slotKey, int32_t number) {
  if (Find(number)) return;
  SSavegameEntry entry;
  entry.time.date = CBaseDate{1, 1, 2000};
  entry.slotKey = slotKey;
  entry.number = number;
  m_entries.push_back(entry);
  if (number >= m_nextNumber && number < INT32_MAX) m_nextNumber = number + 1;
}

int32_t CSavegames::SaveToSlot(int32_t slotKey, CSystem& root) {
  if (m_registerNewer) return -1;
  const int32_t number = ChooseNumber(slotKey);
  // The register lists savegames, never a number with no file behind it.
  if (number < 0 || !CFsFileSystem::Instance().FileExists(GetFileName(number), true)) return -1;
  Claim(slotKey, number);
  return UpdateEntry(number, root) ? number : -1;
}

int32_t CSavegames::WriteSavegame(int32_t slotKey, int32_t number, CSystem& root, const void* data,
                                  uint32_t size) {
  if (m_registerNewer) return -1;
  const int32_t chosen = number >= 0 ? number : ChooseNumber(slotKey);
  if (chosen < 0 || !Win32::WriteFileReplacing(GetFileName(chosen), data, size)) return -1;
  Claim(slotKey, chosen);
  return UpdateEntry(chosen, root) ? chosen : -1;
}

bool CSavegames::Delete(int32_t number) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(),
                         [number](const SSavegameEntry& e) { return e.number == number; });
  if (it == m_entries.end()) return false;
  m_entries.erase(it);
  CFsFileSystem::Instance().DeleteFile(GetFileName(number));
  return true;
}

}  // namespace Logic::BK
