// Item access to the items lying where a character is (the rules' view of the ground): the place kind is
// ignored, the view's slot is the index plus the first slot of the shown page. Takes stay pending in the
// view until the ground list commits them.
#pragma once

#include "game/client/interface/inventory/CPlayerItemAccess.h"

namespace Logic::BK {
class CSectorInventory;
}

namespace Client::Interface {

class CPlayerItemAccessSector : public CPlayerItemAccess {
 public:
  CPlayerItemAccessSector(CUIWindow* desktop, Logic::BK::CSectorInventory* view,
                          const Logic::BK::CConfigDatabase* database);

  const Logic::BK::CItemDescription* GetItemDescription(int32_t kind, int32_t index) override;
  const Logic::BK::CItemStack* GetStack(int32_t kind, int32_t index) override;
  bool AcceptsWeaponAt(int32_t, int32_t) override { return true; }
  bool AcceptsOtherAt(int32_t, int32_t) override { return true; }
  void TakeStack(Logic::BK::CItemStack& out, int32_t kind, int32_t index) override;
  bool PutStack(int32_t kind, int32_t index, const Logic::BK::CItemStack& stack) override;
  bool CanAccept(const Logic::BK::CItemDescription&) override { return true; }
  bool CanTakeFrom(int32_t kind, int32_t index) override;
  bool CanStore(int32_t kind, int32_t index, const Logic::BK::CItemStack& stack) override;

  Logic::BK::CSectorInventory* GetView() const { return m_view; }

  int32_t m_baseIndex = 0;

 private:
  int32_t Slot(int32_t index) const;

  Logic::BK::CSectorInventory* m_view;
};

}  // namespace Client::Interface
