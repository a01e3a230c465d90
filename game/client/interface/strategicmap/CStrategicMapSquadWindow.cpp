/*
 * Shows one player squad and turns the panel's buttons into actions on it. Update first lets
 * Layout fit the rows and the panel's height to the member count, then reads the other fields from
 * the squad and the world. OnCommand changes the squad or the row selection; that selection is
 * kept in the row windows, and Split reads it from there. The squad is a borrowed pointer set by
 * SetSquad, null for none. Layout, Split and EnterSector use it unchecked, so their callers test
 * it first.
 */
#include "game/client/interface/strategicmap/CStrategicMapSquadWindow.h"

#include <algorithm>

#include "code_shared/base/CMatVector3.h"
#include "engine/input/CCntrlMain.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CDesktopCallbacks.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/strategicmap/CStrategicMapRules.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadMemberItem.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {

// The order must follow the header's enum, since an element's number is its index here. The assert
// below checks the count and not the order.
const char* const kSquadNames[] = {
    "MSQ_Count",       "MSQ_Name",          "MSQ_Camoflage",       "MSQ_Camoflage_Icon",  "MSQ_Symbol",
    "MSQ_Speed",       "MSQ_Terrain",       "MSQ_Occupation",      "MSQ_Location",        "MSQ_Button_Leave",
    "MSQ_Button_Stop", "MSQ_OrderIcon",     "MSQ_BackgroundImage", "MSQ_BackgroundFrame", "MSQ_MercFrame",
    "MSQ_StatusSlow",  "MSQ_StatusResting", "MSQ_Button_Enter"};
static_assert(sizeof(kSquadNames) / sizeof(kSquadNames[0]) == CStrategicMapSquadWindow::kElementCount);

constexpr int kSquadLayer = 30;
constexpr int32_t kCamouflageImages[4] = {394, 395, 396, 397};
// The first three are bases to which a state, terrain kind or location id is added: state 2 reads
// text 494 and terrain kind 3 reads text 503.
constexpr int32_t kSquadOrderText = 492, kSquadTerrainText = 500, kSquadNameText = 220, kRestTip = 107;
constexpr int32_t kShiftKeys[2] = {76, 77};
constexpr int32_t kNavigationFilter = 6;
// Map speed to km/h on the panel.
constexpr float kSpeedScale = 3.6f * 35.0f;

}  // namespace

CStrategicMapSquadWindow::CStrategicMapSquadWindow(CDesktop* desktop, const CUIRect& rect)
    : COptionsSubWindow(desktop, rect, 0, kSquadNames, kElementCount) {
  // Rows are 36 high in steps of 40, which leaves a gap of 4. Row 0 starts 200 below the panel's
  // top and row 5 starts 400 below it. The index i becomes the parameter of the row's buttons.
  for (int i = 0; i < kRows; ++i) {
    const int16_t top = int16_t(rect.top + 200 + kRowHeight * i);
    m_rows[i] = new CStrategicMapSquadMemberItem(
        desktop, {int16_t(rect.left + 12), top, int16_t(rect.left + 204), int16_t(top + 36)}, i);
    AddChild(m_rows[i]);
  }
  for (int i = 0; i < 4; ++i)
    GetStrategicImage(desktop, kCamouflageImages[i], m_camouflage[i].texture, m_camouflage[i].source);
  Build(kTemplate, kSquadLayer);
}

void CStrategicMapSquadWindow::SetSquad(Logic::BK::CWorldObjectPlayerSquad* squad) {
  m_squad = squad;
  // A selection is a row number and means nothing for another squad's members. Left in place, it
  // would make Split move mercenaries the player never picked.
  for (CStrategicMapSquadMemberItem* row : m_rows) row->SetSelected(false);
}

void CStrategicMapSquadWindow::RenderPortraits(float seconds) {
  for (CStrategicMapSquadMemberItem* row : m_rows) row->RenderPortrait(seconds);
}

