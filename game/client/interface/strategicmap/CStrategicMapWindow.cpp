/*
 * Runs the strategic map screen: the satellite view, the panels around it, the keys, the flow of
 * time and the event log. One world object at a time is selected, either in the view or from here.
 * m_selectedObject is that object, m_viewSelected is what the view last reported, and m_remembered
 * is the object the panels were last set up for. Update handles the keys, then lets
 * FollowSelection swap the panels, then turns the world's events into log lines, sounds and
 * speech, and updates the children last. OnCommand mostly changes the world or the selection and
 * leaves the panels to the next Update.
 */
#include "game/client/interface/strategicmap/CStrategicMapWindow.h"

#include <algorithm>
#include <cfloat>

#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowImageView.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/strategicmap/CStrategicMapLocationWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapRules.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadList.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapTroopWindow.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CAudioNarrator.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {

const char* const kMapNames[] = {"MAIN_TimeProgression", "MAIN_TimePause",   "MAIN_TimeNormal",
                                 "MAIN_TimeFaster",      "MAIN_TimeFastest", "MAIN_PathDirect",
                                 "MAIN_PathFast"};
static_assert(sizeof(kMapNames) / sizeof(kMapNames[0]) == CStrategicMapWindow::kElementCount);
// These two are not among kMapNames: they belong to m_money's own table and are bound in
// OnElementCreated.
const char* const kMoneyNames[] = {"MAIN_TotalBalance", "MAIN_DailyIncome"};

constexpr int kMapLayer = 20;
constexpr uint8_t kBackgroundLayer = 22;
constexpr int32_t kLogText = 150, kMapNameText = 220, kPausedText = 511, kEventText = 528,
                  kSecondMapEventText = 1460;
constexpr int32_t kMapCloseSound = 11, kMapSelectSound = 12, kLostSound = 46, kTakenSound = 45,
                  kTakenCitySound = 44;
constexpr float kScrollFactor = 0.8f;
constexpr float kMinimumFit = 500.0f;
constexpr float kCentreZoom = 5.0f;
// Key counters: digits 1..9, W A S D and the arrows.
constexpr int kKeyW = 32, kKeyA = 10, kKeyS = 28, kKeyD = 13;
constexpr int kKeyUp = 78, kKeyDown = 79, kKeyLeft = 80, kKeyRight = 81, kKeyEscape = 48;

// Chooses the colour of an event's log line in ReadWorldEvents: kind 2 for these events, kind 1
// for the others.
bool IsHostileEvent(int32_t kind) {
  return kind == 3 || kind == 4 || kind == 5 || kind == 6 || kind == 8 || kind == 12;
}

}  // namespace

CStrategicMapWindow::CStrategicMapWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COptionsSubWindow(desktop, rect, 0, kMapNames, kElementCount), m_game(game), m_money(kMoneyNames, 2) {
  m_money.GetCounter().jump = true;
  // The panels hang off the edges of the window's rectangle and so follow its size. In a window of
  // 1920 by 1080 at the origin, the squad panel covers 1692 to 1908 across and 616 to 1068 down.
  const int16_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  m_status = new CGlobal(desktop);
  m_status->Move(int16_t(r - 272), int16_t(t + 10));
  AddChild(m_status);
  m_satellite = new CStrategicMapSatellite(desktop, rect, game, CStrategicMapSatellite::kStrategicFlags);
  m_location = new CStrategicMapLocationWindow(
      desktop, {int16_t(r - 488), int16_t(b - 216), int16_t(r - 12), int16_t(b - 12)});
  // The location, squad and troop panels share the lower right corner and start hidden.
  // FollowSelection shows the one that suits the selected object.
  m_location->Show(false);
  AddChild(m_location);
  m_squadPanel = new CStrategicMapSquadWindow(
      desktop, {int16_t(r - 228), int16_t(b - 464), int16_t(r - 12), int16_t(b - 12)});
  m_squadPanel->Show(false);
  AddChild(m_squadPanel);
  m_squadList = new CStrategicMapSquadListWindow(
      desktop, {int16_t(l + 12), int16_t(t + 64), int16_t(l + 180), int16_t(t + 516)});
  AddChild(m_squadList);
  m_troop = new CStrategicMapTroopWindow(
      desktop, {int16_t(r - 228), int16_t(b - 156), int16_t(r - 12), int16_t(b - 12)});
  m_troop->Show(false);
  AddChild(m_troop);
  Build(kTemplate, kMapLayer);
  // After the template's elements: they take the pointer first.
  AddChild(m_satellite);
  const int16_t width = int16_t(r - l);
  const std::pair<const char*, CUIRect> backgrounds[] = {
      {"Background_CHUD_Options_Map", {l, t, int16_t(l + width), int16_t(t + 36)}},
      {"Background_CHUD_Border_Hor", {l, int16_t(t + 36), int16_t(l + width), int16_t(t + 38)}}};
  for (const auto& [styleName, area] : backgrounds) {
    CUIStyle* style = desktop ? desktop->GetStyleByName(styleName) : nullptr;
    if (style == nullptr) continue;
    auto* view = new CUIWindowImageView(area, style);
    CUIRect source{0, 0, 1, 1};
    view->m_image = style->GetImage(0, source);
    view->SetImageRect(source);
    view->m_layer = kBackgroundLayer;
    AddChild(view);
  }
  m_eventLog = new CEventLog(desktop, {int16_t(r - 500), int16_t(t + 46), r, int16_t(t + 246)});
  AddChild(m_eventLog);
}

