// The overlay of the exchange of items between two squad members standing together: a click on a stack
// moves as much of it as the other one can carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/inventory/CInventoryPanel.h"

namespace Logic::BK {
class CConfigDatabase;
class CWorldCharacter;
class CWorldCharacterInventory;
}  // namespace Logic::BK

namespace Client::Interface {

class CPlayerInventorySlot;
class CPlayerItemInfo;

class CPlayerExchange : public COverlayWindow, public CUITemplatesVisitor {
 public:
  enum : uint32_t { kBackgroundFrame, kTitle, kCloseButton };

  CPlayerExchange(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CPlayerExchange() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void RenderOffscreen(float seconds) override;
  void OnClose() override;

  void Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CWorldCharacter* other,
            const Logic::BK::CConfigDatabase* database);
  // A click on side 0 or 1 at a position of its panel's slot list; false when nothing moved (no sound then).
  bool Click(int32_t side, int32_t position);

  // The drag and drop slot of a side's backpack place; null without templates.
  CPlayerInventorySlot* GetBackpackSlot(int32_t side, int32_t place) const;
  const Logic::BK::CWorldCharacterInventory& GetInventory(int32_t side) const {
    return m_panels[side & 1]->GetCopy();
  }
  CInventoryPanel& GetPanel(int32_t side) { return *m_panels[side & 1]; }
  CElementTable& GetElements() { return m_elements; }

 private:
  void RefreshSlots();

  CElementTable m_elements;
  CPlayerItemInfo* m_itemInfo = nullptr;  // a child window of the overlay
  std::unique_ptr<CInventoryPanel> m_panels[2];
};

}  // namespace Client::Interface
