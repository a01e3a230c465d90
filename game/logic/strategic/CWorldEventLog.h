// The world's log of what happened on the map, dated by the world clock; remarkable entries become mail.
#pragma once

#include <cstdint>

namespace Logic::BK {

class CWorldCommunication;

class CWorldEventLog {
 public:
  CWorldEventLog(const uint32_t* clock, CWorldCommunication* mail) : m_clock(clock), m_mail(mail) {}

  uint32_t GetDate() const { return m_clock ? *m_clock : 0; }

 private:
  const uint32_t* m_clock;
  CWorldCommunication* m_mail;
};

}  // namespace Logic::BK
