// The world's log of what happened on the map, dated by the world clock; posted entries also reach the
// mail service, which may answer them with mail. The log lives only as long as the world: it is not saved.
#pragma once

#include <cstdint>
#include <vector>

namespace Logic::BK {

class CWorldCommunication;

struct SWorldEvent {
  uint32_t seconds = 0;
  int32_t kind =
      0;           // 13 side 0 took a location, 6 a location fell to side 2, 7 a battle at one of side 0 ...
  int32_t id = 0;  // the location, squad or battle it concerns
  bool operator==(const SWorldEvent&) const = default;
};

class CWorldEventLog {
 public:
  CWorldEventLog(const uint32_t* clock, CWorldCommunication* mail) : m_clock(clock), m_mail(mail) {}

  uint32_t GetDate() const { return m_clock ? *m_clock : 0; }
  // Appends the entry as it is.
  void Add(const SWorldEvent& entry) { m_entries.push_back(entry); }
  // Appends {now, kind, id} and tells the mail service.
  void Post(int32_t id, int32_t kind);

  const std::vector<SWorldEvent>& GetEntries() const { return m_entries; }
  // The strategic map empties the log once it has shown the entries.
  void Clear() { m_entries.clear(); }

 private:
  const uint32_t* m_clock;
  CWorldCommunication* m_mail;
  std::vector<SWorldEvent> m_entries;
};

}  // namespace Logic::BK
