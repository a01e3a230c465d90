/*
 * Builds the combat screen's child windows, feeds them from the rules and the visual level each
 * frame, and turns button and key commands into soldier orders. Update refreshes m_sources first,
 * then handles edge scrolling, the event log, window content, voice replies and character events
 * before the base module runs. OnCommand works on the soldiers CollectTargets returns and queues
 * most orders through Order, which sets the planning state. Quickbars, portraits and voice records
 * share one index, the soldier's place in the current squad, and m_checksum tells when the command
 * stack must be rebuilt.
 */
#include "game/client/interface/combat/CCombatHUD.h"

#include <algorithm>

#include "code_shared/base/CBaseCheckpointLog.h"
#include "code_shared/base/CBaseChecksum32.h"
#include "engine/display/CDspMain.h"
#include "engine/input/CCntrlMain.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowImageButton.h"
#include "engine/ui/UIFormat.h"
#include "game/client/CCursor.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CCombatHUDWindow.h"
#include "game/client/interface/combat/CCombatMarkerWindow.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/combat/CPlayerCommand.h"
#include "game/client/interface/combat/CPlayerCommandLines.h"
#include "game/client/interface/combat/CPlayerCommandStack.h"
#include "game/client/interface/combat/CPlayerQuickbar.h"
#include "game/client/interface/combat/CPlayerTargetInfo.h"
#include "game/client/interface/combat/CPlayerTargetName.h"
#include "game/client/interface/combat/CSoldierEvents.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/ItemOverlayEvents.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPerceptionAttractor.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CPlayerSelection.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/CVehicle.h"

namespace Client::Interface {

namespace {

// Cursor shapes of the scroll directions, clockwise from the top.
constexpr int32_t kCursorTop = 34, kCursorTopRight = 35, kCursorRight = 36, kCursorBottomRight = 37,
                  kCursorBottom = 38, kCursorBottomLeft = 39, kCursorLeft = 40, kCursorTopLeft = 41;
// Stands in for a type when a soldier has no action or no current leaf, so callers can compare
// without a null check.
constexpr int32_t kNoAction = 31;
// Interface sounds.
constexpr int32_t kSoundMagazineFull = 71, kSoundReload = 50;
// Text ids of the log lines.
constexpr int32_t kLogText = 150;
// Upper limit handed to the formatter for one log line.
constexpr size_t kLogLength = 1024;
// Command 125 ignores marker numbers from here on.
constexpr int kMarkerLimit = 70;
// Reload refuses both classes; the knife class also makes ArmHandSlot choose melee instead of
// shooting.
constexpr int32_t kKnifeClass = 3, kNoWeaponClass = 4;
// The mouse control's action modes the screen sets.
constexpr int32_t kModeMove = 10, kModeTrade = 15;

// The log types' icons and colour classes.
int32_t LogIcon(int32_t type) {
  // Indexed by log type. Type 15 has no icon, and neither does any type outside the table, such as
  // the 17 that event 53 produces; both give -1.
  static const int32_t kIcons[17] = {369, 373, 371, 370, 379, 374, 377, 378, 376,
                                     372, 375, 380, 414, 416, 417, -1,  415};
  return type >= 0 && type < 17 ? kIcons[type] : -1;
}
int32_t LogClass(int32_t type) {
  // Types without a case of their own, such as 3, 12 or 17, take class 1.
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
    case 16:
    case 18:
      return 2;
    case 4:
    case 10:
    case 15:
    case 20:
    case 21:
      return 0;
    default:
      return 1;
  }
}
// The character events that become log lines, with their log types.
int32_t LogTypeOfEvent(int32_t event) {
  // Rows are event, then log type: event 23 is logged as type 10. An event without a row gives -1,
  // which HandleCharacterEvents takes as no log line.
  static const int32_t kEvents[][2] = {{13, 0},  {8, 1},   {18, 3},  {19, 3},  {1, 6},   {4, 7},   {6, 8},
                                       {23, 10}, {50, 12}, {49, 13}, {48, 14}, {51, 15}, {52, 16}, {53, 17}};
  for (const auto& row : kEvents)
    if (row[0] == event) return row[1];
  return -1;
}

bool IsDyingOrDead(const Logic::BK::CPlayer& soldier) {
  return (soldier.GetCharacter().flags & (Logic::BK::CHARFLAG_DYING | Logic::BK::CHARFLAG_DEAD)) != 0;
}

// RemoveOrders leaves these two command types out when it looks for linked orders.
bool IsEquipmentChange(int32_t type) {
  return type == Logic::BK::CMD_CHANGE_ARMAMENT || type == Logic::BK::CMD_CHANGE_OUTFIT;
}

// Gives null for an empty slot, so callers need a single check before reading the item's kind.
const Logic::BK::CItemDescription* HandItem(const Logic::BK::CWorldCharacter& c, int32_t slot) {
  const Logic::BK::CItemStack& stack = c.inventory.GetSlotStack(slot, 0);
  return stack.IsEmpty() ? nullptr : c.inventory.GetItemInSlot(slot, 0);
}

}  // namespace

// Works out the window rectangles from the screen: a column of kColumn on the left, a strip of
// kStrip on the right, and the field between them for markers and command lines. It is static and
// keeps no state, so UpdateContent can call it again each frame for the marker area.
std::array<CUIRect, CCombatHUD::kLayoutCount> CCombatHUD::GetLayout(const CUIRect& s, bool planning) {
  const int16_t W = s.right, H = s.bottom, T = s.top;
  std::array<CUIRect, kLayoutCount> r{};
  r[kTopBar] = CUIRect{0, 0, kColumn, 36};
  r[kActionButtons] = s;
  r[kCommandStack] = s;
  r[kTargetName] = CUIRect{0, 0, 0, 0};
  r[kTargetInfo] = CUIRect{0, 0, 240, 80};
  for (int i = 0; i < kPortraits; ++i)
    r[size_t(kQuickbar0 + i)] = CUIRect{0, int16_t(kQuickbarTop + kQuickbarStep * i), kColumn,
                                        int16_t(kQuickbarTop + kQuickbarHeight + kQuickbarStep * i)};
  // The casts are needed because int16_t arithmetic yields int, which braces would refuse to
  // narrow.
  r[kCommandLines] = CUIRect{kColumn, int16_t(H - kCommandLinesHeight), int16_t(W - kStrip), H};
  r[kMinimap] = CUIRect{0, int16_t(H - kMinimapHeight), kColumn, H};
  r[kHUDWindow] = s;
  // While planning, the marker area ends above the command lines so that the two do not overlap.
  r[kCombatMarkers] =
      CUIRect{kColumn, 0, int16_t(W - kStrip), int16_t(planning ? H - kCommandLinesHeight : H)};
  r[kPanel1] = CUIRect{0, 0, kColumn, int16_t(H - kMinimapHeight)};
  r[kPanel2] = CUIRect{int16_t(W - kStrip), 0, W, H};
  // On a screen 1280 wide the log starts at x = 732 and ends at the right strip.
  r[kEventLogWindow] = CUIRect{int16_t(W - 548), T, int16_t(W - kStrip), int16_t(T + 100)};
  return r;
}

