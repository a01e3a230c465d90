// The video page: shader, terrain and texture quality and the view distance, each a row of choice buttons.
// The choices take effect when the player leaves the page.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsVideoWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 167;
  static constexpr int32_t kCommandShader = 3220, kCommandTerrain = 3221, kCommandTexture = 3222,
                           kCommandViewDistance = 3223;

  COptionsVideoWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game);
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

 private:
  // Selects button k of the setting's row for k = value.
  void Reselect(int row, int32_t value);
};

}  // namespace Client::Interface
