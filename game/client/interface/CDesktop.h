// The game's desktop: the module screens (strategic map, combat screen, main menu, game start, game
// over), the switch between them, and the flags the client system reads every frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/CUIDesktop.h"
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

class CDesktop : public CUIDesktop {
 public:
  CDesktop(const std::string& gameFolder, Game::BK::CSystem* game, CInterfaceHost* host,
           const CDesktopRect& rect, Game::BK::CCursor* cursor, CFadeQuad* fadeQuad,
           CDesktopCallbacks* callbacks);
  ~CDesktop() override = default;

  // Loads the interface fonts from folder (the data folder's "interface\\").
  void LoadFonts(const std::string& folder);
  void CreateScreens(CBaseProgress* progress);
  void SwitchModule(int module);
  int GetModule() const { return m_module; }
  CModule* GetCurrentModule() {
    return m_module >= 0 && m_module < kModuleNone ? &m_modules[m_module] : nullptr;
  }
  CModule* GetOverlay() { return nullptr; }
  // Prepares the current module and overlay for drawing.
  void PrepareRender() {}
  // The text of the current text table, or the fallback when the table does not hold it.
  std::string GetText(int id) const;
  void SetText(int id, const std::string& text) { m_texts[id] = text; }
  CCombatHUD& GetCombatHUD() { return m_combatHUD; }
  CStrategicMap& GetStrategicMap() { return m_strategicMap; }
  // The title the level loading screen shows.
  void SetLevelLoadingTitle(const std::string& title) { m_levelLoadingTitle = title; }
  const std::string& GetLevelLoadingTitle() const { return m_levelLoadingTitle; }
  void PlaySound(int32_t id) override { m_sounds.push_back(id); }
  const std::vector<int>& GetSounds() const { return m_sounds; }

  bool m_quit = false;
  bool m_worldInput[2] = {true, false};
  bool m_screensCreated = false;
  int m_switches = 0;

 private:
  std::string m_gameFolder;
  Game::BK::CSystem* m_game;
  CInterfaceHost* m_host;
  Game::BK::CCursor* m_cursor;
  CFadeQuad* m_fadeQuad;
  CDesktopCallbacks* m_callbacks;
  int m_module = kModuleNone;
  CModule m_modules[kModuleNone];
  std::map<int, std::string> m_texts;
  CCombatHUD m_combatHUD;
  CStrategicMap m_strategicMap;
  std::string m_levelLoadingTitle;
  std::vector<int> m_sounds;
};

}  // namespace Client::Interface
