// A switch of the level, made from its marker. What it switches comes with the activator rules.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemActivator : public CCombatItem {
 public:
  CCombatItemActivator(CCombat& level, const Logic::CObject* layout);
};

}  // namespace Logic::BK
