// A container lying in the level: a chest, a crate or a dropped pile, holding item stacks. A pile (container
// kind 0) goes once it is emptied; a placed container turns empty (state 2) and holding items (4).
#pragma once

#include "game/logic/strategic/CContainer.h"
#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemContainer : public CCombatItem {
 public:
  // containerType is the stacks' container kind (0 loose items on the ground).
  CCombatItemContainer(CCombat& level, const CMatVector3& position, const Logic::CObject* layout,
                       int32_t containerType, int32_t number, int32_t lock);
  // Enters a new container into the level; loose items drop to the ground and onto the mesh first.
  static CCombatItemContainer* Create(CCombat& level, const CMatVector3& position,
                                      const Logic::CObject* layout, int32_t containerType, int32_t linkedId,
                                      bool tellHuman, int32_t initialState);

  bool Update(float dt) override;
  int32_t GetLinkedId() override { return m_number; }
  void GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) override;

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