CStrategicMapWindow::~CStrategicMapWindow() = default;

// Each element is offered to two tables, the window's own through the base class and that of
// m_money. m_money is initialised before the constructor's body, so it is ready when Build runs.
void CStrategicMapWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  COptionsSubWindow::OnElementCreated(name, element);
  m_money.GetTable().BindByName(name, element);
}

Logic::BK::CWorld* CStrategicMapWindow::GetWorld() const { return GetStrategicWorld(m_gameDesktop); }

// Message 15 and numbers outside 0 to 16 have no icon. The -1 they give is the same value
// AddLogText passes for its lines.
int32_t CStrategicMapWindow::GetMessageIcon(int32_t message) {
  static constexpr int32_t kIcons[17] = {369, 373, 371, 370, 379, 374, 377, 378, 376,
                                         372, 375, 380, 414, 416, 417, -1,  415};
  return message >= 0 && message < 17 ? kIcons[message] : -1;
}

// Turns a world event's kind into the narrator's message number. The two do not run in step: kind
// 10 is message 0 and kind 5 is message 6. Kinds not listed give -1, which PlayNarrator ignores,
// so those events are logged without speech.
int32_t CStrategicMapWindow::GetNarratorMessage(int32_t kind) {
  switch (kind) {
    case 10:
      return 0;
    case 9:
      return 1;
    case 8:
      return 2;
    case 1:
      return 3;
    case 3:
      return 4;
    case 5:
      return 6;
    case 12:
      return 7;
    case 2:
      return 8;
    default:
      return -1;
  }
}

// --- The map view --------------------------------------------------------------------------------------

float CStrategicMapWindow::GetZoom() const { return m_satellite->GetTargetZoom(); }
const CMatVector2& CStrategicMapWindow::GetCentre() const { return m_satellite->GetTargetCentre(); }

// m_remembered is left alone on purpose of the comparison in FollowSelection: the next Update sees
// the difference, hides the panels and drops the list's highlight.
void CStrategicMapWindow::ClearSelection() {
  m_satellite->ClearSelection();
  m_selectedObject = m_viewSelected = nullptr;
}

// Also notes what the view has selected now, so that the next FollowView sees no change and does
// not replace this object. The view's own selection must therefore be made before this call.
void CStrategicMapWindow::SelectWorldObject(Logic::BK::CWorldObject* object) {
  m_selectedObject = object;
  m_viewSelected = m_satellite->GetSelected();
}

void CStrategicMapWindow::SelectOwnSquad(Logic::BK::CWorld& world, int32_t number) {
  Logic::BK::CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(number);
  // An unknown or inactive squad leaves the present selection as it is.
  if (squad == nullptr || !squad->IsActive()) return;
  m_satellite->SelectSquad(number);
  SelectWorldObject(squad);
}

int32_t CStrategicMapWindow::GetRouteMode() const { return m_satellite->GetRouteMode(); }

void CStrategicMapWindow::FollowView() {
  // Copies the view's selection only if it has changed since the last look, so an object set
  // through SelectWorldObject is not overwritten on each pass.
  if (m_satellite->GetSelected() != m_viewSelected)
    m_selectedObject = m_viewSelected = m_satellite->GetSelected();
}

