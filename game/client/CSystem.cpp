#include "game/client/CSystem.h"

#include "game/client/interface/CUITemplatesLookup.h"

#include "code_shared/base/CBaseTimer.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/input/CCntrlMain.h"
#include "engine/physics/CPskMain.h"
#include "engine/sound/CSndMain.h"
#include "game/client/CCursor.h"
#include "game/client/CFadeQuad.h"
#include "game/client/CInterfaceHost.h"
#include "game/client/CIntroScreen.h"
#include "game/client/CLoadingScreen.h"
#include "game/client/CNetwork.h"
#include "game/client/CStateDump.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CMiniMap.h"
#include "game/client/interface/strategicmap/CStrategicMap.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/ai/CPlayerBodyPoints.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMain.h"
#include "game/visual/bk/CSystem.h"
#include "platform/d3d9/recording/D3D9RecScreenshots.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"

namespace Client {
namespace {

std::string g_dataPath;

// How long the start sequence waits for the network layer before it goes on without it.
constexpr int kMaxNetworkWaits = 100000;

// A scripted run repeats its play: the tick count a shot's deviation is seeded from follows the level's own
// clock rather than the program's, so a level continued from its savegame is fought alike in a program
// that played on to it and in one started afresh.
Game::BK::CSystem* g_scriptedGame = nullptr;
Win32::TickCountHook g_programTicks = nullptr;

uint32_t ScriptedTickCount() {
  Logic::BK::CSystem* rules = g_scriptedGame ? g_scriptedGame->GetRules() : nullptr;
  return rules ? rules->LevelTickCount() : 0;
}

}  // namespace

void CSystem::SetDataPath(const std::string& dataPath) { g_dataPath = dataPath; }

CSystem::CPhysXLoader::CPhysXLoader() : CBaseThread(false) {}

CSystem::CPhysXLoader::~CPhysXLoader() { Stop(); }

void CSystem::CPhysXLoader::Run() {
  if (g_pPskMain == nullptr) g_pPskMain = CPskMain::Create(CMatVector3{0.0f, -92.0f, 0.0f});
}

CSystem::CSystem(const std::string& gameFolder, CCursor* cursor, const std::string& rootPath,
                 CNetwork* network)
    : m_network(network), m_rootPath(rootPath), m_cursor(cursor) {
  m_fadeQuad = std::make_unique<CFadeQuad>();
  CGameRegistryKey key("BrennockEF\\gamesettings");
  const bool playIntro = key.ReadDword("disable_intro", 0) == 0;

  {
    CPhysXLoader loader;
    if (!loader.Start(3, -1, "CustomThread")) loader.Run();  // no thread: start the physics here
    if (playIntro) {
      CIntroScreen intro(g_dataPath);
      intro.Play();
      m_playedIntro = true;
    }
    loader.Stop();  // waits for the physics system without a time limit
  }

  if (g_pPskMain == nullptr || !g_pPskMain->IsInitialized()) return;

  m_game = std::make_unique<Game::BK::CSystem>(m_rootPath, gameFolder, m_cursor, m_network);
  m_game->Init(0);
  if (Win32::IsFixedClock()) {
    g_scriptedGame = m_game.get();
    g_programTicks = Win32::SetTickCountHook(ScriptedTickCount);
  }
  m_host = std::make_unique<CInterfaceHost>(m_rootPath, gameFolder, m_game.get(), m_cursor, m_fadeQuad.get(),
                                            this);
  // The videos lie loose in the data folder, as the intro's do.
  m_host->GetDesktop()->SetVideoFolder(g_dataPath);
  m_loading = std::make_unique<CLoadingScreen>(m_game->GetMainView(), m_fadeQuad.get(), m_host->GetDesktop(),
                                               &m_game->GetAudio(), m_network);
  m_loading->BeginStage(0.1f, "PhysX");
  m_loading->EndStep();
  m_loading->BeginStage(0.1f, "Init DLC access");
  m_loading->EndStep();
}

CSystem::~CSystem() {
  if (g_scriptedGame != nullptr && g_scriptedGame == m_game.get()) {
    Win32::SetTickCountHook(g_programTicks);
    g_scriptedGame = nullptr;
  }
  m_game.reset();
  m_loading.reset();
  m_host.reset();
  m_fadeQuad.reset();
}

void CSystem::Start() {
  auto setHidden = [this](bool hidden) {
    if (m_cursor->m_hidden != hidden) {
      m_cursor->m_hidden = hidden;
      m_cursor->SetHidden(hidden);
      if (hidden) m_cursor->m_shape = CCursor::kShapeNone;
    }
  };
  setHidden(true);

  m_loading->Reset();
  m_loading->SetPicture("demo_02");
  m_loading->BeginStage(0.5f, "Music");
  m_game->GetAudio().GetMusic().SetPlaylist(0);
  m_loading->EndStep();

  m_host->GetDesktop()->CreateScreens(m_loading.get());
  m_game->LoadConfig("main", m_loading.get(), 1);

  m_loading->BeginStage(0.1f, "Waiting for network");
  while (!Network::GetMain()->IsReady() && m_networkWaits < kMaxNetworkWaits) {
    ++m_networkWaits;
    m_loading->Advance(0.0f, true);
  }
  // Whether the platform answered or the start gave up on it shows in the program's log.
  Win32::OutputDebugStringA(
      (std::string(Network::GetMain()->IsReady() ? "Network: ready after " : "Network: no answer after ") +
       std::to_string(m_networkWaits) + " waits\n")
          .c_str());
  m_loading->EndStep();

  CBaseTimer* timer = CBaseTimer::Instance();
  timer->Tick();

  CFadeQuad& fade = *m_fadeQuad;
  fade.m_colour[0] = fade.m_colour[1] = fade.m_colour[2] = 0.0f;
  fade.m_fadeInDuration = 0.8f;
  fade.SetAlpha(0.0f);
  fade.m_elapsed = 0.0f;
  fade.m_state = CFadeQuad::kFadingIn;
  while (fade.m_state != CFadeQuad::kOpaque) {
    m_loading->Advance(0.0f, true);
    fade.Update(timer->GetDeltaTime());
    timer->Tick();
  }

  m_host->GetDesktop()->SwitchModule(Interface::kModuleMainMenu);

  fade.m_fadeOutDelay = 0.1f;
  fade.m_fadeOutDuration = 0.5f;
  fade.m_elapsed = 0.0f;
  fade.m_state = CFadeQuad::kFadingOut;

  setHidden(false);
}

bool CSystem::Update(float seconds) {
  if (m_cursor->m_shape != 0) m_cursor->SetShape(0);
  m_fadeQuad->Update(seconds);
  const bool result = m_host->Update(seconds);
  Interface::CDesktop* desktop = m_host->GetDesktop();
  // The pointer is over the interface when a window of the tree (or the desktop itself) has it.
  const bool overInterface =
      (desktop->GetFlags() & (kUIHoverInside | kUIHover)) != 0 || !desktop->m_worldInput[0];
  {
    // The voices' and the narrator's choices are the presentation's draws, never the rules'.
    const Game::BK::CPresentationRandom presentation;
    m_game->GetAudio().Update(seconds, m_game->GetCameraPosition());
  }
  // One owner sets the listener each frame, so its velocity is the camera's: in a fight the game's tick
  // (with the camera's own orientation), elsewhere this update, at the camera's position.
  CSndMain* sound = CSndMain::Get();
  if (sound != nullptr && desktop->GetModule() != Interface::kModuleCombat) {
    CMatMatrix43 listener;
    listener.translation = m_game->GetCameraPosition();
    sound->SetListener(listener, seconds);
  }
  if (CDspView* view = m_game->GetMainView()) {
    // The interface places its markers through the camera of this frame.
    const CDspViewParameters& camera = view->GetParameters();
    Interface::CViewSnapshot snapshot;
    snapshot.position = camera.camera.translation;
    snapshot.view = camera.inverseCamera.ToMatrix44();
    snapshot.projection = camera.projection;
    snapshot.viewProjection = camera.viewProjection;
    for (int i = 0; i < 4; ++i) snapshot.viewport[i] = camera.viewportScale[i];
    desktop->SetViewSnapshot(snapshot);
  }
  m_game->SetPointerOverWorld(!overInterface, desktop->m_worldInput[0]);
  // A click here finds a window, or in a level the world; a scripted run names one that finds neither.
  Win32::ReportPointerTarget(overInterface || (m_game->HasLevel() && desktop->m_worldInput[0]));
  UpdateModule(seconds);
  m_watch.Update(m_game->GetRules(), seconds);
  m_watch.WatchPause(m_game->HasLevel() && m_game->IsPlayerPaused());
  // A key no screen takes, so that a script can ask for the state at a moment of its choosing.
  constexpr int kStateDumpKey = kCntrlKeyF1 + 11;  // F12
  if (!m_stateDumpPath.empty() && desktop->GetControls().GetCounter(kStateDumpKey) < 0) DumpState();
  return result;
}

void CSystem::DumpState() {
  if (m_stateDumpPath.empty() || !m_game) return;
  // The world map's view as the player sees it: its zoom, centre and image side, its rectangle, the map
  // units it spans, its zoom limits and the map variant whose tiles it shows.
  std::string map;
  if (const Interface::CStrategicMapSatellite* view =
          m_host->GetDesktop()->GetStrategicMap().GetSatellite()) {
    const Logic::BK::CWorld* world = m_game->GetRules() ? m_game->GetRules()->GetWorld() : nullptr;
    char line[320];
    std::snprintf(line, sizeof line,
                  "map zoom %.5f target %.5f centre %.3f %.3f target %.3f %.3f size %.1f at %d %d to %d %d "
                  "span %.1f %.1f limits %.3f %.3f variant %d\n",
                  view->GetShownZoom(), view->GetTargetZoom(), view->GetShownCentre().x,
                  view->GetShownCentre().y, view->GetTargetCentre().x, view->GetTargetCentre().y,
                  view->GetSize(), view->GetRect().left, view->GetRect().top, view->GetRect().right,
                  view->GetRect().bottom, view->GetMapSize().x, view->GetMapSize().y, view->GetMinimumZoom(),
                  view->GetMaximumZoom(), world != nullptr && world->mode == 1 ? 1 : 0);
    map = line;
  }
  // The combat screen's minimap likewise, with the map units its picture spans.
  if (const Interface::CMiniMap* mini = m_host->GetDesktop()->GetCombatHUD().GetMiniMap()) {
    const Interface::CStrategicMapSatellite* view = mini->GetMapView();
    char line[200];
    std::snprintf(
        line, sizeof line,
        "minimap zoom %.5f centre %.3f %.3f span %.3f %.3f size %.1f at %d %d %d %d rotation %.4f\n",
        view->GetShownZoom(), view->GetShownCentre().x, view->GetShownCentre().y, view->GetMapSize().x,
        view->GetMapSize().y, view->GetSize(), view->GetRect().left, view->GetRect().top,
        view->GetRect().right, view->GetRect().bottom, view->GetRotation());
    map += line;
  }
  // Where each soldier of the level stands on the screen (his torso), for a script that points at him.
  Logic::BK::CSystem* rules = m_game->GetRules();
  if (rules != nullptr && rules->GetLevelInstance() != nullptr &&
      m_host->GetDesktop()->GetModule() == Interface::kModuleCombat) {
    for (const auto& [id, player] : rules->GetLevelInstance()->GetCombat().GetPlayers()) {
      if (player == nullptr) continue;
      const CUIPoint at = m_host->GetDesktop()->WorldToScreen(player->GetBodyPoints().GetPoint(5));
      map += "screen " + std::to_string(id) + " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    }
  }
  if (!WriteStateDump(m_stateDumpPath, *m_game, ModuleName(m_host->GetDesktop()->GetModule()), ++m_stateDumps,
                      D3D9Rec::PresentedFrames(), map))
    Win32::OutputDebugStringA(("State dump: cannot write " + m_stateDumpPath + "\n").c_str());
  else
    Win32::NoteStateDump(m_stateDumps);
}

void CSystem::Render() {
  // Whether and how a frame is drawn never moves the fight: the drawing draws from the presentation's
  // sequence.
  const Game::BK::CPresentationRandom presentation;
  Interface::CDesktop* desktop = m_host->GetDesktop();
  desktop->RenderOffscreen();
  desktop->PrepareRender();
  m_game->UpdateStrategicFogOfWar();
  if (desktop->GetModule() == Interface::kModuleCombat) {
    m_game->Render(this, m_frame);
    return;
  }
  CDspView* view = m_game->GetMainView();
  if (view != nullptr && view->Begin(1, true, true)) {
    view->Clear(3, 0x00000000u);
    view->End(this, true);
  }
}

void CSystem::CollectPostEffects(std::vector<CDspPostEffect*>& list) {
  if (m_host && m_host->GetDesktop()->GetModule() == Interface::kModuleCombat)
    m_host->CollectPostEffects(list);
}

void CSystem::OnFinishPostRender(float width, float height) {
  if (!m_host->IsHidden()) {
    Interface::CDesktop* desktop = m_host->GetDesktop();
    if (m_game && desktop->GetTemplates()) {
      const CUITemplates& templates = *desktop->GetTemplates();
      m_game->DrawFeedbackDisplays(*desktop, [&templates](int32_t id) {
        return Interface::CUITemplatesLookup::GetImage(id, templates);
      });
    }
    desktop->RenderAll(uint32_t(width), uint32_t(height));
  }
  m_fadeQuad->Draw(m_game->GetMainView());
}

void CSystem::OnDeviceReset() {
  // The terrain's baked pages were lost with the device.
  if (m_game && m_game->GetVisual()) m_game->GetVisual()->OnDeviceReset();
  Interface::CDesktop* desktop = m_host->GetDesktop();
  if (Interface::COverlayWindow* overlay = desktop->GetOverlay()) overlay->Invalidate();
  if (desktop->GetModule() != Interface::kModuleNone && desktop->GetCurrentModule() != nullptr) {
    desktop->GetCurrentModule()->Invalidate();
  }
}

}  // namespace Client
