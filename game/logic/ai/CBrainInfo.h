// What an AI soldier's brain keeps across a savegame: the order it was given, its route assignment and its
// plan. The plan's steps come with the AI rules; until then it is always empty.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/AIOrder.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

// Category 3 is none.
struct SRouteAssignment {
  static constexpr int32_t kCategoryNone = 3;
  int32_t category = kCategoryNone;
  CMatVector3 point;
  float value = 0.0f;
  bool hasRoute = false;
  int32_t routeGroupId = -1;
  int32_t routeIndex = -1;
  int32_t slot = -1;
};

class CBrainInfo : public CFileObject {
 public:
  CBrainInfo() : CFileObject(kTagBrainInfo, GetFileObjectVersion(kTagBrainInfo)) {}

  // The body is the plan: a step count. A stored plan with steps is refused: nothing reads them yet.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  SAIOrder order;
  SRouteAssignment route;
  std::vector<int32_t> plan;
};

}  // namespace Logic::BK
