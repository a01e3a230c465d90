// The options menu: its template's buttons lead to the audio, video and gameplay pages.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsOptionWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 7;
  COptionsOptionWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game)
      : COptionsSubWindow(desktop, rect, 2, nullptr, 0, game) {
    Build(kTemplate);
  }
};

}  // namespace Client::Interface
