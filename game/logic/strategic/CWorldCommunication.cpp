/*
 * Keeps a list of mails and a set of campaign counters, and turns world events and elapsed time
 * into new mails. OnWorldEvent updates the counters first and then picks mails from the new
 * values; UpdateHour reads the day stored there to decide on a reminder. Both rely on AddMailOnce,
 * so the mail list itself is the memory of what has been sent. Content announcements use flags
 * among the counters instead, and their bonus items go to the finances' delivered goods. Load and
 * Save must keep the same field order.
 */
#include "game/logic/strategic/CWorldCommunication.h"

#include <limits>

#include "code_shared/base/CMatMath.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "platform/win32/WinCrt.h"

namespace Logic::BK {

namespace {

// Id, type, date, state, text length, value: the least a stored mail takes.
constexpr uint64_t kMailMinBytes = 4 + 4 + 4 + 1 + 4 + 4;

// One piece each of the bonus items of the content items 1..4.
constexpr int16_t kContentBonusItems[4][3] = {
    {71, 1131, 2097}, {72, 1130, 2098}, {73, 1128, 2095}, {70, 1129, 2096}};

// Counters come from savegames too: they stay at the ends of their range.
void StepMailCounter(int32_t& counter, int32_t delta) {
  // The sum is formed in 64 bits, so 2147483647 + 1 is a valid value that is then clamped back to
  // 2147483647.
  counter = SaturateToInt<int32_t>(int64_t(counter) + delta);
}

}  // namespace

// The network is held by reference and asked again in UpdateHour, so it must outlive this object.
CWorldCommunication::CWorldCommunication(int32_t mode, CNetwork& network)
    : CFileObject(kTagWorldCommunication, GetFileObjectVersion(kTagWorldCommunication)),
      m_mode(mode),
      m_network(network) {}

int32_t CWorldCommunication::AddMail(int32_t type, uint32_t date, const std::u16string& text, int32_t value) {
  // A damaged savegame can hold the last id: the counter stays there rather than overflow.
  const int32_t id = m_nextId;
  if (m_nextId < std::numeric_limits<int32_t>::max()) ++m_nextId;
  m_mails.push_back({id, type, date, 0, text, value});
  return id;
}

// The pointer goes into the mail vector: a later AddMail may reallocate it, so don't keep it
// across one.
SMail* CWorldCommunication::FindMail(int32_t id) {
  for (SMail& mail : m_mails) {
    if (mail.id == id) return &mail;
  }
  return nullptr;
}

// The state is not looked at, so a mail marked deleted still counts and keeps AddMailOnce from
// sending its type again.
bool CWorldCommunication::HasMailOfType(int32_t type) const {
  for (const SMail& mail : m_mails) {
    if (mail.type == type) return true;
  }
  return false;
}

bool CWorldCommunication::HasUnreadMail() const {
  for (const SMail& mail : m_mails) {
    if (mail.state == 0) return true;
  }
  return false;
}

void CWorldCommunication::AddMailOnce(int32_t type, uint32_t date) {
  if (!HasMailOfType(type)) AddMail(type, date);
}

void CWorldCommunication::OnWorldEvent(int32_t kind, uint32_t clock) {
  if (kind == 13) {
    StepMailCounter(counters[kTakenMinusLost], 1);
    if (m_mode == 0) {
      AddMailOnce(27, clock);
      // At 30 both thresholds hold, but type 28 is normally in the list already and is then
      // skipped.
      if (counters[kTakenMinusLost] >= 20) AddMailOnce(28, clock);
      if (counters[kTakenMinusLost] >= 30) AddMailOnce(29, clock);
    }
    counters[kLastCaptureDay] = static_cast<int32_t>(clock / 86400);
  } else if (kind == 6) {
    StepMailCounter(counters[kTakenMinusLost], -1);
    StepMailCounter(counters[kLostToSide2], 1);
    // Draws type 30 or 31; a draw that hits a type already sent adds nothing.
    if (m_mode == 0) AddMailOnce(30 + Win32::rand() % 2, clock);
  }
}

void CWorldCommunication::UpdateHour(uint32_t clock, CWorldFinances& finances,
                                     const CConfigDatabase& config) {
  // Widening to 64 bits keeps the difference signed: day 3 with a stored day 5 gives -2, where
  // unsigned arithmetic would wrap to a huge number and send a reminder. Without a capture the
  // stored day is 0, so reminders start on day 6.
  if (m_mode == 0 && int64_t(clock / 86400) - counters[kLastCaptureDay] >= 6) {
    AddMailOnce(32 + Win32::rand() % 3, clock);
  }
  for (int32_t item = 1; item <= 4; ++item) {
    int32_t& flag = counters[kContentFlags + size_t(item - 1)];
    // The flag is saved with the counters, so an item is announced once per campaign and not again
    // after loading.
    if (flag != 0 || !m_network.IsContentAvailable(item)) continue;
    flag = 1;
    AddMail(8 + item, clock);
    for (int16_t itemId : kContentBonusItems[item - 1]) {
      CItemStack stack;
      if (const CItemDescription* description = config.FindItemDescription(itemId)) {
        InitItemStack(stack, *description, 1);
        stack.count = 1;
      }
      finances.deliveredItems.push_back(stack);
    }
  }
}

bool CWorldCommunication::Load(CBaseStreamIn& in, uint16_t version) {
  uint32_t count = 0;
  in >> m_nextId >> count;
  // Checks the count against the bytes left before reading: 10 mails need at least 210 bytes.
  if (!in.CanHold(count, kMailMinBytes)) {
    in.MarkFailed();
    return false;
  }
  m_mails.clear();
  for (uint32_t i = 0; i < count && !in.HasFailed(); ++i) {
    SMail mail;
    in >> mail.id >> mail.type >> mail.date >> mail.state >> mail.text >> mail.value;
    // A mail cut off in the middle is dropped instead of being stored half read.
    if (!in.HasFailed()) m_mails.push_back(std::move(mail));
  }
  // Data before version 2 has no counters, so zeros must replace whatever this object held before.
  counters.fill(0);
  if (version >= 2) {
    if (in.Remaining() < 4 * kCounterCount) in.MarkFailed();
    for (int32_t& counter : counters) in >> counter;
  }
  return !in.HasFailed();
}

bool CWorldCommunication::Save(CBaseStreamOut& out) {
  out << m_nextId << static_cast<uint32_t>(m_mails.size());
  for (const SMail& mail : m_mails) {
    out << mail.id << mail.type << mail.date << mail.state << mail.text << mail.value;
  }
  for (int32_t counter : counters) out << counter;
  return true;
}

}  // namespace Logic::BK