// Sets the view up for the world's map: mode 1 takes tile set 1, other modes set 0. Modes other
// than 0 and 1 keep the zoom limits already in force. The zoom set here is a starting value that
// FitToSquads may replace.
void CStrategicMapWindow::ApplyWorldMapView(const Logic::BK::CWorld& world) {
  m_satellite->LoadTiles(world.mode == 1 ? 1 : 0);
  if (world.mode == 0)
    m_satellite->SetZoomLimits(1.5f, 5.0f);
  else if (world.mode == 1)
    m_satellite->SetZoomLimits(1.2f, 3.0f);
  m_satellite->SetZoom(1.0f);
  const float s = GetMapSide(world.mode);
  m_satellite->SetBounds({s, s}, {s, s}, {s, s});
}

// Frames the active squads, or with a number of 0 or more just the squad of that index. If none
// qualifies, the view stays as it is.
void CStrategicMapWindow::FitToSquads(int32_t squad) {
  Logic::BK::CWorld* world = GetWorld();
  if (world == nullptr) return;
  // The box starts inside out, so the first squad found sets all four sides.
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  bool any = false;
  for (const auto& s : world->GetTroops().GetPlayerSquads()) {
    if (!s->IsActive() || (squad >= 0 && s->index != squad)) continue;
    any = true;
    x0 = std::min(x0, s->position.x);
    y0 = std::min(y0, s->position.y);
    x1 = std::max(x1, s->position.x);
    y1 = std::max(y1, s->position.y);
  }
  if (!any) return;
  // The visible side is one and a half times the longer side of the box, but at least 500. Squads
  // at (100, 200) and (900, 600) span 800, so 1200 is shown around (500, 400), and a map side of
  // 3600 gives zoom 3. The minimum also keeps a single squad, whose span is 0, from causing a
  // division by zero.
  const float d = std::max(kMinimumFit, 1.5f * std::max(x1 - x0, y1 - y0));
  m_satellite->SetZoom(GetMapSide(world->mode) / d);
  m_satellite->SetCentre({(x0 + x1) / 2, (y0 + y1) / 2});
}

void CStrategicMapWindow::CenterOn(const CMatVector2& point) {
  m_satellite->SetZoom(kCentreZoom);
  m_satellite->SetCentre(point);
  ClearSelection();
}

// --- Frame ---------------------------------------------------------------------------------------------

void CStrategicMapWindow::OnShow(bool shown) {
  // Showing the module shows this window and then tells it again as one of the module's shown children.
  if (shown && IsVisible()) return;
  COptionsSubWindow::OnShow(shown);
  if (shown) {
    if (Logic::BK::CWorld* world = GetWorld()) {
      // The fit has to come second, because ApplyWorldMapView sets the zoom to 1. With no active
      // squad that value is what remains.
      ApplyWorldMapView(*world);
      FitToSquads(-1);
      // Shown at once where it was set up, not eased there from the last world's view.
      m_satellite->SnapToTarget();
      RefreshTimeButtons();
    }
    return;
  }
  ClearSelection();
  m_squadPanel->SetSquad(nullptr);
  m_eventLog->DropQueued();
}

// Refreshes the money and the status window from the rules. Update does not call it, so it needs a
// call of its own.
void CStrategicMapWindow::UpdateStatus() {
  Logic::BK::CSystem* rules = GetStrategicRules(m_gameDesktop);
  if (rules == nullptr || rules->GetWorld() == nullptr) return;
  m_money.Update(*rules->GetWorld());
  m_status->Update(rules);
}

// The message number picks both the text and the icon: message 4 reads text 154, fills in the
// argument and shows icon 379.
void CStrategicMapWindow::AddLogMessage(int32_t message, const std::u16string& argument) {
  m_eventLog->AddEntry(GetMessageIcon(message),
                       FormatWideText200(StrategicMainText(m_gameDesktop, kLogText + message), argument), 0);
}

void CStrategicMapWindow::AddLogText(const std::u16string& text, int32_t colourKind) {
  m_eventLog->AddEntry(-1, text, colourKind);
}

