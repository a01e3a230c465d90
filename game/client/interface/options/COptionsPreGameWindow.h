// The choices before a new game: normal or high difficulty, tactical option off or on. Every show and
// hide starts them over from normal and off.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsPreGameWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 178;
  static constexpr int32_t kCommandNormal = 3300, kCommandHigh = 3301, kCommandTacticalOff = 3302,
                           kCommandTacticalOn = 3303;

  COptionsPreGameWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game);
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void RefreshMarks();
};

}  // namespace Client::Interface
