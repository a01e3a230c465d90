// What an entity is told when the rules' item it belongs to changes: the name of the item's new state
// ("open", "damaged", ...).
#pragma once

#include <string>

namespace Visual {

struct CEntityHit {
  std::string state;
};

}  // namespace Visual