// Creates the children in a fixed order and hands them to AddChild; the members keep plain
// pointers to them. Without a desktop there is no style, and the panel buttons get a null one. The
// sources are read last, because RefreshSources passes the links and the mouse on to windows that
// must exist by then.
CCombatHUD::CCombatHUD(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game) {
  m_flags |= kUIInputTransparent;
  if (desktop != nullptr) {
    m_style = std::make_unique<CUIStyle>(&desktop->GetDisplay(), desktop->FindFont(kStyleFont));
    if (const CUITemplates* templates = desktop->GetTemplates()) {
      const CUITextColor colour = CUITemplatesLookup::GetTextColor(kStyleTextColour, *templates);
      for (int32_t state = kUIStateImage; state <= kUIStateImagePressed; ++state)
        m_style->SetTextColor(state, colour);
      // The four image slots get the same picture and source; if the library lacks the image, they
      // stay unset.
      if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(kStyleImage, *templates))
        for (int32_t slot = 0; slot <= 3; ++slot) m_style->SetImage(slot, image->texture, image->source);
    }
  }
  // The screen starts outside planning; UpdateContent corrects the marker area as soon as the mode
  // is known.
  const std::array<CUIRect, kLayoutCount> layout = GetLayout(rect, false);
  m_status = new CGlobal(desktop);
  AddChild(m_status);
  m_actions = new CPlayerCommand(desktop, layout[kActionButtons]);
  AddChild(m_actions);
  m_stack = new CPlayerCommandStack(desktop, layout[kCommandStack]);
  AddChild(m_stack);
  m_targetName = new CPlayerTargetName(desktop, layout[kTargetName]);
  AddChild(m_targetName);
  m_targetInfo = new CPlayerTargetInfo(desktop, layout[kTargetInfo]);
  AddChild(m_targetInfo);
  for (int i = 0; i < kPortraits; ++i) {
    // Render targets need the display; without one the bars show no faces.
    if (CDspMain::Get() != nullptr)
      m_portraits[i] = std::make_unique<CPortraitRenderer>(kPortraitSize, kPortraitSize);
    // Voice record and quickbar borrow the renderer that m_portraits owns. The pointer is null
    // when there is no display.
    m_voices[size_t(i)].portrait = m_portraits[i].get();
    m_voices[size_t(i)].audio = game ? &game->GetAudio() : nullptr;
    m_quickbars[i] = new CPlayerQuickbar(desktop, layout[size_t(kQuickbar0 + i)], i, m_portraits[i].get());
    // Stays hidden until UpdateQuickbars finds a squad member for it.
    m_quickbars[i]->Show(false);
    AddChild(m_quickbars[i]);
  }
  CPortraitRenderer* portraits[kPortraits];
  // Plain pointers copied out for the command lines; ownership stays with m_portraits.
  for (int i = 0; i < kPortraits; ++i) portraits[i] = m_portraits[i].get();
  m_commandLines = new CPlayerCommandLines(desktop, layout[kCommandLines], nullptr, portraits);
  m_commandLines->Show(false);
  AddChild(m_commandLines);
  m_miniMap = new CMiniMap(desktop, layout[kMinimap], game);
  AddChild(m_miniMap);
  m_hudWindow = new CCombatHUDWindow(desktop, layout[kHUDWindow], game);
  AddChild(m_hudWindow);
  m_markers = new CCombatMarkerWindow(desktop, layout[kCombatMarkers]);
  AddChild(m_markers);
  for (int n = 0; n < 2; ++n) {
    m_panels[n] = new CUIWindowImageButton(layout[size_t(kPanel1 + n)], m_style.get(), kPanelCommand);
    m_panels[n]->m_layer = kPanelLayer;
    AddChild(m_panels[n]);
  }
  m_eventLog = new CEventLog(desktop, layout[kEventLogWindow]);
  AddChild(m_eventLog);
  m_soldierEvents = std::make_unique<CSoldierEvents>(desktop, *this);
  // Has to follow the creation of the command lines and quickbars, and precede the listener below,
  // which needs the mouse control it finds.
  RefreshSources();
  if (m_sources.mouse != nullptr) m_sources.mouse->AddListener(this);
}

CCombatHUD::~CCombatHUD() {
  for (auto& portrait : m_portraits) portrait.reset();
  // The panel buttons draw in the style: they go before it.
  DeleteChildren();
  m_style.reset();
}

// Replaces the sources taken from the game with given ones. The fixed flag makes RefreshSources
// return early from then on, so the next frame does not overwrite them. Links, mouse and audio are
// passed on here because RefreshSources no longer does it.
void CCombatHUD::SetSources(const CCombatHUDSources& sources) {
  m_sources = sources;
  m_fixedSources = true;
  for (CVoiceRecord& voice : m_voices) voice.audio = sources.audio;
  if (sources.mouse != nullptr) sources.mouse->AddListener(this);
  if (m_commandLines != nullptr) m_commandLines->SetLinks(sources.links);
  for (CPlayerQuickbar* bar : m_quickbars)
    if (bar != nullptr) bar->SetMouse(sources.mouse);
}

// Reads the pointers again from the game instead of trusting those of an earlier frame, as rules,
// level and links can be absent or replaced. Update, RenderOffscreen and SetPortraits call it
// before they use m_sources. It does nothing for fixed sources or without a game.
void CCombatHUD::RefreshSources() {
  if (m_fixedSources || m_game == nullptr) return;
  CCombatHUDSources s;
  s.mouse = m_game->GetMouseControl();
  s.rules = m_game->GetRules();
  Logic::BK::CSystemLevelInstance* level = s.rules ? s.rules->GetLevelInstance() : nullptr;
  s.level = level ? &level->GetCombat() : nullptr;
  s.presentation = m_game->GetCombat();
  s.audio = &m_game->GetAudio();
  s.camera = &m_game->GetCameraController();
  s.characters = m_game->GetCharacterResources();
  s.links = s.rules ? &s.rules->GetArmy().GetLinks() : nullptr;
  // Sources from the game always have roofs, so the forced see-through view in UpdateContent
  // concerns only fixed or default sources.
  s.roofs = true;
  m_sources = s;
  if (m_commandLines != nullptr) m_commandLines->SetLinks(s.links);
  for (CPlayerQuickbar* bar : m_quickbars)
    if (bar != nullptr) bar->SetMouse(s.mouse);
}

// --- Level start ------------------------------------------------------------------------------------------

void CCombatHUD::SetPortraits() {
  RefreshSources();
  // Reset before the checks, so an early return leaves a count of 0 and not that of the last
  // level.
  m_portraitCount = 0;
  Logic::BK::CWorld* world = m_sources.rules ? m_sources.rules->GetWorld() : nullptr;
  if (m_sources.level == nullptr || world == nullptr || m_sources.characters == nullptr) return;
  std::vector<Logic::BK::CPlayer*> own;
  m_sources.level->GetOwnPlayers(own);
  for (Logic::BK::CPlayer* player : own) {
    if (m_portraitCount == kPortraits) break;
    // Without a display no renderers were made, so there is nothing to fill.
    if (!m_portraits[m_portraitCount]) break;
    m_portraits[m_portraitCount]->SetCharacter(
        *m_sources.characters, CPortraitCharacter::From(player->GetCharacter(), world->GetConfig()), false);
    ++m_portraitCount;
  }
}

