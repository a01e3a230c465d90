// The game layer's way to the online services: the rules' network interface plus the per-user values
// the presentation keeps in the game's registry key. The network client implements it.
#pragma once

#include <cstdint>
#include <string>

#include "game/logic/CNetwork.h"

namespace Game::BK {

class CNetwork : public Logic::BK::CNetwork {
 public:
  ~CNetwork() override = default;
  // Under "Software\Tessmark\BrennockEF\" + subKey, created when missing.
  virtual void WriteRegistryDword(const std::string& subKey, const std::string& name, uint32_t value) = 0;
  // The default when the value cannot be read.
  virtual uint32_t ReadRegistryDword(const std::string& subKey, const std::string& name,
                                     uint32_t fallback) = 0;
};

}  // namespace Game::BK
