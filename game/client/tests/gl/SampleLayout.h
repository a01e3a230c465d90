// The sample's template library laid out on the program tests' 1280 x 720 screen: where a script presses
// an element of a screen, found by the template's id and the element's name, as the library places it.
//
//   ProgramRun::Press(script, 186, "MAIN_Options");          // the main menu's Options
//   const CUIRect list = ProgramRun::Layout().Rect(179, "DLC_ListFrame");
//
// A screen the code moves (the status panel of the map and the combat screen) is offset by the caller.
#pragma once

#include <strings.h>

#include <string>
#include <utility>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindow.h"
#include "engine/ui/CUIWindowTemplate.h"
#include "game/client/tests/gl/ProgramRun.h"

namespace ProgramRun {

class CSampleLayout {
 public:
  CSampleLayout() {
    const std::string bytes = ReadFile(fs::path(EF_SAMPLE_DATA_DIR) /
                                       "../sample_stage/interface_fonts/bin_win32/interface/interface.cui");
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    m_loaded = !bytes.empty() && m_library.Load(in);
  }
  bool Loaded() const { return m_loaded; }
  // The named element's rectangle (names in any case); empty when the template has none.
  CUIRect Rect(int32_t templateId, const std::string& name) const {
    const auto entry = m_library.GetTemplates().find(templateId);
    if (entry == m_library.GetTemplates().end()) return {};
    for (const auto& record : entry->second.windows) {
      CUIRect found;
      if (Find(*record, {0, 0, kWidth, kHeight}, name, &found)) return found;
    }
    return {};
  }
  std::pair<int, int> Centre(int32_t templateId, const std::string& name) const {
    const CUIRect r = Rect(templateId, name);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

 private:
  static bool Find(const CUIWindowTemplate& record, const CUIRect& parent, const std::string& name,
                   CUIRect* out) {
    const CUIRect rect = LayoutRectangle(record.layout, parent);
    if (strcasecmp(record.name.c_str(), name.c_str()) == 0) {
      *out = rect;
      return true;
    }
    for (const auto& child : record.children)
      if (Find(*child, rect, name, out)) return true;
    return false;
  }
  CUITemplates m_library;
  bool m_loaded = false;
};

inline const CSampleLayout& Layout() {
  static const CSampleLayout layout;
  return layout;
}

// The script's press of an element of the sample's screens.
inline void Press(CScript& s, int32_t templateId, const std::string& name) {
  const auto [x, y] = Layout().Centre(templateId, name);
  s.Click(x, y);
}

// From the map, a level or a starting team back to the menu and out, as a player leaves: the status
// panel's Options, Quit, Yes, then the menu's Quit, each after a fade's pumps.
enum class EStatusPanel { kTopLeft, kMap };
inline void QuitFromTheGame(CScript& s, EStatusPanel panel, int fade = 40) {
  constexpr int32_t kStatusPanel = 14, kInGameOptions = 139, kConfirm = 171, kMainStart = 186;
  // The starting team and the combat screen show the status panel at the top left; the map places it 272
  // from the right, 10 from the top.
  const auto [x, y] = Layout().Centre(kStatusPanel, "GLOB_Options");
  if (panel == EStatusPanel::kTopLeft)
    s.Click(x, y);
  else
    s.Click(x + kWidth - 272, y + 10);
  s.Idle(fade);
  Press(s, kInGameOptions, "MMENU_QuitGame");
  s.Idle(fade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(2 * fade);
  Press(s, kMainStart, "MAIN_BackToWindows");
  s.Idle(30);
}

}  // namespace ProgramRun
