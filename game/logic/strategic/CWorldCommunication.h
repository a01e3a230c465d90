// The mail service of the campaign: the messages the player has received, with their dates, and the
// hourly check that delivers new ones.
#pragma once

#include <cstdint>
#include <vector>

#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CNetwork;
class CWorldFinances;

struct SMail {
  int32_t type = 0;
  uint32_t date = 0;
  int32_t state = 0;  // 0 unread, 1 read
};

class CWorldCommunication : public CFileObject {
 public:
  CWorldCommunication(int32_t mode, CNetwork& network);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void AddMail(int32_t type, uint32_t date, int32_t state);
  void UpdateHour(uint32_t clock, CWorldFinances& finances);

  const std::vector<SMail>& GetMails() const { return m_mails; }

 private:
  int32_t m_mode;
  CNetwork& m_network;
  std::vector<SMail> m_mails;
};

}  // namespace Logic::BK
