// Scrolls a screen's list: the first item shown, moved by the next, previous and select commands, with
// the up and down buttons enabled while there is somewhere to go.
#pragma once

#include <cstdint>

#include "game/client/interface/elements/CElementTable.h"

namespace Client::Interface {

class CScrollList {
 public:
  static constexpr int32_t kCommandNext = 587, kCommandPrevious = 588, kCommandSelect = 589;

  explicit CScrollList(void* owner);
  void Reset(int32_t count);
  void SetCount(int32_t count);
  // True for the three scroll commands (the position then changed or stayed), false for any other.
  bool OnCommand(int32_t command, int32_t value);

  // Binds "SCROLL_Up", "SCROLL_Down" and "SCROLL_Select".
  CElementTable& GetTable() { return m_table; }
  int32_t GetPosition() const { return m_position; }
  int32_t GetCount() const { return m_count; }

 private:
  void UpdateButtons();

  void* m_owner;
  CElementTable m_table;
  int32_t m_position = 0;
  int32_t m_count = 1;
};

}  // namespace Client::Interface