// Keeps the preset and passes it to the renderers that exist. Preset 1 also switches the minimap
// to its alternative tint; any other value switches it back.
void CCombatHUD::SetPortraitLighting(uint32_t preset) {
  m_lighting = preset;
  for (auto& portrait : m_portraits)
    if (portrait) portrait->SetLighting(preset);
  m_miniMap->SetAlternativeTint(preset == 1);
}

void CCombatHUD::LoadLevelMap(const std::string& picture, const SLevelBounds& bounds) {
  m_bounds = bounds;
  m_miniMap->ShowLevelMap(bounds, picture);
}

void CCombatHUD::SetLevelBounds(const SLevelBounds& bounds) {
  m_bounds = bounds;
  m_miniMap->ShowLevelOnWorldMap(bounds);
}

const std::string& CCombatHUD::GetMapPicture() const { return m_miniMap->GetPicture(); }
int CCombatHUD::GetProjections() const { return m_miniMap->GetProjections(); }

// Sends one line to three places: the list of messages, the on-screen log with icon and colour
// class, and the program's log. The text id is 150 plus the type, so type 3 uses text 153. Without
// a desktop the text is empty, but the line is still recorded.
void CCombatHUD::AddLogMessage(int32_t type, const std::u16string& name, int32_t value) {
  std::u16string text;
  if (m_desktop != nullptr) {
    // A text of the tables is data: only the name and the value go into it, whatever else it holds.
    text = FormatWideChecked(m_desktop->GetText(kTextMain, kLogText + type),
                             {SUIFormatArgument::Text(name), SUIFormatArgument::Integer(value)}, kLogLength);
  }
  m_messages.push_back({type, text, value});
  m_eventLog->AddEntry(LogIcon(type), text, LogClass(type));
  // The program's log keeps the line for whoever checks a run from outside.
  std::string narrow;
  // One character is written per UTF-16 unit, with '?' for anything beyond ASCII, so a surrogate
  // pair becomes two question marks.
  for (char16_t c : text) narrow.push_back(c < 0x80 ? char(c) : '?');
  CBaseCheckpointLog::Write("log " + std::to_string(type) + " " + narrow);
}

// --- Frame ------------------------------------------------------------------------------------------------

void CCombatHUD::OnShow(bool shown) {
  CModule::OnShow(shown);
  // Entries still waiting when the screen is hidden are dropped, so they do not turn up late at
  // the next showing.
  if (!shown) m_eventLog->DropQueued();
}

// Renders the pictures the windows show later: the minimap first, which needs no character
// resources, then the faces. Faces whose quickbar is hidden are skipped, which saves a render for
// each empty squad place. A null renderer is tested before the quickbar is asked.
void CCombatHUD::RenderOffscreen(float seconds) {
  m_miniMap->RenderOffscreen();
  RefreshSources();
  if (m_sources.characters == nullptr) return;
  for (int i = 0; i < kPortraits; ++i) {
    if (!m_portraits[i] || !m_quickbars[i]->IsVisible()) continue;
    m_portraits[i]->Render(*m_sources.characters, seconds);
    ++m_portraitRenders;
  }
}

// Turns a pointer resting at the desktop's edge into a camera pan and a matching cursor. It gives
// way to input that is already handled and to any key being held, so a drag that reaches the edge
// does not scroll.
void CCombatHUD::UpdateEdgeScrolling(CUIControls& input) {
  // Without an input device there is no pointer to rest at an edge.
  if (input.m_handled || m_desktop == nullptr || input.m_device == nullptr) return;
  for (int key = 0; key < kCntrlKeyCount; ++key)
    if (input.GetCounter(key) > 0) return;
  const CUIRect desk = m_desktop->GetRect();
  const int x = input.m_cursor.x - desk.left, y = input.m_cursor.y - desk.top;
  const int w = desk.right - desk.left, h = desk.bottom - desk.top;
  // On a desktop 1280 wide, x = 0 pans left and x = 1278 pans right.
  const int sx = x == 0 ? -1 : x == w - 2 ? 1 : 0;
  // The pan's y axis points up while screen y points down, hence +1 at the top edge.
  const int sy = y == 0 ? 1 : y == h - 2 ? -1 : 0;
  if (sx == 0 && sy == 0) return;
  if (m_sources.camera != nullptr) m_sources.camera->SetPanRequest(CMatVector2(float(sx), float(sy)));
  // Marks the input as used, for the code that looks at it later in the frame.
  input.m_handled = true;
  static const int32_t kShapes[3][3] = {// [sy + 1][sx + 1]
                                        {kCursorBottomLeft, kCursorBottom, kCursorBottomRight},
                                        {kCursorLeft, 0, kCursorRight},
                                        {kCursorTopLeft, kCursorTop, kCursorTopRight}};
  // The top left corner has sx = -1 and sy = 1, which picks row 2, column 0: shape 41.
  const int32_t shape = kShapes[sy + 1][sx + 1];
  m_cursorShape = shape;
  Game::BK::CCursor* cursor = m_desktop->GetCursor();
  auto* client = dynamic_cast<Client::CCursor*>(cursor);
  // An unchanged shape is not set again. A cursor that is not a Client::CCursor cannot be asked
  // for its shape and is set each time.
  if (cursor != nullptr && (client == nullptr || client->m_shape != shape)) cursor->SetShape(shape);
}

// The sources come first because each later step reads them. Content is updated before the replies
// and events, and the base class runs last, after the windows have been shown or hidden for this
// frame.
bool CCombatHUD::Update(CUIControls& input, float seconds) {
  RefreshSources();
  m_frameTime = seconds;
  UpdateEdgeScrolling(input);
  // The space key pauses on its release, unless a text field has the keys.
  if (input.GetCounter(kCntrlKeySpace) < 0 && m_game != nullptr) m_game->TogglePause();
  const bool overlay = m_desktop != nullptr && m_desktop->GetOverlay() != nullptr;
  // Under an overlay the log gets no time, so its entries do not run out while they are covered.
  m_eventLog->Update(overlay ? 0.0f : seconds);
  if (m_desktop != nullptr) m_status->Update(m_desktop->GetRules());
  UpdateContent();
  m_totalTime += seconds;
  if (Logic::BK::CPlayerSquad* squad = GetCurrentSquad(); squad && m_sources.presentation) {
    // The squad index also picks the voice record, so members beyond the last portrait get no
    // reply.
    for (size_t i = 0; i < squad->members.GetCount() && i < size_t(kPortraits); ++i) {
      Logic::BK::CPlayerControl* member = squad->members.GetAt(i);
      if (member == nullptr) continue;
      if (Game::BK::CPlayer* visual = m_sources.presentation->FindParticipant(member->GetPlayer().GetId()))
        PlayEventReplies(member->GetPlayer().GetCharacter(), m_voices[i], *visual);
    }
  }
  HandleCharacterEvents();
  return CModule::Update(input, seconds);
}

