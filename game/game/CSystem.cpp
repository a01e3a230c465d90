#include "game/game/CSystem.h"

#include <cctype>
#include <chrono>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/physics/CPskMain.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnRenderTextures.h"
#include "engine/sound/CSndMain.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CLevel.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CMoveEffectRules.h"
#include "game/game/CWaterEffectRules.h"
#include "game/game/CWaterManager.h"
#include "game/game/CWorldView.h"
#include "game/game/ground/CManager.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/logic/CSystem.h"
#include "game/logic/level/CLevel.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CLevel.h"
#include "game/visual/CSystem.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"

namespace Game {

CSystem::CSystem(const std::string& basePath) : m_basePath(basePath) {}

CSystem::~CSystem() {
  // The level first, its effect managers with it (its entities hold the visual level's, the managers its
  // terrain and the configuration's rules), then the reverse of creation.
  ReleaseLevelManagers();
  m_level.reset();
  m_worldView.reset();
  m_descriptions.reset();
  m_items.clear();
  ReleaseEffectRules();
  m_logic.reset();
  m_visual.reset();
}

bool CSystem::Init(int flag) {
  auto visual = std::make_unique<Visual::CSystem>(m_basePath, flag != 0, g_pPskMain);
  auto logic = std::make_unique<Logic::CSystem>(m_basePath);
  InitWithSystems(std::move(visual), std::move(logic));
  return true;
}

void CSystem::InitWithSystems(std::unique_ptr<Visual::CSystem> visual,
                              std::unique_ptr<Logic::CSystem> logic) {
  // A level made over the old systems cannot outlive them.
  m_level.reset();
  m_worldView.reset();
  if (visual.get() != m_visual.get()) m_visual = std::move(visual);
  if (logic.get() != m_logic.get()) m_logic = std::move(logic);
  m_descriptions.reset();
  if (m_visual) m_descriptions = std::make_unique<CDescriptionRegistry>(m_visual->GetTemplateManager());
  GetWorldView();
}

CWorldView* CSystem::GetWorldView() {
  if (!m_worldView && CDspMain::Get() != nullptr) {
    if (!m_renderTextures) m_renderTextures = std::make_unique<CScnRenderTextures>();
    m_worldView = std::make_unique<CWorldView>(m_visual.get(), m_renderTextures.get());
  }
  return m_worldView.get();
}

bool CSystem::OpenConfig(const std::string& path, const std::function<bool(CBaseStreamIn&)>& read) {
  // Severity 0: a missing file goes to the file system's fatal callback; a host that carries on gets false.
  CFsFileInput in(path, 0);
  if (!in.IsOpen()) return false;
  if (!read || read(in)) return true;
  // A read past the end has reported itself and closed the file; a count or length the bytes left cannot
  // hold was refused before reading, and is the same fatal data error.
  if (in.IsOpen()) CFsFileSystem::Instance().ReportError(2, 0, path);
  return false;
}

bool CSystem::LoadConfig(const std::string& name, CBaseProgress* progress, bool callHook) {
  bool ok = !m_visual || m_visual->LoadGameConfig(name, progress);
  m_level.reset();
  if (m_visual) m_descriptions = std::make_unique<CDescriptionRegistry>(m_visual->GetTemplateManager());
  ok = OpenConfig(m_basePath + name + ".dsc",
                  [this](CBaseStreamIn& in) { return !m_descriptions || m_descriptions->Load(in); }) &&
       ok;
  // The level effect texts: their rules are kept by the level's effect managers. The decal templates are
  // read before the move effects, whose actions name them.
  ReleaseEffectRules();
  Visual::CTemplateManager* templates = m_visual ? &m_visual->GetTemplateManager() : nullptr;
  const PatchGround::CGroundMaterials* ground =
      m_visual ? &m_visual->GetTerrain().GetGroundMaterials() : nullptr;
  m_decalTemplates = std::make_unique<CDynamicDecalTemplates>(ground, g_pPskMain);
  m_waterRules = std::make_unique<CWaterEffectRules>(templates);
  m_moveRules = std::make_unique<CMoveEffectRules>(templates, m_decalTemplates.get(), g_pPskMain);
  auto reader = [](auto& rules) {
    return [&rules](CBaseStreamIn& in) {
      rules.Load(in, uint32_t(std::min<uint64_t>(in.Remaining(), 0xFFFFFFFFu)));
      return true;
    };
  };
  ok = OpenConfig(m_basePath + "configs\\water\\" + name + "_effects.txt", reader(*m_waterRules)) && ok;
  ok = OpenConfig(m_basePath + "configs\\" + name + "_dynamicdecals.txt", reader(*m_decalTemplates)) && ok;
  ok = OpenConfig(m_basePath + "configs\\" + name + "_moveeffects.txt", reader(*m_moveRules)) && ok;
  Win32::OutputDebugStringA((GetEffectRulesReport() + "\n").c_str());
  if (callHook) OnLoadConfig(progress);
  return ok;
}

void CSystem::LoadAssets(CBaseProgress* progress, float weight) {
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  p.BeginStep(weight, "Assets");
  if (m_visual) {
    Visual::CTemplateManager& templates = m_visual->GetTemplateManager();
    Visual::CAssetManager& assets = m_visual->GetAssetManager();
    templates.ResolvePending(assets);
    assets.LoadRequested(p);
    templates.ResolvePending(assets);
  }
  p.EndStep();
}

bool CSystem::LoadLevel(const std::string& name, const CMatVector3& reference, float farValue, int variant,
                        CBaseProgress* progress) {
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  m_reference = reference;
  m_farValue = farValue;
  m_level.reset();
  // The last level's managers hold its terrain's decals: they go before the terrain does.
  ReleaseLevelManagers();
  if (g_pPskMain) g_pPskMain->ResetScene();
  if (m_visual) m_visual->CreateLevel(&p);
  if (m_logic) m_logic->NewLevel(&p);
  if (!m_renderTextures) m_renderTextures = std::make_unique<CScnRenderTextures>();
  m_renderTextures->ClearIds();
  return ReadLevelFile(m_basePath + "levels\\" + name, name, variant, p);
}

void CSystem::CameraToWorldView(CMatMatrix43& transform) {
  const CCamera& camera = m_stillCamera ? *m_stillCamera : GetCamera();
  camera.GetViewTransform(transform);
  if (CWorldView* world = GetWorldView()) world->SetCamera(transform, camera.fov);
}

std::vector<CDspViewFrustum> CSystem::Cameras() const {
  std::vector<CDspViewFrustum> cameras;
  if (!m_worldView) return cameras;
  if (CDspView* view = m_worldView->GetMainView()) cameras.push_back(view->GetFrustum());
  // The planar water reflection's view, when the level made one.
  if (m_renderTextures)
    if (CDspView* reflection = m_renderTextures->GetSlot(3).view) cameras.push_back(reflection->GetFrustum());
  return cameras;
}

namespace {

// The level's ambient sounds draw from a generator of their own, seeded by the level's name: what is heard
// does not hang on what else drew before.
uint32_t AmbientSeed(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ uint32_t(std::tolower(c))) * 16777619u;
  return hash;
}

}  // namespace

