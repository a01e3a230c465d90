/*
 * Dates a posted event, logs it, then hands it to the mail service if present.
 */
#include "game/logic/strategic/CWorldEventLog.h"

#include "game/logic/strategic/CWorldCommunication.h"

namespace Logic::BK {

void CWorldEventLog::Post(int32_t id, int32_t kind) {
  m_entries.push_back({GetDate(), kind, id});
  if (m_mail) m_mail->OnWorldEvent(kind, GetDate());
}

}  // namespace Logic::BK
