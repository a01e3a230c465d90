// The load list and the save list: the savegame register six slots to a page, a scroll slider over the
// pages, and the buttons that lead to the confirmations and the desktop's load and save. The save list
// starts with the slot for a new savegame and shows only the manual savegames.
#pragma once

#include <vector>

#include "game/client/interface/CDynamicDivisionButton.h"
#include "game/client/interface/COptionsLoadingItemWindow.h"
#include "game/client/interface/COptionsSubWindow.h"
#include "game/client/interface/CScrollList.h"

namespace Logic::BK {
class CSavegames;
}

namespace Client::Interface {

class COptionsLoadingWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 5;
  static constexpr int kSlots = 6;
  static constexpr int32_t kCommandSlot = 3226, kCommandDelete = 3227, kCommandLoadOrSave = 3228,
                           kCommandSave = 3230, kCommandOverwrite = 3234;
  enum EMode { kLoad = 0, kSave = 1 };
  enum { kListFrame, kButtonDelete, kButtonLoad, kTitle };

  COptionsLoadingWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game, EMode mode);

  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  void Select(int32_t number);
  // Shows the positions of the page in the slots; a page past the list shows none.
  void Fill(int32_t page);
  // Load mode: every register entry; save mode: the new slot and the manual savegames.
  int32_t CountPositions() const;
  int32_t GetSelected() const { return m_selected; }
  CScrollList& GetScroller() { return m_scroller; }
  COptionsLoadingItemWindow* GetSlot(int i) const { return i >= 0 && i < kSlots ? m_slots[i] : nullptr; }
  CDynamicDivisionButton* GetSlider() const { return m_slider; }

 private:
  Logic::BK::CSavegames* Register() const;
  int32_t PageCount() const { return (CountPositions() + kSlots - 1) / kSlots; }

  EMode m_mode;
  CScrollList m_scroller;
  CDynamicDivisionButton* m_slider = nullptr;
  COptionsLoadingItemWindow* m_slots[kSlots] = {};
  int32_t m_selected = -1;
};

}  // namespace Client::Interface