bool CSystem::ReadLevelFile(const std::string& path, const std::string& name, int variant, CBaseProgress& p) {
  Visual::CLevel* visual = m_visual ? m_visual->GetLevel() : nullptr;
  Logic::CLevel* logic = m_logic ? m_logic->GetLevel() : nullptr;
  if (!visual) return false;
  // A sector without a level file of its own stays an empty level.
  if (!CFsFileSystem::Instance().FileExists(path)) {
    WarmUp(*visual, p);
    p.BeginStep(0.05f, "Init Level");
    OnInitLevel(&p, name);
    return true;
  }
  // One stream: the version, the visual section, the entities with their states, the logic section. A
  // file that ends early or does not read is a fatal data error; nothing reads on from a shifted position.
  CFsFileInput in(path, 0);
  auto fatal = [&path]() {
    CFsFileSystem::Instance().ReportError(2, 0, path);
    return false;
  };
  if (!in.IsOpen()) return false;
  p.BeginStep(0.2f, "Level");
  uint8_t version = 0;
  if (!in.Read(&version, 1)) {
    p.EndStep();
    return fatal();
  }
  p.BeginStep(0.6f, "Visual Level");
  bool visualRead = false;
  {
    // Whatever the visual level draws as it is read is the presentation's; its ambient sounds draw from a
    // generator of their own.
    const Game::BK::CPresentationRandom presentation;
    visualRead = visual->Read(in, m_reference, m_farValue, uint32_t(variant), &p, 0, AmbientSeed(name));
  }
  p.EndStep();
  if (!visualRead) {
    p.EndStep();
    return fatal();
  }
  p.BeginStep(0.4f, "Game Level");
  if (!m_descriptions)
    m_descriptions = std::make_unique<CDescriptionRegistry>(m_visual->GetTemplateManager());
  m_level =
      std::make_unique<CLevel>(*m_descriptions, visual->GetEntityScene(), in, uint32_t(variant), version);
  p.EndStep();
  if (!m_level->IsComplete()) {
    p.EndStep();
    return fatal();
  }
  if (version >= 1 && logic) {
    p.BeginStep(0.6f, "Logic Level");
    const bool logicRead = logic->Read(in, path, &p);
    if (logicRead) SetLogicBounds(*logic);
    p.EndStep();
    if (!logicRead) {
      p.EndStep();
      return fatal();
    }
  }
  if (m_logic) m_logic->CreateMoveEntities();
  m_level->Update(0.0f);
  p.EndStep();
  LoadAssets(&p, 0.7f);
  if (logic) {
    std::vector<uint32_t> ids;
    logic->CollectEntityIds(ids);
    visual->GetEntityScene().MarkLogicEntities(ids);
  }
  WarmUp(*visual, p);
  m_level->ApplyEntityStates();
  CreateLevelManagers(*visual);
  p.BeginStep(0.05f, "Init Level");
  OnInitLevel(&p, name);
  // Inside whatever the level's own set-up left open.
  p.BeginStep(0.05f, "First Work");
  CMatMatrix43 transform;
  CameraToWorldView(transform);
  std::vector<CWorldViewItem*> first;
  CollectWorldViewItems(first);
  return true;
}

