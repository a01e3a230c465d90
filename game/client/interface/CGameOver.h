// The game-over screen (module 4); its pages come with the meta screens.
#pragma once

#include "game/client/interface/CModule.h"

namespace Client::Interface {

class CGameOver : public CModule {
 public:
  using CModule::CModule;
  void RenderOffscreen(float seconds) override { (void)seconds; }
};

}  // namespace Client::Interface
