// A container lying in the level: a chest, a crate or a dropped pile, holding item stacks. The opening,
// the closing and the removal of an emptied pile come with the container rules.
#pragma once

#include "game/logic/strategic/CContainer.h"
#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemContainer : public CCombatItem {
 public:
  // containerType is the stacks' container kind (0 an ordinary container).
  CCombatItemContainer(CCombat& level, const CMatVector3& position, const Logic::CObject* layout,
                       int32_t containerType, int32_t number, int32_t lock);

  CContainer& GetContainer() { return m_container; }
  int32_t GetContainerType() const { return m_container.GetKind(); }
  int32_t GetNumber() const { return m_number; }
  int32_t GetLock() const { return m_lock; }

 private:
  CContainer m_container;
  int32_t m_number;
  int32_t m_lock;
};

}  // namespace Logic::BK
