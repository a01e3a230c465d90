/*
 * Shows the player's active squads as rows with name, member count, nearest location, order and
 * icon. The list refills its rows from the world on every Update and reuses row windows it has
 * already made, so a row is a place in the list, not a squad. A click comes back as a command
 * carrying a squad index, which the list checks against the world and hands to its parent.
 */
#include "game/client/interface/strategicmap/CStrategicMapSquadList.h"

#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/strategicmap/CStrategicMapRules.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {
const char* const kItemNames[] = {"MSQLITEM_Name",     "MSQLITEM_SelectButton", "MSQLITEM_Count",
                                  "MSQLITEM_Location", "MSQLITEM_OrderIcon",    "MSQLITEM_Letter"};
const char* const kListNames[] = {"MSQLST_Background", "MSQLST_BackgroundFrame"};
constexpr int kListLayer = 30, kItemLayer = 32;
// Bases of text ranges: state 2 shows text 492 + 2 = 494, and a nearest location with id 5 shows
// 220 + 5 = 225.
constexpr int32_t kListOrderText = 492, kListNameText = 220;
}  // namespace

// --- Row ---------------------------------------------------------------------------------------------

CStrategicMapSquadListItemWindow::CStrategicMapSquadListItemWindow(CDesktop* desktop, const CUIRect& rect)
    : COptionsSubWindow(desktop, rect, 0, kItemNames, kElementCount) {
  Build(kTemplate, kItemLayer);
}

// Images come in pairs, the highlighted one right after the plain one: state 2 gives 233, or 234
// when highlighted. States 1 and 4 share a pair, and -1 makes SetSquad hide the icon.
int32_t CStrategicMapSquadListItemWindow::GetOrderImage(int32_t state, bool highlighted) {
  const int32_t lit = highlighted ? 1 : 0;
  switch (state) {
    case 1:
    case 4:
      return 235 + lit;
    case 2:
      return 233 + lit;
    case 3:
      return 231 + lit;
    default:
      return -1;
  }
}

void CStrategicMapSquadListItemWindow::SetSquad(const Logic::BK::CWorldObjectPlayerSquad& squad,
                                                bool highlighted) {
  // The button holds the squad's index rather than the row's place, so a click names the right
  // squad after the row is refilled with another.
  if (CUIWindowButtonElement* button = m_table.GetButton(kSelectButton)) button->m_parameter = squad.index;
  m_highlighted = highlighted;
  m_table.SetSelected(kSelectButton, highlighted);
  m_table.SetTextInt(kCount, squad.GetMemberCount());
  if (m_gameDesktop != nullptr) m_table.SetText(kName, m_gameDesktop->GetSquadName(squad.index));
  m_table.SetText(kOrderIcon, MainText(kListOrderText + squad.state));
  if (Logic::BK::CWorld* world = GetStrategicWorld(m_gameDesktop))
    if (const Logic::BK::CWorldObjectLocation* nearest =
            world->GetWorldMap().GetLocations().FindNearestLocation(squad.position.x, squad.position.y))
      m_table.SetText(kLocation, MainText(kListNameText + nearest->id));
  CUIRect source{0, 0, 1, 1};
  if (m_gameDesktop != nullptr) {
    CDspTexture* letter = m_gameDesktop->GetSquadIcon(squad.index, true, highlighted, source);
    m_table.SetImage(kLetter, letter, source);
  }
  const int32_t image = GetOrderImage(squad.state, highlighted);
  CDspTexture* texture = nullptr;
  if (image < 0) {
    m_table.Show(kOrderIcon, false);
  } else if (GetStrategicImage(m_gameDesktop, image, texture, source)) {
    m_table.SetImage(kOrderIcon, texture, source);
    // The same row may have hidden its icon for an earlier squad without an order image.
    m_table.Show(kOrderIcon, true);
  }
}

// --- List --------------------------------------------------------------------------------------------

CStrategicMapSquadListWindow::CStrategicMapSquadListWindow(CDesktop* desktop, const CUIRect& rect)
    : COptionsSubWindow(desktop, rect, 0, kListNames, kElementCount) {
  Build(kTemplate, kListLayer);
}

void CStrategicMapSquadListWindow::Rebuild() {
  Logic::BK::CWorld* world = GetStrategicWorld(m_gameDesktop);
  size_t shown = 0;
  if (world != nullptr)
    for (const auto& squad : world->GetTroops().GetPlayerSquads()) {
      if (!squad->IsActive()) continue;
      // Rows are made on demand, one at a time, and their place is fixed here from the count so
      // far.
      if (shown == m_rows.size()) {
        const int16_t top = int16_t(m_top + 2 + kRowHeight * int16_t(shown));
        auto* row = new CStrategicMapSquadListItemWindow(
            m_gameDesktop, {m_left, top, int16_t(m_left + 168), int16_t(top + 40)});
        AddChild(row);
        m_rows.push_back(row);
      }
      m_rows[shown]->SetSquad(*squad, squad.get() == m_highlighted);
      ++shown;
    }
  for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i]->Show(i < shown);
  // Rows start 2 pixels below the top, so the 4 leaves 2 at each end; with no active squads or no
  // world the window shrinks to that strip.
  const int16_t height = int16_t(kRowHeight * int16_t(shown) + 4);
  const int16_t width = int16_t(m_right - m_left);
  m_table.SetSize(kBackground, width, height);
  m_table.SetSize(kBackgroundFrame, width, height);
  m_bottom = int16_t(m_top + height);
}

bool CStrategicMapSquadListWindow::Update(CUIControls& input, float seconds) {
  // Runs before the base Update, so input meets rows that already match the world.
  Rebuild();
  return COptionsSubWindow::Update(input, seconds);
}

bool CStrategicMapSquadListWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command != kSelectCommand) return COptionsSubWindow::OnCommand(secondary, command, parameter);
  Logic::BK::CWorld* world = GetStrategicWorld(m_gameDesktop);
  // The index is looked up again before the parent is told; the command counts as handled even
  // when no squad is found.
  if (world != nullptr && world->GetTroops().GetPlayerSquad(parameter) != nullptr && m_parent != nullptr)
    m_parent->OnCommand(false, kSelectSquadCommand, parameter);
  return true;
}

}  // namespace Client::Interface
