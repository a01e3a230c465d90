// Item access to a container (a looted container's or a trader's goods, the screen's copy): the place
// kind is ignored, the container key is the index plus the first slot of the shown page.
#pragma once

#include "game/client/interface/inventory/CPlayerItemAccess.h"

namespace Logic::BK {
class CContainer;
}

namespace Client::Interface {

class CPlayerItemAccessContainer : public CPlayerItemAccess {
 public:
  CPlayerItemAccessContainer(CUIWindow* desktop, uint32_t tag, Logic::BK::CContainer* container);

  const Logic::BK::CItemDescription* GetItemDescription(int32_t kind, int32_t index) override;
  const Logic::BK::CItemStack* GetStack(int32_t kind, int32_t index) override;
  bool AcceptsWeaponAt(int32_t, int32_t) override { return true; }
  bool AcceptsOtherAt(int32_t, int32_t) override { return true; }
  void TakeStack(Logic::BK::CItemStack& out, int32_t kind, int32_t index) override;
  bool PutStack(int32_t kind, int32_t index, const Logic::BK::CItemStack& stack) override;
  bool CanAccept(const Logic::BK::CItemDescription&) override { return true; }
  bool CanTakeFrom(int32_t, int32_t) override { return true; }
  bool CanStore(int32_t kind, int32_t index, const Logic::BK::CItemStack& stack) override;

  Logic::BK::CContainer* GetContainer() const { return m_container; }
  void SetContainer(Logic::BK::CContainer* container) { m_container = container; }

  int32_t m_baseIndex = 0;

 private:
  // -1 outside the container's keys.
  int32_t Key(int32_t index) const;

  Logic::BK::CContainer* m_container;
};

}  // namespace Client::Interface
