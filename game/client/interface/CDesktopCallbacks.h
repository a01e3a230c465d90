// What the desktop asks of the client system: level starts, savegames and pending level entries.
#pragma once

#include <string>

namespace Client::Interface {

class CDesktopCallbacks {
 public:
  virtual void StartLevel(const std::string& level) = 0;
  virtual bool LoadSavegame(int slotKey, int number) = 0;
  virtual bool SaveSavegame(int slotKey, int number) = 0;
  virtual bool EnterPendingLevel(void* entry, bool automaticSave) = 0;
  virtual ~CDesktopCallbacks() = default;
};

}  // namespace Client::Interface
