// The overlay of the looting of a container or a fallen soldier: the soldier's inventory panel beside the
// container's pages; a click moves a stack across, "take all" empties the container into the soldier as
// far as he has room, money goes into the purse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/elements/CAnimatedCounter.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/elements/CScrollList.h"
#include "game/client/interface/inventory/CInventoryPanel.h"
#include "game/client/interface/inventory/CPlayerItemAccessContainer.h"
#include "game/logic/strategic/CContainer.h"

namespace Logic::BK {
class CWorldCharacter;
class CWorldFinances;
}  // namespace Logic::BK

namespace Client::Interface {

class CDynamicDivisionButton;
class CPlayerInventoryDragDropContainer;
class CPlayerInventorySlot;
class CPlayerItemInfo;

class CPlayerLooting : public COverlayWindow, public CUITemplatesVisitor {
 public:
  enum : uint32_t { kContainerName, kBackgroundFrame, kTitle, kCloseButton, kTotalBalance };
  static constexpr int32_t kTakeAllCommand = 426;
  static constexpr int32_t kTitleText = 1218;

  CPlayerLooting(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CPlayerLooting() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  // The drag and drop slot of a backpack place (side 0) or of a container place of the page (side 1); null
  // without templates.
  CPlayerInventorySlot* GetDragSlot(int32_t side, int32_t index) const;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void RenderOffscreen(float seconds) override;
  void Invalidate() override;
  void OnClose() override;

  void Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CContainer* container,
            Logic::BK::CWorldFinances* finances);
  // A position of the panel's slot list; false when nothing moved.
  bool ClickPanel(int32_t position);
  // A container slot of the shown page; quiet: no refusal sound (take all).
  bool ClickContainer(int32_t pageSlot, bool quiet = false);
  void TakeAll();
  // Turns to the page, kept within the pages there are.
  void SetPage(int32_t page);
  // One frame of the money counter.
  void StepCounter();

  int32_t GetPage() const { return m_scroll.GetPosition(); }
  int32_t GetPageCount() const { return m_scroll.GetCount(); }
  CDynamicDivisionButton* GetPageSelector() const { return m_selector; }
  int32_t GetSlotsPerPage() const { return m_slotsPerPage; }
  const CAnimatedCounter& GetCounter() const { return m_counter; }
  const Logic::BK::CWorldCharacterInventory& GetInventory() const { return m_panel->GetCopy(); }
  const Logic::BK::CContainer* GetWorkingContainer() const { return m_working.get(); }
  CInventoryPanel& GetPanel() { return *m_panel; }
  CPlayerItemInfo* GetItemInfo() const { return m_itemInfo; }
  CElementTable& GetElements() { return m_elements; }

 private:
  struct SContainerSlot {
    CPlayerInventorySlot* slot;  // owned by the overlay's window tree
    std::unique_ptr<CPlayerInventoryDragDropContainer> container;
  };

  bool TakeKey(int32_t key, bool quiet);
  void Repage();
  void ShowPage();
  void RefreshSlots();
  int32_t Money() const;

  CElementTable m_elements;
  CPlayerItemInfo* m_itemInfo = nullptr;  // a child window of the overlay
  std::unique_ptr<CInventoryPanel> m_panel;
  const Logic::BK::CConfigDatabase* m_database = nullptr;
  Logic::BK::CContainer* m_container = nullptr;
  Logic::BK::CWorldFinances* m_finances = nullptr;
  std::unique_ptr<Logic::BK::CContainer> m_working;
  // The container's places of the shown page: the access's base index is the page's first key.
  CPlayerItemAccessContainer m_containerAccess;
  std::vector<SContainerSlot> m_containerSlots;
  int32_t m_slotsPerPage = 12;
  // The container's pages: the up and down buttons and the selector of the template.
  CScrollList m_scroll;
  CDynamicDivisionButton* m_selector = nullptr;  // owned by the window tree
  CAnimatedCounter m_counter;
};

}  // namespace Client::Interface
