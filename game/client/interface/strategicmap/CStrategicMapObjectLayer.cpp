/*
 * Fills pools of marker windows and route previews from the world. Rebuild notes which marker is
 * checked, frees the whole pool and refills it in a fixed order: known locations, player squads,
 * NPC squads. A marker's index can therefore change between two calls, and the selection is
 * carried over by kind and id instead. UpdateHitBoxes belongs after Rebuild, since it places what
 * was filled and lays out again the marks that clearing a preview removed. The pools grow on
 * demand and do not shrink here.
 */
#include "game/client/interface/strategicmap/CStrategicMapObjectLayer.h"

#include <algorithm>
#include <cmath>

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/strategicmap/CStrategicMapObjectWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapPathPreview.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {

// Help texts of the objects while an own squad is selected.
constexpr int32_t kTravelTip = 95, kFriendlyLocationTip = 97, kJoinTip = 98, kHostileLocationTip = 99,
                  kHostileTroopTip = 100;
constexpr int kSquadLimit = 7;  // two squads merge only below this many members

bool IsFriendlySide(int32_t side) { return side == 0 || side == 1 || side == 5; }

// Widening to 64 bits before subtracting keeps the unsigned values from wrapping: 10 and 40 give
// 30 in either order.
float Since(uint32_t then, uint32_t now) { return std::fabs(float(int64_t(then) - int64_t(now))); }

}  // namespace

CStrategicMapObjectLayer::CStrategicMapObjectLayer(uint8_t layer, CDesktop* desktop, const CUIRect& rect,
                                                   CStrategicMapSatellite* view)
    : m_desktop(desktop), m_layer(layer), m_rect(rect), m_view(view) {}

// Handing out a window does not reserve it. It stays free until SetLocation or SetSquad changes
// its state, so fill each one before asking for the next.
CStrategicMapObjectWindow* CStrategicMapObjectLayer::AcquireWindow() {
  for (CStrategicMapObjectWindow* window : m_windows)
    if (window->GetState() == CStrategicMapObjectWindow::kFree) return window;
  // The size is read before push_back, so the index a window is given equals its position in
  // m_windows.
  auto* window = new CStrategicMapObjectWindow(m_desktop, CUIPoint{m_rect.left, m_rect.top},
                                               uint8_t(m_layer + 1), int32_t(m_windows.size()));
  m_view->AddChild(window);
  m_windows.push_back(window);
  return window;
}

CStrategicMapPathPreview* CStrategicMapObjectLayer::AcquirePathPreview() {
  for (CStrategicMapPathPreview* preview : m_previews)
    if (preview->GetPoints().empty()) return preview;
  auto* preview =
      new CStrategicMapPathPreview(m_desktop, CUIPoint{m_rect.left, m_rect.top}, uint8_t(m_layer + 1));
  m_view->AddChild(preview);
  m_previews.push_back(preview);
  return preview;
}

CStrategicMapObjectWindow* CStrategicMapObjectLayer::SetSelected(int index) {
  CStrategicMapObjectWindow* found = nullptr;
  for (size_t i = 0; i < m_windows.size(); ++i) {
    const bool selected = int(i) == index;
    m_windows[i]->SetChecked(selected);
    if (selected) found = m_windows[i];
  }
  return found;
}

CStrategicMapObjectWindow* CStrategicMapObjectLayer::GetWindow(int index) const {
  return index >= 0 && size_t(index) < m_windows.size() ? m_windows[size_t(index)] : nullptr;
}

// Locations keep their ids in the same field, hence the test of the state before the id. The
// answer holds until the next Rebuild, which may give the window to another object.
int CStrategicMapObjectLayer::FindOwnSquad(int32_t squadId) const {
  for (size_t i = 0; i < m_windows.size(); ++i) {
    const CStrategicMapObjectWindow* w = m_windows[i];
    if (w->GetState() == CStrategicMapObjectWindow::kSquad && !w->IsHostile() && w->GetId() == squadId)
      return int(i);
  }
  return -1;
}