void CCombatHUD::HandleCharacterEvents() {
  // The visual soldiers' queues hold what the last rules step raised; the game system empties them before
  // the next one, so each event is read here once, paused or not.
  Game::BK::CPlayerControlMouse* mouse = m_sources.mouse;
  Logic::BK::CPlayerSquadManager* squads = mouse ? mouse->GetSquadManager() : nullptr;
  if (squads == nullptr || m_sources.presentation == nullptr) return;
  // Goes through every squad, not just the current one, so events of soldiers in other squads are
  // logged too.
  for (size_t n = 0; n < squads->GetSquadCount(); ++n) {
    Logic::BK::CPlayerSquad* squad = squads->GetSquadAt(n);
    if (squad == nullptr) continue;
    for (Logic::BK::CPlayerControl* control : squad->members.GetControls()) {
      if (control == nullptr) continue;
      Logic::BK::CPlayer& soldier = control->GetPlayer();
      Game::BK::CPlayer* visual = m_sources.presentation->FindParticipant(soldier.GetId());
      if (visual == nullptr) continue;
      for (const Logic::BK::CCharacterEvent& event : visual->GetCharacterEvents()) {
        // Only events with a log type make a line, but each one goes on to m_soldierEvents below.
        if (const int32_t type = LogTypeOfEvent(event.type); type >= 0)
          AddLogMessage(type, MakeWideName(soldier.GetCharacter()), event.value);
        m_soldierEvents->OnCharacterEvent(soldier, event, m_sources);
      }
    }
  }
  if (m_sources.rules != nullptr && m_sources.rules->GetWorld() != nullptr)
    m_soldierEvents->ReadWorldNotifications(*m_sources.rules->GetWorld());
}

// Condenses a soldier's queued orders and his current one into one number, which UpdateContent
// compares with m_checksum to see whether the command stack is out of date. Tag and version go in
// before each queued command's data. The commands are taken by value, so saving works on copies.
uint32_t CCombatHUD::ChecksumOf(Logic::BK::CPlayerControl& control) const {
  CBaseChecksum32 sum;
  for (Logic::BK::CPlayerCommand command : control.GetQueue()) {
    const uint32_t tag = command.GetTag();
    const uint16_t version = command.GetVersion();
    sum.Write(&tag, sizeof tag);
    sum.Write(&version, sizeof version);
    command.Save(sum);
  }
  Logic::BK::CPlayerCommand current = control.GetCurrent();
  Logic::BK::WriteObject(sum, current);
  return sum.GetValue();
}

// Brings the child windows in line with the current squad, soldier and planning mode. Under an
// overlay the planning mode, command stack, target windows and markers keep their last state,
// while buttons and quickbars still follow the rules. m_rebuild and m_previews hold for one call
// only and are cleared at the start.
void CCombatHUD::UpdateContent() {
  Game::BK::CPlayerControlMouse* mouse = m_sources.mouse;
  const bool overlay = m_desktop != nullptr && m_desktop->GetOverlay() != nullptr;
  m_rebuild = false;
  m_previews.clear();
  const CUIRect screen = GetRect();
  if (!overlay) {
    const bool planning = mouse != nullptr && mouse->IsPlanning();
    // Only entering planning asks for a rebuild; on leaving it the stack is simply no longer
    // shown.
    if (planning != m_planning && planning) {
      m_stack->MarkForRebuild();
      m_rebuild = true;
    }
    m_planning = planning;
    m_markers->SetRect(GetLayout(screen, m_planning)[kCombatMarkers]);
    m_hudWindow->ShowPlanningIndicator(m_planning);
  }
  Logic::BK::CPlayerSquad* squad = GetCurrentSquad();
  Logic::BK::CPlayerControl* current = GetCurrentSoldier();
  if (squad != nullptr) m_hudWindow->ShowSquadName(squad->index);
  if (current != nullptr) {
    m_actions->SetSoldier(*current);
  } else {
    m_actions->SetNoSoldier();
  }
  // Leaving is allowed unless something objects: a tutorial or a level with content forbids it,
  // and otherwise the world sync decides. Without rules or without a sync it stays allowed.
  bool leave = true;
  if (Logic::BK::CSystem* rules = m_sources.rules) {
    if (rules->IsTutorial()) {
      // The tutorial gives no leave of its own yet: its level is left through its last step.
      leave = false;
    } else if (rules->GetContent() != nullptr) {
      leave = false;
    } else if (const Logic::BK::CLevelWorldSync* sync = rules->GetArmy().GetWorldSync()) {
      leave = sync->CanLeave();
    }
  }
  m_actions->SetLeaveLevelAvailable(leave);
  // With no roofs to toggle, the see-through view is kept on and the button is disabled below.
  if (!m_sources.roofs && mouse != nullptr) mouse->SetSeeThroughSwitch(true);
  m_actions->SetRoofToggleAvailable(m_sources.roofs);
  // Matches command 111, which ignores the request while planning.
  m_actions->SetSelectAllAvailable(!m_planning);

  if (!overlay) {
    // The three windows start each frame hidden and are shown again only by a branch that has
    // something to display, so no old target stays on screen.
    m_stack->Show(false);
    m_targetName->Show(false);
    m_targetInfo->Show(false);
    UpdateTargetName();
    Logic::BK::CPlayerPose pose;
    if (current != nullptr) {
      // In planning this is where the stack starts from; its Update then carries the pose through
      // the planned orders.
      pose.InitFromPlayer(current->GetPlayer());
      if (m_planning) {
        m_stack->Show(true);
        const uint32_t checksum = ChecksumOf(*current);
        // A changed queue or current order, or another soldier with different orders, alters the
        // sum and forces a rebuild of the stack and the command lines.
        if (checksum != m_checksum) {
          m_checksum = checksum;
          m_stack->MarkForRebuild();
          m_rebuild = true;
        }
        // Previews are asked for only while neither hover flag is set on the desktop; without a
        // desktop they are always asked for.
        const bool preview =
            m_desktop == nullptr || (m_desktop->GetFlags() & (kUIHoverInside | kUIHover)) == 0;
        m_stack->Update(pose, m_totalTime, squad, mouse, m_sources.level, preview, m_previews);
      }
    }
    if (const Game::BK::CPlayerTargetContext* context = mouse ? mouse->GetTargetContext() : nullptr;
        context != nullptr && context->IsValid() && m_desktop != nullptr && current != nullptr &&
        m_sources.level != nullptr) {
      const int32_t kind = context->GetAction();
      CUIPoint at = m_desktop->WorldToScreen(context->GetPoint());
      bool shown = true;
      // The pose the planned orders leave the soldier in, when planning; his own otherwise.
      if (!m_planning) pose.InitFromPlayer(current->GetPlayer());
      if (kind == 1 || kind == 2 || kind == 15 || kind == 16 || kind == 17 || kind == 23) {
        // These kinds aim at a soldier or a vehicle. The soldier is tried first, and if neither id
        // resolves the panel stays hidden.
        const Logic::BK::CPlayer* target = m_sources.level->GetPlayer(context->GetTargetId());
        const Logic::BK::CVehicle* vehicle = m_sources.level->GetVehicle(context->GetVehicleId());
        if (target != nullptr) {
          m_targetInfo->ShowPlayer(pose, *target, *current, kind, context->GetBodyPart());
        } else if (vehicle != nullptr) {
          m_targetInfo->ShowVehicle(pose, *vehicle, *current, kind);
        } else {
          shown = false;
        }
      } else if ((kind >= 3 && kind <= 4) || (kind >= 12 && kind <= 14) || (kind >= 18 && kind <= 22) ||
                 kind == 24) {
        // These kinds aim at an item in the level; one that cannot be found leaves the panel
        // hidden.
        Logic::BK::CCombatItem* item = m_sources.level->GetCombatItem(context->GetItemId());
        if (item != nullptr) {
          m_targetInfo->ShowCombatItem(kind, *current, *m_sources.level, *item);
        } else {
          shown = false;
        }
      } else if (kind == 5) {
        const Logic::BK::CItemDescription* held =
            HandItem(current->GetPlayer().GetCharacter(), Logic::BK::SLOT_ITEM);
        // The held item sets the difficulty of the skill check; an empty hand counts as 0.
        m_targetInfo->ShowSkillChance(*current, kind, held ? float(held->GetItem().requirement) : 0.0f);
        // Shifts the panel away from the target point: (400, 300) becomes (410, 315).
        at = CUIPoint{int16_t(at.x + 10), int16_t(at.y + 15)};
      } else {
        shown = false;
      }
      if (shown) {
        m_targetInfo->MoveTo(at);
        m_targetInfo->Show(true);
      }
    }
    const bool lines = m_planning && m_actionBar;
    // Set each frame, as the lines need both planning mode and the switched-on action bar.
    m_commandLines->Show(lines);
    if (lines) m_commandLines->Refresh(m_rebuild, squad, current);
    m_markers->Update(m_game);
  }
  // Runs under an overlay as well, so the bars follow changes made there.
  UpdateQuickbars();
  if (m_game != nullptr && !m_previews.empty()) m_game->AddWorldViewItems(m_previews);
}

