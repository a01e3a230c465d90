/*
 * Maps each row of choice buttons to one entry of the shared settings through kVideoRows. Showing
 * the page marks the stored values, a command stores a new value and flags it as changed, and
 * hiding the page applies the settings.
 */
#include "game/client/interface/options/COptionsVideoWindow.h"

#include "game/game/tactical/CSystem.h"

namespace Client::Interface {

namespace {
const char* const kVideoNames[] = {"VSETT_ShaderQualityA",  "VSETT_ShaderQualityB",  "VSETT_TerrainQualityA",
                                   "VSETT_TerrainQualityB", "VSETT_TerrainQualityC", "VSETT_TextureQualityA",
                                   "VSETT_TextureQualityB", "VSETT_ViewDistanceA",   "VSETT_ViewDistanceB",
                                   "VSETT_ViewDistanceC"};
// Per row (by command): the setting, its first element and its number of choices.
struct SVideoRow {
  int setting;
  uint32_t first;
  int32_t choices;
};
// The rows cover the ten names without gaps: elements 0-1, 2-4, 5-6 and 7-9. The last row uses
// setting 4, so a row number must not be used as a setting number.
constexpr SVideoRow kVideoRows[] = {{0, 0, 2}, {1, 2, 3}, {2, 5, 2}, {4, 7, 3}};
}  // namespace

COptionsVideoWindow::COptionsVideoWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game)
    : COptionsSubWindow(desktop, rect, 2, kVideoNames, 10, game) {
  Build(kTemplate);
}

void COptionsVideoWindow::Reselect(int row, int32_t value) {
  const SVideoRow& r = kVideoRows[row];
  // A value outside the row's choices leaves all its buttons unselected.
  for (int32_t k = 0; k < r.choices; ++k) m_table.SetSelected(r.first + uint32_t(k), k == value);
}

void COptionsVideoWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  if (!shown) {
    // Leaving the page applies what was chosen on it.
    m_game.ApplySettings();
    return;
  }
  if (!m_game.settings) return;
  for (int row = 0; row < 4; ++row) Reselect(row, m_game.settings->values[kVideoRows[row].setting]);
}

bool COptionsVideoWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command < kCommandShader || command > kCommandViewDistance)
    return COptionsSubWindow::OnCommand(secondary, command, parameter);
  // Command 3222 with parameter 1 gives row 2, stores 1 in setting 2 and selects element 5 + 1 =
  // 6.
  const int row = command - kCommandShader;
  const SVideoRow& r = kVideoRows[row];
  // A value the setting does not have is not stored.
  if (parameter < 0 || parameter >= r.choices || !m_game.settings) return true;
  // Choosing the current value again doesn't flag the setting as changed.
  if (m_game.settings->values[r.setting] != parameter) {
    m_game.settings->values[r.setting] = parameter;
    m_game.settings->changed[r.setting] = true;
  }
  Reselect(row, parameter);
  return true;
}

}  // namespace Client::Interface
