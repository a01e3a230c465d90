// One placeable kind of the configuration: its id, name and the five visual templates that draw it.
// Every description a ".dsc" file gives is a static one.
#pragma once

#include <cstdint>
#include <string>

#include "game/visual/CTemplateSet.h"

namespace Game {

class CEntityDescription {
 public:
  virtual ~CEntityDescription() = default;

  uint32_t id = 0;
  uint8_t kind = 0;
  std::string name;
  bool changeable = false;  // the file reader leaves it clear
  uint32_t value = 0;
  Visual::CTemplateSet templates;
};

class CEntityStaticDescription : public CEntityDescription {};

}  // namespace Game