// Shows the name of the soldier under the pointer above his head. Each early return leaves the
// label hidden, because UpdateContent hid it just before; a negative id means nobody is hovered.
void CCombatHUD::UpdateTargetName() {
  Game::BK::CPlayerControlMouse* mouse = m_sources.mouse;
  if (mouse == nullptr || m_sources.level == nullptr || m_desktop == nullptr || mouse->GetHoveredId() < 0)
    return;
  const Logic::BK::CPlayer* hovered = m_sources.level->GetPlayer(mouse->GetHoveredId());
  if (hovered == nullptr) return;
  // Head height depends on stance and gender, so the label sinks when the soldier crouches.
  const float height =
      Game::BK::CPlayer::HeadHeight(hovered->GetStance(), hovered->GetCharacter().GetDefinition().gender);
  const CMatVector3 head = hovered->GetPosition() + CMatVector3(0.0f, height, 0.0f);
  m_targetName->ShowAbove(m_desktop->WorldToScreen(head), MakeWideName(hovered->GetCharacter()));
}

// Matches each bar to the squad member of the same index and copies his state into it.
// FindQuickbar relies on the character ids stored here, so a soldier can be found only after this
// has run for his squad.
void CCombatHUD::UpdateQuickbars() {
  Game::BK::CPlayerControlMouse* mouse = m_sources.mouse;
  Logic::BK::CPlayerSquad* squad = GetCurrentSquad();
  Logic::BK::CPlayerControl* current = GetCurrentSoldier();
  for (int i = 0; i < kPortraits; ++i) {
    CPlayerQuickbar* bar = m_quickbars[i];
    Logic::BK::CPlayerControl* member = squad ? squad->members.GetAt(size_t(i)) : nullptr;
    if (member == nullptr) {
      bar->Show(false);
      // Clears the former member's id so that a bar without a soldier cannot be taken for his.
      bar->SetCharacterId(-1);
      continue;
    }
    Logic::BK::CPlayer& soldier = member->GetPlayer();
    const int32_t action = GetCurrentActionType(soldier), step = GetCurrentStepType(soldier);
    // Either the whole action or its current leaf may be the jam or the reload, so both are
    // checked.
    const bool clearing = action == Logic::BK::ACTION_JAMMING || step == Logic::BK::ACTION_JAMMING;
    const bool reloading = action == Logic::BK::ACTION_RELOAD || step == Logic::BK::ACTION_RELOAD;
    bar->Update(soldier.GetCharacter(), Logic::BK::GetVisibilityFactor(soldier, false), soldier.noiseLevel,
                reloading, clearing);
    bar->SetCharacterId(soldier.GetId());
    bar->Show(true);
    // Planning deals with one soldier, so only the current one counts as selected; otherwise the
    // squad's selection decides.
    const bool selected = m_planning ? member == current : squad->selection.Contains(soldier);
    bar->ShowSelection(selected);
    // A pressed hand slot goes with an action mode: it is released when the mode returns to 0 or
    // its soldier is no longer selected.
    if (!selected || (mouse != nullptr && mouse->GetActionMode() == 0)) bar->ReleaseHandSlots();
    if (m_portraits[i] && m_sources.characters != nullptr && m_sources.rules && m_sources.rules->GetWorld())
      m_portraits[i]->SetCharacter(
          *m_sources.characters,
          CPortraitCharacter::From(soldier.GetCharacter(), m_sources.rules->GetWorld()->GetConfig()), false);
  }
}

// --- Commands ---------------------------------------------------------------------------------------------

Logic::BK::CPlayerSquad* CCombatHUD::GetCurrentSquad() const {
  return m_sources.mouse ? m_sources.mouse->GetCurrentSquad() : nullptr;
}

Logic::BK::CPlayerControl* CCombatHUD::GetCurrentSoldier() const {
  return m_sources.mouse ? m_sources.mouse->GetCurrentSoldier() : nullptr;
}

Logic::BK::CPlayerControl* CCombatHUD::GetMember(int32_t member) const {
  Logic::BK::CPlayerSquad* squad = GetCurrentSquad();
  // A negative index is refused before the cast, which would turn -1 into a huge value.
  return squad && member >= 0 ? squad->members.GetAt(size_t(member)) : nullptr;
}

// Returns the soldiers a command applies to: only the current one while planning, otherwise the
// selected ones. The selection passes through a temporary CPlayerSelection, so soldiers its
// SelectAll turns down drop out without changing the squad's own selection. The result can be
// empty, and the loops over it then do nothing.
std::vector<Logic::BK::CPlayerControl*> CCombatHUD::CollectTargets() const {
  std::vector<Logic::BK::CPlayerControl*> targets;
  if (m_planning) {
    if (Logic::BK::CPlayerControl* current = GetCurrentSoldier()) targets.push_back(current);
    return targets;
  }
  if (Logic::BK::CPlayerSquad* squad = GetCurrentSquad()) {
    Logic::BK::CPlayerSelection able;
    able.SelectAll(squad->selection.GetControls());
    targets = able.GetControls();
  }
  return targets;
}

// Sets the soldier's planning state from the mouse control right before the callback queues its
// command. New orders should be queued through here, or they would go in under whatever state was
// set last.
template <typename Queue>
void CCombatHUD::Order(Logic::BK::CPlayerControl& control, Queue&& queue) {
  control.SetPlanning(m_sources.mouse != nullptr && m_sources.mouse->IsPlanning());
  queue(control);
}

// Can change the current soldier, so callers have to ask for him again afterwards.
void CCombatHUD::SelectMember(int32_t member) {
  if (m_sources.mouse != nullptr) m_sources.mouse->SelectPlayer(member, false, false);
}

void CCombatHUD::SetActionMode(int32_t mode) {
  if (m_sources.mouse != nullptr) m_sources.mouse->SetActionMode(mode);
}

