// The game's desktop: the module screens (strategic map, combat screen, main menu, game start, game
// over), the switch between them, and the flags the client system reads every frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/CUIDesktop.h"
#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CCombatHUD.h"
#include "game/client/interface/CStrategicMap.h"

class CBaseProgress;

namespace Game::BK {
class CSystem;
class CCursor;
}  // namespace Game::BK

namespace Client {
class CInterfaceHost;
class CFadeQuad;
}  // namespace Client

namespace Client::Interface {

class CDesktopCallbacks;

enum EModule : int {
  kModuleStrategicMap = 0,
  kModuleCombat = 1,
  kModuleMainMenu = 2,
  kModuleGameStart = 3,
  kModuleGameOver = 4,
  kModuleNone = 5,
};

// A module screen; rebuilt after a device reset.
class CModule {
 public:
  virtual ~CModule() = default;
  virtual void Invalidate() { ++m_invalidations; }
  int m_invalidations = 0;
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
enum ETextContext : int { kTextMain = 0, kTextHelp, kTextMail, kTextEquipment, kTextCharacter, kTextQuests, kTextContexts };

class CDesktop : public CUIDesktop {
 public:
  // Loads the four fonts, the template library and the six text tables from the data folder's
  // "interface\\". A data set without a template library has no interface: the desktop then starts
  // empty (the start-up tests' own archives); one with a library must hold all of it.
  CDesktop(const std::string& gameFolder, const std::string& dataFolder, Game::BK::CSystem* game,
           CInterfaceHost* host, const CDesktopRect& rect, Game::BK::CCursor* cursor, CFadeQuad* fadeQuad,
           CDesktopCallbacks* callbacks);
  ~CDesktop() override;
  // In a level the game's rubber band is drawn over the windows.
  void PostRender(CUIDisplay& display) override;

  void CreateScreens(CBaseProgress* progress);
  void SwitchModule(int module);
  int GetModule() const { return m_module; }
  CModule* GetCurrentModule() {
    return m_module >= 0 && m_module < kModuleNone ? &m_modules[m_module] : nullptr;
  }
  CModule* GetOverlay() { return nullptr; }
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
  CCombatHUD& GetCombatHUD() { return m_combatHUD; }
  CStrategicMap& GetStrategicMap() { return m_strategicMap; }
  // The title the level loading screen shows.
  void SetLevelLoadingTitle(const std::string& title) { m_levelLoadingTitle = title; }
  const std::string& GetLevelLoadingTitle() const { return m_levelLoadingTitle; }

  bool m_quit = false;
  bool m_worldInput[2] = {true, false};
  bool m_screensCreated = false;
  int m_switches = 0;

 private:
  std::string m_gameFolder;
  std::string m_dataFolder;
  Game::BK::CSystem* m_game;
  CInterfaceHost* m_host;
  Game::BK::CCursor* m_cursor;
  CFadeQuad* m_fadeQuad;
  CDesktopCallbacks* m_callbacks;
  int m_module = kModuleNone;
  CModule m_modules[kModuleNone];
  std::unique_ptr<CUITemplates> m_templates;
  int32_t m_textContexts[kTextContexts] = {-1, -1, -1, -1, -1, -1};
  CViewSnapshot m_view;
  CCombatHUD m_combatHUD;
  CStrategicMap m_strategicMap;
  std::string m_levelLoadingTitle;
};

}  // namespace Client::Interface
