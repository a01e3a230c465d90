// The campaign's quests: their states, checked against the world and the running level.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

struct CQuestDefinition;
class CWorldCommunication;

class CWorldQuestManager : public CFileObject {
 public:
  CWorldQuestManager(const std::map<int32_t, std::unique_ptr<CQuestDefinition>>& definitions,
                     CWorldCommunication& mail);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

 private:
  const std::map<int32_t, std::unique_ptr<CQuestDefinition>>& m_definitions;
  CWorldCommunication& m_mail;
};

}  // namespace Logic::BK
