/*
 * Carries one tactical level from loading to leaving and joins the rules, which hold the soldiers'
 * state, to what the player sees and hears. Init makes the long-lived helpers, OnLoadConfig the
 * resources built on the templates, OnInitLevel the combat presentation, and FinishLevel the
 * soldiers' bodies once the rules have filled the level. While a level runs, StepLogic moves the
 * camera and empties the soldiers' event lists, StepPresentation updates what is drawn, and
 * CollectWorldViewItems hands the drawable items over. The player's pause and the overlay's pause
 * are separate flags joined by "or", and m_cameraPlaced decides whether the fixed or the
 * controlled camera counts. When the rules leave a level, the same frame steps move the strategic
 * world instead.
 */
#include "game/game/tactical/CSystem.h"
#include <algorithm>
#include <cmath>
#include "engine/input/CCntrlMain.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "engine/ui/CUIDisplay.h"
#include "game/game/ground/CManager.h"
#include "game/game/tactical/CAudioShouting.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CCombatResources.h"
#include "game/game/tactical/CDynamics.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/game/tactical/CSightCones.h"
#include "game/game/tactical/CSquadHighlights.h"
#include "game/game/tactical/CStrategicFogOfWar.h"
#include "game/game/tactical/CTutorialStep.h"
#include "game/game/tactical/CVehicle.h"
#include "game/game/tactical/CWorldMarker.h"
#include "game/logic/ai/CLevelLights.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/visual/CEffect.h"
#include "game/visual/CHeightfield.h"
#include "game/visual/CLightScene.h"
#include "game/visual/terrain/CPatch.h"

#include "engine/sound/CSndMain.h"

#include "code_shared/base/CBasePath.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CBaseTimer.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/display/CDspViewParameters.h"
#include "engine/physics/CPskMain.h"
#include "engine/scene/CScnRenderTextures.h"
#include "engine/sound/CSndMain.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CEquipmentBase.h"
#include "game/game/CLevel.h"
#include "game/game/CNetwork.h"
#include "game/game/CWorldView.h"
#include "game/game/tactical/CAnimationSetTable.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CLevel.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"

