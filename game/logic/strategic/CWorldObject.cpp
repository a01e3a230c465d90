#include "game/logic/strategic/CWorldObject.h"

namespace Logic::BK {

bool CWorldObject::Load(CBaseStreamIn& in, uint16_t) {
  in >> position.x >> position.y;
  return !in.HasFailed();
}

bool CWorldObject::Save(CBaseStreamOut& out) {
  out << position.x << position.y;
  return true;
}

}  // namespace Logic::BK