// States 1 and 4 share an icon. A state outside 1 to 5 gives -1, on which Update hides the
// element.
int32_t CStrategicMapSquadWindow::GetOrderImage(int32_t state) {
  switch (state) {
    case 1:
    case 4:
      return 236;
    case 2:
      return 234;
    case 3:
      return 232;
    case 5:
      return 477;
    default:
      return -1;
  }
}

// Divides the squad's speed by the cost of the ground and converts the result by 126. A speed of
// 0.05 on ground of cost 2 would show as 3.15 km/h.
float CStrategicMapSquadWindow::GetShownSpeed(float speed, int32_t terrain) {
  // Kinds 0 (no ground found) and 7 (ground without an area) have no cost: they count as kind 1.
  return speed / Logic::BK::CWorldObjectSquad::GetAreaCost(terrain >= 1 && terrain <= 6 ? terrain : 1) *
         kSpeedScale;
}

// From 23:00 until before 6:00 the image is 0 whatever the ground. By day the terrain kind picks
// the image: hour 12 on kind 3 gives 3, on kind 4 gives 1. Entry 0 of the table only keeps the
// index equal to the kind.
int32_t CStrategicMapSquadWindow::GetCamouflageImage(uint32_t hour, int32_t terrain) {
  if (hour >= 23 || hour < 6) return 0;
  static constexpr int32_t kByTerrain[7] = {-1, 2, 1, 3, 1, 3, 2};
  return terrain >= 1 && terrain <= 6 ? kByTerrain[terrain] : -1;
}

int32_t CStrategicMapSquadWindow::GetTerrainKind(const Logic::BK::CWorldObjectPlayerSquad& squad) {
  if (squad.navMesh == nullptr) return 0;
  // The squad's position is flat, so its y becomes the z of the 3D point and the height is set to
  // 0. The search box is tall and narrow to find ground well off that height without straying
  // sideways.
  CMatVector3 point(squad.position.x, 0.0f, squad.position.y);
  CMatVector3 extents(1.0f, 50.0f, 1.0f);
  Navigation::ToNavUnits(extents);
  uint32_t polygon = 0;
  if (!squad.navMesh->FindNearestPoint(point, polygon, kNavigationFilter, extents)) return 0;
  return squad.navMesh->GetPolyArea(polygon);
}

// Fits the panel to the squad while keeping its lower edge in place. The first loop takes back the
// shift of the last pass, 40 for each row still hidden, and the last loop hides the unused rows
// and shifts down 40 for each. With 2 members that is 160 up, then 160 down. The hidden rows are
// the only record of the shift, so hiding one elsewhere without the Move would let the panel
// drift. Members beyond the sixth get no row.
void CStrategicMapSquadWindow::Layout() {
  for (CStrategicMapSquadMemberItem* row : m_rows)
    if (!row->IsVisible()) Move(0, -kRowHeight);
  const int n = std::min<int>(kRows, int(m_squad->members.size()));
  for (int i = 0; i < n; ++i) {
    m_rows[i]->Show(true);
    m_rows[i]->SetMember(*m_squad->members[size_t(i)]);
  }
  const int16_t width = int16_t(m_right - m_left), height = int16_t(m_bottom - m_top);
  // The 240 in the frame's formula is six rows of 40, so a full squad gives the frame the whole
  // window height, and the image stays 36 shorter. At a window height of 452, two members give 256
  // for the image and 292 for the frame.
  m_table.SetSize(kBackgroundImage, width, int16_t(height + kRowHeight * n - 276));
  m_table.SetSize(kBackgroundFrame, width, int16_t(height + kRowHeight * n - 240));
  const CUIRect frame = m_table.GetRect(kMercFrame);
  m_table.SetSize(kMercFrame, int16_t(frame.right - frame.left), int16_t(kRowHeight * n + 20));
  for (int i = n; i < kRows; ++i) {
    m_rows[i]->Show(false);
    // A member may have left since the last pass. His row must not stay selected while hidden, or
    // it would still count when someone fills it again.
    m_rows[i]->SetSelected(false);
    Move(0, kRowHeight);
  }
}