namespace Game::BK {

namespace {

// Shouts by character event, searched in order.
constexpr int32_t kShoutTable[][2] = {{76, 0}, {19, 1}, {1, 2}, {9, 3},  {0, 4},
                                      {3, 5},  {75, 6}, {8, 7}, {77, 8}, {53, 9}};

// The sun's and the ambient colour of a light-scene entry.
constexpr int kSunColour = 2;
constexpr int kAmbientColour = 0;

// Terrain texture caches by quality: texture count before the screen's scaling and texture size.
constexpr int32_t kTerrainCaches[3][2] = {{19, 25}, {38, 50}, {58, 64}};

// One row for each view distance option, 0 to 2; ApplyGraphicsSettings clamps the option before it
// picks a row.
const Visual::CSystem::DrawDistances kDrawDistances[3] = {
    {1, 8.5f, 550.0f, 650.0f}, {1, 5.5f, 550.0f, 650.0f}, {1, 5.0f, 600.0f, 750.0f}};

// Adds one of the two row sets to the engine's default table. ChooseTerrainCache asks for the high
// set at level 2 alone; its lower levels and its last resort take the low one.
std::vector<PatchGround::CLodLevel> BakeTable(bool high) {
  struct Row {
    float distance, fade, factor;
  };
  // In both sets the factor falls with distance. The high set starts at 500 instead of 360 and
  // keeps the larger factor wherever both have a row, for example 0.55 against 0.23 at 800.
  static const Row kLow[] = {{360, 25, 0.9f},  {500, 25, 0.82f},  {650, 25, 0.47f},  {800, 25, 0.23f},
                             {900, 25, 0.17f}, {1050, 50, 0.12f}, {1200, 100, 0.08f}};
  static const Row kHigh[] = {{500, 25, 0.93f}, {650, 25, 0.82f},  {800, 25, 0.55f},
                              {900, 25, 0.2f},  {1050, 50, 0.15f}, {1200, 100, 0.12f}};
  std::vector<PatchGround::CLodLevel> table = PatchGround::CreateDefaultLodTable();
  if (high) {
    for (const Row& r : kHigh) PatchGround::AddLod(table, r.distance, r.fade, r.factor);
  } else {
    for (const Row& r : kLow) PatchGround::AddLod(table, r.distance, r.fade, r.factor);
  }
  return table;
}

// The number can be negative: CreateSoldiers skips such a voice, and StepLogic lets only numbers
// from CAudio::kFirstShoutingId on shout.
int32_t VoiceOf(const Logic::BK::CPlayer& soldier) {
  return soldier.GetCharacter().GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
}

}  // namespace

const char* const CGameOptions::kNames[kCount] = {
    "shader_quality", "terrain_quality", "texture_quality", "reflection_quality", "view_distance",
    "sound_volume",   "music_volume",    "speech_volume",   "interface_volume",
};

// The stored word is read as a signed number before clamping, so 0xFFFFFFFF counts as -1 and
// becomes 0 for a volume, while a view distance of 7 becomes 2. Options outside the view distance
// and the volumes pass unchanged, so whoever applies them has to cope with odd values.
int32_t CGameOptions::Sanitised(int index, uint32_t stored) {
  const int64_t value = int32_t(stored);
  auto clamp = [value](int64_t lo, int64_t hi) {
    return int32_t(value < lo ? lo : (value > hi ? hi : value));
  };
  if (index == kViewDistance) return clamp(0, 2);
  // The volumes are tested as one index range, so their indices have to stay next to each other.
  if (index >= kSoundVolume && index <= kInterfaceVolume) return clamp(0, 100);
  return int32_t(value);
}

// Looks at a point 25 above the origin from 520 up and 520 back, with an angle of 54 degrees given
// in radians. OnInitLevel replaces both placement and angle when the level has a heightfield.
CSystem::CFixedCamera::CFixedCamera() {
  transform.SetLookAt(CMatVector3(0.0f, 25.0f, 0.0f), CMatVector3(0.0f, 520.0f, -520.0f),
                      CMatVector3(0.0f, 1.0f, 0.0f));
  fov = 54.0f * 3.14159265358979f / 180.0f;
}

// The sound folders are appended to rootPath as it stands, so it has to end in a separator. A null
// network is allowed, but Init then makes no rules. The tactical options are made here and not in
// Init because OnInitLevel, TogglePause and StepLogic use them without a null check.
CSystem::CSystem(const std::string& rootPath, const std::string& gameFolder, CCursor* cursor,
                 CNetwork* network)
    : Game::CSystem(rootPath),
      m_gameFolder(gameFolder),
      m_cursor(cursor),
      m_network(network),
      m_audio(rootPath + "sounds\\voices\\", rootPath + "music\\"),
      m_cameraController(cursor),
      m_tacticalOptions(std::make_unique<CTacticalOptions>(network)) {}

CSystem::~CSystem() {
  // Backwards through what was made: the cone workers read the rules and the mouse control, so they stop
  // first; the level's presentation holds the resources, dynamics, options and audio.
  if (m_sightCones) m_sightCones->Stop();
  // Has to run while the rules still stand, because the combat is given their level instance
  // before it is freed.
  DeleteCombat();
  m_tutorial.reset();
  m_markers.clear();
  m_combatResources.reset();
  m_characterResources.reset();
  m_animationSets.reset();
  m_dynamics.reset();
  m_level.reset();
  m_worldView.reset();
  m_highlights.reset();
  m_sightCones.reset();
  m_mouse.reset();
  m_strategicFog.reset();
  // The rules' database refers to the equipment records.
  m_logic.reset();
  // A plain pointer to the rules object that Init handed to the base class, so it is cleared along
  // with it.
  m_rules = nullptr;
  m_equipment.reset();
  m_tacticalOptions.reset();
}

// Without a network there are no rules: m_rules stays null, and LoadLevel and the InitLogicLevel
// methods then do nothing. The helpers are made all the same and receive null in place of the
// rules or the squads.
bool CSystem::Init(int flag) {
  // The table was built on the template manager of the earlier visual system, so it goes before
  // another visual system is made.
  m_animationSets.reset();
  auto visual = std::make_unique<Visual::BK::CSystem>(m_basePath, flag != 0, g_pPskMain);
  std::unique_ptr<Logic::BK::CSystem> rules;
  if (m_network) rules = std::make_unique<Logic::BK::CSystem>(m_basePath, m_gameFolder, *m_network);
  // Both plain pointers are taken before the move below, which leaves the local owners empty.
  m_bkVisual = visual.get();
  m_rules = rules.get();
  InitWithSystems(std::move(visual), std::move(rules));
  if (Game::CWorldView* world = GetWorldView()) {
    world->SetRenderListMode();
    world->SetFogOffset(kFogOffset);
  }
  m_strategicFog = std::make_unique<CStrategicFogOfWar>();
  m_mouse = std::make_unique<CPlayerControlMouse>(m_rules ? &m_rules->GetArmy().GetSquads() : nullptr,
                                                  &m_cameraController, &m_audio, m_cursor);
  // The mouse control asks through this object at the time it needs the answer, so it follows
  // every later change of the flag; it must not outlive this object.
  m_mouse->SetPauseSource([this] { return m_playerPaused; });
  // The cones keep the mouse control they are given, so the mouse control is made first.
  m_sightCones = std::make_unique<CSightCones>(m_mouse.get(), m_rules);
  m_highlights = std::make_unique<CSquadHighlights>(m_rules);
  return true;
}

bool CSystem::HasLevel() const { return m_rules && m_rules->GetLevel() != nullptr; }

// Starts a load: the leftovers of the old level go first, then the base class reads the new one,
// with night passed on as 1 and day as 0. Returns false at once when there are no rules.
bool CSystem::LoadLevel(const std::string& name, const CMatVector3& reference, float farValue, bool night,
                        CBaseProgress* progress) {
  if (!m_rules) return false;
  // The script was built on the combat and the logic level of the level that goes, so it may not
  // outlive them.
  m_tutorial.reset();
  // No worker may cast into the scene the load resets or write into buffers of the level that goes.
  if (m_sightCones) m_sightCones->DiscardForUnload();
  m_night = night;
  return Game::CSystem::LoadLevel(name, reference, farValue, night ? 1 : 0, progress);
}

// FinishLevel sets m_cameraPlaced once the level is ready, and OnInitLevel and OnLeaveLevel clear
// it. In between the fixed camera stands in, so callers get a usable camera at any time.
const Game::CCamera& CSystem::GetCamera() const {
  if (m_cameraPlaced) return m_cameraController.GetCamera();
  return m_fixedCamera;
}

// Builds the frustum from the camera's placement and angle with the constant aspect and depth
// limits of the class, without asking the main view. The result is therefore the same on every
// window size and also when no frame is drawn, which StepPresentation needs because the combat
// update feeds the rules with it.
CDspViewFrustum CSystem::GameCameraFrustum() const {
  const Game::CCamera& camera = GetCamera();
  CMatMatrix43 transform;
  camera.GetViewTransform(transform);
  CMatMatrix44 projection;
  BuildPerspectiveProjection(projection, camera.fov, kGameCameraAspect, Game::CWorldView::kNear,
                             Game::CWorldView::kFar);
  CDspViewParameters parameters;
  parameters.SetProjection(projection);
  parameters.SetView(transform);
  CDspViewFrustum frustum;
  // The product is read only after both SetProjection and SetView, since it depends on the two
  // together.
  frustum.FromMatrix(parameters.viewProjection);
  return frustum;
}

// Before the camera is placed this is m_camera, which OnInitLevel sets to the fixed camera's eye
// when the level has a heightfield.
CMatVector3 CSystem::GetCameraPosition() const {
  return m_cameraPlaced ? m_cameraController.GetViewCamera().GetEyePosition() : m_camera;
}

// Can run more than once. The dynamics, combat resources, animation sets and markers are made anew
// each time, while the equipment and the character resources are kept once they exist. Without a
// visual system the template manager is null and is passed on as such.
void CSystem::OnLoadConfig(CBaseProgress* progress) {
  Visual::CTemplateManager* templates = m_bkVisual ? &m_bkVisual->GetTemplateManager() : nullptr;
  m_dynamics = std::make_unique<CDynamics>(templates);
  if (m_mouse) m_mouse->CreateMarkers(templates);
  if (m_rules && !m_equipment)
    m_equipment = std::make_unique<CEquipmentSet>(m_basePath, &m_rules->GetConfig(), templates);
  m_combatResources = std::make_unique<CCombatResources>(templates, GetDynamicDecalTemplates());
  // The soldiers' animation sets over the templates just read, then their bodies.
  if (m_bkVisual) {
    // Dropped before the new table is built; assignment alone would keep the old one alive until
    // the new one was complete.
    m_animationSets.reset();
    m_animationSets = std::make_unique<CAnimationSetTable>(m_bkVisual->GetTemplateManager());
  }
  if (m_rules && !m_characterResources)
    m_characterResources = std::make_unique<CCharacterResources>(m_basePath, progress, g_pPskMain);
  m_markers.clear();
  // One marker is kept ready. UpdateTutorialMarkers adds others when a tutorial step shows more
  // points than there are free markers.
  m_markers.push_back(std::make_unique<CWorldMarker>(CMatMatrix43(), 4, templates));
  m_markers.back()->Activate();
}

// Does nothing without a combat, so it can be called at any stage. The level instance passed on is
// null when the rules have already left the level, which is the case when StepPresentation calls
// it.
void CSystem::DeleteCombat() {
  if (!m_combat) return;
  m_combat->PrepareForDeletion(m_rules ? m_rules->GetLevelInstance() : nullptr);
  m_combat.reset();
}

// Prepares the presentation for a level whose visuals are loaded, with no soldiers in it yet. The
// order matters: the old combat goes first, dynamics and resources are ready before the new combat
// takes pointers to them, and the rules enter the level before the combat can listen to theirs.
// InitLogicLevel or its savegame twin then fills the level and calls FinishLevel.
void CSystem::OnInitLevel(CBaseProgress* progress, const std::string& name) {
  DeleteCombat();
  // Each level starts the presentation's random sequence afresh, so its draws do not depend on how
  // many the level before used up.
  CPresentationRandom::Restart();
  // Each step nests in the one before; the rules' steps nest in the last.
  auto begin = [progress](const char* label) {
    if (progress != nullptr) progress->BeginStep(0.05f, label);
    Win32::OutputDebugStringA((std::string("Loading: ") + label + "\n").c_str());
  };
  begin("Load dynamics");
  // Binds the dynamics to this level's water and move effect managers; OnLevelManagersReleased
  // takes them away again.
  if (m_dynamics) m_dynamics->OnInitLevel(GetWaterManager(), GetMoveEffectManager());
  begin("Load combat resources");
  if (m_combatResources) m_combatResources->Load();
  begin("Load weapon resources");
  // The weapon prototypes make their parts once the assets they asked for have loaded with the level's.
  if (m_equipment) m_equipment->weapons.PrepareResources();
  begin("Creating combat");
  m_combat = std::make_unique<CCombat>(m_combatResources.get(), GetGameLevel(), m_dynamics.get(),
                                       m_tacticalOptions.get(), &m_audio);
  m_combat->SetGround(GetGroundManager());
  if (m_rules) {
    // Comes before the level instance is asked for, so that the combat listens to the instance of
    // this level.
    m_rules->EnterLevel(name);
    if (Logic::BK::CSystemLevelInstance* level = m_rules->GetLevelInstance())
      level->GetCombat().AddListener(m_combat.get());
  }
  m_tacticalOptions->Reset();
  // From here until FinishLevel the fixed camera counts, since the controlled one has no soldier
  // to look at yet.
  m_cameraPlaced = false;
  // A repeatable play (a scripted one) sees each level from where a program started for it would: the
  // clicks that follow land on the same soldiers whatever levels were played before.
  uint32_t repeatable = 0;
  if (Win32::GetRepeatableSeed(&repeatable)) m_cameraController.RestartYaws();
  Visual::CLevel* visual = m_visual ? m_visual->GetLevel() : nullptr;
  if (m_bkVisual) m_bkVisual->PrepareBuildingGroups();
  PatchGround::CWorld* terrain = m_visual ? m_visual->GetTerrain().GetWorld() : nullptr;
  if (terrain) terrain->SetActorTags(1);
  if (visual) BuildSunShadows(*visual);
  if (terrain) {
    // The ground plane is x and z, with y as height, so only those two limit the camera.
    const CMatBox& bounds = terrain->GetBounds();
    m_cameraController.SetBounds(bounds.min.x, bounds.min.z, bounds.max.x, bounds.max.z);
  } else {
    m_cameraController.ResetDistance();
  }
  if (visual) {
    // Until the level starts, the fixed camera looks over the middle of the ground from its near edge.
    if (const Visual::CHeightfield* field = visual->GetHeightfield()) {
      // The middle of the ground is its origin plus half its extent; index 1 of both arrays runs
      // along z.
      const CMatVector3 centre(field->origin[0] + field->extent[0] * 0.5f, 0.0f,
                               field->origin[1] + field->extent[1] * 0.5f);
      const CMatVector3 at(centre.x, field->GetHeight(centre.x, centre.z), centre.z);
      // With a depth of 1000 the eye stands 420 above the ground at the centre and 620 back from
      // it along z. That is 120 outside the near edge, so the whole depth lies in front of the
      // camera.
      const CMatVector3 eye =
          at + CMatVector3(0.0f, 0.4f * field->extent[1] + 20.0f, -0.6f * field->extent[1] - 20.0f);
      m_fixedCamera.transform.SetLookAt(at, eye, CMatVector3(0.0f, 1.0f, 0.0f));
      m_fixedCamera.fov = 1.0f;
      if (Game::CWorldView* world = GetWorldView())
        world->SetCamera(m_fixedCamera.transform, m_fixedCamera.fov);
      // GetCameraPosition returns this until the camera is placed.
      m_camera = eye;
    }
  }
}

void CSystem::BuildSunShadows(Visual::CLevel& visual) {
  // The sun of the current light settings: its direction lowered to height -2 and reversed, far away.
  CMatVector3 sunDirection(0.8164966f, -0.4082483f, 0.4082483f);
  float colour[3] = {1.0f, 1.0f, 1.0f};
  // Without a light scene the direction and the white colour set above remain, so the level still
  // gets shadows.
  if (const Visual::CLightScene* lights = visual.GetLightScene()) {
    const Visual::CLightSettings& entry = lights->GetSettings(lights->GetVariant());
    sunDirection = entry.vectors[0];
    colour[0] = entry.colors[kSunColour].r;
    colour[1] = entry.colors[kSunColour].g;
    colour[2] = entry.colors[kSunColour].b;
  }
  // After normalising, the level part of the direction is at most 1 long. With the height forced
  // to -2 the light stands at least about 63 degrees above the horizon, so a shadow on flat ground
  // is at most half as long as its caster is tall, however low the sun. The default direction ends
  // up as about (-0.37, 0.91, -0.19), pointing from the ground to the light.
  CMatVector3 d = sunDirection.Normalized();
  d.y = -2.0f;
  d = d.Normalized() * -1.0f;
  CDspLight sun;
  // The sun is a point light 500000 units away, far enough for its rays to reach the level almost
  // parallel.
  InitPointLight(d * 500000.0f, colour, sun, 5000000.0f, 1.0f, 0);
  visual.GetEntityScene().BuildShadowVolumes(true, 1, sun, 6.0f, 0.05f);
}

// The dynamics still hold the water and move effect managers that OnInitLevel gave them, so they
// are handed nulls once those managers are released.
void CSystem::OnLevelManagersReleased() {
  if (m_dynamics) m_dynamics->OnInitLevel(nullptr, nullptr);
}

// Lets go of the level in order of dependence: first the cone workers and the mouse control, which
// look into the level, then the tutorial script and the combat. The player's pause is left as it
// is; FinishLevel clears it for the next level.
void CSystem::OnLeaveLevel() {
  if (m_network) m_network->StoreStats();
  if (m_sightCones) m_sightCones->DiscardForUnload();
  // The pointer lets go of the level's roofs it has hidden and of its soldiers while they still exist: the
  // next level's entry would otherwise touch the freed groups.
  if (m_mouse) m_mouse->Reset();
  m_tutorial.reset();
  DeleteCombat();
  m_cameraPlaced = false;
  // These are plain pointers waiting for the next collection, and what they point at may not last
  // beyond the level.
  m_extraItems.clear();
  m_audio.StopAll();
}

// Flips the player's own pause. The game runs again only if the overlay does not hold it too, so
// lifting this pause under an open overlay leaves it standing still.
void CSystem::TogglePause() {
  m_playerPaused = !m_playerPaused;
  m_tacticalOptions->StopKillCam();
  // What the player may act on glows while the game waits.
  if (Game::CWorldView* world = GetWorldView()) world->SetGlow(m_playerPaused);
  // Cones are requested during the player's pause alone, so those on show are out of date after
  // either switch.
  if (m_sightCones) m_sightCones->Clear();
  SetPaused(m_playerPaused || m_overlayPause);
}

void CSystem::ReleasePointerInput() {
  m_commandDrag = false;
  if (m_mouse) m_mouse->ReleasePointer();
}

// The result is worked out from both flags, so closing the overlay does not lift a pause the
// player has set.
void CSystem::SetOverlayPause(bool paused) {
  m_overlayPause = paused;
  SetPaused(m_playerPaused || m_overlayPause);
}

void CSystem::NewGame() {
  if (m_rules) m_rules->NewGame();
  m_overlayPause = false;
  SetPaused(m_playerPaused);
}

// Fills the level from the strategic world. OnInitLevel has to come first, as it makes the rules
// enter the level and creates the combat that FinishLevel puts the soldiers in.
void CSystem::InitLogicLevel(CBaseProgress* progress) {
  if (!m_rules) return;
  if (progress != nullptr) progress->BeginStep(0.05f, "Init logic level");
  m_rules->InitLevelFromWorld();
  FinishLevel(progress);
}

// FinishLevel runs whether or not the read succeeded; the return value tells the caller which it
// was.
bool CSystem::InitLogicLevelFromSavegame(CBaseStreamIn& in, CBaseProgress* progress) {
  if (!m_rules) return false;
  if (progress != nullptr) progress->BeginStep(0.05f, "Init logic level");
  const bool ok = m_rules->InitLevelFromSavegame(in);
  FinishLevel(progress);
  return ok;
}

// Sides 0 and 1 give 0, side 5 gives 1, and every other number, negative ones included, gives 2.
int32_t CSystem::CreationMode(int32_t side) {
  if (side == 0 || side == 1) return 0;
  return side == 5 ? 1 : 2;
}

// Asks before each step, so nothing is simulated when no body falls and the result is 0. If the
// bodies rest after 12 steps, anyFalling is asked 13 times and 12 is returned. The limit of
// kSettleSteps keeps a body that never comes to rest from holding up the loading forever.
int CSystem::SettleRagdolls(const std::function<bool()>& anyFalling, const std::function<void(float)>& step) {
  int steps = 0;
  while (steps < kSettleSteps && anyFalling()) {
    step(kSettleStep);
    ++steps;
  }
  return steps;
}

// Second half of loading, run once the rules have filled the level. Bodies are made, the dead and
// the doors settle, the assets load, and only then are the combat, the mouse control and the
// camera set going. Without a level instance the soldier and camera steps are skipped and the
// fixed camera remains.
void CSystem::FinishLevel(CBaseProgress* progress) {
  if (progress != nullptr) progress->BeginStep(0.05f, "Finish game system");
  m_playerPaused = false;
  m_tutorial.reset();
  Logic::BK::CSystemLevelInstance* level = m_rules ? m_rules->GetLevelInstance() : nullptr;
  if (level && m_rules->IsTutorial()) {
    // A fresh state, so that camera use and selections from an earlier tutorial do not count
    // towards this one.
    m_tutorialGame = CTutorialGameState();
    m_tutorial = std::make_unique<CTutorialScript>(level->GetCombat(), level->GetLogicLevel());
  }
  for (const std::unique_ptr<CWorldMarker>& marker : m_markers) marker->Activate();
  if (level && m_combat) CreateSoldiers();
  if (level && m_combat) {
    // The dead fall until they lie still.
    SettleRagdolls(
        [this] {
          for (const auto& [id, player] : m_combat->GetPlayers())
            if (player->IsFalling()) return true;
          return false;
        },
        [this](float seconds) {
          // The physics moves first, so the falling bodies updated next follow the positions of
          // this step and not of the one before.
          if (g_pPskMain) g_pPskMain->Simulate(seconds);
          for (const auto& [id, player] : m_combat->GetPlayers())
            if (player->IsFalling()) player->Update(seconds);
        });
    // Doors still turning come to rest as the dead do.
    m_combat->SettleDoors(level->GetCombat(), kSettleStep, kSettleSteps);
  }
  if (progress != nullptr) progress->BeginStep(0.05f, "Update assets");
  // Loading waits until the soldiers' bodies have been made, so that what they need can come in
  // with the rest; FinishSetUp follows when it is there.
  LoadAssets(progress, 0.1f);
  if (m_combat) m_combat->FinishSetUp();
  if (m_mouse) m_mouse->Reset();
  if (level) {
    m_cameraPlaced = true;
    // The mouse control starts on the squad at index 0.
    const Logic::BK::CPlayerSquad* squad = m_rules->GetArmy().GetSquads().GetSquadAt(0);
    // A missing squad or one without members sets no target, and the camera stays where its
    // controller has it.
    if (Logic::BK::CPlayerControl* first = squad ? squad->members.GetFirst() : nullptr)
      m_cameraController.SetTarget(first->GetPlayer().GetPosition(), false);
  }
}

// Needs both the rules' level instance and m_combat, which FinishLevel checks before the call. The
// bodies are made for the whole combat at once, and then each soldier is put into its first state.
void CSystem::CreateSoldiers() {
  Logic::BK::CCombat& combat = m_rules->GetLevelInstance()->GetCombat();
  // What the bodies are made of; the presentation draws from its own random sequence, not the rules'.
  const CPresentationRandom presentation;
  // Parts that are missing are passed as null, as happens without a visual system or without
  // equipment.
  CPlayerCreation creation;
  creation.animationSets = m_animationSets ? m_animationSets->GetSets() : nullptr;
  creation.resources = m_characterResources.get();
  creation.weapons = m_equipment ? &m_equipment->weapons : nullptr;
  creation.water = GetWaterManager();
  creation.move = GetMoveEffectManager();
  creation.moveRules = GetMoveEffectRules();
  Visual::CTemplateManager* templates = m_bkVisual ? &m_bkVisual->GetTemplateManager() : nullptr;
  creation.templates = templates;
  m_combat->CreateVisuals(combat, creation, templates);
  for (const auto& [id, soldier] : combat.GetPlayers()) {
    if (CPlayer* player = m_combat->FindPlayer(id)) {
      // Soldiers dead from the start die here with no push, and FinishLevel then steps the physics
      // until none is falling. Everyone else starts idle.
      if ((soldier->GetCharacter().flags & Logic::BK::CHARFLAG_DEAD) != 0) {
        player->OnDied(CMatVector3(0.0f, 0.0f, 0.0f), 5);
      } else {
        player->OnIdle();
      }
    }
    // The voice is asked for during loading and the result left unused; PlayShout later looks up a
    // voice by the same number and stays silent if it finds none.
    const int32_t voice = VoiceOf(*soldier);
    if (voice >= 0) m_audio.GetVoice(voice);
  }
}

// Draws only for living soldiers who are shown, so a display cannot give away one hidden by the
// fog of war. The positions are projected with the main view's matrix, and without that view
// nothing is drawn.
void CSystem::DrawFeedbackDisplays(CUIDesktop& desktop,
                                   const std::function<const CUIStyleImage*(int32_t)>& images) {
  if (!m_combat) return;
  CDspView* view = GetMainView();
  if (!view) return;
  CFeedbackDrawTarget target;
  target.desktop = &desktop;
  target.viewProjection = view->GetParameters().viewProjection;
  target.image = images;
  for (const auto& [id, player] : m_combat->GetPlayers())
    if (player && player->IsShown() && !(player->GetFlags() & CPlayer::kFlagDead))
      player->GetFeedback().Draw(target, false);
}

// The first row with the event's type wins: type 76 gives shout 0 and type 3 gives shout 5. A type
// that is not listed, such as 2, gives -1, which PlayShout skips.
int32_t CSystem::ShoutOfEvent(int32_t type) {
  for (const auto& row : kShoutTable)
    if (row[0] == type) return row[1];
  return -1;
}

// A voice says one thing at a time: while its current sound plays, the whole batch is passed over,
// and StepLogic then clears it, so old shouts do not queue up. Otherwise the events are tried in
// the order they came until one returns a positive value, and the rest are left unsaid.
void CSystem::PlayShout(int32_t voice, const CMatVector3& position,
                        const std::vector<Logic::BK::CCharacterEvent>& events) {
  CAudioShouting* shouting = m_audio.FindShouting(voice);
  if (shouting == nullptr) return;
  if (CSndSound* current = shouting->GetCurrent(); current != nullptr && current->IsPlaying()) return;
  for (const Logic::BK::CCharacterEvent& event : events) {
    const int32_t shout = ShoutOfEvent(event.type);
    if (shout >= 0 && shouting->Shout(shout, position) > 0.0f) return;
  }
}

// Runs the camera, sets the time scale and turns the soldiers' collected events into pauses and
// sounds. The camera and the events are served during the player's pause as well; only the
// tactical options stop there.
void CSystem::StepLogic(float frameSeconds, uint32_t) {
  // Grows while the game is paused too, so the selection band drawn from it keeps pulsing.
  m_totalTime += frameSeconds;
  const CKillCam& killCam = m_tacticalOptions->GetKillCam();
  SetTimeScale(killCam.IsActive() ? killCam.GetTimeScale() : 1.0f);
  TraceLogic(1);
  Logic::BK::CSystemLevelInstance* level = m_rules ? m_rules->GetLevelInstance() : nullptr;
  TraceLogic(2);
  if (!level) return;
  const Visual::CLevel* visual = m_visual ? m_visual->GetLevel() : nullptr;
  // An open overlay takes both the pointer and the keys from the camera. Without a level's
  // heightfield the controller gets null.
  m_cameraController.Update(CCntrlMain::Get(), frameSeconds, m_pointerOverWorld && !m_overlayPause,
                            m_worldInput && !m_overlayPause, visual ? visual->GetHeightfield() : nullptr);
  if (Game::CWorldView* world = GetWorldView()) world->SetFogLimit(m_cameraController.GetViewLimit());
  TraceLogic(3);
  if (m_combat) {
    TraceLogic(4);
    std::vector<CPlayer*> players;
    for (const auto& [id, player] : m_combat->GetPlayers()) players.push_back(player.get());
    // Hearing distance is measured from the point the camera looks at, not from its eye, so
    // zooming out does not by itself silence the events there.
    const CMatVector3 target = m_cameraController.GetViewCamera().target;
    for (CPlayer* player : players) {
      Logic::BK::CPlayer* soldier = player->GetLogicPlayer();
      if (soldier == nullptr) continue;
      const CMatVector3 position = soldier->GetPosition();
      std::vector<Logic::BK::CCharacterEvent>& events = player->GetCharacterEvents();
      if (!events.empty()) {
        const int32_t side = soldier->GetSide();
        // Side 0 is checked for an automatic pause, and only for soldiers under local control. All
        // other sides may shout instead, provided their voice is a shouting one; a soldier of side
        // 0 makes no shouts here.
        if (side == 0) {
          if (m_rules->GetArmy().FindLocalControl(soldier->GetId()) != nullptr) {
            const int32_t pause = m_tacticalOptions->CheckEvents(events);
            if (pause != CTacticalOptions::kNone) player->SetLastAutoPause(pause, 0.0f);
          }
        } else if (const int32_t voice = VoiceOf(*soldier); voice >= CAudio::kFirstShoutingId) {
          const CPresentationRandom presentation;
          PlayShout(voice, position, events);
        }
      }
      std::vector<int32_t>& sounds = player->GetSoundEvents();
      if (!sounds.empty() && (position - target).Length() < kSoundEventRange) {
        // Which recording of an event plays is the presentation's draw.
        const CPresentationRandom presentation;
        for (int32_t event : sounds) m_audio.GetEvents().Play(event, position);
      }
      // Cleared whether or not anything came of them, so each event is handled once, and sounds
      // out of range are dropped instead of being played later.
      events.clear();
      sounds.clear();
    }
  }
  if (m_playerPaused) return;
  TraceLogic(5);
  // Reached only while the player has not paused, so the toggle can only switch the pause on.
  if (m_tacticalOptions->Update(m_cameraController, frameSeconds)) TogglePause();
}

// Gathers what the tutorial script reads, and has to run before its Update in the same frame. The
// rules must exist. Camera counters add up over frames, while the selection and the offered
// actions are built anew each time.
void CSystem::RefreshTutorialGame() {
  // The camera's use since the last frame adds to what the tutorial counts (and resets) itself.
  CCameraController::CUsage& usage = m_cameraController.GetUsage();
  CTutorialCameraCounters& counters = m_tutorialGame.camera;
  counters.panning += usage.panTime;
  counters.rotating += usage.rotateTime;
  counters.zooming += usage.zoomTime;
  counters.resets += int(usage.resetCount);
  // The reference reaches into the camera controller, so this empties its own count. Without it
  // the same panning time would be added again every frame.
  usage = CCameraController::CUsage();
  counters.centred = m_cameraController.GetFocusSoldier();
  m_tutorialGame.playerPaused = m_playerPaused;
  m_tutorialGame.army = &m_rules->GetArmy();
  m_tutorialGame.events = &m_audio.GetEvents();
  // What the tutorial reads of the mouse control.
  if (!m_mouse) return;
  const Logic::BK::CPlayerSquad* squad = m_mouse->GetCurrentSquad();
  m_tutorialGame.hasSquad = squad != nullptr;
  m_tutorialGame.selection.clear();
  if (squad)
    for (Logic::BK::CPlayerControl* c : squad->selection.GetControls())
      if (c) m_tutorialGame.selection.push_back(&c->GetPlayer());
  m_tutorialGame.currentSoldier =
      m_mouse->GetCurrentSoldier() ? &m_mouse->GetCurrentSoldier()->GetPlayer() : nullptr;
  // Holds at most one action: that of the current target, if it is valid.
  m_tutorialGame.offeredActions.clear();
  if (const CPlayerTargetContext* context = m_mouse->GetTargetContext(); context && context->IsValid())
    m_tutorialGame.offeredActions.insert(context->GetAction());
}

// Uses the markers as a pool. All are switched off, then each point takes the first one that is
// off, and a new one is made when none is left: three points with one marker in the pool add two.
// Markers not needed stay in the pool, switched off.
void CSystem::UpdateTutorialMarkers(float scaledSeconds, float frameSeconds) {
  for (const std::unique_ptr<CWorldMarker>& marker : m_markers) marker->SetActive(false);
  std::vector<Navigation::CNavPoint> points;
  m_tutorial->CollectMarkers(m_tutorialGame, points);
  Visual::CTemplateManager* templates = m_bkVisual ? &m_bkVisual->GetTemplateManager() : nullptr;
  for (const Navigation::CNavPoint& point : points) {
    CMatMatrix43 placement;
    placement.translation = point.position;
    CWorldMarker* marker = nullptr;
    for (const std::unique_ptr<CWorldMarker>& m : m_markers)
      if (!m->IsActive()) {
        marker = m.get();
        break;
      }
    if (marker != nullptr) {
      marker->SetPlacement(placement);
      marker->SetActive(true);
      // Marker kinds other than 0 follow the scaled time and so slow down with the game; kind 0
      // keeps to the frame time.
      if (Visual::CEffect* effect = marker->GetEffect())
        effect->Update(marker->GetKind() != 0 ? scaledSeconds : frameSeconds);
    } else {
      m_markers.push_back(std::make_unique<CWorldMarker>(placement, 4, templates));
      marker = m_markers.back().get();
      marker->Activate();
    }
    // The item list takes a plain pointer. It stays valid when m_markers grows, because the vector
    // moves the owning pointers and not the markers.
    m_extraItems.push_back(marker);
  }
}

// Updates what the player sees from the state of the rules. With a level the order is tutorial,
// lights, finished cones, dynamics, mouse control, combat, new cones and highlights, and last the
// quests. Without one only the dynamics and the strategic world move on.
void CSystem::StepPresentation(float scaledSeconds, float frameSeconds, uint32_t frame) {
  if (!m_rules) return;
  Logic::BK::CSystemLevelInstance* level = m_rules->GetLevelInstance();
  TracePresentation(1);
  // A level the rules have left runs on as the map until the shell leaves the combat module.
  if (!level) {
    // The rules left the level: its soldiers are gone, so the visuals let go of them first.
    DeleteCombat();
    if (m_dynamics) m_dynamics->Update(scaledSeconds);
    return StepStrategic(false, frameSeconds);
  }
  // With the fog of war off everyone is marked as shown in every frame, before the mouse control
  // and the highlights look at it.
  if (m_combat && !m_fogOfWar) {
    TracePresentation(2);
    for (const auto& [id, player] : m_combat->GetPlayers()) player->SetShown(true);
  }
  if (m_tutorial && m_rules->IsTutorial()) {
    TracePresentation(3);
    RefreshTutorialGame();
    m_tutorial->Update(frameSeconds, m_tutorialGame);
    UpdateTutorialMarkers(scaledSeconds, frameSeconds);
  }
  if (m_visual && m_visual->GetLevel()) {
    TracePresentation(4);
    UpdateRulesLights();
  }
  TracePresentation(5);
  // Takes in cone work asked for in earlier frames; UpdateSightConesAndHighlights posts the new
  // requests further down.
  if (m_sightCones) m_sightCones->Collect(frameSeconds);
  if (m_dynamics) m_dynamics->Update(scaledSeconds);
  // While the kill camera runs, the mouse control gets neither the pointer nor the world keys, so
  // a click made during it gives no order.
  const bool killCam = m_tacticalOptions->GetKillCam().IsActive();
  if (m_mouse) {
    std::vector<Logic::BK::CPlayer*> own;
    for (Logic::BK::CPlayerControlLocal* control : m_rules->GetArmy().GetLocalControls())
      own.push_back(&control->GetPlayer());
    TracePresentation(6);
    m_mouse->UpdateSeeThroughGroups(m_bkVisual, own);
    if (m_combat) {
      TracePresentation(7);
      // The pointer's ray through the picture as it is drawn: the back buffer's size, the camera's angle.
      // Left at its defaults, a click on a soldier's body or the ground picks another place on any other
      // screen size.
      int width = 0, height = 0;
      if (CDspMain* display = CDspMain::Get()) display->GetBackBufferSize(&width, &height);
      if (width > 0 && height > 0) {
        CCursorProjection& projection = m_mouse->GetProjection();
        projection.width = float(width);
        projection.height = float(height);
        projection.angle = CCameraController::kFieldOfView;
      }
      m_mouse->Update(m_combat->GetPlayers(), frameSeconds, &m_cameraController.GetViewCamera(), m_rules,
                      m_pointerOverWorld && !m_overlayPause && !killCam, m_worldInput && !killCam);
    }
    // Markers stand still while the player has paused, and CollectWorldViewItems leaves them out
    // for the same time.
    if (!m_playerPaused) {
      TracePresentation(8);
      m_mouse->UpdateMarkers(scaledSeconds, frameSeconds);
    }
  }
  if (m_combat) {
    TracePresentation(9);
    const CPresentationRandom presentation;
    // Who is in view feeds the rules (how often the bodies follow the pose, the perception range), so it
    // comes from the game camera alone: never from a drawn view, whose viewport, fog and water reflection
    // depend on whether and where the frame is drawn.
    const CDspViewFrustum frustum = GameCameraFrustum();
    m_combat->Update(m_mouse.get(), m_rules, scaledSeconds, frameSeconds, &frustum, nullptr, frame,
                     GetCameraPosition());
  }
  TracePresentation(10);
  UpdateSightConesAndHighlights();
  Logic::BK::CWorld* world = m_rules->GetWorld();
  // The quests need both the world and the network; without either the frame ends here.
  if (!world || !m_network) return;
  TracePresentation(11);
  Logic::BK::CCombat& combat = level->GetCombat();
  // The quests see the level's dead once: the names go with this update.
  world->GetQuests().Update(*world, level->GetLogicLevel(), &combat, *m_network);
  combat.GetDeadNames().clear();
}

// Rebuilds the rules' lights from the lamps of the visual level, each taken at the current game
// time, so that a lamp which changes over time is the same for the rules as on the screen.
void CSystem::UpdateRulesLights() {
  Logic::BK::CSystemLevelInstance* level = m_rules->GetLevelInstance();
  const Visual::CLevel* visual = m_visual->GetLevel();
  if (!level || !visual || !level->GetCombat().HasLightSampler()) return;
  Logic::BK::CLevelLights& lights = level->GetCombat().GetLightSampler();
  // Emptied before the light scene is looked for, so a level without one does not keep the lamps
  // of an earlier call.
  lights.Clear();
  const Visual::CLightScene* scene = visual->GetLightScene();
  if (!scene) return;
  const Game::CWorldView* world = m_worldView.get();
  const float time = world ? world->GetGameTime() : 0.0f;
  for (const auto& [name, lamp] : scene->GetLamps()) {
    // A lamp without a parameter is left out.
    if (!lamp || !lamp->parameter) continue;
    CDspSpotLight spot;
    lamp->ToSpotLight(spot, time);
    Logic::BK::CLevelLight record;
    record.position = spot.position;
    record.direction = spot.direction;
    record.coneAngle = spot.cone;
    record.softness = spot.softEdge;
    record.range = spot.range;
    lights.AddLight(record);
  }
  const Visual::CLightSettings& entry = scene->GetSettings(scene->GetVariant());
  const CMatColor& sun = entry.colors[kSunColour];
  const CMatColor& ambient = entry.colors[kAmbientColour];
  lights.m_sunDirection = entry.vectors[0].Normalized();
  // The rules get brightness as the plain mean of the three channels: a sun of (1.0, 0.8, 0.6)
  // counts as 0.8. The ambient light is treated the same way.
  lights.m_sunIntensity = (sun.r + sun.g + sun.b) / 3.0f;
  lights.m_ambient = (ambient.r + ambient.g + ambient.b) / 3.0f;
}

// Picks the soldiers whose cones and highlights may be shown. Cones are requested only during the
// player's pause, while the highlights are updated in both states and told which one it is.
void CSystem::UpdateSightConesAndHighlights() {
  Logic::BK::CSystemLevelInstance* level = m_rules->GetLevelInstance();
  if (!level) return;
  std::vector<Logic::BK::CPlayer*> active;
  level->GetCombat().GetActivePlayers(active);
  std::map<int32_t, Logic::BK::CPlayer*> byId;
  for (Logic::BK::CPlayer* soldier : active) {
    if (soldier == nullptr) continue;
    const int32_t id = soldier->GetId();
    // During the pause a soldier whose body is not shown is left out, so neither a cone nor a
    // highlight reveals him. One without a body is kept, as is everyone while the game runs.
    if (m_playerPaused && m_combat) {
      const CPlayer* visual = m_combat->FindPlayer(id);
      if (visual && !visual->IsShown()) continue;
    }
    byId[id] = soldier;
  }
  if (m_playerPaused && m_sightCones) {
    std::map<int32_t, Logic::BK::CPlayer*> shown;
    for (const auto& [id, soldier] : byId)
      if (m_sightCones->IsConeShown(soldier)) shown[id] = soldier;
    // Taken from the drawn view, unlike the frustum that feeds the rules, since the cones are only
    // a matter of the picture. Without a main view the list stays empty.
    std::vector<CMatFrustumPlane> frustum;
    if (CDspView* view = GetMainView())
      for (const CMatPlane& plane : view->GetFrustum().planes) frustum.emplace_back(plane);
    m_sightCones->PostRequests(shown, frustum);
  }
  if (m_highlights && m_combat)
    m_highlights->Update(m_combat->GetPlayers(), byId, m_mouse ? m_mouse->GetCurrentCharacterId() : -1,
                         m_playerPaused);
}

// An open window stops the world's clock by advancing it by 0 seconds, but the quests are still
// updated. They get null for the level and the combat because none is running.
void CSystem::StepStrategic(bool windowOpen, float seconds) {
  Logic::BK::CWorld* world = m_rules ? m_rules->GetWorld() : nullptr;
  if (!world || !m_network) return;
  world->Advance(windowOpen ? 0.0f : seconds);
  world->GetQuests().Update(*world, nullptr, nullptr, *m_network);
}

// Gives out plain pointers, so the owners must keep the items alive for as long as the list is
// used.
void CSystem::CollectWorldViewItems(std::vector<Game::CWorldViewItem*>& items) {
  if (!HasLevel()) {
    m_extraItems.clear();
    return;
  }
  if (m_combat) m_combat->CollectItems(items);
  if (m_sightCones) items.push_back(m_sightCones.get());
  if (m_dynamics) items.push_back(m_dynamics.get());
  items.insert(items.end(), m_extraItems.begin(), m_extraItems.end());
  // Extra items count for one collection only: whoever wants an item drawn again has to add it
  // again.
  m_extraItems.clear();
  if (!m_playerPaused && m_mouse) {
    m_mouse->CollectPreviews(items);
    m_mouse->CollectMarkers(items);
  }
}

// Ownership stays with the caller, and each item must live until the next collection. Nulls are
// dropped here, because the collection copies the list without looking.
void CSystem::AddWorldViewItems(const std::vector<Game::CWorldViewItem*>& items) {
  for (Game::CWorldViewItem* item : items)
    if (item != nullptr) m_extraItems.push_back(item);
}

// The colours are packed words with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The
// preview colour, the one at index 1, is unpacked to the range 0 to 1 without its top byte:
// 0x00FF8000 becomes about (1.0, 0.5, 0.0).
void CSystem::SetColors(const uint32_t (&colors)[4]) {
  auto rgb = [](uint32_t c) {
    return CMatVector3(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                       float(c & 0xFF) / 255.0f);
  };
  // The cones take the packed words, whose channels they double.
  for (int i = 0; i < 4; ++i) {
    m_colors[i] = colors[i];
    if (m_sightCones) m_sightCones->SetColor(colors[i], i);
  }
  if (m_mouse) m_mouse->SetPreviewColor(rgb(colors[1]));
}

// A pale green that pulses about every 2.1 seconds. The sine is brought to v between 0 and 120;
// red and blue are v + 120, green stays 255. The alpha v / 3 - 56 is negative and wraps in its
// byte to between 200 and 240. At time 0 v is 60, which gives alpha 220, red and blue 180, and so
// 0xDCB4FFB4.
uint32_t CSystem::BandColor(float totalTime) {
  const uint32_t v = uint32_t(uint8_t((std::sin(3.0f * totalTime) + 1.0f) * 0.5f * 120.0f));
  const uint32_t alpha = uint32_t(int32_t(v / 3) - 56) & 0xFFu;
  return (alpha << 24) | ((v + 120) << 16) | (255u << 8) | (v + 120);
}

void CSystem::DrawInterfaceOverlay(CUIDisplay& display) {
  if (m_mouse && m_mouse->IsBandActive()) DrawBand(display, m_mouse->GetBandRect(), BandColor(m_totalTime));
}

// The corners go once round the rectangle, and the remainder by 4 joins the last to the first.
// Coordinates are cut to whole 16-bit pixels.
void CSystem::DrawBand(CUIDisplay& display, const CMatRect& band, uint32_t colour) {
  auto vertex = [colour](float x, float y) { return CUILineVertex{int16_t(x), int16_t(y), colour}; };
  const CUILineVertex corners[4] = {vertex(band.left, band.top), vertex(band.right, band.top),
                                    vertex(band.right, band.bottom), vertex(band.left, band.bottom)};
  for (int i = 0; i < 4; ++i) display.DrawLine(corners[i], corners[(i + 1) % 4], CUIPoint{}, 0);
}

// Adds to the list without emptying it. Player squads and locations of side 0 each give one
// circle, and an object without perception still gets one with kRevealMargin as its radius.
void CSystem::CollectRevealCircles(std::vector<CRevealCircle>& out) const {
  Logic::BK::CWorld* world = m_rules ? m_rules->GetWorld() : nullptr;
  if (!world) return;
  auto add = [&out](const Logic::BK::CWorldObject& object) {
    const Logic::BK::CWorldPerception* perception = object.GetPerception();
    const float radius = (perception ? perception->radius : 0.0f) + kRevealMargin;
    out.push_back(CRevealCircle{object.position.x, object.position.y, radius});
  };
  for (const auto& squad : world->GetTroops().GetPlayerSquads())
    if (squad) add(*squad);
  for (const auto& location : world->GetWorldMap().GetLocations().GetAll())
    if (location && location->side == 0) add(*location);
}

// The fog is updated even when no circle was found, because it also has to grow back.
void CSystem::UpdateStrategicFogOfWar() {
  Logic::BK::CWorld* world = m_rules ? m_rules->GetWorld() : nullptr;
  if (!world || !m_strategicFog) return;
  std::vector<CRevealCircle> circles;
  CollectRevealCircles(circles);
  m_strategicFog->Update(circles, world->GetMapSize());
}

// The factor 0.625 is 10 / 16, so r is 1 on a 16:10 screen and anything narrower is held at 1. A
// 1920 by 1080 screen gives r = 1.111 and a scale of about 1.065. A height of 0, as without a
// display, gives 1.
float CSystem::TerrainCacheScale(int width, int height) {
  const float r = height > 0 ? float(width) / float(height) * 0.625f : 1.0f;
  return (std::max(1.0f, r) - 1.0f) * 0.5882353f + 1.0f;
}

// Offers the wanted quality and then each lower one until an offer is accepted, and returns the
// level that was. Quality 2 at 1920 by 1080 offers 62 textures of size 64, then 41 of size 50,
// then 21 of size 25. Values outside 0 to 2 are clamped first.
int32_t CSystem::ChooseTerrainCache(int32_t quality, int width, int height,
                                    const std::function<bool(const PatchGround::CBakeSettings&)>& offer) {
  // Screens wider than 16:10 get a proportionally larger cache.
  const float f = TerrainCacheScale(width, height);
  int32_t tried = std::clamp(quality, 0, 2);
  for (int32_t level = tried; level >= 0; --level) {
    tried = level;
    if (offer(PatchGround::CBakeSettings(int32_t(std::ceil(float(kTerrainCaches[level][0]) * f)),
                                         kTerrainCaches[level][1], BakeTable(level == 2))))
      return tried;
  }
  // When every level is refused, a still smaller cache is offered: 11 textures of size 12 at 1920
  // by 1080. Its answer is not looked at, and the level returned is then 0.
  offer(PatchGround::CBakeSettings(int32_t(f * 11.0f), 12, BakeTable(false)));
  return tried;
}

// The name is kept whether or not the load succeeds; the result is the base class's.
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

// Passes on the options marked as changed, or all of them with force, and then clears the marks.
// Terrain quality and view distance are written back, so the stored options show what is in use
// and not what was asked for.
void CSystem::ApplyGraphicsSettings(bool force) {
  const int32_t* v = m_options.values;
  const bool* changed = m_options.changed;
  if (force || changed[CGameOptions::kShaderQuality] || changed[CGameOptions::kReflectionQuality]) {
    // Reflection quality 0 and 1 pass as they are and any other value counts as 2. The shader
    // quality is reduced to on or off.
    const int32_t r = v[CGameOptions::kReflectionQuality];
    if (Game::CWorldView* world = GetWorldView())
      world->SetReflectionQuality(v[CGameOptions::kShaderQuality] != 0 ? 1 : 0,
                                  r == 0 ? 0u : (r == 1 ? 1u : 2u));
  }
  if ((force || changed[CGameOptions::kTerrainQuality]) && m_visual) {
    int width = 0, height = 0;
    // Without a display both sizes stay 0, which TerrainCacheScale answers with a scale of 1.
    if (CDspMain* display = CDspMain::Get()) display->GetBackBufferSize(&width, &height);
    m_options.values[CGameOptions::kTerrainQuality] = ChooseTerrainCache(
        v[CGameOptions::kTerrainQuality], width, height, [this](const PatchGround::CBakeSettings& settings) {
          return m_visual->SetTerrainTextureQuality(settings);
        });
  }
  if (force || changed[CGameOptions::kViewDistance]) {
    // Clamped before use because it picks a row of kDrawDistances. The view limits that follow are
    // 700, 950 and 1200.
    const int32_t distance = std::clamp(v[CGameOptions::kViewDistance], 0, 2);
    m_options.values[CGameOptions::kViewDistance] = distance;
    m_cameraController.SetBaseViewLimit(float(distance) * 250.0f + 700.0f);
    if (m_visual) m_visual->SetDrawDistances(kDrawDistances[distance]);
  }
  // Only a texture quality of 1 gives a bias of 0; every other value gives 1.
  if ((force || changed[CGameOptions::kTextureQuality]) && m_visual)
    m_visual->GetAssetManager().SetResourceTextureBias(v[CGameOptions::kTextureQuality] != 1 ? 1 : 0);
  // The sound settings (0 to 100) set the volumes of their sound groups.
  struct GroupSetting {
    int option;
    unsigned group;
  };
  // The sound volume drives two groups, 1 and 2, so its one option has two rows.
  static const GroupSetting kGroups[] = {{CGameOptions::kInterfaceVolume, 0},
                                         {CGameOptions::kSoundVolume, 1},
                                         {CGameOptions::kSoundVolume, 2},
                                         {CGameOptions::kMusicVolume, 3},
                                         {CGameOptions::kSpeechVolume, 4}};
  CSndMain* sound = CSndMain::Get();
  for (const GroupSetting& g : kGroups) {
    if (sound != nullptr && (force || changed[g.option])) {
      // A value of 75 becomes a volume of 0.75. The clamped number is used here only and not
      // written back.
      const int32_t volume = std::clamp(v[g.option], 0, 100);
      sound->GetGroup(g.group)->SetVolume(float(volume) * 0.01f);
    }
  }
  // Runs last, since every block above still reads the marks. With force m_applied rises by
  // kCount, otherwise by the number of changed options.
  for (int i = 0; i < CGameOptions::kCount; ++i) {
    if (force || m_options.changed[i]) ++m_applied;
    m_options.changed[i] = false;
  }
}

// Null without a world view, so callers check the result before they use it.
CDspView* CSystem::GetMainView() {
  Game::CWorldView* world = GetWorldView();
  return world ? world->GetMainView() : nullptr;
}

}  // namespace Game::BK
