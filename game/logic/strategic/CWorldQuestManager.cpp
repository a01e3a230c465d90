#include "game/logic/strategic/CWorldQuestManager.h"

#include "game/logic/data/CQuestDefinition.h"

namespace Logic::BK {

CWorldQuestManager::CWorldQuestManager(
    const std::map<int32_t, std::unique_ptr<CQuestDefinition>>& definitions, CWorldCommunication& mail)
    : CFileObject(kTagQuestManager, GetFileObjectVersion(kTagQuestManager)),
      m_definitions(definitions),
      m_mail(mail) {}

bool CWorldQuestManager::Load(CBaseStreamIn&, uint16_t) { return true; }

bool CWorldQuestManager::Save(CBaseStreamOut&) { return true; }

}  // namespace Logic::BK
