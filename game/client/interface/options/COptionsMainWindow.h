// The in-game main page of the options: load, save and quit, enabled as the running game allows.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsMainWindow : public COptionsSubWindow {
 public:
  enum { kLoadGame, kSaveGame, kQuitGame };
  static constexpr int32_t kTemplate = 139;

  COptionsMainWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game);
  void OnShow(bool shown) override;
  // Saving: always on the strategic map; in combat outside the tutorial while the level is at peace.
  static bool CanSave(int module, bool tutorial, bool peaceful);
};

}  // namespace Client::Interface
