// The load list and the save list: the savegame register six slots to a page, a scroll slider over the
// pages, and the buttons that lead to the confirmations and the desktop's load and save. The save list
// starts with the slot for a new savegame and shows only the manual savegames.
#pragma once

#include <vector>

#include "game/client/interface/options/COptionsListPage.h"
#include "game/client/interface/options/COptionsLoadingItemWindow.h"

namespace Logic::BK {
class CSavegames;
}

namespace Client::Interface {

class COptionsLoadingWindow : public COptionsListPage {
 public:
  static constexpr int32_t kTemplate = 5;
  static constexpr int kSlots = 6;
  static constexpr int32_t kCommandSlot = 3226, kCommandDelete = 3227, kCommandLoadOrSave = 3228,
                           kCommandSave = 3230, kCommandOverwrite = 3234;
  enum EMode { kLoad = 0, kSave = 1 };
  enum { kListFrame, kButtonDelete, kButtonLoad, kTitle };

  COptionsLoadingWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game, EMode mode);

  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  void Select(int32_t number);
  // Shows the positions of the page in the slots; a page past the list shows none.
  void Fill(int32_t page);
  // Load mode: every register entry; save mode: the new slot and the manual savegames.
  int32_t CountPositions() const;
  int32_t GetSelected() const { return m_selected; }
  COptionsLoadingItemWindow* GetSlot(int i) const { return i >= 0 && i < kSlots ? m_slots[i] : nullptr; }

 private:
  Logic::BK::CSavegames* Register() const;
  int32_t PageCount() const { return (CountPositions() + kSlots - 1) / kSlots; }

  EMode m_mode;
  COptionsLoadingItemWindow* m_slots[kSlots] = {};
  int32_t m_selected = -1;
};

}  // namespace Client::Interface