void CSystem::SetLogicBounds(Logic::CLevel& logic) const {
  // The rules keep soldiers and their searches inside the level's ground: the terrain's box.
  const PatchGround::CWorld* terrain = m_visual ? m_visual->GetTerrain().GetWorld() : nullptr;
  if (terrain) logic.SetBounds(terrain->GetBounds().min, terrain->GetBounds().max);
}

void CSystem::WarmUp(Visual::CLevel& visual, CBaseProgress& p) {
  p.BeginStep(0.05f, "Frustums");
  visual.GetEntityScene().Update(0.0f, uint32_t(-2), {}, false);
  p.EndStep();
  p.BeginStep(0.05f, "Environment");
  if (m_worldView) m_worldView->LoadEnvironment(&p);
  p.EndStep();
  CMatMatrix43 transform;
  CameraToWorldView(transform);
  const CMatVector3 eye = transform.translation;
  for (uint32_t frame = 0; frame < 3; ++frame)
    m_visual->Update(0.0f, frame, {}, frame == 2, eye, m_farValue, m_renderTextures.get());
  p.BeginStep(0.05f, "Decoding Lightmaps");
  if (Visual::CLightScene* lights = visual.GetLightScene()) {
    Visual::CLightMaps& maps = lights->GetCurrentLightMaps();
    // Bounded by the clock, not by polls (each poll runs a whole visual update): pages a worker never
    // finishes get the default texture after 30 s, and the load goes on.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<float>(m_lightMapWaitSeconds));
    // A scripted run's clock moves a step with each pump of the loading screen: how many polls the worker
    // takes must not move it, so there the screen stands still until the pages are decoded.
    const bool pumps = !Win32::IsFixedClock();
    while (!maps.IsDecoded() && std::chrono::steady_clock::now() < deadline) {
      if (pumps) p.Advance(0.0f, true);
      CBaseThread::Sleep(10);
      m_visual->Update(0.0f, 3, {}, false, eye, m_farValue, m_renderTextures.get());
    }
    if (!maps.IsDecoded()) {
      const uint32_t late = maps.GiveUpPending(m_renderTextures.get());
      Win32::OutputDebugStringA(
          ("Decoding Lightmaps: " + std::to_string(late) + " pages not decoded in time\n").c_str());
    }
  }
  p.EndStep();
}

void CSystem::UnloadLevel() {
  OnLeaveLevel();
  ReleaseLevelManagers();
  m_level.reset();
  if (m_logic) m_logic->UnloadLevel();
  // The registered light maps die with the visual level.
  if (m_renderTextures) m_renderTextures->ClearIds();
  if (m_visual) m_visual->ReleaseLevel();
}

void CSystem::SetPaused(bool paused) {
  if (paused == m_paused) return;
  m_paused = paused;
  OnPausedChanged(paused);
}