void CCombatHUD::PlayInterfaceSound(int32_t sound) {
  if (m_desktop != nullptr) m_desktop->PlaySound(sound);
}

// Masks off the sign bit, so the remainders taken by callers are valid offsets from 0 upwards.
int CCombatHUD::Random() { return int(m_random() & 0x7FFFFFFF); }

// Queues a reload if the soldier holds a weapon that takes ammunition and its magazine is not
// full. With a clip size of 30, a count of 30 only plays the full-magazine sound, while 29 queues
// the order and plays sound 50 or 51. An empty ammunition slot skips the count check and still
// queues.
void CCombatHUD::Reload(Logic::BK::CPlayerControl& control) {
  const Logic::BK::CWorldCharacter& c = control.GetPlayer().GetCharacter();
  const Logic::BK::CItemDescription* weapon = HandItem(c, Logic::BK::SLOT_WEAPON);
  if (weapon == nullptr || weapon->GetKind() != Logic::BK::ITEM_KIND_WEAPON) return;
  const int32_t weaponClass = weapon->GetWeapon().weaponClass;
  if (weaponClass == kKnifeClass || weaponClass == kNoWeaponClass) return;
  const Logic::BK::CItemStack& ammunition = c.inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0);
  if (!ammunition.IsEmpty() && ammunition.count >= weapon->GetWeapon().clipSize) {
    PlayInterfaceSound(kSoundMagazineFull);
    return;
  }
  Order(control, [](Logic::BK::CPlayerControl& c) { c.QueueReload(); });
  PlayInterfaceSound(kSoundReload + Random() % 2);
}

void CCombatHUD::ToggleGuard(Logic::BK::CPlayerControl& control) { control.ToggleGuard(); }

// Carries out a button or key command; p is mostly a squad member's index, and for command 125 a
// marker's. Targets, current soldier and his bar are fetched before the switch, so cases that
// select another member first must ask for the current soldier anew. Commands without a case go to
// the base module.
bool CCombatHUD::OnCommand(bool secondary, int32_t command, int32_t p) {
  Game::BK::CPlayerControlMouse* mouse = m_sources.mouse;
  const std::vector<Logic::BK::CPlayerControl*> targets = CollectTargets();
  Logic::BK::CPlayerControl* current = GetCurrentSoldier();
  CPlayerQuickbar* currentBar = current ? FindQuickbar(*current) : nullptr;
  switch (command) {
    case 102:
    case 103:
    case 104:
    case 105: {
      // Buttons run from the highest stance down: 102 gives 3 and 105 gives 0.
      const int32_t stance = 3 - (command - 102);
      for (Logic::BK::CPlayerControl* t : targets)
        Order(*t, [stance](Logic::BK::CPlayerControl& c) { c.QueueTakeStance(stance); });
      return true;
    }
    case 106:
    case 107:
      SelectMember(p);
      // Command 106 arms slot 0, the weapon, and 107 slot 1, the item. Passing false distinguishes
      // these clicks from the toggling commands 132 and 133.
      if (Logic::BK::CPlayerControl* now = GetCurrentSoldier()) ArmHandSlot(command - 106, *now, false);
      return true;
    case 108:
      SelectMember(p);
      if (Logic::BK::CPlayerControl* now = GetCurrentSoldier()) {
        if (CPlayerQuickbar* bar = FindQuickbar(*now)) bar->ReleaseHandSlots();
        Reload(*now);
      }
      SetActionMode(0);
      return true;
    case 109:
      SetActionMode(kModeMove);
      return true;
    case 110:
      if (current != nullptr) {
        // The current soldier is toggled first and the others then follow his new state. If he
        // goes on guard, one already on guard is left alone instead of being flipped off.
        ToggleGuard(*current);
        const bool guard = current->GetPlayer().GetGuardFlag();
        for (Logic::BK::CPlayerControl* t : targets)
          if (t != current && t->GetPlayer().GetGuardFlag() != guard) ToggleGuard(*t);
      }
      return true;
    case 111:
      // Select all: the squad's able members, outside planning (the button is off while planning).
      if (mouse != nullptr && !m_planning) mouse->SelectSquad();
      return true;
    case 112:
    case 113:
    case 126:
      return CModule::OnCommand(secondary, command, p);
    case 114:
    case 115:
    case 116: {
      // Commands 114 to 116 map to fire modes 0 to 2.
      const int32_t mode = command - 114;
      for (Logic::BK::CPlayerControl* t : targets)
        Order(*t, [mode](Logic::BK::CPlayerControl& c) { c.QueueSetFireMode(mode); });
      return true;
    }
    case 117:
      RemoveOrders(p, false);
      return true;
    case 118:
      RemoveOrders(p, true);
      return true;
    case 119:
      for (int i = 0; i < kPortraits; ++i) RemoveOrders(i, true);
      return true;
    case 120:
      SetActionMode(kModeTrade);
      return true;
    case 121:
      for (Logic::BK::CPlayerControl* t : targets) {
        // The queue is emptied before the current order is cancelled, so no queued order is left
        // to follow it.
        t->ClearQueue();
        t->CancelCurrent();
      }
      return true;
    case 122:
      if (mouse != nullptr) mouse->SetSeeThroughSwitch(!mouse->IsSeeThroughSwitchOn());
      return true;
    case 123:
    case 124:
      if (mouse != nullptr && mouse->GetSquadManager() != nullptr) {
        const int32_t count = int32_t(mouse->GetSquadManager()->GetSquadCount());
        if (count > 0) {
          // Wraps at both ends: with three squads, command 123 goes from index 0 to 2 and command
          // 124 from 2 to 0.
          int32_t index = mouse->GetSquadIndex() + (command == 123 ? -1 : 1);
          if (index < 0) index = count - 1;
          if (index >= count) index = 0;
          mouse->SetCurrentSquad(index);
        }
      }
      return true;
    case 125: {
      CMatVector3 position;
      // The position is valid only if the marker window returns true, so that is tested before the
      // camera moves.
      if (p < kMarkerLimit && m_markers->GetMarkerPosition(p, position) && m_sources.camera != nullptr)
        m_sources.camera->SetTarget(position, false);
      return true;
    }
    case 127:
      if (!m_planning && mouse != nullptr) mouse->ClearSelection();
      return true;
    case 128:
      for (Logic::BK::CPlayerControl* t : targets) Reload(*t);
      return true;
    case 129:
      // Falls back to the first member when the current soldier has no quickbar.
      OpenCharacterScreen(currentBar ? currentBar->GetSlot() : 0);
      return true;
    case 130:
      // Stances run from 0 to 3, so a soldier already at 3 gets no order to rise, and below one at
      // 0 gets none to go down.
      for (Logic::BK::CPlayerControl* t : targets)
        if (t->GetPlayer().GetStance() < 3)
          Order(*t, [](Logic::BK::CPlayerControl& c) { c.QueueStanceUp(); });
      return true;
    case 131:
      for (Logic::BK::CPlayerControl* t : targets)
        if (t->GetPlayer().GetStance() >= 1)
          Order(*t, [](Logic::BK::CPlayerControl& c) { c.QueueStanceDown(); });
      return true;
    case 132:
    case 133:
      if (current != nullptr && currentBar != nullptr) {
        SelectMember(currentBar->GetSlot());
        ArmHandSlot(command == 132 ? 0 : 1, *current, true);
      }
      return true;
    case 134:
    case 135:
      // Command 134 takes back the last order, 135 the whole queue.
      if (current != nullptr && currentBar != nullptr) RemoveOrders(currentBar->GetSlot(), command == 135);
      return true;
    case 414:
      ToggleActionBar();
      return true;
    case 418:
      // The member is selected only if the call succeeds, so an empty squad place does not change
      // the selection.
      if (OpenCharacterScreen(p)) SelectMember(p);
      return true;
    default:
      return CModule::OnCommand(secondary, command, p);
  }
}

