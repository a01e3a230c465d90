#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CCombatResources.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CSightCones.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/game/tactical/CSquadHighlights.h"
#include "game/game/tactical/CStrategicFogOfWar.h"
#include "game/game/tactical/CDynamics.h"
#include "game/game/tactical/CWorldMarker.h"
#include "game/game/tactical/CSystem.h"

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
#include "game/game/tactical/CAnimationSetTable.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"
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

CSystem::CFixedCamera::CFixedCamera() {
  transform.SetLookAt(CMatVector3(0.0f, 25.0f, 0.0f), CMatVector3(0.0f, 520.0f, -520.0f), CMatVector3(0.0f, 1.0f, 0.0f));
  fov = 54.0f * 3.14159265358979f / 180.0f;
}

CSystem::CSystem(const std::string& rootPath, const std::string& gameFolder, CCursor* cursor,
                 Client::CNetwork* network)
    : Game::CSystem(rootPath),
      m_gameFolder(gameFolder),
      m_cursor(cursor),
      m_network(network),
      m_audio(rootPath + "sounds\\voices\\", rootPath + "music\\"),
      m_cameraController(cursor) {}

CSystem::~CSystem() {
  if (m_sightCones) m_sightCones->Stop();
  m_combat.reset();
  m_tutorial.reset();
  // The pooled effects and the marker before the level's managers and the templates they use.
  m_marker.reset();
  m_combatResources.reset();
  m_dynamics.reset();
  m_level.reset();
  m_worldView.reset();
  // The rules' database refers to the equipment records.
  m_logic.reset();
  m_rules = nullptr;
  m_equipment.reset();
  m_animationSets.reset();
  m_characterResources.reset();
  m_highlights.reset();
  m_sightCones.reset();
  m_mouse.reset();
  m_strategicFog.reset();
}

bool CSystem::Init(int flag) {
  m_animationSets.reset();
  auto visual = std::make_unique<Visual::BK::CSystem>(m_basePath, flag != 0, g_pPskMain);
  std::unique_ptr<Logic::BK::CSystem> rules;
  if (m_network) rules = std::make_unique<Logic::BK::CSystem>(m_basePath, m_gameFolder, *m_network);
  m_bkVisual = visual.get();
  m_rules = rules.get();
  InitWithSystems(std::move(visual), std::move(rules));
  m_strategicFog = std::make_unique<CStrategicFogOfWar>();
  m_mouse = std::make_unique<CPlayerControlMouse>(m_rules ? &m_rules->GetArmy().GetSquads() : nullptr,
                                                  &m_cameraController, &m_audio, m_cursor);
  m_sightCones = std::make_unique<CSightCones>(m_mouse.get(), m_rules);
  m_highlights = std::make_unique<CSquadHighlights>(m_rules);
  return true;
}

bool CSystem::HasLevel() const { return m_rules && m_rules->GetLevel() != nullptr; }

bool CSystem::LoadLevel(const std::string& name, const CMatVector3& reference, float farValue, bool night,
                        CBaseProgress* progress) {
  if (!m_rules) return false;
  m_tutorial.reset();
  // No worker may cast into the scene the load resets or write into buffers of the level that goes.
  if (m_sightCones) m_sightCones->DiscardForUnload();
  m_night = night;
  return Game::CSystem::LoadLevel(name, reference, farValue, night ? 1 : 0, progress);
}

void CSystem::OnInitLevel(CBaseProgress* progress, const std::string& name) {
  // The rules enter a level whose buildings already stand on their solid bases.
  if (Visual::CLevel* visual = m_visual ? m_visual->GetLevel() : nullptr) PrepareLevelVisuals(*visual);
  // The weapon prototypes make their parts once the assets they asked for at start-up have loaded with
  // the level's.
  if (m_equipment) {
    if (progress != nullptr) progress->BeginStep(0.05f, "Load weapon resources");
    Win32::OutputDebugStringA("Loading: Load weapon resources\n");
    m_equipment->weapons.PrepareResources();
    if (progress != nullptr) progress->EndStep();
  }
  if (progress != nullptr) progress->BeginStep(0.05f, "Load dynamics");
  if (m_dynamics) m_dynamics->OnInitLevel(GetWaterManager(), GetMoveEffectManager());
  if (progress != nullptr) {
    progress->EndStep();
    progress->BeginStep(0.05f, "Load combat resources");
  }
  if (m_combatResources) m_combatResources->Load();
  if (progress != nullptr) progress->EndStep();
  if (m_rules) m_rules->EnterLevel(name);
}

void CSystem::OnLevelManagersReleased() {
  if (m_dynamics) m_dynamics->OnInitLevel(nullptr, nullptr);
}

void CSystem::OnLeaveLevel() {
  m_tutorial.reset();
  if (m_sightCones) m_sightCones->DiscardForUnload();
  m_audio.StopAll();
}

