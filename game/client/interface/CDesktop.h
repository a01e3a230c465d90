// The game's desktop: loads the interface resources, creates every screen once, shows one of five module
// screens and at most one of eight overlays over it, ends every command with the game-wide ones, runs the
// per-frame extras (tooltip, quest notes, tutorial windows, status panels) and keeps "interface.dat".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/CUIDesktop.h"
#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CModule.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/mainmenu/CMetaGame.h"
#include "game/client/interface/strategicmap/CStrategicMap.h"

class CBaseProgress;
class CUIDisplayQuad3DElement;
class CUIDisplayVideoElement;

namespace Game::BK {
class CSystem;
class CCursor;
}  // namespace Game::BK

namespace Logic::BK {
class CSystem;
}

namespace Client {
class CFadeQuad;
}  // namespace Client

namespace Client::Interface {

class CDesktopCallbacks;
class COverlayWindow;
class CInterfaceStore;
class CLevelLoadingScreen;
class CQuestUpdateWindow;
class CToolTipView;
class CTutorialController;
class CMainMenu;
class CGameStart;
class CGameOver;
class CPlayerExchange;
class CPlayerLooting;
class CPlayerTrade;
class CPlayerMilitia;
class CPlayerCharacter;
class CLaptopWindow;
class COptionsWindow;
class CDialogWindow;

enum EModule : int {
  kModuleStrategicMap = 0,
  kModuleCombat = 1,
  kModuleMainMenu = 2,
  kModuleGameStart = 3,
  kModuleGameOver = 4,
  kModuleNone = 5,
};

enum EOverlay : int {
  kOverlayExchange = 0,
  kOverlayLooting,
  kOverlayTrade,
  kOverlayMilitia,
  kOverlayCharacter,
  kOverlayLaptop,
  kOverlayOptions,
  kOverlayDialog,
  kOverlayNone,
};

struct CDesktopRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The world camera as the interface last saw it: three vectors, then the matrices and the viewport.
struct CViewSnapshot {
  CMatVector3 position, direction, up;
  CMatMatrix44 view, projection, viewProjection;
  float viewport[4] = {0, 0, 0, 0};
};
void CopyViewSnapshot(CViewSnapshot& destination, const CViewSnapshot& source);

// The six text contexts in their order.
enum ETextContext : int {
  kTextMain = 0,
  kTextHelp,
  kTextMail,
  kTextEquipment,
  kTextCharacter,
  kTextQuests,
  kTextContexts
};

class CDesktop : public CUIDesktop {
 public:
  // The largest "interface.dat" read; anything longer is not this game's.
  static constexpr size_t kStateFileLimit = 1u << 20;

  // Loads the four fonts, the template library and the six text tables from the data folder's
  // "interface\\", then "interface.dat" from the documents folder (none when that is empty). A data set
  // without a template library has no interface: the desktop then starts empty.
  CDesktop(const std::string& documentsFolder, Game::BK::CSystem* game, const std::string& dataFolder,
           const CDesktopRect& rect, Game::BK::CCursor* cursor, CFadeQuad* fadeQuad,
           CDesktopCallbacks* callbacks);
  ~CDesktop() override;
  // In a level the game's rubber band is drawn over the windows.
  void PostRender(CUIDisplay& display) override;

  bool GetKeyName(int32_t keyCode, std::u16string& out) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void ShowToolTip(const std::u16string& text, int32_t command, int32_t parameter) override;

  void CreateScreens(CBaseProgress* progress);
  // What the meta screens reach of the game: the game system's parts, unless set before the screens are
  // created (a host without a game system gives its own).
  CMetaGame GetMetaGame() const;
  void SetMetaGame(const CMetaGame& game) { m_metaGame = std::make_unique<CMetaGame>(game); }
  void SwitchModule(int module, bool force = false);
  bool OpenOverlay(int overlay);
  void CloseOverlay();
  // The off-screen pictures of the current module and overlay, before the frame is drawn.
  void RenderOffscreen();

