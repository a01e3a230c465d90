/*
 * Sets the main options page to the state of the running game each time it is shown: loading is
 * off in a tutorial, saving depends on CanSave, and the quit text differs for a tutorial.
 */
#include "game/client/interface/options/COptionsMainWindow.h"

#include "game/client/interface/CDesktop.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client::Interface {

namespace {
const char* const kMainPageNames[] = {"MMENU_LoadGame", "MMENU_SaveGame", "MMENU_QuitGame"};
constexpr int32_t kQuitText = 10, kQuitTutorialText = 11;
}  // namespace

COptionsMainWindow::COptionsMainWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game)
    : COptionsSubWindow(desktop, rect, 2, kMainPageNames, 3, game) {
  Build(kTemplate);
}

// The strategic map can be saved even in a tutorial; combat needs a peaceful level and no
// tutorial, and other modules cannot be saved.
bool COptionsMainWindow::CanSave(int module, bool tutorial, bool peaceful) {
  if (module == kModuleStrategicMap) return true;
  return module == kModuleCombat && !tutorial && peaceful;
}

void COptionsMainWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  if (!shown) return;
  Logic::BK::CSystem* rules = m_game.rules;
  const bool tutorial = rules && rules->IsTutorial();
  Logic::BK::CSystemLevelInstance* level = rules ? rules->GetLevelInstance() : nullptr;
  // Without a level this is false, so a combat module without one cannot save.
  const bool peaceful = level && level->GetCombat().IsPeaceful();
  const int module = m_gameDesktop ? m_gameDesktop->GetModule() : kModuleNone;
  m_table.SetEnabled(kLoadGame, !tutorial);
  m_table.SetEnabled(kSaveGame, CanSave(module, tutorial, peaceful));
  m_table.SetText(kQuitGame, MainText(tutorial ? kQuitTutorialText : kQuitText));
}

}  // namespace Client::Interface
