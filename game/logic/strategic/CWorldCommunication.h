// The mail service of the campaign: the messages on the player's laptop, the answers to world events, the
// hourly reminders and the announcements of downloadable content with their bonus items.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CConfigDatabase;
class CNetwork;
class CWorldFinances;

struct SMail {
  int32_t id = 0;
  int32_t type = 0;  // subject text id type + 105, body type + 206
  uint32_t date = 0;
  uint8_t state = 0;  // 0 new, 1 read, 2 deleted
  std::u16string text;
  int32_t value = 0;
  bool operator==(const SMail&) const = default;
};

class CWorldCommunication : public CFileObject {
 public:
  static constexpr size_t kCounterCount = 19;
  // Counter slots: locations taken minus lost, lost to side 2, day of the last capture; then the
  // announcement flags of the content items 1..4.
  enum : size_t { kTakenMinusLost = 0, kLostToSide2 = 1, kLastCaptureDay = 2, kContentFlags = 3 };

  CWorldCommunication(int32_t mode, CNetwork& network);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // Appends a new mail and answers its id.
  int32_t AddMail(int32_t type, uint32_t date, const std::u16string& text = {}, int32_t value = 0);
  SMail* FindMail(int32_t id);
  bool HasMailOfType(int32_t type) const;
  bool HasUnreadMail() const;
  // A posted world event (kind 13 a location taken, 6 one lost to side 2).
  void OnWorldEvent(int32_t kind, uint32_t clock);
  // Reminders and content announcements; the bonus items are looked up in the configuration.
  void UpdateHour(uint32_t clock, CWorldFinances& finances, const CConfigDatabase& config);

  const std::vector<SMail>& GetMails() const { return m_mails; }
  std::vector<SMail>& GetMails() { return m_mails; }
  int32_t GetNextId() const { return m_nextId; }

  std::array<int32_t, kCounterCount> counters{};

 private:
  // Once per type: nothing when a mail of that type exists.
  void AddMailOnce(int32_t type, uint32_t date);

  int32_t m_mode;
  CNetwork& m_network;
  int32_t m_nextId = 1;
  std::vector<SMail> m_mails;
};

}  // namespace Logic::BK
