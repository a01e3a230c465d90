// What an AI soldier's brain keeps across a savegame beyond its order and route assignment: its plan. The
// plan's steps come with the AI rules; until then it is always empty.
#pragma once

#include <cstdint>
#include <vector>

#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CBrainInfo : public CFileObject {
 public:
  CBrainInfo() : CFileObject(kTagBrainInfo, GetFileObjectVersion(kTagBrainInfo)) {}

  // The body is the plan: a step count. A stored plan with steps is refused: nothing reads them yet.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  std::vector<int32_t> plan;
};

}  // namespace Logic::BK
