// The main menu's six start buttons; Continue and Load are offered only when there are savegames.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Logic::BK {
class CSavegames;
}

namespace Client::Interface {

class CMainMenuStartWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 186;
  enum { kNewGame, kContinueGame, kLoadGame, kOptions, kPlayTutorial, kBackToWindows };

  CMainMenuStartWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game);
  void OnShow(bool shown) override;

  // The number of the most recently saved entry (the register is kept oldest first), -1 when empty. Of
  // entries saved at the same moment the later listed wins.
  static int32_t FindNewestSavegame(const Logic::BK::CSavegames& savegames);
};

}  // namespace Client::Interface