// A button lights up on its exact value alone. Halving or doubling can reach speeds such as 2 or
// 4, at which no time button is selected.
void CStrategicMapWindow::RefreshTimeButtons() {
  Logic::BK::CWorld* world = GetWorld();
  if (world == nullptr) return;
  const uint32_t c = world->compression;
  m_table.SetSelected(kTimePause, c == 0);
  m_table.SetSelected(kTimeNormal, c == 1);
  m_table.SetSelected(kTimeFaster, c == 8);
  m_table.SetSelected(kTimeFastest, c == 24);
}

// Run on each Update with a world, since the route mode belongs to the view and can change there
// without a command passing through this window.
void CStrategicMapWindow::RefreshPathButtons() {
  m_table.SetSelected(kPathDirect, GetRouteMode() == 0);
  m_table.SetSelected(kPathFast, GetRouteMode() != 0);
}

void CStrategicMapWindow::HidePanels() {
  m_squadPanel->Show(false);
  m_location->Show(false);
  m_troop->Show(false);
}

void CStrategicMapWindow::HandleKeys(CUIControls& input, Logic::BK::CWorld& world, float seconds) {
  // The step is 0.8 of the visible map width per second, so scrolling feels alike at each zoom.
  // With a map 1000 wide, zoom 2 and a frame of 0.05 seconds it is 20. The lower bound on the zoom
  // avoids a division by zero.
  const float f =
      m_satellite->GetMapSize().x / std::max(m_satellite->GetShownZoom(), 0.001f) * kScrollFactor * seconds;
  CMatVector2 move{0.0f, 0.0f};
  const auto held = [&input](int a, int b) { return input.GetCounter(a) > 0 || input.GetCounter(b) > 0; };
  // Opposite keys cancel out, and with no net movement the centre is not touched. The step is
  // added to the target centre and not to the one on screen, so steps add up while the view is
  // still easing.
  if (held(kKeyW, kKeyUp)) move.y -= f;
  if (held(kKeyS, kKeyDown)) move.y += f;
  if (held(kKeyD, kKeyRight)) move.x += f;
  if (held(kKeyA, kKeyLeft)) move.x -= f;
  if (move.x != 0.0f || move.y != 0.0f)
    m_satellite->SetCentre(
        {m_satellite->GetTargetCentre().x + move.x, m_satellite->GetTargetCentre().y + move.y});
  if (input.GetCounter(kKeyEscape) < 0) {
    ClearSelection();
    HidePanels();
    if (m_gameDesktop != nullptr) m_gameDesktop->PlaySound(kMapCloseSound);
  }
  // Digit 1 stands for squad 0 and digit 9 for squad 8. Only a counter of exactly 1 is accepted,
  // unlike the scroll keys, which take any positive value. The lowest such digit wins if several
  // match.
  for (int key = 1; key <= 9; ++key) {
    if (input.GetCounter(key) != 1) continue;
    SelectOwnSquad(world, key - 1);
    break;
  }
}

// Brings the panels in line with the selection, and does so only when it differs from
// m_remembered. A panel hidden by other means therefore stays hidden until the selection changes.
void CStrategicMapWindow::FollowSelection(Logic::BK::CWorld& world) {
  FollowView();
  // An object that has become inactive is dropped before the comparison, so its panel closes in
  // this same pass.
  if (m_selectedObject != nullptr && !m_selectedObject->IsActive()) ClearSelection();
  if (m_selectedObject == m_remembered) return;
  if (m_gameDesktop != nullptr) m_gameDesktop->PlaySound(kMapSelectSound);
  HidePanels();
  m_squadList->SetHighlight(nullptr);
  m_remembered = m_selectedObject;
  if (m_selectedObject == nullptr) return;
  // The kind decides which of the world's lists is searched by id. A panel opens only if the
  // object is found there; otherwise all three stay hidden.
  switch (m_selectedObject->kind) {
    case Logic::BK::WOBJ_LOCATION:
      if (Logic::BK::CWorldObjectLocation* location =
              world.GetWorldMap().GetLocations().FindLocationById(m_selectedObject->id)) {
        m_location->SetLocation(location);
        m_location->Refresh();
        m_location->Show(true);
      }
      break;
    case Logic::BK::WOBJ_PLAYER_SQUAD:
      if (Logic::BK::CWorldObjectPlayerSquad* squad =
              world.GetTroops().GetPlayerSquad(m_selectedObject->id)) {
        m_squadPanel->SetSquad(squad);
        m_squadPanel->Show(true);
        m_squadList->SetHighlight(squad);
      }
      break;
    case Logic::BK::WOBJ_NPC_SQUAD:
      if (Logic::BK::CWorldObjectNPCSquad* troop = world.GetTroops().GetNPCSquad(m_selectedObject->id)) {
        m_troop->SetTroop(troop);
        m_troop->Show(true);
      }
      break;
    default:
      break;
  }
}

