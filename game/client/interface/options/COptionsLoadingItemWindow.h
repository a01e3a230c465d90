// One slot of the load and save lists: a register entry's date, day, money, team and progress, or the
// slot that makes a new savegame. Its clickable area sends the slot's savegame number.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Logic::BK {
struct SSavegameEntry;
}

namespace Client::Interface {

class COptionsLoadingItemWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 168;
  static constexpr int kLayer = 63;
  // The number the new-savegame slot stands for.
  static constexpr int32_t kNewSlot = 0x0FFFFFFF;
  enum {
    kMouseOver,
    kFrame,
    kSelection,
    kDate,
    kDay,
    kBalance,
    kIncome,
    kMercsHired,
    kMercsDead,
    kProgress,
    kType,
    kPackageTitle,
    kPackageTitleBackground,
    kPackageBackground,
    kElements
  };

  COptionsLoadingItemWindow(CDesktop* desktop, const CUIRect& rect);

  // language: the game's language number (0 English: month before day).
  void SetEntry(const Logic::BK::SSavegameEntry& entry, int language);
  void SetNewSlot();
  void SetSelected(bool selected) { m_table.Show(kSelection, selected); }
  int32_t GetNumber() const { return m_number; }

 private:
  int32_t m_number = -1;
};

}  // namespace Client::Interface
