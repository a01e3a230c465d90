// The overlay of the equipment of a location's militia: the soldier's inventory, one militia soldier's
// weapon and clothing places, and the weapons and clothing on the ground. A swap happens only when both
// backpacks have room for what they receive; what the player puts down on the drop area outside a level
// goes back where it came from when the overlay closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/inventory/CInventoryPanel.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CSectorInventory.h"
#include "game/client/interface/inventory/ItemOverlayRules.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

namespace Logic::BK {
class CCombat;
class CConfigDatabase;
class CWorld;
class CWorldCharacter;
}  // namespace Logic::BK

namespace Client::Interface {

class CPlayerInventorySlot;
class CPlayerItemInfo;

class CPlayerMilitia : public COverlayWindow, public CUITemplatesVisitor {
 public:
  enum : uint32_t { kArmorTorso, kArmorHead, kCloseButton, kBackgroundFrame, kName, kPortrait };
  enum EChange : uint32_t { kChangedWeapon = 0x1, kChangedClothing = 0x2 };
  // The equipment places a militia soldier's slots show.
  static bool IsMilitiaPlace(int32_t kind);

  CPlayerMilitia(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CPlayerMilitia() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  // The drag and drop slot of a backpack place (side 0) or of a militia place kind (side 1).
  CPlayerInventorySlot* GetDragSlot(int32_t side, int32_t index) const;
  CUIWindowButtonElement* GetRemoveButton() const { return m_removeButton; }
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void RenderOffscreen(float seconds) override;
  void OnClose() override;

  // The ground list shows what lies around the mercenary in the running level, or in his sector on the
  // world map (level null); without a world and a level nothing can be reached there.
  void Show(const CMatVector3& position, Logic::BK::CWorldCharacter* mercenary,
            Logic::BK::CWorldCharacter* militia, const Logic::BK::CConfigDatabase* database,
            Logic::BK::CWorld* world, Logic::BK::CCombat* level);

  // The clicks: a militia place, a position of the panel's slot list, a position of the ground list's
  // page. False when refused (sound 24).
  bool ClickMilitiaPlace(int32_t kind);
  bool ClickPanel(int32_t position);
  bool ClickGround(int32_t position);
  // A stack put on the drop area, with the source and place it came from (taken from there already).
  void DropOnRemoveArea(uint32_t sourceTag, int32_t slot, int32_t place, const Logic::BK::CItemStack& stack);

  bool HasChangeFlag(uint32_t flag) const { return (m_changes & flag) != 0; }
  const Logic::BK::CWorldCharacterInventory& GetInventory() const { return m_panel->GetCopy(); }
  CInventoryPanel& GetPanel() { return *m_panel; }
  CSectorInventory& GetGround() { return *m_ground; }
  const Logic::BK::CWorldCharacterInventory& GetMilitiaInventory() const { return m_militiaInventory; }
  size_t GetRemovedCount() const { return m_removed.size(); }
  CElementTable& GetElements() { return m_elements; }

 private:
  struct SRemoved {
    uint32_t source;
    int32_t slot, place;
    Logic::BK::CItemStack stack;
  };
  // Equips the stack at the place from the backpack of the inventory; false when it would not fit.
  bool PutOn(Logic::BK::CWorldCharacterInventory& inventory, const Logic::BK::CItemStack& stack,
             int32_t kind);
  void ReturnRemoved();
  void RefreshSlots();
  void AttachContainers();

  CElementTable m_elements;
  CPlayerItemInfo* m_itemInfo = nullptr;  // a child window of the overlay
  std::unique_ptr<CInventoryPanel> m_panel;
  std::unique_ptr<CSectorInventory> m_ground;
  const Logic::BK::CConfigDatabase* m_database = nullptr;
  Logic::BK::CWorldCharacter* m_militia = nullptr;
  Logic::BK::CCombat* m_level = nullptr;
  CMatVector3 m_position{0.0f, 0.0f, 0.0f};
  Logic::BK::CWorldCharacterInventory m_militiaInventory{nullptr};
  Logic::BK::CWorldCharacterInventory m_savedMilitia{nullptr};
  std::vector<SRemoved> m_removed;
  std::vector<SSlotButton> m_militiaSlots;
  // Drags between the militia's places and the panel, the ground and the drop area, which keeps where
  // each stack came from.
  class CRemoveArea : public CPlayerInventoryDragDropContainerRemove {
   public:
    CRemoveArea(CDesktop* desktop, CPlayerMilitia& owner);
    bool Drop(CUIDragDropItem* item, CUIDragDropContainer* source) override;

   private:
    CPlayerMilitia& m_owner;
  };
  std::unique_ptr<CPlayerItemAccessInventory> m_militiaAccess;
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> m_containers;
  CUIWindowButtonElement* m_removeButton = nullptr;
  std::unique_ptr<CRemoveArea> m_removeArea;
  uint32_t m_changes = 0;
};

}  // namespace Client::Interface
