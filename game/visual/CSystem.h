// The visual system of the game's levels. A savegame carries its part between the client byte and the
// rules' record: one byte, value 1.
#pragma once

#include <cstdint>

class CBaseStreamIn;
class CBaseStreamOut;

namespace Visual::BK {

class CSystem {
 public:
  void SaveState(CBaseStreamOut& out);
  // The byte is read and not checked.
  void LoadState(CBaseStreamIn& in);

  uint32_t saves = 0;
  uint32_t loads = 0;
};

}  // namespace Visual::BK
