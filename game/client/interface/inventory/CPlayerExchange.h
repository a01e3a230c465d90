// The overlay of the exchange of items between two squad members standing together: a click on a stack
// moves as much of it as the other one can carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/ItemOverlayRules.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

namespace Logic::BK {
class CConfigDatabase;
class CWorldCharacter;
}  // namespace Logic::BK

namespace Client::Interface {

class CPlayerInventorySlot;
class CPlayerItemAccessInventory;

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
  void OnClose() override;

  void Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CWorldCharacter* other,
            const Logic::BK::CConfigDatabase* database);
  // A click on side 0 or 1 at a panel position; false when nothing moved (no sound then).
  bool Click(int32_t side, int32_t position);
  // A stack dragged from one side's place onto the other side's place: moved whole onto an empty place of
  // the kind it may lie in, else refused.
  bool Drag(int32_t fromSide, int32_t fromPosition, int32_t toPosition);

  // The drag and drop slot of a side's backpack place; null without templates.
  CPlayerInventorySlot* GetBackpackSlot(int32_t side, int32_t place) const;
  const Logic::BK::CWorldCharacterInventory& GetInventory(int32_t side) const { return m_sides[side & 1]; }
  CElementTable& GetElements() { return m_elements; }

 private:
  void RefreshSlots();
  void AttachContainers();

  CElementTable m_elements;
  const Logic::BK::CConfigDatabase* m_database = nullptr;
  Logic::BK::CWorldCharacter* m_characters[2] = {};
  Logic::BK::CWorldCharacterInventory m_sides[2] = {Logic::BK::CWorldCharacterInventory(nullptr),
                                                    Logic::BK::CWorldCharacterInventory(nullptr)};
  std::vector<SSlotButton> m_slots[2];
  // Drags between the two sides: an access over each working copy and a container on each place.
  std::unique_ptr<CPlayerItemAccessInventory> m_access[2];
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> m_containers;
};

}  // namespace Client::Interface