bool CStrategicMapSquadWindow::Update(CUIControls& input, float seconds) {
  Logic::BK::CWorld* world = GetStrategicWorld(m_gameDesktop);
  if (m_squad == nullptr || world == nullptr) return COptionsSubWindow::Update(input, seconds);
  Layout();
  const Logic::BK::CWorldObjectPlayerSquad& squad = *m_squad;

  const int32_t order = GetOrderImage(squad.state);
  CDspTexture* texture = nullptr;
  CUIRect source{0, 0, 1, 1};
  // A state without an icon hides the element. If the image cannot be fetched, the element keeps
  // what it showed before.
  if (order < 0) {
    m_table.Show(kOrderIcon, false);
  } else if (GetStrategicImage(m_gameDesktop, order, texture, source)) {
    m_table.SetImage(kOrderIcon, texture, source);
    m_table.Show(kOrderIcon, true);
  }

  if (m_gameDesktop != nullptr) {
    m_table.SetImage(kSymbol, m_gameDesktop->GetSquadIcon(squad.index, true, true, source), source);
    m_table.SetText(kName, m_gameDesktop->GetSquadName(squad.index));
  }
  m_table.SetTextInt(kCount, squad.GetMemberCount());
  m_table.SetText(kOccupation, MainText(kSquadOrderText + squad.state));

  const int32_t terrain = GetTerrainKind(squad);
  m_table.SetText(kTerrain, MainText(kSquadTerrainText + terrain));
  m_table.SetTextFloat(kSpeed, GetShownSpeed(squad.speed, terrain), " km/h");
  // Visibility 80 counts as no camouflage and 0 as full: a visibility of 20 shows 75 %.
  m_table.SetTextInt(kCamouflage, int32_t((80.0f - squad.visibility) * 100.0f / 80.0f), " %");
  const int32_t camouflage = GetCamouflageImage(GetHourOfDay(world->seconds), terrain);
  if (camouflage >= 0)
    m_table.SetImage(kCamouflageIcon, m_camouflage[camouflage].texture, m_camouflage[camouflage].source);

  if (const Logic::BK::CWorldObjectLocation* nearest =
          world->GetWorldMap().GetLocations().FindNearestLocation(squad.position.x, squad.position.y))
    m_table.SetText(kLocation, MainText(kSquadNameText + nearest->id));

  m_table.Show(kStatusSlow, squad.tired);
  m_table.Show(kStatusResting, squad.state == Logic::BK::SQUAD_RESTING);
  if (squad.state == Logic::BK::SQUAD_RESTING) {
    // A negative remainder is shown as zero. 135 minutes become the values 2 and 15 for the
    // tooltip, which is built anew on each pass while the squad rests.
    const int32_t minutes = std::max(0, squad.GetMaxRestMinutes(world->seconds));
    const int32_t values[2] = {minutes / 60, minutes % 60};
    m_table.SetButtonToolTip(kStatusResting, FormatWideIntegers(StrategicHelpText(m_gameDesktop, kRestTip),
                                                                values, 2, kUIFormatLength));
  }
  // The same lookup that EnterSector makes, so the button appears just where entering finds a
  // sector.
  m_table.Show(kButtonEnter,
               world->GetWorldMap().FindSectorAt(squad.position.x, squad.position.y) != nullptr);
  return COptionsSubWindow::Update(input, seconds);
}

bool CStrategicMapSquadWindow::ShiftHeld() const {
  const CCntrlMain* device = CCntrlMain::Get();
  // Either key is enough. Without an input device the answer is no, and a click on a row counts as
  // a plain one.
  return device != nullptr &&
         (device->GetCounter(kShiftKeys[0]) > 0 || device->GetCounter(kShiftKeys[1]) > 0);
}