void CStrategicMapObjectLayer::Rebuild(Logic::BK::CWorld* world) {
  int32_t selectedKind = 5, selectedId = -1;
  // The selection has to be read before the reset, which overwrites the kind. Freeing the whole
  // pool before the first AcquireWindow lets the refill start at index 0.
  for (CStrategicMapObjectWindow* window : m_windows) {
    if (window->GetFlags() & kUIChecked) {
      selectedKind = window->GetKind();
      selectedId = window->GetId();
    }
    window->SetChecked(false);
    window->Reset();
  }
  for (CStrategicMapPathPreview* preview : m_previews) preview->Clear();

  if (world != nullptr) {
    const uint32_t now = world->seconds;
    auto selectIfRemembered = [&](CStrategicMapObjectWindow* window) {
      if (window->GetKind() == selectedKind && window->GetId() == selectedId) window->SetChecked(true);
    };
    // For kind 2 the remembered id doubles as an index into the player squads, so it is checked
    // against the list size; the slot itself may still be null.
    const bool squadSelected = selectedKind == 2;
    const auto& squads = world->GetTroops().GetPlayerSquads();
    const Logic::BK::CWorldObjectPlayerSquad* selectedSquad =
        squadSelected && selectedId >= 0 && size_t(selectedId) < squads.size()
            ? squads[size_t(selectedId)].get()
            : nullptr;

    for (const auto& location : world->GetWorldMap().GetLocations().GetAll()) {
      if (!location->known) continue;
      CStrategicMapObjectWindow* window = AcquireWindow();
      window->SetLocation(*location);
      // A location discovered 75 seconds ago gets 75 / 150 = 0.5; from 150 seconds on the cap
      // holds it at 1.
      window->SetAlpha(std::min(Since(location->firstSeen, now) / kFadeSeconds, 1.0f), true);
      window->Show(true);
      selectIfRemembered(window);
      if (squadSelected && m_desktop != nullptr)
        window->SetToolTip(m_desktop->GetText(
            1, IsFriendlySide(location->side) ? kFriendlyLocationTip : kHostileLocationTip));
    }
    for (const auto& squad : squads) {
      if (!squad || squad->GetMemberCount() == 0 || squad->id == m_hiddenSquad) continue;
      CStrategicMapObjectWindow* window = AcquireWindow();
      window->SetSquad(*squad);
      window->Show(true);
      selectIfRemembered(window);
      // Members are added up: 3 and 3 make 6 and offer joining, 3 and 4 make 7 and offer travel.
      // The text replaces the one SetSquad chose.
      if (selectedSquad != nullptr && m_desktop != nullptr)
        window->SetToolTip(m_desktop->GetText(
            1,
            selectedSquad->GetMemberCount() + squad->GetMemberCount() < kSquadLimit ? kJoinTip : kTravelTip));
      if (!squad->route.empty()) {
        CStrategicMapPathPreview* preview = AcquirePathPreview();
        preview->SetFromSquad(*squad);
        preview->Show(true);
        // Has to come after selectIfRemembered, which may check the window, and after
        // SetFromSquad, which clears the preview's own flag.
        preview->SetChecked((window->GetFlags() & kUIChecked) != 0);
      }
    }
    for (const auto& troop : world->GetTroops().GetNPCSquads()) {
      if (!troop || troop->GetMemberCount() == 0) continue;
      // Last seen 60 seconds ago leaves 1 - 0.4 = 0.6; at 150 seconds w reaches 0 and the troop
      // gets no marker.
      const float w = 1.0f - Since(troop->lastSeen, now) / kFadeSeconds;
      if (!(w > 0.0f) || troop->IsAtOwnLocation()) continue;
      CStrategicMapObjectWindow* window = AcquireWindow();
      window->SetSquad(*troop);
      // The weaker of fade-out and fade-in wins: w = 0.6 with a discovery 30 seconds ago (0.2)
      // gives 0.2. No cap is needed, as w cannot exceed 1.
      window->SetAlpha(std::min(w, Since(troop->firstSeen, now) / kFadeSeconds), true);
      window->Show(true);
      selectIfRemembered(window);
      if (selectedSquad != nullptr && m_desktop != nullptr)
        window->SetToolTip(
            m_desktop->GetText(1, IsFriendlySide(troop->side) ? kTravelTip : kHostileTroopTip));
    }
  }
  // Windows left over by the refill may still be visible from the previous call.
  for (CStrategicMapObjectWindow* window : m_windows)
    if (window->GetState() == CStrategicMapObjectWindow::kFree) window->Show(false);
  for (CStrategicMapPathPreview* preview : m_previews)
    if (preview->GetPoints().empty()) preview->Show(false);
}

void CStrategicMapObjectLayer::UpdateHitBoxes(const CStrategicMapSatellite& view) {
  for (CStrategicMapObjectWindow* window : m_windows)
    if (window->GetState() != CStrategicMapObjectWindow::kFree)
      window->PlaceAt(view.WorldToWindow(window->GetMapPosition(), false, false));
  for (CStrategicMapPathPreview* preview : m_previews)
    if (!preview->GetPoints().empty()) preview->Layout(view);
}

}  // namespace Client::Interface
