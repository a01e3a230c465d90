/*
 * Tracks a zero-based position within a count and mirrors it in the enabled state of table entries
 * 0 and 1. Commands move the position, while Reset and SetCount change the count. Each of these
 * paths refreshes both buttons before it returns.
 */
#include "game/client/interface/elements/CScrollList.h"

namespace Client::Interface {

namespace {
const char* const kScrollNames[] = {"SCROLL_Up", "SCROLL_Down", "SCROLL_Select"};
}

CScrollList::CScrollList(void* owner) : m_owner(owner), m_table(kScrollNames, 3) { Reset(1); }

void CScrollList::Reset(int32_t count) {
  m_position = 0;
  m_count = count;
  m_table.SetEnabled(0, false);
  m_table.SetEnabled(1, 0 < int64_t(count) - 1);
}

void CScrollList::SetCount(int32_t count) {
  m_count = count;
  // Shrinking pulls the position back to the last entry: position 4 with a new count of 3 becomes
  // 2.
  if (int64_t(m_position) > int64_t(count) - 1) m_position = count - 1;
  UpdateButtons();
}

void CScrollList::UpdateButtons() {
  m_table.SetEnabled(0, m_position > 0);
  m_table.SetEnabled(1, int64_t(m_position) < int64_t(m_count) - 1);
}

bool CScrollList::OnCommand(int32_t command, int32_t value) {
  switch (command) {
    case kCommandNext:
      if (int64_t(m_position) < int64_t(m_count) - 1) ++m_position;
      break;
    case kCommandPrevious:
      if (m_position > 0) --m_position;
      break;
    case kCommandSelect:
      // Stored without clamping, so the sender must pass a valid position, as
      // CGroundItemList::TurnTo does.
      m_position = value;  // as the screen asks: its own list knows the range
      break;
    default:
      return false;
  }
  UpdateButtons();
  return true;
}

}  // namespace Client::Interface