void CSystem::Tick(float frameSeconds, float farValue, uint32_t frame, int) {
  // Load frames use 0 to 3; the running frames never meet them.
  const uint32_t n = frame + 100;
  m_frameReady = true;
  StepLogic(frameSeconds, n);
  const float s = m_paused ? 0.0f : frameSeconds * m_timeScale;
  if (m_logic) m_logic->Update(s, m_paused, int32_t(n));
  if (g_pPskMain) g_pPskMain->Simulate(s);
  CMatMatrix43 transform;
  CameraToWorldView(transform);
  if (CSndMain* sound = CSndMain::Get()) sound->SetListener(transform, frameSeconds);
  CDspView* mainView = m_worldView ? m_worldView->GetMainView() : nullptr;
  if (CEftManager* effects = CEftManager::Get(); effects && mainView) {
    // Only a drawn frame begins the effects' frame: its draws are the presentation's.
    const Game::BK::CPresentationRandom presentation;
    m_frameReady = effects->BeginFrame(mainView->GetParameters()) && m_frameReady;
  }
  // The level's managers: entities, move effects, ground, water.
  if (m_level) m_level->Update(s);
  if (m_moveManager) m_moveManager->Update(s);
  if (m_groundManager) m_groundManager->Update(s);
  if (m_waterManager) m_waterManager->Update(s);
  StepPresentation(s, frameSeconds, n);
  const std::vector<CDspViewFrustum> cameras = Cameras();
  // The scenes may rebuild their trees every frame: the client's flag marks only its first frame, and
  // moved entities would otherwise never be placed anew.
  if (m_visual) {
    // The scene's update draws from the presentation's sequence, never the rules' (the ambient sounds
    // from their own generator).
    const Game::BK::CPresentationRandom presentation;
    m_visual->Update(s, n, cameras, true, transform.translation, farValue, m_renderTextures.get());
  }
  if (m_worldView) m_worldView->Update(s, frameSeconds);
}

void CSystem::Render(CDspPostRender* postRender, uint32_t frame) {
  if (!m_frameReady) return;
  m_items.clear();
  if (m_level) {
    if (m_waterManager) m_items.push_back(m_waterManager.get());
    if (m_moveManager) m_items.push_back(m_moveManager.get());
  }
  CollectWorldViewItems(m_items);
  CWorldView* world = GetWorldView();
  if (!world) return;
  world->SetItems(m_items);
  world->BuildRenderLists(frame + 100);
  OnPreRender(world->GetMainList(), m_items);
  world->RenderPasses(postRender);
}

void CSystem::CreateLevelManagers(Visual::CLevel& visual) {
  ReleaseLevelManagers();
  PatchGround::CWorld* terrain = m_visual ? m_visual->GetTerrain().GetWorld() : nullptr;
  m_groundManager = std::make_unique<Ground::CManager>(terrain, m_decalTemplates.get());
  m_waterManager = std::make_unique<CWaterManager>(visual.GetWaterScene(), m_waterRules.get());
  m_moveManager = std::make_unique<CMoveEffectManager>(visual.GetWaterScene(), m_moveRules.get(),
                                                       m_groundManager.get(), g_pPskMain);
}

void CSystem::ReleaseLevelManagers() {
  if (m_worldView) m_worldView->SetItems({});
  m_items.clear();
  OnLevelManagersReleased();
  m_moveManager.reset();
  m_waterManager.reset();
  m_groundManager.reset();
}

void CSystem::ReleaseEffectRules() {
  // Users before what they use: the level's managers, then rules and templates.
  ReleaseLevelManagers();
  m_moveRules.reset();
  m_waterRules.reset();
  m_decalTemplates.reset();
}

std::string CSystem::GetEffectRulesReport() const {
  if (!m_waterRules || !m_moveRules || !m_decalTemplates) return "effects: none";
  return "effects: water conditions " + std::to_string(m_waterRules->GetConditionCount()) + " actions " +
         std::to_string(m_waterRules->GetActionCount()) + " triggers " +
         std::to_string(m_waterRules->GetTriggerCount()) + "; move conditions " +
         std::to_string(m_moveRules->GetConditionCount()) + " actions " +
         std::to_string(m_moveRules->GetActionCount()) + " triggers " +
         std::to_string(m_moveRules->GetTriggerCount()) + "; decal items " +
         std::to_string(m_decalTemplates->GetItemCount()) + " templates " +
         std::to_string(m_decalTemplates->GetTemplateCount());
}

}  // namespace Game