void CStrategicMapSquadWindow::Split() {
  Logic::BK::CWorld* world = GetStrategicWorld(m_gameDesktop);
  if (world == nullptr) return;
  // A copy, because RemoveMember changes the squad's own list while the row numbers still refer to
  // the old order. With rows 1 and 3 of four selected, removing the first would otherwise shift
  // the second out of its place.
  const std::vector<Logic::BK::CWorldObjectPlayer*> members = m_squad->members;
  Logic::BK::CWorldObjectPlayerSquad* split = nullptr;
  for (size_t k = 0; k < members.size() && k < size_t(kRows); ++k) {
    if (!m_rows[k]->IsSelected()) continue;
    // The new squad is fetched at the first selected row, so a split with nothing selected takes
    // no squad. It starts where the old one stands.
    if (split == nullptr) {
      split = &world->GetTroops().GetFreePlayerSquad();
      split->SetPosition(m_squad->position.x, m_squad->position.y);
    }
    // Taken out of the old squad before joining the new one, so he is not listed in both at once.
    m_squad->RemoveMember(*members[k]);
    split->AddMember(*members[k]);
    m_rows[k]->SetSelected(false);
  }
}

// Leaves the map for the combat level under the squad. The entry position is recorded before the
// save and the level start run, and the module is switched last. The tutorial skips the save.
void CStrategicMapSquadWindow::EnterSector() {
  Logic::BK::CSystem* rules = GetStrategicRules(m_gameDesktop);
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  if (world == nullptr || m_gameDesktop == nullptr) return;
  const Logic::BK::SSectorEntry* sector =
      world->GetWorldMap().FindSectorAt(m_squad->position.x, m_squad->position.y);
  if (sector == nullptr) return;
  // Copied: the save and the level start may change the world's sector list.
  const Logic::BK::SSectorEntry found = *sector;
  world->SetPendingEntry(m_squad->position);
  CDesktopCallbacks* callbacks = m_gameDesktop->GetCallbacks();
  if (!rules->IsTutorial() && callbacks != nullptr) callbacks->SaveSavegame(1, -1);
  m_gameDesktop->GetCombatHUD().SetLevelBounds({found.rect.x0, found.rect.y0, found.rect.x1, found.rect.y1});
  if (callbacks != nullptr) callbacks->StartLevel(found.name, nullptr);
  m_gameDesktop->SwitchModule(kModuleCombat);
}

// Commands handled here return true even when there is no squad to act on, so they do not reach
// the base class.
bool CStrategicMapSquadWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  switch (command) {
    case kConsumedCommand:
    case kConsumedCommand2:
    case kConsumedCommand3:
      return true;
    case kStopCommand:
      if (m_squad != nullptr) {
        m_squad->target = nullptr;
        m_squad->ClearRoute();
      }
      return true;
    case kFitCommand:
      // The button does not know which squad is shown, so the squad's index replaces its parameter
      // on the way to the parent.
      if (m_squad != nullptr && m_parent != nullptr) m_parent->OnCommand(secondary, command, m_squad->index);
      return true;
    case kSplitCommand:
      if (m_squad != nullptr) Split();
      return true;
    case kSelectCommand: {
      if (m_squad == nullptr || parameter < 0 || parameter >= kRows) return true;
      // Read before the others are cleared, so that a plain click can also deselect. With rows 0
      // and 2 selected, a click on 2 leaves none and a click on 1 leaves just row 1. With Shift
      // held, the clicked row alone changes.
      const bool was = m_rows[parameter]->IsSelected();
      if (!ShiftHeld())
        for (CStrategicMapSquadMemberItem* row : m_rows) row->SetSelected(false);
      m_rows[parameter]->SetSelected(!was);
      return true;
    }
    case kInventoryCommand: {
      if (m_squad == nullptr || m_gameDesktop == nullptr || m_gameDesktop->GetOverlay() != nullptr)
        return true;
      // Checked against the members rather than the six rows, since the parameter indexes the
      // member list. The screen receives a pointer to the member's own character, not a copy.
      if (parameter < 0 || size_t(parameter) >= m_squad->members.size()) return true;
      if (CPlayerCharacter* screen = m_gameDesktop->GetCharacterOverlay())
        screen->Show(&m_squad->members[size_t(parameter)]->character, CMatVector3());
      m_gameDesktop->OpenOverlay(kOverlayCharacter);
      return true;
    }
    case kEnterCommand:
      if (m_squad != nullptr) EnterSector();
      return true;
    default:
      return COptionsSubWindow::OnCommand(secondary, command, parameter);
  }
}

}  // namespace Client::Interface
