// Item access to a character inventory (a screen's working copy): places 0..9 are the equipment, 10 and
// above the backpack place of the index. Money items put here are paid into the finances.
#pragma once

#include "game/client/interface/inventory/CPlayerItemAccess.h"

namespace Logic::BK {
class CWorldCharacterInventory;
}

namespace Client::Interface {

class CPlayerItemAccessInventory : public CPlayerItemAccess {
 public:
  // finances: where money items go; null refuses them.
  CPlayerItemAccessInventory(CUIWindow* desktop, uint32_t tag, Logic::BK::CWorldCharacterInventory* inventory,
                             const Logic::BK::CConfigDatabase* database, Logic::BK::CWorldFinances* finances);

  const Logic::BK::CItemDescription* GetItemDescription(int32_t kind, int32_t index) override;
  const Logic::BK::CItemStack* GetStack(int32_t kind, int32_t index) override;
  bool AcceptsWeaponAt(int32_t kind, int32_t index) override;
  bool AcceptsOtherAt(int32_t kind, int32_t index) override;
  void TakeStack(Logic::BK::CItemStack& out, int32_t kind, int32_t index) override;
  bool PutStack(int32_t kind, int32_t index, const Logic::BK::CItemStack& stack) override;
  bool CanAccept(const Logic::BK::CItemDescription& description) override;
  bool CanTakeFrom(int32_t kind, int32_t index) override;
  bool CanStore(int32_t kind, int32_t index, const Logic::BK::CItemStack& stack) override;

  Logic::BK::CWorldCharacterInventory* GetInventory() const { return m_inventory; }
  void SetInventory(Logic::BK::CWorldCharacterInventory* inventory) { m_inventory = inventory; }
  Logic::BK::CWorldFinances* GetFinances() const { return m_finances; }
  void SetFinances(Logic::BK::CWorldFinances* finances) { m_finances = finances; }

 private:
  bool IsPlace(int32_t kind, int32_t index) const;
  // The rules' slot and place of a place kind and index.
  static int32_t Slot(int32_t kind) { return kind < INVENTORY_BAG ? kind : INVENTORY_BAG; }
  static int32_t Place(int32_t kind, int32_t index) { return kind < INVENTORY_BAG ? 0 : index; }

  Logic::BK::CWorldCharacterInventory* m_inventory;
  Logic::BK::CWorldFinances* m_finances;
};

}  // namespace Client::Interface
