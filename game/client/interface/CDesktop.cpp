/*
 * Runs the root window of the client's interface, where one module fills the screen and at most
 * one overlay lies over it. The constructor loads fonts, templates and texts and reads the state
 * file; CreateScreens builds the windows later, and only once. Each frame goes through Update,
 * which handles Escape for the overlay, passes input to the windows and then refreshes the
 * displays from the world. Commands from the windows arrive in OnCommand, which switches modules
 * and overlays itself and leaves saving, loading and level starts to the callbacks. The destructor
 * writes the state file back.
 */
#include "game/client/interface/CDesktop.h"

#include "code_shared/base/CBaseCheckpointLog.h"
#include "game/client/CStateDump.h"

#include "game/game/tactical/CSystem.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/input/CCntrlMain.h"
#include "engine/ui/CUIDisplayQuad3DElement.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktopCallbacks.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/CInterfaceStore.h"
#include "game/client/interface/CQuestUpdateWindow.h"
#include "game/client/interface/CToolTipView.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/dialog/CDialogWindow.h"
#include "game/client/interface/gameover/CGameOver.h"
#include "game/client/interface/gamestart/CGameStart.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerExchange.h"
#include "game/client/interface/inventory/CPlayerLooting.h"
#include "game/client/interface/inventory/CPlayerMilitia.h"
#include "game/client/interface/inventory/CPlayerTrade.h"
#include "game/client/interface/laptop/CLaptopWindow.h"
#include "game/client/interface/mainmenu/CLevelLoadingScreen.h"
#include "game/client/interface/mainmenu/CMainMenu.h"
#include "game/client/interface/options/COptionsWindow.h"
#include "game/client/interface/tutorial/CTutorialController.h"
#include "game/game/tactical/CMusic.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CPlayerFeedbackDisplay.h"
#include "game/game/tactical/CSightCones.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/logic/data/CQuestDefinition.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/network/CMain.h"
#include "game/network/content/CManager.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"

