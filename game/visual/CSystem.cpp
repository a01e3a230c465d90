#include "game/visual/CSystem.h"

#include "code_shared/base/CBaseStream.h"

namespace Visual::BK {

void CSystem::SaveState(CBaseStreamOut& out) {
  out << uint8_t(1);
  ++saves;
}

void CSystem::LoadState(CBaseStreamIn& in) {
  uint8_t ignored = 0;
  in >> ignored;
  ++loads;
}

}  // namespace Visual::BK