// Outside planning this only stores the choice and updates the toggle, as the command lines stay
// hidden; UpdateContent applies the same condition in later frames.
void CCombatHUD::ToggleActionBar() {
  m_actionBar = !m_actionBar;
  m_hudWindow->SetToggleState(m_actionBar);
  m_commandLines->Show(m_planning && m_actionBar);
}

// Prepares the character screen for a squad member and opens it as an overlay. It returns false
// only without such a member or without a desktop. An overlay that is already open counts as
// success and is left as it is, still showing its own character.
bool CCombatHUD::OpenCharacterScreen(int32_t member) {
  Logic::BK::CPlayerControl* control = GetMember(member);
  if (control == nullptr || m_desktop == nullptr) return false;
  if (m_desktop->GetOverlay() != nullptr) return true;
  if (CPlayerCharacter* screen = m_desktop->GetCharacterOverlay()) {
    // Items go only to squad mates standing near, wherever they stand in the level.
    SCharacterSheetSources sources;
    sources.level = m_sources.level;
    sources.resources = m_sources.characters;
    // The screen keeps this callback after the function returns, so it captures the squad
    // manager's pointer by value and no local reference. Characters are matched by address, across
    // all squads, and false means that nobody in them is this character.
    sources.soldierPosition = [squads = m_sources.mouse ? m_sources.mouse->GetSquadManager() : nullptr](
                                  const Logic::BK::CWorldCharacter& c, CMatVector3& at) {
      for (size_t n = 0; squads != nullptr && n < squads->GetSquadCount(); ++n)
        if (Logic::BK::CPlayerSquad* squad = squads->GetSquadAt(n))
          for (Logic::BK::CPlayerControl* member : squad->members.GetControls())
            if (member != nullptr && &member->GetPlayer().GetCharacter() == &c) {
              at = member->GetPlayer().GetPosition();
              return true;
            }
      return false;
    };
    screen->SetSources(sources);
    // The screen gets its sources and character before the overlay opens, so it does not open on
    // an earlier one.
    screen->Show(&control->GetPlayer().GetCharacter(), control->GetPlayer().GetPosition());
  }
  m_desktop->OpenOverlay(kOverlayCharacter);
  return true;
}

// Takes back a member's last order, or all of them. Links to other soldiers' orders must be undone
// before the queue changes, because the linked flags are read from the queued commands themselves.
void CCombatHUD::RemoveOrders(int32_t member, bool all) {
  Logic::BK::CPlayerControl* control = GetMember(member);
  if (control == nullptr) return;
  const int32_t id = control->GetPlayer().GetId();
  std::deque<Logic::BK::CPlayerCommand>& queue = control->GetQueue();
  // With nothing queued there are no flags to check: the squad manager is told to remove the
  // soldier, and RemoveLastQueued is called on the empty queue.
  if (queue.empty()) {
    if (Logic::BK::CPlayerSquadManager* squads =
            m_sources.mouse ? m_sources.mouse->GetSquadManager() : nullptr)
      squads->RemovePlayer(control);
    control->RemoveLastQueued();
    return;
  }
  if (all) {
    // One linked order anywhere in the queue is enough to unlink the soldier, since the whole
    // queue goes.
    bool linked = false;
    for (const Logic::BK::CPlayerCommand& c : queue)
      linked = linked || (!IsEquipmentChange(c.type) && c.linked);
    if (linked && m_sources.links != nullptr) m_sources.links->Unlink(id);
    control->ClearQueue();
  } else if (!IsEquipmentChange(queue.back().type) && queue.back().linked && m_sources.links != nullptr) {
    m_sources.links->Unlink(id);
  }
  control->RemoveLastQueued();
  m_stack->MarkForRebuild();
  // Inverting the stored sum makes it differ from that of an unchanged queue, so the next planning
  // frame rebuilds the command lines as well.
  m_checksum = ~m_checksum;
}

// Finds a soldier's bar by the character id UpdateQuickbars stored, looking only at as many bars
// as the squad has members. A soldier outside the current squad gives null, so callers check.
CPlayerQuickbar* CCombatHUD::FindQuickbar(const Logic::BK::CPlayerControl& control) const {
  Logic::BK::CPlayerSquad* squad = GetCurrentSquad();
  const size_t count = squad ? std::min(squad->members.GetCount(), size_t(kPortraits)) : 0;
  for (size_t i = 0; i < count; ++i)
    if (m_quickbars[i]->GetCharacterId() == control.GetPlayer().GetId()) return m_quickbars[i];
  return nullptr;
}

// Presses a hand slot on the soldier's bar and sets the mouse to the action of the item in it. If
// ToggleHandSlot returns false, the slot is not armed and the mode goes back to 0. Slot 0 accepts
// only weapons and slot 1 only items; another kind changes neither mode nor sound.
void CCombatHUD::ArmHandSlot(int slot, Logic::BK::CPlayerControl& control, bool toggle) {
  CPlayerQuickbar* bar = FindQuickbar(control);
  if (bar == nullptr) return;
  if (!bar->ToggleHandSlot(slot, toggle)) {
    SetActionMode(0);
    return;
  }
  const int r = Random();
  const Logic::BK::CWorldCharacter& c = control.GetPlayer().GetCharacter();
  const Logic::BK::CItemDescription* d =
      HandItem(c, slot == 0 ? Logic::BK::SLOT_WEAPON : Logic::BK::SLOT_ITEM);
  if (d == nullptr) return;
  if (slot == 0) {
    if (d->GetKind() != Logic::BK::ITEM_KIND_WEAPON) return;
    const bool knife = d->GetWeapon().weaponClass == kKnifeClass;
    SetActionMode(knife ? Game::BK::Melee : Game::BK::Shoot);
    // The random remainder picks among neighbouring sounds: 30 or 31 for a knife, 32 to 35 for
    // other weapons.
    PlayInterfaceSound(knife ? 30 + r % 2 : 32 + r % 4);
    return;
  }
  if (d->GetKind() != Logic::BK::ITEM_KIND_ITEM) return;
  const int32_t subKind = d->GetItem().itemKind, value = d->GetItem().subType;
  switch (subKind) {
    case 0:
      SetActionMode(Game::BK::Heal);
      if (value == 1) PlayInterfaceSound(63);
      if (value == 2) PlayInterfaceSound(62);
      if (value == 3) PlayInterfaceSound(64);
      break;
    case 1: {
      // Indexed by sub-type minus one and not in numerical order: sub-type 1 gives Throw2 and
      // sub-type 3 gives Throw1. The range check below guards the access.
      static const int32_t kThrows[4] = {Game::BK::Throw2, Game::BK::Throw4, Game::BK::Throw1,
                                         Game::BK::Throw3};
      if (value >= 1 && value <= 4) {
        SetActionMode(kThrows[value - 1]);
        PlayInterfaceSound(66);
      }
      break;
    }
    case 2:
      SetActionMode(Game::BK::PlantMine);
      PlayInterfaceSound(53);
      break;
    case 3:
      SetActionMode(Game::BK::Disarm);
      PlayInterfaceSound(53);
      break;
    case 4:
      if (value == 1 || value == 2) {
        SetActionMode(value == 1 ? Game::BK::PlantExplosives1 : Game::BK::PlantExplosives2);
        PlayInterfaceSound(53);
      } else if (value == 4) {
        // Sub-type 4 needs no target, so the order is queued at once instead of setting a mouse
        // mode.
        Order(control, [](Logic::BK::CPlayerControl& c) { c.QueueTriggerRemote(); });
        PlayInterfaceSound(52);
      }
      break;
    case 5: {
      static const int32_t kSounds[3] = {67, 65, 68};
      if (value >= 1 && value <= 3) {
        // Relies on the three UnlockDoor modes having consecutive values: sub-type 3 gives
        // UnlockDoor1 + 2.
        SetActionMode(Game::BK::UnlockDoor1 + value - 1);
        PlayInterfaceSound(kSounds[value - 1]);
      }
      break;
    }
    case 6:
      SetActionMode(Game::BK::Repair);
      PlayInterfaceSound(69);
      break;
    default:
      break;
  }
}