  int GetModule() const { return m_current; }
  int GetPreviousModule() const { return m_previous; }
  CModule* GetCurrentModule() {
    return m_current >= 0 && m_current < kModuleNone ? m_modules[m_current] : nullptr;
  }
  CModule* GetModuleWindow(int module) const {
    return module >= 0 && module < kModuleNone ? m_modules[module] : nullptr;
  }
  COverlayWindow* GetOverlay() const { return m_overlay; }
  int GetOverlayNumber() const { return m_overlayNumber; }
  COverlayWindow* GetOverlayWindow(int overlay) const {
    return overlay >= 0 && overlay < kOverlayNone ? m_overlays[overlay] : nullptr;
  }
  CPlayerCharacter* GetCharacterOverlay() const { return m_character; }
  CDialogWindow* GetDialogOverlay() const { return m_dialog; }
  CLaptopWindow* GetLaptopOverlay() const { return m_laptop; }
  CMainMenu* GetMainMenu() const { return m_mainMenu; }
  const std::string& GetDataFolder() const { return m_dataFolder; }
  // The folder whose "videos\" the menu and the ending play from; the data folder unless set before the
  // screens are created.
  const std::string& GetVideoFolder() const { return m_videoFolder.empty() ? m_dataFolder : m_videoFolder; }
  void SetVideoFolder(const std::string& folder) { m_videoFolder = folder; }
  CUIDisplayVideoElement* GetVideoElement() const { return m_videoElement.get(); }
  CGameStart* GetGameStart() const { return m_gameStart; }
  CToolTipView* GetToolTip() const { return m_toolTip; }
  CQuestUpdateWindow* GetQuestWindow() const { return m_questWindow; }
  CTutorialController* GetTutorialController() const { return m_tutorial.get(); }
  CInterfaceStore& GetStore() { return *m_store; }
  CLevelLoadingScreen* GetLevelLoadingScreen() const { return m_loadingScreen.get(); }
  CUIDisplayQuad3DElement* GetQuadElement() const { return m_quadElement.get(); }
  Game::BK::CSystem* GetGame() const { return m_game; }
  Logic::BK::CSystem* GetRules() const;
  Game::BK::CCursor* GetCursor() const { return m_cursor; }
  CDesktopCallbacks* GetCallbacks() const { return m_callbacks; }
  const std::string& GetStateFilePath() const { return m_stateFile; }
  int32_t GetLoadingHint() const { return m_loadingHint; }
  CUIPoint GetPointer() const { return m_pointer; }
  float GetFrameSeconds() const { return m_frameSeconds; }
  // Prepares the current module and overlay for drawing.
  void PrepareRender() {}

  // The text of a context (0..5) by id: "<invalid text>" past the table, empty without a table.
  const std::u16string& GetText(int context, int32_t id) const;
  int32_t GetTextContextId(int context) const {
    return context >= 0 && context < kTextContexts ? m_textContexts[context] : -1;
  }
  CUITemplates* GetTemplates() const { return m_templates.get(); }
  // Main text 793 with the squad's letter text, then "#n" from squad 27 on.
  std::u16string GetSquadName(int32_t squad) const;
  // "ui_icons_worldmap" and the squad's 20 x 20 cell in the row of the two flags (source out).
  CDspTexture* GetSquadIcon(int32_t squad, bool first, bool second, CUIRect& source) const;
  // The mugshot sheet and 96 x 96 cell of a character key (without case); null for an unknown key.
  CDspTexture* GetCharacterMugshot(const std::string& key, CUIRect& source) const;
  void SetViewSnapshot(const CViewSnapshot& snapshot) { CopyViewSnapshot(m_view, snapshot); }
  // The world point on the screen through the view snapshot, within -15000..15000.
  CUIPoint WorldToScreen(const CMatVector3& point) const;
  // Created with the screens on first use when CreateScreens has not run.
  CCombatHUD& GetCombatHUD();
  CStrategicMap& GetStrategicMap();

  // A level name from downloaded content: 1..64 letters, digits, '_' or '-'.
  static bool IsSafeLevelName(const std::string& name);

  bool m_quit = false;
  // [0]: the back key may close an overlay, and the world takes the pointer (no planned command is
  // dragged); [1]: a planned command is dragged.
  bool m_worldInput[2] = {true, false};
  bool m_screensCreated = false;

 private:
  void ReadStateFile();
  void WriteStateFile();
  void BeginPlay();
  void HideTutorialWindows();

  CFadeQuad* m_fadeQuad;
  int32_t m_textContexts[kTextContexts] = {-1, -1, -1, -1, -1, -1};
  float m_frameSeconds = 0.0f;
  CViewSnapshot m_view;
  int32_t m_loadingHint = 0;
  std::unique_ptr<CLevelLoadingScreen> m_loadingScreen;
  std::unique_ptr<CUIDisplayQuad3DElement> m_quadElement;
  std::unique_ptr<CUIDisplayVideoElement> m_videoElement;
  std::unique_ptr<CMetaGame> m_metaGame;
  std::string m_dataFolder;
  std::string m_videoFolder;
  std::string m_stateFile;
  CDesktopCallbacks* m_callbacks;
  Game::BK::CSystem* m_game;
  Game::BK::CCursor* m_cursor;
  CUIPoint m_pointer;

  // The window table. Modules and overlays are children of the desktop.
  CModule* m_modules[kModuleNone] = {};
  int m_previous = kModuleNone;
  int m_current = kModuleNone;
  std::unique_ptr<CUITemplates> m_templates;
  CQuestUpdateWindow* m_questWindow = nullptr;
  std::unique_ptr<CTutorialController> m_tutorial;
  std::unique_ptr<CInterfaceStore> m_store;
  CToolTipView* m_toolTip = nullptr;
  CCombatHUD* m_combatHUD = nullptr;
  CGameStart* m_gameStart = nullptr;
  CStrategicMap* m_strategicMap = nullptr;
  COverlayWindow* m_overlays[kOverlayNone] = {};
  CPlayerCharacter* m_character = nullptr;
  CPlayerLooting* m_looting = nullptr;
  CPlayerTrade* m_trade = nullptr;
  CPlayerMilitia* m_militia = nullptr;
  CPlayerExchange* m_exchange = nullptr;
  CDialogWindow* m_dialog = nullptr;
  CLaptopWindow* m_laptop = nullptr;
  CMainMenu* m_mainMenu = nullptr;
  int m_overlayNumber = kOverlayNone;
  COverlayWindow* m_overlay = nullptr;
};

}  // namespace Client::Interface
