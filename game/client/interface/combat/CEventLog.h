// The scrolling message log of the combat screen and the strategic map: up to five one-line messages
// that appear at the bottom, scroll up a pixel at a time as older lines expire and fade out at the top.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/ui/CUIWindow.h"

namespace Client::Interface {

class CDesktop;
class CEventLogWindow;

class CEventLog : public CUIWindow {
 public:
  static constexpr int kLines = 5;
  static constexpr int16_t kLineHeight = 20;

  CEventLog(CDesktop* desktop, const CUIRect& rect);
  ~CEventLog() override;

  // The log as the combat screen and the strategic map place it: along the bottom of the module's rectangle.
  static CEventLog* CreateForModule(CDesktop* desktop, const CUIRect& moduleRect);

  void AddEntry(int32_t icon, const std::u16string& text, int32_t type);
  void Update(float seconds);
  using CUIWindow::Update;
  // The lines still waiting go; those shown stay.
  void DropQueued() { m_queue.clear(); }

  CEventLogWindow* GetLine(int n) const { return n >= 0 && n < kLines ? m_lines[n] : nullptr; }
  size_t GetQueued() const { return m_queue.size(); }
  int32_t GetTopLine() const { return m_topLine; }

 private:
  struct SEntry {
    int32_t icon;
    int32_t type;
    std::u16string text;
  };
  CDesktop* m_owner;
  CEventLogWindow* m_lines[kLines] = {};
  int32_t m_topLine = 0;
  int32_t m_pendingScroll = 0;
  float m_scrollTimer = 0.0f;
  std::deque<SEntry> m_queue;
};

}  // namespace Client::Interface
