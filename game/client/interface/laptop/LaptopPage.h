// What every laptop page shares: the screen pattern of a template window bound into an element table, the
// world of the running campaign and the texts and formats the pages show.
#pragma once

#include <cstdint>
#include <string>

#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/elements/CScrollList.h"
#include "game/client/interface/options/COptionsSubWindow.h"

namespace Logic::BK {
class CWorld;
class CConfigDatabase;
}  // namespace Logic::BK

struct CUITextColor;

namespace Client::Interface {

// The world of the campaign the desktop's screens reach; null before a game exists.
Logic::BK::CWorld* GetLaptopWorld(const CDesktop* desktop);
// "%d [%2.2d:%2.2d]": day, hour and minute of world seconds.
std::u16string FormatLaptopDay(uint32_t seconds);
// A text colour of the template library, null when it has none of that number.
const CUITextColor* FindLaptopColour(const CDesktop* desktop, int32_t id);

// The scroller of a laptop list with its page selector, the "SCROLL_Select" button made a division button.
class CLaptopScroller {
 public:
  explicit CLaptopScroller(void* owner) : m_scroller(owner) {}
  // The selector for "SCROLL_Select" (the first only); null for any other element.
  CUIWindowElement* CreateSelector(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                   int32_t command);
  void Bind(const std::string& name, CUIWindowElement* element) {
    m_scroller.GetTable().BindByName(name, element);
  }
  void BindButton(const std::string& name, CUIWindowButtonElement* button) {
    m_scroller.GetTable().BindButtonByName(name, button);
  }
  // The positions there are now; the selector follows the position (none past the last).
  void SetCount(int32_t count);
  // True for the scroll commands; the position then lies within the count.
  bool OnCommand(int32_t command, int32_t parameter);

  int32_t GetPosition() const { return m_scroller.GetPosition(); }
  int32_t GetCount() const { return m_scroller.GetCount(); }
  CDynamicDivisionButton* GetSelector() const { return m_selector; }

 private:
  CScrollList m_scroller;
  CDynamicDivisionButton* m_selector = nullptr;
};

class CLaptopPage : public COptionsSubWindow {
 public:
  static constexpr uint32_t kPageFlags = 2;

  CLaptopPage(CDesktop* desktop, const CUIRect& rect, uint32_t flags, const char* const* names,
              uint32_t count)
      : COptionsSubWindow(desktop, rect, flags, names, count) {}

  CUIPoint GetCentre() const {
    const CUIRect r = GetRect();
    return {int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)};
  }

 protected:
  Logic::BK::CWorld* World() const { return GetLaptopWorld(m_gameDesktop); }
  std::u16string Text(int context, int32_t id) const;
  // A rectangle of the page's centre plus the offsets.
  CUIRect AtCentre(int left, int top, int right, int bottom) const {
    const CUIPoint c = GetCentre();
    return {int16_t(c.x + left), int16_t(c.y + top), int16_t(c.x + right), int16_t(c.y + bottom)};
  }
};

}  // namespace Client::Interface
