#include "game/logic/strategic/CWorldCommunication.h"

#include "game/logic/CNetwork.h"

namespace Logic::BK {

CWorldCommunication::CWorldCommunication(int32_t mode, CNetwork& network)
    : CFileObject(kTagWorldCommunication, GetFileObjectVersion(kTagWorldCommunication)),
      m_mode(mode),
      m_network(network) {}

bool CWorldCommunication::Load(CBaseStreamIn& in, uint16_t) {
  uint32_t count = 0;
  in >> count;
  m_mails.clear();
  // Each mail takes 12 bytes: a count beyond the data ends the list and fails the read.
  uint32_t i = 0;
  for (; i < count && !in.HasFailed() && in.Remaining() >= 12; ++i) {
    SMail mail;
    in >> mail.type >> mail.date >> mail.state;
    m_mails.push_back(mail);
  }
  if (i < count) in.MarkFailed();
  return !in.HasFailed();
}

bool CWorldCommunication::Save(CBaseStreamOut& out) {
  out << static_cast<uint32_t>(m_mails.size());
  for (const SMail& mail : m_mails) out << mail.type << mail.date << mail.state;
  return true;
}

void CWorldCommunication::AddMail(int32_t type, uint32_t date, int32_t state) {
  m_mails.push_back({type, date, state});
}

void CWorldCommunication::UpdateHour(uint32_t, CWorldFinances&) {}

}  // namespace Logic::BK