namespace Client::Interface {

namespace {

const char* const kFontNames[] = {"universe", "fixed", "courier", "verdana_bold"};
// Runs parallel to kContextFiles: the same index gives the name looked up in the templates and the
// file with its texts, such as EHelpTextID and help.ctx at 1. A new context needs an entry in both
// at the same place.
const char* const kContextNames[kTextContexts] = {"EMainTextID",      "EHelpTextID", "EMailTextID",
                                                  "EEquipmentTextID", "ECharTextID", "EQuestTextID"};
const char* const kContextFiles[kTextContexts] = {"main", "help", "mail", "equipment", "character", "quests"};

constexpr int32_t kSquadFormatText = 793;
// The text of squad 0; the others follow in order, so squad 3 has text 799.
constexpr int32_t kSquadLetterText = 796;
constexpr int32_t kFeedbackSharedText = 828;
constexpr int32_t kEscapeKey = 48, kRightShiftKey = 76, kLeftShiftKey = 77;
constexpr int16_t kToolTipMargin = 5;
constexpr int16_t kToolTipOffsetX = 24, kToolTipOffsetY = 22;
constexpr uint32_t kCampaignStartSeconds = 43200;

// The cast's mugshots: sheet and top-left corner of each 96 x 96 cell.
struct SMugshot {
  const char* key;
  int sheet;
  int16_t x, y;
};
// The row with the null key ends the search in GetCharacterMugshot, so new rows go before it.
// Cells start 100 apart and are 96 wide, which leaves a gap of 4 between them.
const SMugshot kMugshots[] = {
    {"Ansel Brook", 0, 0, 0},           {"Corra Fenn", 0, 100, 0},
    {"Dorran Pike", 0, 200, 0},         {"Wren Calloway", 0, 300, 0},
    {"Tamsin Oake", 0, 400, 0},         {"Wenna Harrow", 0, 500, 0},
    {"Edric Vell", 0, 600, 0},          {"Garrison Soldier", 0, 700, 0},
    {"Garrison Corporal", 0, 0, 100},   {"Garrison Sergeant", 0, 100, 100},
    {"Garrison Veteran", 0, 200, 100},  {"Garrison Captain", 0, 300, 100},
    {"Militia Volunteer", 0, 400, 100}, {nullptr, 0, 0, 0},
};

// GetText returns a reference, so its fallback has to be an object that outlives the call.
const std::u16string kNoText;

// Lowest byte first, the order WriteStateFile uses. The caller makes sure that four bytes are
// there.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void CopyViewSnapshot(CViewSnapshot& destination, const CViewSnapshot& source) { destination = source; }

void CDesktop::PostRender(CUIDisplay& display) {
  if (m_game != nullptr && m_current == kModuleCombat) m_game->DrawInterfaceOverlay(display);
}

// The documents folder is joined to the file name as it stands, so it must end with a separator;
// an empty one turns the state file off for reading and writing. If interface.cui is missing, the
// desktop is still built, without templates, fonts or texts.
CDesktop::CDesktop(const std::string& documentsFolder, Game::BK::CSystem* game, const std::string& dataFolder,
                   const CDesktopRect& rect, Game::BK::CCursor* cursor, CFadeQuad* fadeQuad,
                   CDesktopCallbacks* callbacks)
    // Image quads past the frame's budget are dropped with the rest of the frame: the strategic map with
    // the character sheet over it draws some 2200, and at 2000 the sheet lost its plates and item places.
    : CUIDesktop(CUIRect{int16_t(rect.left), int16_t(rect.top), int16_t(rect.right), int16_t(rect.bottom)},
                 20000, 8000, 1500, 3200),
      m_fadeQuad(fadeQuad),
      m_dataFolder(dataFolder),
      m_stateFile(documentsFolder.empty() ? std::string() : documentsFolder + "interface.dat"),
      m_callbacks(callbacks),
      m_game(game),
      m_cursor(cursor) {
  m_quadElement = std::make_unique<CUIDisplayQuad3DElement>(&GetDisplay());
  m_videoElement = std::make_unique<CUIDisplayVideoElement>(&GetDisplay());
  const std::string folder = dataFolder + "interface\\";
  if (CFsFileSystem::Instance().FileExists(folder + "interface.cui")) {
    for (const char* name : kFontNames) LoadFont(name, folder + name + ".jff");
    m_templates = std::make_unique<CUITemplates>(folder + "interface.cui");
    // The sight cones (own, own highlighted, hostile, hostile highlighted) and the pointer's previews: the
    // packed text colours, which the cones double.
    if (m_game != nullptr) {
      // Text colour numbers in the order the cones are listed above, which is why 17 comes before
      // 16.
      const int32_t coneColours[4] = {17, 16, 18, 19};
      uint32_t packed[4] = {};
      for (int i = 0; i < 4; ++i)
        packed[i] = CUITemplatesLookup::GetTextColor(coneColours[i], *m_templates).first;
      m_game->SetColors(packed);
    }
    const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
    const std::string language = GetLanguageCode(info ? info->GetLanguageIndex() : 0, true);
    for (int i = 0; i < kTextContexts; ++i) {
      // The context's number comes from the template file, so each table is filed under the number
      // the templates themselves use.
      m_textContexts[i] = m_templates->FindIdByName(kContextNames[i]);
      LoadTextTable(folder + kContextFiles[i] + ".ctx", language, m_textContexts[i]);
    }
    // The feedback displays over the soldiers' heads share one text, taken from the loaded language.
    if (GetTextTable(GetTextContextId(kTextMain)) != nullptr)
      Game::BK::CPlayerFeedbackDisplay::SpecialText() = GetText(kTextMain, kFeedbackSharedText);
  }
  // The store must exist before the state file is read, because the file's entries go into it.
  m_store = std::make_unique<CInterfaceStore>(this);
  ReadStateFile();
}

CDesktop::~CDesktop() {
  // Comes first, while the loading screen still has the current hint number and the store its
  // entries.
  WriteStateFile();
  m_tutorial.reset();
  for (CModule*& module : m_modules) {
    if (module == nullptr) continue;
    // Taken out of the child list before it is deleted, so the base class keeps no pointer to a
    // dead window.
    RemoveChild(module);
    delete module;
    module = nullptr;
  }
  // These four point at modules that the loop has just deleted.
  m_combatHUD = nullptr;
  m_strategicMap = nullptr;
  m_gameStart = nullptr;
  m_mainMenu = nullptr;
  m_loadingScreen.reset();
  m_templates.reset();
  m_quadElement.reset();
  m_videoElement.reset();
  m_store->Clear();
}

Logic::BK::CSystem* CDesktop::GetRules() const { return m_game ? m_game->GetRules() : nullptr; }

CMetaGame CDesktop::GetMetaGame() const { return m_metaGame ? *m_metaGame : CMetaGame::From(m_game); }

// The file is one format byte, four bytes of hint number and then the store's entries. An absent,
// oversized, short or rejected file leaves the hint at 0.
void CDesktop::ReadStateFile() {
  m_loadingHint = 0;
  if (m_stateFile.empty()) return;
  // Read whole and checked here: a damaged file is ignored rather than reported as a fatal data error.
  FILE* file = Win32::OpenFile(m_stateFile, "rb");
  if (file == nullptr) return;
  // One byte more than the limit, so that a file of exactly the limit can be told from a longer
  // one.
  std::vector<uint8_t> bytes(kStateFileLimit + 1);
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (size > kStateFileLimit || size < 5) return;
  // Byte 0 is the format; the reader takes every one.
  const int32_t hint = int32_t(ReadU32(bytes.data() + 1));
  // The hint is taken over only once the entries have loaded, so it never comes from a file the
  // store refused. A file of exactly 5 bytes hands the store zero bytes.
  if (!m_store->Load(bytes.data() + 5, size - 5)) return;
  m_loadingHint = hint;
}

void CDesktop::WriteStateFile() {
  if (m_stateFile.empty()) return;
  // Without a loading screen the number read at the start is written back unchanged.
  if (m_loadingScreen) m_loadingHint = m_loadingScreen->GetHintIndex();
  std::vector<uint8_t> out;
  out.push_back(1);
  // Lowest byte first: hint 258 is written as 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(m_loadingHint) >> (8 * i)));
  m_store->Save(out);
  // Written aside and moved over the old file: a failed write keeps the old state.
  if (!Win32::WriteFileReplacing(m_stateFile, out.data(), out.size()))
    Win32::OutputDebugStringA("interface.dat could not be written\n");
}

void CDesktop::CreateScreens(CBaseProgress* progress) {
  if (m_screensCreated) return;
  // Set before anything is built, so a second call returns at once, even one made while the
  // windows are under construction.
  m_screensCreated = true;
  if (progress != nullptr) {
    progress->BeginStep(0.5f, "Interface");
    Win32::OutputDebugStringA("Loading: Interface\n");
  }
  if (m_templates)
    m_templates->CreateResources(progress, *this, m_dataFolder + "interface\\");
  else if (progress != nullptr)
    progress->Advance(1.0f, true);
  const CUIRect rect = GetRect();
  m_tutorial = std::make_unique<CTutorialController>(this, rect, m_game);

  // The array serves lookups by number, the named members point at the same windows. The loop
  // below uses each slot without a null test, so a new overlay number needs its window here.
  m_overlays[kOverlayDialog] = m_dialog = new CDialogWindow(this, rect, m_game);
  m_overlays[kOverlayCharacter] = m_character = new CPlayerCharacter(this, rect, m_game);
  m_overlays[kOverlayLooting] = m_looting = new CPlayerLooting(this, rect, m_game);
  m_overlays[kOverlayTrade] = m_trade = new CPlayerTrade(this, rect, m_game);
  m_overlays[kOverlayMilitia] = m_militia = new CPlayerMilitia(this, rect, m_game);
  m_overlays[kOverlayExchange] = m_exchange = new CPlayerExchange(this, rect, m_game);
  m_overlays[kOverlayOptions] = new COptionsWindow(this, rect, m_game, false);
  m_overlays[kOverlayLaptop] = m_laptop = new CLaptopWindow(this, rect, m_game);
  for (COverlayWindow* overlay : m_overlays) {
    AddChild(overlay);
    overlay->Show(false);
  }

  m_toolTip = new CToolTipView(GetStyleByName("TextToolTip"), CUIRect{100, 100, 400, 120});
  m_toolTip->Show(false);
  m_toolTip->m_layer = 115;
  AddChild(m_toolTip);

  // As with the overlays, each module number needs a window before the loop below runs over them.
  m_modules[kModuleMainMenu] = m_mainMenu = new CMainMenu(this, rect, m_game);
  m_mainMenu->GetBackground().SetBuild(GetBuildVersion(), "", GetBuildText());
  m_modules[kModuleStrategicMap] = m_strategicMap = new CStrategicMap(this, rect, m_game);
  m_modules[kModuleCombat] = m_combatHUD = new CCombatHUD(this, rect, m_game);
  m_modules[kModuleGameOver] = new CGameOver(this, rect, m_game);
  m_modules[kModuleGameStart] = m_gameStart = new CGameStart(this, rect, m_game);
  for (CModule* module : m_modules) {
    AddChild(module);
    module->Show(false);
  }

  m_questWindow = new CQuestUpdateWindow(this, rect);
  AddChild(m_questWindow);

  // Buttons of these styles keep their place when pressed or hovered.
  for (const char* name : {"ButtonPlayerBars", "ButtonPlayerStatus"}) {
    if (CUIStyle* style = GetStyleByName(name)) {
      style->m_pressedShift = {0, 0};
      style->m_hoverShift = {0, 0};
    }
  }

  m_loadingScreen = std::make_unique<CLevelLoadingScreen>(
      m_game ? m_game->GetMainView() : nullptr, m_fadeQuad, this, m_game ? &m_game->GetAudio() : nullptr);
  // From here on the loading screen keeps the hint number; WriteStateFile fetches it back from
  // there.
  m_loadingScreen->SetHintIndex(m_loadingHint);
  if (progress != nullptr) progress->EndStep();
}

// Builds the screens on first use, without progress. A later CreateScreens with a progress object
// then does nothing, so a load that should show its steps has to call that one first.
CCombatHUD& CDesktop::GetCombatHUD() {
  if (m_combatHUD == nullptr) CreateScreens(nullptr);
  return *m_combatHUD;
}

CStrategicMap& CDesktop::GetStrategicMap() {
  if (m_strategicMap == nullptr) CreateScreens(nullptr);
  return *m_strategicMap;
}

void CDesktop::HideTutorialWindows() {
  if (m_tutorial) m_tutorial->HideWindows();
}

// kModuleNone is accepted and leaves the screen without a module. With force the present module is
// hidden and shown again; previous and current are then equal, so command 3204 has nothing to go
// back to and no checkpoint is written.
void CDesktop::SwitchModule(int module, bool force) {
  if (module < 0 || module > kModuleNone) return;
  if (module == m_current && !force) return;
  m_previous = m_current;
  if (CModule* old = GetModuleWindow(m_current)) old->Show(false);
  m_current = module;
  if (CModule* shown = GetModuleWindow(m_current)) shown->Show(true);
  HideTutorialWindows();
  if (m_current != m_previous) CBaseCheckpointLog::Write(std::string("module ") + ModuleName(module));
}

// An overlay that is already open is only hidden: it is not asked through MayClose, and the module
// gets no OnOverlayClosed. The new one becomes current whatever Open returns; the result is just
// passed on.
bool CDesktop::OpenOverlay(int overlay) {
  COverlayWindow* window = GetOverlayWindow(overlay);
  if (window == nullptr) return false;
  if (m_overlay != nullptr) {
    m_overlay->Show(false);
    m_overlay = nullptr;
  }
  // A command being dragged on the command line, a band or a held button end here.
  if (m_game != nullptr) m_game->ReleasePointerInput();
  // Set before Open, so code that runs inside Open already finds this window as the current
  // overlay.
  m_overlay = window;
  const bool result = window->Open();
  m_overlayNumber = overlay;
  CBaseCheckpointLog::Write(std::string("overlay opened ") + OverlayName(overlay));
  return result;
}

// An overlay can refuse through MayClose, so callers must not assume that none is open afterwards.
void CDesktop::CloseOverlay() {
  if (m_overlay == nullptr || !m_overlay->MayClose()) return;
  // Decided before Close runs, while the dialog still has the values of this conversation. Zero is
  // the value that brings the laptop back.
  const bool reopenLaptop =
      m_overlayNumber == kOverlayDialog && m_dialog != nullptr && m_dialog->m_returnToLaptop == 0;
  const int closed = m_overlayNumber;
  m_overlay->Close();
  m_overlay->Show(false);
  m_overlay = nullptr;
  // The module is told after the overlay pointer is cleared, so it may see the desktop as free;
  // the closed number is passed along because the pointer no longer tells which one it was.
  if (CModule* module = GetCurrentModule()) module->OnOverlayClosed(closed);
  m_overlayNumber = kOverlayNone;
  CBaseCheckpointLog::Write(std::string("overlay closed ") + OverlayName(closed));
  // Comes last, since OpenOverlay sets the pointer and number that the lines above have just
  // reset.
  if (reopenLaptop) {
    OpenOverlay(kOverlayLaptop);
    m_laptop->OnCommand(false, kLaptopReturnCommand, 0);
  }
}

// Uses the frame time that Update stored, so Update has to run before it in a frame.
void CDesktop::RenderOffscreen() {
  if (CModule* module = GetCurrentModule()) module->RenderOffscreen(m_frameSeconds);
  if (m_overlay != nullptr && m_overlay->IsVisible()) m_overlay->RenderOffscreen(m_frameSeconds);
}

// Appends to the text instead of replacing it: a key named Esc adds " |c2|(Esc)|c0|". The brackets
// are added even when the name is not known, and the result tells the two cases apart.
bool CDesktop::GetKeyName(int32_t keyCode, std::u16string& out) {
  std::u16string name;
  const bool known = CUIDesktop::GetKeyName(keyCode, name);
  out += u" |c2|(";
  out += name;
  out += u")|c0|";
  return known;
}

// The position is ignored, because Update places the tip by the pointer. The store hears of the
// text even before the screens exist.
void CDesktop::ShowToolTip(const std::u16string& text, int32_t, int32_t) {
  if (m_toolTip != nullptr) m_toolTip->SetText(text);
  m_store->OnToolTipShown(text);
}

bool CDesktop::Update(CUIControls& input, float seconds) {
  // An open overlay takes the input away from the world. Escape closes it only in a frame that
  // still found the flag set, and not while the overlay has a dialog of its own open.
  if (m_worldInput[0] && m_overlay != nullptr) {
    m_worldInput[0] = false;
    if (input.GetCounter(kEscapeKey) < 0 && !m_overlay->HasOpenDialog()) {
      CloseOverlay();
      // This frame's input was the overlay's: the screen under it must not take the same release as its
      // own Escape (the map would drop its selection and panels).
      input.m_handled = true;
    }
  }
  m_frameSeconds = seconds;
  m_pointer = {int16_t(input.m_cursor.x - input.m_origin.x), int16_t(input.m_cursor.y - input.m_origin.y)};
  if (m_tutorial && m_current == kModuleCombat) m_tutorial->Update(seconds);
  // Cleared before the windows update, so a request for the tip has to be made anew in each frame.
  if (m_toolTip != nullptr) m_toolTip->SetFlags(m_toolTip->GetFlags() & ~kToolTipRequested);

  Logic::BK::CSystem* rules = GetRules();
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  if (world != nullptr && m_questWindow != nullptr) {
    Logic::BK::CWorldQuestManager& quests = world->GetQuests();
    for (const Logic::BK::SQuestState* quest : quests.GetChangedQuests()) {
      if (quest == nullptr || quest->definition == nullptr) continue;
      m_questWindow->Enqueue({quest->definition->id, quest->state, uint8_t(quest->met ? 1 : 0)});
      // Only an entry that is alone in the queue of an idle window starts the display; later ones
      // wait their turn.
      if (m_questWindow->GetQueued() == 1 && m_questWindow->IsIdle()) m_questWindow->ShowNext();
    }
    // Each change is queued once. Without this the same quests would be announced again in the
    // next frame.
    quests.ClearChangedQuests();
  }

  const bool result = CUIWindow::Update(input, seconds);

  // Placed after the windows' update, since they may have changed the tip's text and with it its
  // size.
  if (m_toolTip != nullptr) {
    m_toolTip->Update(seconds);
    if (m_toolTip->IsVisible()) {
      const CUIRect r = m_toolTip->GetRect();
      int left = m_pointer.x + kToolTipOffsetX, top = m_pointer.y + kToolTipOffsetY;
      const int width = r.right - r.left, height = r.bottom - r.top;
      // Pushes the tip back by what sticks out past the margin. With the right edge at 1280, the
      // pointer at 1270 and a width of 100, left starts at 1294, ends 119 beyond 1275 and becomes
      // 1175.
      if (left + width > m_right - kToolTipMargin) left -= left + width - (m_right - kToolTipMargin);
      if (top + height > m_bottom - kToolTipMargin) top -= top + height - (m_bottom - kToolTipMargin);
      // Move is given the distance from the present place, not the new position.
      m_toolTip->Move(int16_t(left - r.left), int16_t(top - r.top));
    }
  }
  // The windows' commands may have loaded or started a game, which replaces the world: read it again.
  rules = GetRules();
  world = rules ? rules->GetWorld() : nullptr;
  if (world != nullptr && m_strategicMap != nullptr) {
    m_strategicMap->GetFinances().Update(*world);
    m_strategicMap->GetStatus()->Update(rules);
  }
  if (world != nullptr && m_gameStart != nullptr) m_gameStart->GetStatus()->Update(rules);
  return result;
}

// Takes 1 to 64 ASCII letters, digits, underscores and hyphens. Dots and slashes are refused, so a
// name can neither lead into another folder nor bring its own extension; BeginPlay adds ".lvl"
// itself.
bool CDesktop::IsSafeLevelName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Two ways to start: with selected content, its sector becomes the pending entry and is entered at
// once; otherwise the campaign's opening ends on the strategic map. Unusable content returns
// without changing the world, and a campaign past its opening is left alone.
void CDesktop::BeginPlay() {
  Logic::BK::CSystem* rules = GetRules();
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  if (rules == nullptr) return;
  if (const Logic::BK::SContentPair* pair = rules->GetContent()) {
    Network::Content::CManager* manager =
        Network::GetMain() ? Network::GetMain()->GetContentManager() : nullptr;
    if (manager == nullptr) return;
    Network::File::CRef<Network::Content::CContent> package = manager->GetContent(pair->contentId);
    std::string name;
    if (!package || !package->GetGroupData(pair->group, "Map", name)) return;
    // The name comes from a download and names files: only a plain name is taken.
    if (!IsSafeLevelName(name) || world == nullptr) return;
    const Logic::BK::SSectorEntry* sector = world->GetWorldMap().FindSectorByName(name + ".lvl");
    if (sector == nullptr) return;
    // Copied because entering the level may change the world's sector list, and the rectangle is
    // needed again after that.
    const Logic::BK::SSectorEntry found = *sector;
    // The entry is a position, not a name, so the sector's centre is used: x0 of 10 and x1 of 30
    // give 20. The transition finds the sector again from that point.
    world->SetPendingEntry(
        CMatVector2((found.rect.x0 + found.rect.x1) / 2, (found.rect.y0 + found.rect.y1) / 2));
    if (m_callbacks != nullptr) m_callbacks->EnterPendingLevel();
    // Entering the level sets only the bounds on the combat screen; the map picture is added here.
    GetCombatHUD().LoadLevelMap("map_" + name, {found.rect.x0, found.rect.y0, found.rect.x1, found.rect.y1});
    return;
  }
  if (world != nullptr && world->IsOpeningPhase()) {
    world->EndOpening();
    // Forced, so the map is shown afresh even if it was current. The callback may then go straight
    // on into a pending level.
    SwitchModule(kModuleStrategicMap, true);
    if (m_callbacks != nullptr) m_callbacks->EnterPendingLevel();
  }
}

// Returns true for unknown commands too. The flags below describe the moment of the call and are
// not refreshed, so a case that starts a game or a level has to ask the rules again.
bool CDesktop::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  Logic::BK::CSystem* rules = GetRules();
  const bool levelLoaded = rules != nullptr && rules->GetLevel() != nullptr;
  const bool tutorial = rules != nullptr && rules->IsTutorial();
  switch (command) {
    case 126: {
      // Read before the level is unloaded: the tutorial has no strategic map to return to, so it
      // ends in the main menu.
      const int module = tutorial ? kModuleMainMenu : kModuleStrategicMap;
      if (m_current != module) SwitchModule(module);
      if (m_game != nullptr) {
        m_game->GetAudio().GetMusic().SetPlaylist(tutorial ? 0 : 1);
        m_game->UnloadLevel();
      }
      break;
    }
    case 400:
    case 401: {
      Game::BK::CPlayerControlMouse* mouse = m_game != nullptr ? m_game->GetMouseControl() : nullptr;
      if (!levelLoaded || mouse == nullptr) break;
      if (command == 401) {
        mouse->SelectPlayer(parameter, false, false);
      } else if (secondary) {
        // The member is the target of the order the current soldier has waiting (trade, heal, repair).
        mouse->UseModeOnMember(parameter);
      } else {
        const CCntrlMain* input = CCntrlMain::Get();
        // A counter above zero counts as held: with either shift key the soldier joins the
        // selection instead of replacing it.
        const bool add = input != nullptr &&
                         (input->GetCounter(kLeftShiftKey) > 0 || input->GetCounter(kRightShiftKey) > 0);
        mouse->SelectPlayer(parameter, add, true);
      }
      break;
    }
    case 416:
      CloseOverlay();
      break;
    case 2202:
      OpenOverlay(kOverlayOptions);
      break;
    case 2203:
      if (!tutorial) OpenOverlay(kOverlayLaptop);
      break;
    case 3204:
      // Swaps the two modules, so sending the command twice ends where it began. It does not go
      // through SwitchModule, hence no checkpoint is written.
      if (m_previous != m_current) {
        if (CModule* module = GetModuleWindow(m_current)) module->Show(false);
        if (CModule* module = GetModuleWindow(m_previous)) module->Show(true);
        std::swap(m_previous, m_current);
        HideTutorialWindows();
      }
      break;
    case 3206:
      // The level goes before the overlay closes, so the module's OnOverlayClosed already runs
      // without one here.
      if (levelLoaded && m_game != nullptr) m_game->UnloadLevel();
      HideTutorialWindows();
      CloseOverlay();
      if (m_current != kModuleMainMenu) SwitchModule(kModuleMainMenu);
      if (m_game != nullptr) m_game->GetAudio().GetMusic().SetPlaylist(0);
      break;
    case 3210: {
      CloseOverlay();
      if (rules == nullptr) break;
      // The content choice is dropped first, so that the new game is set up without a content
      // pair.
      rules->SelectContent(nullptr, true, true);
      rules->NewGame();
      if (m_callbacks != nullptr) m_callbacks->StartLevel("tutorial.lvl", nullptr);
      SLevelBounds bounds;
      // Asked anew, since levelLoaded dates from before the start. If no level came up, the bounds
      // stay all zero.
      if (const Logic::CLevel* level = rules->GetLevel(); level && rules->GetLevelInstance())
        bounds = LevelMapBounds(*level, rules->GetLevelInstance()->GetSector());
      GetCombatHUD().LoadLevelMap("map_tutorial_dov", bounds);
      if (m_current != kModuleCombat) SwitchModule(kModuleCombat);
      // The script waits 5 beyond the value Start returns; without a tutorial controller that is
      // -1 + 5, a delay of 4.
      const float narration = m_tutorial ? m_tutorial->Start() : -1.0f;
      if (m_game != nullptr && m_game->GetTutorial() != nullptr)
        m_game->GetTutorial()->SetDelay(narration + 5.0f);
      break;
    }
    case 3219:
      m_store->ResetHints();
      break;
    case 3230:
      CloseOverlay();
      // Slot key 0 marks a save made by hand; the automatic saves use 1 and 2. The overlay is
      // closed first, so the saved message appears on the screen beneath.
      if (m_callbacks != nullptr) m_callbacks->SaveSavegame(0, parameter);
      break;
    case 3232:
      CloseOverlay();
      if (m_callbacks != nullptr) m_callbacks->LoadSavegame(parameter);
      break;
    case 3237:
      BeginPlay();
      break;
    case 3304:
      CloseOverlay();
      if (rules != nullptr) rules->NewGame();
      // Forced, so a start screen that is already current is shown again for the new game.
      SwitchModule(kModuleGameStart, true);
      break;
    default:
      break;
  }
  return true;
}

// A context whose table was not loaded gives the shared empty text, so callers need no null test.
const std::u16string& CDesktop::GetText(int context, int32_t id) const {
  const CUIText* table = GetTextTable(GetTextContextId(context));
  return table ? table->GetText(uint32_t(id)) : kNoText;
}

std::u16string CDesktop::GetSquadName(int32_t squad) const {
  // Squads up to 26 take their text directly. Squad 30 takes 30 % 26 = 4, text 800, and gets the
  // suffix "#2" from 30 / 26 + 1.
  const int32_t letter = kSquadLetterText + (squad < 27 ? squad : squad % 26);
  std::u16string name = FormatWideText200(GetText(kTextMain, kSquadFormatText), GetText(kTextMain, letter));
  if (squad >= 27) {
    const std::string suffix = FormatText200("#%d", squad / 26 + 1);
    // The suffix is plain ASCII, so widening it character by character is enough.
    name.append(suffix.begin(), suffix.end());
  }
  return name;
}

CDspTexture* CDesktop::GetSquadIcon(int32_t squad, bool first, bool second, CUIRect& source) const {
  const int16_t row = first ? (second ? 212 : 235) : (second ? 468 : 491);
  // The second modulo keeps negative numbers in the sheet: squad 30 gives column 80, and squad -1
  // gives 25 * 20 = 500.
  const int16_t column = int16_t((squad % 26 + 26) % 26 * 20);
  source = {column, row, int16_t(column + 20), int16_t(row + 20)};
  return FindTexture("ui_icons_worldmap");
}

// Matches the key without regard to case. For an unknown one it returns null and leaves source
// untouched.
CDspTexture* CDesktop::GetCharacterMugshot(const std::string& key, CUIRect& source) const {
  for (const SMugshot* row = kMugshots; row->key; ++row) {
    if (strcasecmp(row->key, key.c_str()) != 0) continue;
    source = {row->x, row->y, int16_t(row->x + 96), int16_t(row->y + 96)};
    return FindTexture(FormatText200("ui_character_mugshots_%2.2d", row->sheet));
  }
  return nullptr;
}

CUIPoint CDesktop::WorldToScreen(const CMatVector3& point) const {
  const CUIPoint p = ProjectToScreen(m_view.viewProjection, point, *this);
  // Coordinates are 16-bit, so the limit of 15000 leaves room to add offsets before a sum passes
  // 32767.
  return {std::clamp<int16_t>(p.x, -15000, 15000), std::clamp<int16_t>(p.y, -15000, 15000)};
}

}  // namespace Client::Interface
