// What the desktop asks of the client system, in slot order: start a level (from a savegame's stream or
// from the world), load a savegame, save the game, and enter the level the world has marked as pending.
#pragma once

#include <string>

class CBaseStreamIn;

namespace Client::Interface {

class CDesktopCallbacks {
 public:
  // savedLevel: the savegame stream the level's state is read from next, or null.
  virtual void StartLevel(const std::string& level, CBaseStreamIn* savedLevel) = 0;
  // -1: nothing.
  virtual void LoadSavegame(int number) = 0;
  // number -1 lets the register choose by the slot key; false when nothing was saved.
  virtual bool SaveSavegame(int slotKey, int number) = 0;
  virtual void EnterPendingLevel() = 0;
  virtual ~CDesktopCallbacks() = default;
};

}  // namespace Client::Interface
