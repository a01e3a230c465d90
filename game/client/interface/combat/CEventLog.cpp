/*
 * Runs a ring of line windows fed from a queue of waiting messages. Update works in a fixed order:
 * it ages the active lines and turns each expiry into one line height of pending scroll, moves the
 * stack by at most one pixel, then hands queued messages to free lines.
 */
#include "game/client/interface/combat/CEventLog.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CEventLogWindow.h"

namespace Client::Interface {

namespace {

// At most one pixel moves per Update call, so below 60 calls a second the scroll is slower.
constexpr float kScrollStep = 1.0f / 60.0f;

}  // namespace

CEventLog::CEventLog(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent), m_owner(desktop) {
  for (int i = 0; i < kLines; ++i) {
    const int16_t y = int16_t(rect.top + i * kLineHeight);
    // The log's top goes to the line as its home, by which it knows when it has arrived there.
    m_lines[i] = new CEventLogWindow(
        desktop, CUIRect{int16_t(rect.right - 800), y, rect.right, int16_t(y + kLineHeight)}, rect.top);
    m_lines[i]->CUIWindow::Show(false);
    AddChild(m_lines[i]);
  }
}

CEventLog::~CEventLog() = default;

void CEventLog::AddEntry(int32_t icon, const std::u16string& text, int32_t type) {
  m_queue.push_back({icon, type, text});
}

void CEventLog::Update(float seconds) {
  for (CEventLogWindow* line : m_lines) {
    // Inactive lines are not updated, so an expiry is counted once.
    if (!line->IsActive() || line->Update(seconds)) continue;
    ++m_topLine;
    m_pendingScroll += kLineHeight;
  }
  if (m_pendingScroll > 0) {
    m_scrollTimer -= seconds;
    if (m_scrollTimer < 0.0f) {
      m_scrollTimer = kScrollStep;
      --m_pendingScroll;
      for (CEventLogWindow* line : m_lines) {
        // A line leaving at top - 1 re-enters at top + 99 and rests at top + 80 after the full 20
        // pixels.
        line->Move(0, -1);
        // Past the top it goes round to the bottom of the stack.
        if (line->GetRect().top < m_top) line->Move(0, kLines * kLineHeight);
      }
    }
  }
  while (!m_queue.empty()) {
    CEventLogWindow* free = nullptr;
    for (int i = 0; i < kLines && free == nullptr; ++i) {
      // The search begins at the line now leading the stack: after 7 expiries that is index 2.
      CEventLogWindow* line = m_lines[(uint32_t(m_topLine) + uint32_t(i)) % kLines];
      if (!line->IsActive()) free = line;
    }
    // Without a free line the messages wait in the queue, in order.
    if (free == nullptr) break;
    const SEntry entry = m_queue.front();
    m_queue.pop_front();
    const int32_t colourId = entry.type == 0 ? 34 : entry.type == 2 ? 18 : 17;
    uint32_t colour = kMissingColour;
    if (const CUITemplates* templates = m_owner ? m_owner->GetTemplates() : nullptr)
      colour = CUITemplatesLookup::GetTextColor(colourId, *templates).first;
    free->Show(entry.icon, entry.text, colour);
  }
}

CEventLog* CEventLog::CreateForModule(CDesktop* desktop, const CUIRect& rect) {
  // 160 above the bottom with a height of 100, which leaves 60 pixels free below the log.
  const int16_t top = int16_t(rect.bottom - 160);
  return new CEventLog(desktop, CUIRect{int16_t(rect.left + 10), top, int16_t(rect.right - 10),
                                        int16_t(top + kLines * kLineHeight)});
}

}  // namespace Client::Interface