// --- Overlays and listeners -------------------------------------------------------------------------------

void CCombatHUD::OnOverlayClosed(int overlay) {
  m_closedOverlays.push_back(overlay);
  OnGameEvent(overlay);
}

// Applies what was changed on the character screen once it closes; other overlays are ignored.
// Portraits are refreshed for the current squad only, as only its members have one, while
// equipment orders go to the soldiers of every squad. The screen's change flags, looked up by
// soldier id, decide who gets which order.
void CCombatHUD::OnGameEvent(int overlay) {
  if (overlay != kOverlayCharacter || m_desktop == nullptr) return;
  const CPlayerCharacter* screen = m_desktop->GetCharacterOverlay();
  Game::BK::CPlayerControlMouse* mouse = m_sources.mouse;
  if (screen == nullptr || mouse == nullptr) return;
  if (Logic::BK::CPlayerSquad* squad = GetCurrentSquad()) {
    for (size_t i = 0; i < squad->members.GetCount() && i < size_t(kPortraits); ++i) {
      Logic::BK::CPlayerControl* member = squad->members.GetAt(i);
      if (member == nullptr || !m_portraits[i] || m_sources.characters == nullptr || !m_sources.rules ||
          !m_sources.rules->GetWorld())
        continue;
      // Passes true, unlike the per-frame refresh in UpdateQuickbars, because the clothing is
      // known to have changed.
      if (screen->HasChangeFlag(member->GetPlayer().GetId(), CPlayerCharacter::kChangedClothing))
        m_portraits[i]->SetCharacter(*m_sources.characters,
                                     CPortraitCharacter::From(member->GetPlayer().GetCharacter(),
                                                              m_sources.rules->GetWorld()->GetConfig()),
                                     true);
    }
  }
  Logic::BK::CPlayerSquadManager* squads = mouse->GetSquadManager();
  if (squads == nullptr) return;
  for (size_t n = 0; n < squads->GetSquadCount(); ++n) {
    Logic::BK::CPlayerSquad* squad = squads->GetSquadAt(n);
    if (squad == nullptr) continue;
    for (Logic::BK::CPlayerControl* member : squad->members.GetControls()) {
      if (member == nullptr) continue;
      const int32_t id = member->GetPlayer().GetId();
      const Logic::BK::CWorldCharacter& c = member->GetPlayer().GetCharacter();
      const bool weapon = screen->HasChangeFlag(id, CPlayerCharacter::kChangedWeapon);
      const auto requeue = [&](int32_t type, auto&& queue) {
        // A command of this type already present is enough, and the soldier's other orders are
        // then kept. Otherwise they are dropped, so that the change comes first.
        if (member->HasCommandOfType(type, false)) return;
        member->ClearQueue();
        member->CancelCurrent();
        Order(*member, queue);
      };
      if (weapon || screen->HasChangeFlag(id, CPlayerCharacter::kChangedAttachment)) {
        requeue(Logic::BK::CMD_CHANGE_ARMAMENT,
                [](Logic::BK::CPlayerControl& k) { k.QueueChangeArmament(); });
        const Logic::BK::CItemDescription* held = HandItem(c, Logic::BK::SLOT_WEAPON);
        const Logic::BK::CItemStack& ammunition = c.inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0);
        // Applies to a new weapon whose ammunition stack exists but holds no rounds; the reload is
        // queued behind the change of weapon.
        if (weapon && held && held->GetKind() == Logic::BK::ITEM_KIND_WEAPON && !ammunition.IsEmpty() &&
            ammunition.count < 1)
          Order(*member, [](Logic::BK::CPlayerControl& k) { k.QueueReload(); });
      }
      if (screen->HasChangeFlag(id, CPlayerCharacter::kChangedClothing))
        requeue(Logic::BK::CMD_CHANGE_OUTFIT, [](Logic::BK::CPlayerControl& k) { k.QueueChangeOutfit(); });
    }
  }
}

// Passes a gesture to the portrait of the current soldier, found by his index in the squad. It
// only leaves a request in the renderer, and nothing happens if he stands beyond the last portrait
// or has no renderer.
void CCombatHUD::OnGesture(int32_t gesture, float seconds) {
  Logic::BK::CPlayerSquad* squad = GetCurrentSquad();
  Logic::BK::CPlayerControl* current = GetCurrentSoldier();
  if (squad == nullptr || current == nullptr) return;
  for (size_t i = 0; i < squad->members.GetCount() && i < size_t(kPortraits); ++i) {
    if (squad->members.GetAt(i) != current) continue;
    if (m_portraits[i]) {
      m_portraits[i]->requestedKind = gesture;
      m_portraits[i]->requestSeconds = seconds;
    }
    return;
  }
}

// --- Queries ----------------------------------------------------------------------------------------------

int32_t CCombatHUD::GetCurrentActionType(const Logic::BK::CPlayer& soldier) {
  const Logic::BK::CPlayerAction* action = soldier.GetAction();
  return action ? action->GetType() : kNoAction;
}

// Gives the type of the innermost action now running, where GetCurrentActionType gives that of the
// outer one; a reload inside a larger action shows up only here.
int32_t CCombatHUD::GetCurrentStepType(const Logic::BK::CPlayer& soldier) {
  Logic::BK::CPlayerAction* action = soldier.GetAction();
  const Logic::BK::CPlayerAction* leaf = action ? action->GetCurrentLeaf() : nullptr;
  return leaf ? leaf->GetType() : kNoAction;
}

// Widens the name one char at a time without decoding, so ASCII names come through unchanged.
std::u16string CCombatHUD::MakeWideName(const Logic::BK::CWorldCharacter& character) {
  return std::u16string(character.name.begin(), character.name.end());
}

}  // namespace Client::Interface
