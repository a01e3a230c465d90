// Something that stands on the world map (location, squad, mercenary, battle): its kind, id and position.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector2.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

enum EWorldObjectKind : int32_t {
  WOBJ_LOCATION = 0,
  WOBJ_MERCENARY = 1,
  WOBJ_PLAYER_SQUAD = 2,
  WOBJ_NPC_SQUAD = 3,
  WOBJ_BATTLE = 4,
};

class CWorldObject : public CFileObject {
 public:
  CWorldObject(int32_t kind, int32_t id)
      : CFileObject(kTagWorldObject, GetFileObjectVersion(kTagWorldObject)), kind(kind), id(id) {}

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  int32_t kind;
  int32_t id;
  CMatVector2 position{0.0f, 0.0f};
};

}  // namespace Logic::BK