// Uses the narrator of the game passed to the constructor if there is one, else that of the
// desktop's meta game. With neither, the message is silently dropped.
void CStrategicMapWindow::PlayNarrator(int32_t message) {
  if (message < 0) return;
  if (m_game != nullptr) {
    m_game->GetAudio().GetNarrator().Play(message);
  } else if (Game::BK::CAudio* audio = m_gameDesktop ? m_gameDesktop->GetMetaGame().audio : nullptr) {
    audio->GetNarrator().Play(message);
  }
}

void CStrategicMapWindow::ReadWorldEvents(Logic::BK::CWorld& world) {
  Logic::BK::CWorldEventLog& events = world.GetEventLog();
  if (events.GetEntries().empty()) return;
  // Copied and cleared before the loop, so each event is reported once, and anything logged while
  // these are handled waits for the next pass instead of changing the list being read.
  const std::vector<Logic::BK::SWorldEvent> entries = events.GetEntries();
  events.Clear();
  for (const Logic::BK::SWorldEvent& event : entries) {
    std::u16string text;
    if (event.kind == 9 && world.mode == 1) {
      text = StrategicMainText(m_gameDesktop, kSecondMapEventText);
    } else {
      // The kind selects the sentence and the event's id the place name put into it: kind 6 at id
      // 12 reads texts 534 and 232. Kind 9 on the map of mode 1 has a fixed sentence without a
      // place.
      text = FormatWideText200(StrategicMainText(m_gameDesktop, kEventText + event.kind),
                               StrategicMainText(m_gameDesktop, kMapNameText + event.id));
    }
    if (event.kind == 6 && m_gameDesktop != nullptr) m_gameDesktop->PlaySound(kLostSound);
    if (event.kind == 13 && m_gameDesktop != nullptr)
      if (const Logic::BK::CWorldObjectLocation* location =
              world.GetWorldMap().GetLocations().FindLocationById(event.id))
        m_gameDesktop->PlaySound(location->definition.city ? kTakenCitySound : kTakenSound);
    AddLogText(text, IsHostileEvent(event.kind) ? 2 : 1);
    PlayNarrator(GetNarratorMessage(event.kind));
  }
}

// Opens the inventory of the first living member of a squad and then stops. If all are dead, no
// screen opens and no sound plays.
void CStrategicMapWindow::OpenInventory(Logic::BK::CWorld& world) {
  Logic::BK::CWorldTroopManager& troops = world.GetTroops();
  Logic::BK::CWorldObjectPlayerSquad* squad = nullptr;
  // The selected squad has precedence, and the first squad in the list stands in when something
  // else or nothing is selected. A selected squad that can no longer be found does not fall back
  // to the first one.
  if (m_selectedObject != nullptr && m_selectedObject->kind == Logic::BK::WOBJ_PLAYER_SQUAD)
    squad = troops.GetPlayerSquad(m_selectedObject->id);
  else if (!troops.GetPlayerSquads().empty())
    squad = troops.GetPlayerSquads().front().get();
  if (squad == nullptr || m_gameDesktop == nullptr) return;
  for (Logic::BK::CWorldObjectPlayer* member : squad->members) {
    // State flag 0x4: the mercenary is not available.
    if (member->character.flags & Logic::BK::CHARFLAG_DEAD) continue;
    m_gameDesktop->PlaySound(kMapSelectSound);
    if (CPlayerCharacter* screen = m_gameDesktop->GetCharacterOverlay())
      screen->Show(&member->character, CMatVector3());
    m_gameDesktop->OpenOverlay(kOverlayCharacter);
    return;
  }
}

