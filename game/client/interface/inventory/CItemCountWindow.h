// The small dialog in which the player chooses how many items of a stack to split off: the stack in a
// slot, a count starting at half of it, buttons for -1, +1, -10, +10, none and all, OK and cancel.
#pragma once

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {
class CConfigDatabase;
}

namespace Client::Interface {

class CDesktop;
class CPlayerInventorySlot;

class CItemCountWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  enum : int32_t {
    kIncrease = 430,
    kDecrease = 431,
    kIncreaseTen = 432,
    kDecreaseTen = 433,
    kOk = 434,
    kCancel = 435,
    kNone = 436,
    kAll = 437
  };

  CItemCountWindow(CDesktop* desktop, const CUIRect& rect);
  ~CItemCountWindow() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  // An empty stack does nothing.
  void Open(int32_t sourceKind, int32_t sourceIndex, const Logic::BK::CItemStack& stack,
            const Logic::BK::CConfigDatabase* database);
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  int32_t GetCount() const { return m_count; }
  int32_t GetMaximum() const { return m_maximum; }
  int32_t m_sourceKind = 12;
  int32_t m_sourceIndex = -1;
  CPlayerInventorySlot* GetSlot() const { return m_slot; }
  CElementTable& GetElements() { return m_elements; }

 private:
  void ShowCount();

  CDesktop* m_owner;
  CElementTable m_elements;
  CPlayerInventorySlot* m_slot = nullptr;  // child
  int32_t m_count = 0;
  int32_t m_maximum = 0;
};

}  // namespace Client::Interface