void CSystem::PrepareLevelVisuals(Visual::CLevel& visual) {
  if (const PatchGround::CWorld* terrain = m_visual->GetTerrain().GetWorld())
    Win32::OutputDebugStringA(("terrain: " + std::to_string(terrain->GetPatches().size()) + " patches\n").c_str());
  if (m_bkVisual) m_bkVisual->PrepareBuildingGroups();
  BuildSunShadows(visual);
  PlaceStartCamera(visual);
}

void CSystem::BuildSunShadows(Visual::CLevel& visual) {
  // The sun of the variant's light settings: its direction lowered to height -2 and reversed, far away.
  CMatVector3 sunDirection(0.8164966f, -0.4082483f, 0.4082483f);
  if (const Visual::CLightScene* lights = visual.GetLightScene())
    sunDirection = lights->GetSettings(m_night ? 1 : 0).vectors[0];
  CMatVector3 d = sunDirection.Normalized();
  d.y = -2.0f;
  d = d.Normalized() * -1.0f;
  CDspLight sun;
  const float white[3] = {1.0f, 1.0f, 1.0f};
  InitPointLight(d * 500000.0f, white, sun, 5000000.0f, 1.0f, 0);
  visual.GetEntityScene().BuildShadowVolumes(true, 1, sun, 6.0f, 0.05f);
}

void CSystem::PlaceStartCamera(const Visual::CLevel& visual) {
  const Visual::CHeightfield* field = visual.GetHeightfield();
  if (!field) return;
  const CMatVector3 centre(field->origin[0] + field->extent[0] * 0.5f, 0.0f, field->origin[1] + field->extent[1] * 0.5f);
  const CMatVector3 at(centre.x, field->GetHeight(centre.x, centre.z), centre.z);
  const CMatVector3 eye = at + CMatVector3(0.0f, 0.4f * field->extent[1] + 20.0f, -0.6f * field->extent[1] - 20.0f);
  m_fixedCamera.transform.SetLookAt(at, eye, CMatVector3(0.0f, 1.0f, 0.0f));
  m_fixedCamera.fov = 1.0f;
  if (Game::CWorldView* world = GetWorldView()) world->SetCamera(m_fixedCamera.transform, m_fixedCamera.fov);
  m_camera = eye;
}

void CSystem::SetPlayerPaused(bool paused) {
  m_playerPaused = paused;
  // Every pause shows freshly computed cones; orders append while paused.
  if (m_sightCones) m_sightCones->Clear();
  if (m_mouse && HasLevel()) m_mouse->SetPlanningState(paused ? 1 : 0);
  // What the player may act on glows while the game waits.
  if (Game::CWorldView* world = GetWorldView()) world->SetGlow(paused);
  SetPaused(paused);
}

void CSystem::TogglePause() { SetPlayerPaused(!m_playerPaused); }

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
  if (m_mouse) m_mouse->Reset();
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

bool CSystem::LoadConfig(const std::string& name, CBaseProgress* progress, int flag) {
  m_config = name;
  const bool ok = Game::CSystem::LoadConfig(name, progress, flag != 0);
  if (progress != nullptr) {
    progress->BeginStep(0.1f, "Config");
    Win32::OutputDebugStringA("Loading: Config\n");
    progress->Advance(1.0f, true);
    progress->EndStep();
  }
  return ok;
}

void CSystem::OnLoadConfig(CBaseProgress* progress) {
  if (m_rules && !m_equipment)
    m_equipment = std::make_unique<CEquipmentSet>(m_basePath, &m_rules->GetConfig(),
                                                  m_bkVisual ? &m_bkVisual->GetTemplateManager() : nullptr);
  // The soldiers' animation sets over the templates just read, then their bodies, after the equipment.
  if (m_bkVisual) {
    m_animationSets.reset();
    m_animationSets = std::make_unique<CAnimationSetTable>(m_bkVisual->GetTemplateManager());
  }
  if (m_rules && !m_characterResources)
    m_characterResources = std::make_unique<CCharacterResources>(m_basePath, progress, g_pPskMain);
  // The pooled effects, the combat resources and one started marker over the configuration's templates.
  Visual::CTemplateManager* templates = m_bkVisual ? &m_bkVisual->GetTemplateManager() : nullptr;
  m_marker.reset();
  m_combatResources.reset();
  m_dynamics = std::make_unique<CDynamics>(templates);
  m_combatResources = std::make_unique<CCombatResources>(templates, GetDynamicDecalTemplates());
  m_marker = std::make_unique<CWorldMarker>(CMatMatrix43(), 4, templates);
  m_marker->Activate();
  if (m_mouse) m_mouse->CreateMarkers(templates);
}

void CSystem::StepLogic(float, uint32_t) {
  if (!m_rules || !m_rules->GetLevelInstance()) return;
  SetTimeScale(CBaseTimer::Instance()->GetTimeScale());
}

