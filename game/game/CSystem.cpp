#include "game/game/CSystem.h"

#include "engine/sound/CSndMain.h"

#include "code_shared/base/CBasePath.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseTimer.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CEquipmentBase.h"
#include "game/game/CLevel.h"
#include "game/game/CWorldView.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/ai/CArmy.h"
#include "game/game/tactical/CAnimationSetTable.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CMoveEffectRules.h"
#include "game/game/CWaterEffectRules.h"
#include "game/game/CWaterManager.h"
#include "game/game/ground/CManager.h"
#include "game/game/tactical/CCombatResources.h"
#include "game/game/tactical/CDynamics.h"
#include "game/game/tactical/CWorldMarker.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CLevel.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "engine/display/CDspLight.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/network/CNetwork.h"
#include "game/visual/bk/CSystem.h"
#include "engine/display/CDspMain.h"
#include "code_shared/base/CBaseThread.h"
#include "engine/scene/CScnRenderTextures.h"
#include "engine/display/CDspView.h"
#include "engine/physics/CPskMain.h"
#include "engine/sound/CSndMain.h"
#include "platform/win32/WinMessageBox.h"

namespace Game::BK {

const char* const CGameOptions::kNames[kCount] = {
    "shader_quality", "terrain_quality", "texture_quality", "reflection_quality", "view_distance",
    "sound_volume",   "music_volume",    "speech_volume",   "interface_volume",
};

CSystem::CSystem(const std::string& rootPath, const std::string& gameFolder, CCursor* cursor,
                 Client::CNetwork* network)
    : m_rootPath(rootPath),
      m_gameFolder(gameFolder),
      m_cursor(cursor),
      m_network(network),
      m_audio(rootPath + "sounds\\voices\\", rootPath + "music\\") {}

CSystem::~CSystem() {
  m_tutorial.reset();
  ReleaseEffectRules();
  m_gameLevel.reset();
  m_rules.reset();
  m_equipment.reset();
  m_animationSets.reset();
  m_characterResources.reset();
  m_worldView.reset();
  m_visual.reset();
}

bool CSystem::Init(int flag) {
  m_animationSets.reset();
  m_visual = std::make_unique<Visual::BK::CSystem>(m_rootPath, flag != 0, g_pPskMain);
  if (m_worldView) m_worldView->SetVisual(m_visual.get());
  if (m_network) m_rules = std::make_unique<Logic::BK::CSystem>(m_rootPath, m_gameFolder, *m_network);
  return true;
}

bool CSystem::HasLevel() const { return m_rules && m_rules->GetLevel() != nullptr; }

bool CSystem::LoadLevel(const std::string& name, const CMatVector3& reference, float farValue, bool night,
                        CBaseProgress* progress) {
  if (!m_rules) return false;
  m_tutorial.reset();
  m_night = night;
  m_reference = reference;
  m_farValue = farValue;
  m_rules->NewLevel(progress);
  const bool ok = LoadLevelFile(m_rootPath + "levels\\" + name, progress);
  // The weapon prototypes make their parts once the assets they asked for at start-up have loaded with
  // the level's.
  if (m_equipment) {
    if (progress != nullptr) progress->BeginStep(0.05f, "Load weapon resources");
    Win32::OutputDebugStringA("Loading: Load weapon resources\n");
    m_equipment->weapons.PrepareResources();
    if (progress != nullptr) progress->EndStep();
  }
  m_rules->CreateMoveEntities();
  m_rules->EnterLevel(name);
  return ok;
}

bool CSystem::LoadLevelFile(const std::string& path, CBaseProgress* progress) {
  if (!m_visual) return true;
  CBaseProgress unseen;
  CBaseProgress& p = progress ? *progress : unseen;
  // The last level's managers hold its terrain's decals: they go before the terrain does.
  ReleaseLevelManagers();
  Visual::CLevel* visual = m_visual->CreateLevel(&p);
  Visual::CEntityScene& scene = visual->GetEntityScene();
  // Light maps of the last level are no longer registered.
  if (!m_renderTextures) m_renderTextures = std::make_unique<CScnRenderTextures>();
  m_renderTextures->ClearIds();
  const uint32_t variant = m_night ? 1 : 0;
  // One stream: the version, the visual section, the entities with their states, the logic section. A
  // file that ends early or does not read is a fatal data error; nothing reads on from a shifted position.
  // A sector without a level file of its own stays an empty level, as before.
  if (!CFsFileSystem::Instance().FileExists(path)) return true;
  CFsFileInput in(path, 0);
  auto fatal = [&path]() {
    CFsFileSystem::Instance().ReportError(2, 0, path);
    return false;
  };
  if (!in.IsOpen()) return false;
  uint8_t version = 0;
  if (!in.Read(&version, 1)) return fatal();
  p.BeginStep(0.6f, "Visual Level");
  const bool visualRead = visual->Read(in, m_reference, m_farValue, variant, &p);
  p.EndStep();
  if (!visualRead) return fatal();
  p.BeginStep(0.4f, "Game Level");
  if (!m_descriptions) m_descriptions = std::make_unique<Game::CDescriptionRegistry>(m_visual->GetTemplateManager());
  m_gameLevel = std::make_unique<Game::CLevel>(*m_descriptions, scene, in, variant, version);
  p.EndStep();
  if (!m_gameLevel->IsComplete()) return fatal();
  if (version >= 1) {
    p.BeginStep(0.6f, "Logic Level");
    const bool logicRead = m_rules->GetLevel()->Read(in, path, &p);
    p.EndStep();
    if (!logicRead) return fatal();
  }
  if (const PatchGround::CWorld* terrain = m_visual->GetTerrain().GetWorld())
    Win32::OutputDebugStringA(("terrain: " + std::to_string(terrain->GetPatches().size()) + " patches\n").c_str());
  // The assets the entities ask for, then the rules' entities become changeable.
  Visual::CTemplateManager& templates = m_visual->GetTemplateManager();
  Visual::CAssetManager& assets = m_visual->GetAssetManager();
  CBaseProgress unseenAssets;
  templates.ResolvePending(assets);
  assets.LoadRequested(unseenAssets);
  templates.ResolvePending(assets);
  if (m_rules->GetLevel()) {
    std::vector<uint32_t> ids;
    m_rules->GetLevel()->CollectEntityIds(ids);
    scene.MarkLogicEntities(ids);
  }
  // "Frustums" without cameras, then three warm-up frames; only the last places the trie. The first
  // resolves the level's groups.
  visual->Update(0.0f, 4294967294u, {}, false, m_reference, m_farValue, m_renderTextures.get());
  for (uint32_t frame = 0; frame < 3; ++frame)
    visual->Update(0.0f, frame, {}, frame == 2, m_reference, m_farValue, m_renderTextures.get());
  DecodeLightMaps(*visual, progress);
  m_gameLevel->ApplyEntityStates();
  CreateLevelManagers(*visual, progress);
  // The sun of the variant's light settings: its direction lowered to height -2 and reversed, far away.
  CMatVector3 sunDirection(0.8164966f, -0.4082483f, 0.4082483f);
  if (const Visual::CLightScene* lights = visual->GetLightScene()) sunDirection = lights->GetSettings(variant).vectors[0];
  CMatVector3 d = sunDirection.Normalized();
  d.y = -2.0f;
  d = d.Normalized() * -1.0f;
  CDspLight sun;
  const float white[3] = {1.0f, 1.0f, 1.0f};
  InitPointLight(d * 500000.0f, white, sun, 5000000.0f, 1.0f, 0);
  scene.BuildShadowVolumes(true, 1, sun, 6.0f, 0.05f);
  PlaceStartCamera(*visual);
  m_visual->PrepareBuildingGroups();
  return true;
}

void CSystem::PlaceStartCamera(const Visual::CLevel& visual) {
  Game::CWorldView* world = GetWorldView();
  const Visual::CHeightfield* field = visual.GetHeightfield();
  if (!world || !field) return;
  const CMatVector3 centre(field->origin[0] + field->extent[0] * 0.5f, 0.0f, field->origin[1] + field->extent[1] * 0.5f);
  const CMatVector3 at(centre.x, field->GetHeight(centre.x, centre.z), centre.z);
  const CMatVector3 eye = at + CMatVector3(0.0f, 0.4f * field->extent[1] + 20.0f, -0.6f * field->extent[1] - 20.0f);
  CMatMatrix43 camera;
  camera.SetLookAt(at, eye, CMatVector3(0.0f, 1.0f, 0.0f));
  world->SetCamera(camera, 1.0f);
  m_camera = eye;
}

void CSystem::DecodeLightMaps(Visual::CLevel& visual, CBaseProgress* progress) {
  Visual::CLightScene* lights = visual.GetLightScene();
  if (!lights) return;
  Visual::CLightMaps& maps = lights->GetCurrentLightMaps();
  if (progress != nullptr) progress->BeginStep(0.1f, "Decoding Lightmaps");
  // Bounded: pages a worker never finishes get the default texture after 30 s, and the load goes on.
  constexpr int kPolls = 3000;
  int poll = 0;
  for (; poll < kPolls && !maps.IsDecoded(); ++poll) {
    if (progress != nullptr) progress->Advance(0.0f, true);
    CBaseThread::Sleep(10);
    m_visual->Update(0.0f, 3, {}, false, m_reference, m_farValue, m_renderTextures.get());
  }
  if (!maps.IsDecoded()) {
    const uint32_t late = maps.GiveUpPending(m_renderTextures.get());
    Win32::OutputDebugStringA(("Decoding Lightmaps: " + std::to_string(late) + " pages not decoded in time\n").c_str());
  }
  if (progress != nullptr) {
    progress->Advance(1.0f, true);
    progress->EndStep();
  }
}

void CSystem::CreateLevelManagers(Visual::CLevel& visual, CBaseProgress* progress) {
  ReleaseLevelManagers();
  PatchGround::CWorld* terrain = m_visual->GetTerrain().GetWorld();
  m_groundManager = std::make_unique<Game::Ground::CManager>(terrain, m_decalTemplates.get());
  m_waterManager = std::make_unique<Game::CWaterManager>(visual.GetWaterScene(), m_waterRules.get());
  m_moveManager = std::make_unique<Game::CMoveEffectManager>(visual.GetWaterScene(), m_moveRules.get(),
                                                             m_groundManager.get(), g_pPskMain);
  if (progress != nullptr) progress->BeginStep(0.05f, "Load dynamics");
  if (m_dynamics) m_dynamics->OnInitLevel(m_waterManager.get(), m_moveManager.get());
  if (progress != nullptr) {
    progress->EndStep();
    progress->BeginStep(0.05f, "Load combat resources");
  }
  if (m_combatResources) m_combatResources->Load();
  if (progress != nullptr) progress->EndStep();
}

void CSystem::ReleaseLevelManagers() {
  if (m_worldView) m_worldView->SetItems({});
  if (m_dynamics) m_dynamics->OnInitLevel(nullptr, nullptr);
  m_moveManager.reset();
  m_waterManager.reset();
  m_groundManager.reset();
}

void CSystem::ReleaseEffectRules() {
  // Users before what they use: the level's managers, the pooled effects, then rules and templates.
  ReleaseLevelManagers();
  m_marker.reset();
  m_combatResources.reset();
  m_dynamics.reset();
  m_moveRules.reset();
  m_waterRules.reset();
  m_decalTemplates.reset();
}

void CSystem::LoadEffectRules(const std::string& name) {
  ReleaseEffectRules();
  Visual::CTemplateManager* templates = m_visual ? &m_visual->GetTemplateManager() : nullptr;
  const PatchGround::CGroundMaterials* ground = m_visual ? &m_visual->GetTerrain().GetGroundMaterials() : nullptr;
  m_decalTemplates = std::make_unique<Game::CDynamicDecalTemplates>(ground, g_pPskMain);
  m_waterRules = std::make_unique<Game::CWaterEffectRules>(templates);
  m_moveRules = std::make_unique<Game::CMoveEffectRules>(templates, m_decalTemplates.get(), g_pPskMain);
  // Decals first: the move actions name their templates.
  auto read = [&](const std::string& path, auto& rules) {
    if (!CFsFileSystem::Instance().FileExists(path)) return;
    CFsFileInput in(path, 0);
    if (in.IsOpen()) rules.Load(in, uint32_t(std::min<uint64_t>(in.Remaining(), 0xFFFFFFFFu)));
  };
  read(m_rootPath + "configs\\" + name + "_dynamicdecals.txt", *m_decalTemplates);
  read(m_rootPath + "configs\\water\\" + name + "_effects.txt", *m_waterRules);
  read(m_rootPath + "configs\\" + name + "_moveeffects.txt", *m_moveRules);
  m_dynamics = std::make_unique<CDynamics>(templates);
  m_combatResources = std::make_unique<CCombatResources>(templates, m_decalTemplates.get());
  m_marker = std::make_unique<CWorldMarker>(CMatMatrix43(), 4, templates);
  m_marker->Activate();
  Win32::OutputDebugStringA((GetEffectRulesReport() + "\n").c_str());
}

std::string CSystem::GetEffectRulesReport() const {
  if (!m_waterRules || !m_moveRules || !m_decalTemplates) return "effects: none";
  return "effects: water conditions " + std::to_string(m_waterRules->GetConditionCount()) + " actions " +
         std::to_string(m_waterRules->GetActionCount()) + " triggers " + std::to_string(m_waterRules->GetTriggerCount()) +
         "; move conditions " + std::to_string(m_moveRules->GetConditionCount()) + " actions " +
         std::to_string(m_moveRules->GetActionCount()) + " triggers " + std::to_string(m_moveRules->GetTriggerCount()) +
         "; decal items " + std::to_string(m_decalTemplates->GetItemCount()) + " templates " +
         std::to_string(m_decalTemplates->GetTemplateCount());
}

void CSystem::UnloadLevel() {
  m_tutorial.reset();
  m_audio.StopAll();
  ReleaseLevelManagers();
  m_gameLevel.reset();
  if (m_rules) m_rules->UnloadLevel();
  // The registered light maps die with the visual level.
  if (m_renderTextures) m_renderTextures->ClearIds();
  if (m_visual) m_visual->ReleaseLevel();
}

void CSystem::InitLogicLevel() {
  if (!m_rules) return;
  m_rules->InitLevelFromWorld();
  StartLevelPresentation();
}

bool CSystem::InitLogicLevelFromSavegame(CBaseStreamIn& in) {
  if (!m_rules) return false;
  const bool ok = m_rules->InitLevelFromSavegame(in);
  StartLevelPresentation();
  return ok;
}

void CSystem::StartLevelPresentation() {
  m_tutorial.reset();
  Logic::BK::CSystemLevelInstance* level = m_rules ? m_rules->GetLevelInstance() : nullptr;
  if (!level) return;
  Logic::BK::CCombat& combat = level->GetCombat();
  for (const auto& [id, soldier] : combat.GetPlayers()) {
    const int32_t voice = soldier->GetCharacter().GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
    if (voice >= 0) m_audio.GetVoice(voice);
  }
  if (m_rules->IsTutorial()) {
    m_tutorialGame = CTutorialGameState();
    m_tutorial = std::make_unique<CTutorialScript>(combat, level->GetLogicLevel());
  }
}

bool CSystem::LoadConfig(const std::string& name, CBaseProgress* progress, int) {
  m_config = name;
  // The visual templates of the configuration come first.
  bool visuals = !m_visual || m_visual->LoadGameConfig(name, progress);
  // The entity descriptions, bound to the templates just read.
  if (m_visual) {
    m_gameLevel.reset();
    m_descriptions = std::make_unique<Game::CDescriptionRegistry>(m_visual->GetTemplateManager());
    const std::string dsc = m_rootPath + name + ".dsc";
    if (CFsFileSystem::Instance().FileExists(dsc)) {
      CFsFileInput in(dsc, 0);
      visuals = in.IsOpen() && m_descriptions->Load(in) && visuals;
    }
  }
  LoadEffectRules(name);
  if (m_rules && !m_equipment)
    m_equipment = std::make_unique<CEquipmentSet>(m_rootPath, &m_rules->GetConfig(),
                                                  m_visual ? &m_visual->GetTemplateManager() : nullptr);
  // The soldiers' animation sets over the templates just read, then their bodies, after the equipment.
  if (m_visual) {
    m_animationSets.reset();
    m_animationSets = std::make_unique<CAnimationSetTable>(m_visual->GetTemplateManager());
  }
  if (m_rules && !m_characterResources)
    m_characterResources = std::make_unique<CCharacterResources>(m_rootPath, progress, g_pPskMain);
  if (progress != nullptr) {
    progress->BeginStep(0.1f, "Config");
    Win32::OutputDebugStringA("Loading: Config\n");
    progress->Advance(1.0f, true);
    progress->EndStep();
  }
  return visuals;
}

void CSystem::Update(float seconds, float, uint32_t frame, int) {
  UpdateRules(seconds);
  // The level's managers: entities, move effects, ground, water; then the pooled effects.
  if (m_gameLevel) m_gameLevel->Update(seconds);
  if (m_moveManager) m_moveManager->Update(seconds);
  if (m_groundManager) m_groundManager->Update(seconds);
  if (m_waterManager) m_waterManager->Update(seconds);
  if (m_dynamics) m_dynamics->Update(seconds * m_timeScale);
  // The tutorial also runs in planning mode, on the frame time.
  if (m_tutorial && m_rules) {
    m_tutorialGame.playerPaused = m_paused;
    m_tutorialGame.army = &m_rules->GetArmy();
    m_tutorialGame.events = &m_audio.GetEvents();
    m_tutorial->Update(seconds, m_tutorialGame);
  }
  // The listener stands at the camera; the level's ambient sounds play around it in the visual update.
  if (CSndMain* sound = CSndMain::Get(); sound != nullptr && m_visual && m_visual->GetLevel() != nullptr) {
    CMatMatrix43 listener;
    listener.translation = m_camera;
    sound->SetListener(listener, seconds);
  }
  // The level's entities, then templates that gained instances this frame resolve, and what they asked
  // for loads, in this frame. No camera is given until a world view exists.
  // The visual update sees the main camera once a world view exists.
  std::vector<CDspViewFrustum> cameras;
  if (m_worldView) {
    m_worldView->Update(seconds * m_timeScale, seconds);
    if (CDspView* view = m_worldView->GetMainView()) cameras.push_back(view->GetFrustum());
  }
  if (m_visual) m_visual->Update(seconds, frame + 100, cameras, true, m_camera, m_farValue, m_renderTextures.get());
}

void CSystem::UpdateRules(float seconds) {
  if (!m_rules) return;
  Logic::BK::CWorld* world = m_rules->GetWorld();
  Logic::BK::CSystemLevelInstance* level = m_rules->GetLevelInstance();
  if (!level) {
    if (!world) return;
    world->Advance(seconds);
    world->GetQuests().Update(*world, nullptr, nullptr, *m_network);
    return;
  }
  // The level runs at the timer's time scale; a level start sets 0 until its first frame has run.
  SetTimeScale(CBaseTimer::Instance()->GetTimeScale());
  m_rules->Update(seconds * m_timeScale, m_paused || m_autoPaused, 0);
  if (!world) return;
  Logic::BK::CCombat& combat = level->GetCombat();
  world->GetQuests().Update(*world, level->GetLogicLevel(), &combat, *m_network);
  combat.GetDeadNames().clear();
}

void CSystem::Render(CDspPostRender* postRender, uint32_t frame) {
  Game::CWorldView* world = GetWorldView();
  if (!world) return;
  std::vector<Game::CWorldViewItem*> items;
  if (m_waterManager) items.push_back(m_waterManager.get());
  if (m_moveManager) items.push_back(m_moveManager.get());
  if (m_dynamics && HasLevel()) items.push_back(m_dynamics.get());
  if (m_marker && m_marker->IsActive() && HasLevel()) items.push_back(m_marker.get());
  world->SetItems(items);
  world->BuildRenderLists(frame);
  world->RenderPasses(postRender);
}

void CSystem::SetTimeScale(float scale) { m_timeScale = scale; }

void CSystem::ApplyGraphicsSettings(bool force) {
  // The sound settings (0 to 100) set the volumes of their sound groups.
  struct GroupSetting {
    int option;
    unsigned group;
  };
  static const GroupSetting kGroups[] = {{8, 0}, {5, 1}, {5, 2}, {6, 3}, {7, 4}};
  CSndMain* sound = CSndMain::Get();
  for (const GroupSetting& g : kGroups) {
    if (sound != nullptr && (force || m_options.changed[g.option]))
      sound->GetGroup(g.group)->SetVolume(float(m_options.values[g.option]) * 0.01f);
  }
  for (int i = 0; i < CGameOptions::kCount; ++i) {
    if (force || m_options.changed[i]) ++m_applied;
    m_options.changed[i] = false;
  }
}

Game::CWorldView* CSystem::GetWorldView() {
  if (!m_worldView && CDspMain::Get() != nullptr) {
    if (!m_renderTextures) m_renderTextures = std::make_unique<CScnRenderTextures>();
    m_worldView = std::make_unique<Game::CWorldView>(m_visual.get(), m_renderTextures.get());
  }
  return m_worldView.get();
}

CDspView* CSystem::GetMainView() {
  Game::CWorldView* world = GetWorldView();
  return world ? world->GetMainView() : nullptr;
}

}  // namespace Game::BK