bool CStrategicMapWindow::Update(CUIControls& input, float seconds) {
  m_frameTime = seconds;
  const bool overlay = m_gameDesktop != nullptr && m_gameDesktop->GetOverlay() != nullptr;
  // Under an overlay the log is given no time, so its timing stands still while the player cannot
  // see it.
  m_eventLog->Update(overlay ? 0.0f : seconds);
  Logic::BK::CWorld* world = GetWorld();
  if (world != nullptr) {
    // Keys are skipped when the input is already marked as handled. They come before
    // FollowSelection, so a squad chosen by digit shows its panel in the same frame.
    if (!input.m_handled) HandleKeys(input, *world, seconds);
    if (world->compression != 0)
      m_table.SetTextInt(kTimeProgression, int32_t(world->compression), " x");
    else
      m_table.SetText(kTimeProgression, StrategicMainText(m_gameDesktop, kPausedText));
    RefreshPathButtons();
    FollowSelection(*world);
    ReadWorldEvents(*world);
  }
  return COptionsSubWindow::Update(input, seconds);
}

bool CStrategicMapWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  Logic::BK::CWorld* world = GetWorld();
  switch (command) {
    case kInventoryCommand:
      if (world != nullptr) OpenInventory(*world);
      return true;
    case kSlowerCommand:
    case kFasterCommand:
    case kPauseCommand:
    case kNormalCommand:
    case kFastCommand:
    case kFastestCommand:
      if (world == nullptr) return true;
      if (command == kSlowerCommand) {
        // Halves with integer division, so 24 goes to 12, 6, 3, 1 and then 0. On stopping this
        // way, 1 is saved as the speed the pause button will bring back.
        if (world->compression > 1) {
          world->compression /= 2;
        } else {
          world->compression = 0;
          world->savedCompression = 1;
        }
      } else if (command == kFasterCommand) {
        // Doubling 0 would never leave the pause, so a stopped clock restarts at 1. Above that the
        // speed doubles up to the world's maximum.
        world->compression = world->compression == 0 ? 1
                                                     : std::min<uint32_t>(world->compression * 2,
                                                                          Logic::BK::CWorld::kMaxCompression);
      } else if (command == kPauseCommand) {
        // The swap serves both pausing and resuming. Running at 8 with 0 saved, the first press
        // gives 0 and saves 8, and the second brings 8 back.
        std::swap(world->compression, world->savedCompression);
      } else {
        world->compression = command == kNormalCommand ? 1 : command == kFastCommand ? 8 : 24;
      }
      RefreshTimeButtons();
      return true;
    case kDirectRouteCommand:
    case kFastRouteCommand:
      // The view plans, previews and orders by its own mode, which Alt toggles as well.
      m_satellite->SetRouteMode(command == kDirectRouteCommand ? 0 : 1);
      return true;
    case kClearCommand:
    case kClearCommand2:
      ClearSelection();
      // The location panel closes at once. The other panels are closed by FollowSelection, which
      // notices the cleared selection in the next Update.
      m_location->Show(false);
      return true;
    case kTravelCommand:
      if (world == nullptr) return true;
      // The secondary button orders the selected player squad to travel to the clicked object and
      // is ignored when something else is selected. The primary button selects the object. In both
      // cases the parameter is the view's number for the object, not a world id.
      if (secondary) {
        if (m_selectedObject == nullptr || m_selectedObject->kind != Logic::BK::WOBJ_PLAYER_SQUAD)
          return true;
        Logic::BK::CWorldObjectPlayerSquad* squad = world->GetTroops().GetPlayerSquad(m_selectedObject->id);
        Logic::BK::CWorldObject* target = m_satellite->GetObject(parameter);
        if (squad != nullptr && target != nullptr)
          squad->SetTarget(target, GetRouteMode(), m_satellite->GetAppendMode() != 0);
      } else {
        m_satellite->SelectObject(parameter);
        // Takes over the view's new selection immediately, so a command arriving before the next
        // Update already acts on it.
        FollowView();
      }
      return true;
    case kSelectSquadCommand:
      if (world != nullptr) SelectOwnSquad(*world, parameter);
      return true;
    case kFitCommand:
      FitToSquads(parameter);
      return true;
    case kRemoveWaypointCommand:
      // The parameter names the squad whose last route segment goes, so the squad need not be the
      // selected one.
      if (world != nullptr)
        if (Logic::BK::CWorldObjectPlayerSquad* squad = world->GetTroops().GetPlayerSquad(parameter))
          squad->RemoveLastSegment();
      return true;
    case kConsumedCommand:
    case kConsumedCommand2:
      return true;
    default:
      return COptionsSubWindow::OnCommand(secondary, command, parameter);
  }
}

}  // namespace Client::Interface