void CSystem::StepPresentation(float scaledSeconds, float frameSeconds, uint32_t) {
  if (m_dynamics) m_dynamics->Update(scaledSeconds);
  if (!m_rules) return;
  // The tutorial also runs in planning mode, on the frame time.
  if (m_tutorial) {
    m_tutorialGame.playerPaused = m_playerPaused;
    m_tutorialGame.army = &m_rules->GetArmy();
    m_tutorialGame.events = &m_audio.GetEvents();
    m_tutorial->Update(frameSeconds, m_tutorialGame);
  }
  Logic::BK::CWorld* world = m_rules->GetWorld();
  Logic::BK::CSystemLevelInstance* level = m_rules->GetLevelInstance();
  // A level the rules have left runs on as the map until the shell leaves the combat module.
  if (!level) return StepStrategic(false, frameSeconds);
  if (!world || !m_network) return;
  Logic::BK::CCombat& combat = level->GetCombat();
  StepMouseAndSightCones(scaledSeconds, frameSeconds);
  world->GetQuests().Update(*world, level->GetLogicLevel(), &combat, *m_network);
  combat.GetDeadNames().clear();
}

void CSystem::StepStrategic(bool windowOpen, float seconds) {
  Logic::BK::CWorld* world = m_rules ? m_rules->GetWorld() : nullptr;
  if (!world || !m_network) return;
  world->Advance(windowOpen ? 0.0f : seconds);
  world->GetQuests().Update(*world, nullptr, nullptr, *m_network);
}

void CSystem::CollectWorldViewItems(std::vector<Game::CWorldViewItem*>& items) {
  if (!HasLevel()) return;
  if (m_dynamics) items.push_back(m_dynamics.get());
  if (m_marker && m_marker->IsActive()) items.push_back(m_marker.get());
  if (m_mouse && !m_playerPaused) {
    m_mouse->CollectPreviews(items);
    m_mouse->CollectMarkers(items);
  }
  if (m_sightCones && m_playerPaused) items.push_back(m_sightCones.get());
}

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

CDspView* CSystem::GetMainView() {
  Game::CWorldView* world = GetWorldView();
  return world ? world->GetMainView() : nullptr;
}

void CSystem::StepMouseAndSightCones(float scaledSeconds, float frameSeconds) {
  Logic::BK::CSystemLevelInstance* level = m_rules ? m_rules->GetLevelInstance() : nullptr;
  if (!level || !m_mouse) return;
  Logic::BK::CCombat& combat = level->GetCombat();
  std::vector<Logic::BK::CPlayer*> soldiers;
  combat.GetActivePlayers(soldiers);
  m_mouse->UpdateSeeThroughGroups(m_bkVisual, soldiers);
  static const CCombat::PlayerMap kNoVisuals;
  m_mouse->Update(m_combat ? m_combat->GetPlayers() : kNoVisuals, frameSeconds,
                  &m_cameraController.GetCamera().orbit, m_rules, m_pointerOverWorld && !m_autoPaused,
                  m_worldInput);
  if (!m_playerPaused) m_mouse->UpdateMarkers(scaledSeconds, frameSeconds);
  // What the tutorial reads of the mouse control.
  const Logic::BK::CPlayerSquad* squad = m_mouse->GetCurrentSquad();
  m_tutorialGame.hasSquad = squad != nullptr;
  m_tutorialGame.selection.clear();
  if (squad)
    for (Logic::BK::CPlayerControl* c : squad->selection.GetControls())
      if (c) m_tutorialGame.selection.push_back(&c->GetPlayer());
  m_tutorialGame.currentSoldier = m_mouse->GetCurrentSoldier() ? &m_mouse->GetCurrentSoldier()->GetPlayer() : nullptr;
  m_tutorialGame.offeredActions.clear();
  if (const CPlayerTargetContext* context = m_mouse->GetTargetContext(); context && context->IsValid())
    m_tutorialGame.offeredActions.insert(context->GetAction());
  if (!m_sightCones) return;
  m_sightCones->Collect(frameSeconds);
  if (!m_playerPaused) return;
  // While paused: the shown soldiers whose cones are due, seen by the main camera.
  std::map<int32_t, Logic::BK::CPlayer*> due;
  for (Logic::BK::CPlayer* p : soldiers) {
    if (m_combat) {
      auto it = m_combat->GetPlayers().find(p->GetId());
      if (it != m_combat->GetPlayers().end() && it->second && !it->second->IsShown()) continue;
    }
    if (m_sightCones->IsConeShown(p->GetId())) due[p->GetId()] = p;
  }
  std::vector<CMatFrustumPlane> frustum;
  if (CDspView* view = GetMainView())
    for (const CMatPlane& plane : view->GetFrustum().planes) frustum.emplace_back(plane);
  m_sightCones->PostRequests(due, frustum);
}

}  // namespace Game::BK
