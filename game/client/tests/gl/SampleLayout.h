// The sample's template library laid out on the program tests' 1280 x 720 screen: where a script presses
// an element of a screen, found by the template's id and the element's name, as the library places it.
//
//   ProgramRun::Press(script, kMainStart, "MAIN_Options");          // the main menu's Options
//   const CUIRect list = ProgramRun::Layout().Rect(kPackages, "DLC_ListFrame");
//
// A screen the code moves (the status panel of the map and the combat screen) is offset by the caller.
#pragma once

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <string>
#include <utility>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindow.h"
#include "engine/ui/CUIWindowTemplate.h"
#include "game/client/tests/gl/ProgramRun.h"

namespace ProgramRun {

// The ids of the sample's screens the tests open and press, as sample/ui/interface.txt and the files of
// sample/ui/interface/ declare them (a test takes them in with `using namespace ProgramRun::Templates`).
// Relative luminance of a colour, as the contrast of texts is measured.
inline double Luminance(uint32_t rgb) {
  const auto linear = [](uint32_t c) {
    const double v = double(c & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}
// The lightest pixel of the area against its most common colour, the face the text is written on.
inline double TextContrast(const SPicture& p, const CUIRect& area) {
  std::map<uint32_t, int> counts;
  double lightest = 0.0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      ++counts[p.At(x, y)];
      lightest = std::max(lightest, Luminance(p.At(x, y)));
    }
  uint32_t face = 0;
  int most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) most = count, face = colour;
  return (lightest + 0.05) / (Luminance(face) + 0.05);
}
// The sum of the pixels' channels over the rectangle: a slot holding an item differs from an empty one.
inline int64_t ChannelSum(const SPicture& p, const CUIRect& r) {
  int64_t sum = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t c = p.At(x, y);
      sum += (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
    }
  return sum;
}

namespace Templates {
inline constexpr int32_t kSavegames = 5;        // options_savegames: the load and save page
inline constexpr int32_t kOptionsMenu = 7;      // options_menu: the choice of audio, video, gameplay
inline constexpr int32_t kLaptop = 8;           // laptop: the laptop's desktop
inline constexpr int32_t kQuickbar = 12;        // quickbar: a soldier's quickbar in a level
inline constexpr int32_t kStrategicMap = 13;    // strategic_map: the map bar
inline constexpr int32_t kStatusPanel = 14;     // status_panel: day, balance and Options
inline constexpr int32_t kAgency = 22;          // laptop_agency: the agency's page of mercenaries
inline constexpr int32_t kAgencyDetails = 24;   // laptop_agency_details: one mercenary's page
inline constexpr int32_t kActionButtons = 29;   // action_buttons: a level's action strip
inline constexpr int32_t kShop = 104;           // laptop_shop: the shop's page
inline constexpr int32_t kOrderForm = 105;      // laptop_shop_order: the shop's order form
inline constexpr int32_t kInGameOptions = 139;  // options_ingame: the options in the game
inline constexpr int32_t kDialog = 143;         // dialog: a call's or a talk's dialogue
inline constexpr int32_t kLooting = 151;        // looting: the looting overlay
inline constexpr int32_t kExchange = 153;       // exchange: the item exchange overlay
inline constexpr int32_t kConfirm = 171;        // options_confirm: the Yes / No question
inline constexpr int32_t kGameStart = 175;      // game_start: the first campaign's starting team
inline constexpr int32_t kPreGame = 178;        // options_pregame: the new game's options
inline constexpr int32_t kPackages = 179;       // options_packages: the level packages
inline constexpr int32_t kPackageItem = 190;    // package_coast: a package's entry in their list
inline constexpr int32_t kPackageStart5 = 183;  // game_start_package5: level package 5's starting team
inline constexpr int32_t kPackageStart6 = 184;  // game_start_package6: level package 6's starting team
inline constexpr int32_t kSecondStart = 185;    // game_start_second: the second campaign's starting team
inline constexpr int32_t kMainStart = 186;      // main_start: the main menu's buttons
// Not a template but an image of the library: the harbour's loading picture.
inline constexpr int32_t kHarbourPicture = 385;
}  // namespace Templates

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
  using namespace Templates;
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
