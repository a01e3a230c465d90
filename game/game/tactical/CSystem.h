// The game presentation as far as the shell drives it: the game system with its options record, its
// main view, its audio and music, the configuration load and the per-frame update and render.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatRect.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspViewFrustum.h"
#include "game/game/CSystem.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CGameOptions.h"
#include "game/game/tactical/CTacticalOptions.h"
#include "game/game/tactical/CTutorialGame.h"

class CBaseProgress;
class CUIDisplay;
class CUIDesktop;
struct CUIStyleImage;
class CBaseStreamIn;
class CDspPostRender;
class CDspView;
class CScnRenderTextures;

namespace Visual {
class CLevel;
}
namespace PatchGround {
struct CBakeSettings;
}

namespace Logic::BK {
class CPlayer;
class CSystem;
struct CCharacterEvent;
}  // namespace Logic::BK

namespace Game::BK {

class CNetwork;
class CAnimationSetTable;
class CCharacterResources;
class CCombat;
class CPlayerControlMouse;
class CSightCones;
class CSquadHighlights;
class CStrategicFogOfWar;
class CCombatResources;
class CDynamics;
class CEquipmentSet;
class CPlayer;
class CTutorialScript;
class CWorldMarker;
struct CRevealCircle;
}  // namespace Game::BK

namespace Game {
class CDescriptionRegistry;
class CLevel;
class CWorldView;
}  // namespace Game

namespace Visual::BK {
class CSystem;
}

namespace Game::BK {

class CCursor;

class CSystem : public Game::CSystem {
 public:
  // Until a level places the tactical camera: from (0, 520, -520) towards (0, 25, 0), 54 degrees wide.
  class CFixedCamera : public Game::CCamera {
   public:
    CFixedCamera();
    void GetViewTransform(CMatMatrix43& out) const override { out = transform; }
    CMatMatrix43 transform;
  };

  // Where soldiers' reports of these kinds are heard: closer than this to the camera's target.
  static constexpr float kSoundEventRange = 600.0f;
  static constexpr float kFogOffset = 160.0f;
  // The dead settle in steps of this many seconds, at most kSettleSteps of them.
  static constexpr float kSettleStep = 0.1f;
  static constexpr int kSettleSteps = 200;
  static constexpr float kRevealMargin = 80.0f;

  CSystem(const std::string& rootPath, const std::string& gameFolder, CCursor* cursor, CNetwork* network);
  ~CSystem() override;

  // The game's visual system and the rules root, then the strategic fog, the mouse control, the sight
  // cones and the squad highlights.
  bool Init(int flag) override;
  // The pooled effects, the move markers, the equipment texts (the rules' item descriptions), the combat
  // resources, the animation sets, the bodies and one started marker.
  void OnLoadConfig(CBaseProgress* progress) override;
  // The level's presentation is made, the rules enter the level, the sun's shadow volumes are built and
  // the camera is bounded by the terrain. The steps begun here stay open for the rules' steps.
  void OnInitLevel(CBaseProgress* progress, const std::string& name) override;
  // Statistics are stored; the cones, the tutorial, the level's presentation and every sound stop.
  void OnLeaveLevel() override;
  void StepLogic(float frameSeconds, uint32_t frame) override;
  void StepPresentation(float scaledSeconds, float frameSeconds, uint32_t frame) override;
  void CollectWorldViewItems(std::vector<Game::CWorldViewItem*>& items) override;
  void OnLevelManagersReleased() override;
  // The tactical camera once a level has started; the fixed camera before.
  const Game::CCamera& GetCamera() const override;
  // On the map: the world advances by the time (0 while a window is open) and the quests update.
  void StepStrategic(bool windowOpen, float seconds);

  // Variant 1 at night. False after the fatal data error a cut or unreadable file reports; a name
  // without a level file loads an empty level.
  bool LoadLevel(const std::string& name, const CMatVector3& reference, float farValue, bool night,
                 CBaseProgress* progress);
  bool HasLevel() const;
  // The rules fill the level from the world (or the savegame), then the presentation finishes it.
  void InitLogicLevel(CBaseProgress* progress = nullptr);
  // False when the level state does not read in full.
  bool InitLogicLevelFromSavegame(CBaseStreamIn& in, CBaseProgress* progress = nullptr);
  // Every rules soldier gets its visual, the dead settle, the vehicles appear, the assets load and the
  // camera goes to the current squad's first member.
  void FinishLevel(CBaseProgress* progress);
  // The rules start a new game; no overlay pauses it any more.
  void NewGame();

  Logic::BK::CSystem* GetRules() const { return m_rules; }
  Visual::BK::CSystem* GetVisual() const { return m_bkVisual; }
  CAnimationSetTable* GetAnimationSets() const { return m_animationSets.get(); }
  CCharacterResources* GetCharacterResources() const { return m_characterResources.get(); }
  CEquipmentSet* GetEquipment() const { return m_equipment.get(); }
  CDynamics* GetDynamics() const { return m_dynamics.get(); }
  CCombatResources* GetCombatResources() const { return m_combatResources.get(); }
  // The first marker of the configuration.
  CWorldMarker* GetMarker() const { return m_markers.empty() ? nullptr : m_markers.front().get(); }
  const std::vector<std::unique_ptr<CWorldMarker>>& GetMarkers() const { return m_markers; }
  // The tutorial of a level started while the rules' tutorial flag is set; null otherwise.
  CTutorialScript* GetTutorial() const { return m_tutorial.get(); }
  // What the tutorial reads of the camera, the pause and the mouse control.
  CTutorialGameState& GetTutorialGame() { return m_tutorialGame; }
  bool IsNight() const { return m_night; }
  // Queued automatic pauses wait again for their delay.
  void ClearAutoPause() { m_tacticalOptions->Reset(); }
  // Switches an automatic pause kind on or off (kinds 0 to 21).
  void SetAutoPause(int32_t index, bool on) { m_tacticalOptions->SetAutoPause(index, on); }
  // The player's pause (planning mode): glow, cones, planning state and the game's pause follow it, and
  // a running kill camera stops.
  void TogglePause();
  void SetPlayerPaused(bool paused) {
    if (paused != m_playerPaused) TogglePause();
  }
  // The interface's windows that stop the game while they are open.
  void SetOverlayPause(bool paused);
  bool IsOverlayPaused() const { return m_overlayPause; }
  // Applies the stored settings (all of them when forced, else the changed ones).
  void ApplyGraphicsSettings(bool force);
  // Draws the mouse control's rubber band into the interface.
  void DrawInterfaceOverlay(CUIDisplay& display);
  // The four edges of a band in one colour.
  static void DrawBand(CUIDisplay& display, const CMatRect& band, uint32_t colour);
  // The band's colour at the given total time, A8R8G8B8.
  static uint32_t BandColor(float totalTime);
  // Four A8R8G8B8 colours: own, own highlighted, hostile, hostile highlighted (cones and previews).
  void SetColors(const uint32_t (&colors)[4]);
  const uint32_t (&GetColors() const)[4] { return m_colors; }
  // Items drawn for one frame only (the HUD's).
  void AddWorldViewItems(const std::vector<Game::CWorldViewItem*>& items);
  // Every drawn frame: the strategic map's fog clears around the player's troops and own map objects.
  void UpdateStrategicFogOfWar();
  // The reveal circles of the rules' world, troops first.
  void CollectRevealCircles(std::vector<CRevealCircle>& out) const;

  CGameOptions& GetOptions() { return m_options; }
  CAudio& GetAudio() { return m_audio; }
  CNetwork* GetNetwork() const { return m_network; }
  CCameraController& GetCameraController() { return m_cameraController; }
  CTacticalOptions& GetTacticalOptions() { return *m_tacticalOptions; }
  CCombat* GetCombat() const { return m_combat.get(); }
  // Over the finished world image, under the interface's windows: every shown soldier's feedback display,
  // with images of the template library by id.
  void DrawFeedbackDisplays(CUIDesktop& desktop, const std::function<const CUIStyleImage*(int32_t)>& images);
  CPlayerControlMouse* GetMouseControl() const { return m_mouse.get(); }
  CSightCones* GetSightCones() const { return m_sightCones.get(); }
  CSquadHighlights* GetSquadHighlights() const { return m_highlights.get(); }
  CStrategicFogOfWar* GetStrategicFogOfWar() const { return m_strategicFog.get(); }
  // The world view's main view, which the shell clears when no world is drawn; made on first use.
  CDspView* GetMainView();
  // The eye of the camera drawn (world units); the sound listener follows it each frame.
  CMatVector3 GetCameraPosition() const;
  // The game camera's view volume at a fixed screen shape and depth range, the same drawn or not.
  static constexpr float kGameCameraAspect = 4.0f / 3.0f;
  CDspViewFrustum GameCameraFrustum() const;
  // Places the fixed camera's eye (used until a level starts the tactical camera).
  void SetCameraPosition(const CMatVector3& position) {
    m_camera = position;
    m_fixedCamera.transform.translation = position;
  }
  bool IsCommandDrag() const { return m_commandDrag; }
  // A command line sets it while a planned command is dragged on it.
  void SetCommandDrag(bool dragging) { m_commandDrag = dragging; }
  // When a window opens over the world: the command drag ends and the mouse control lets go of the pointer.
  void ReleasePointerInput();
  bool IsPlayerPaused() const { return m_playerPaused; }
  float GetTotalTime() const { return m_totalTime; }
  const std::string& GetConfigName() const { return m_config; }
  int GetAppliedCount() const { return m_applied; }
  void SetPointerOverWorld(bool over, bool worldInput) {
    m_pointerOverWorld = over;
    m_worldInput = worldInput;
  }
  // Whether soldiers the player's side does not know of stay hidden.
  void SetFogOfWar(bool on) { m_fogOfWar = on; }
  // The configuration load of the shell: the base's with the hook.
  bool LoadConfig(const std::string& name, CBaseProgress* progress, int flag);

  // The terrain texture cache's size factor for a back buffer.
  static float TerrainCacheScale(int width, int height);
  // Offers caches from the quality down to 0, then the smallest; answers the quality tried last.
  static int32_t ChooseTerrainCache(int32_t quality, int width, int height,
                                    const std::function<bool(const PatchGround::CBakeSettings&)>& offer);
  // How a soldier's visual starts by its side: 0 shown (own and allied), 1 marked (neutral), 2 unknown.
  static int32_t CreationMode(int32_t side);
  // The shout a character event calls for, -1 for none.
  static int32_t ShoutOfEvent(int32_t type);
  // Runs step while anyFalling answers true, at most kSettleSteps times; answers the steps run.
  static int SettleRagdolls(const std::function<bool()>& anyFalling, const std::function<void(float)>& step);

  // The numbers of the frame steps' stages as they ran, each step's in its own list; kept only while a
  // trace is set (null by default), so that their order can be checked against the running game.
  struct CStepTrace {
    std::vector<int> logic;
    std::vector<int> presentation;
  };
  void SetStepTrace(CStepTrace* trace) { m_stepTrace = trace; }

 private:
  void BuildSunShadows(Visual::CLevel& visual);
  // After the rules entered a level: a visual for every soldier and the voices.
  void CreateSoldiers();
  // The combat presentation stops listening and goes while the rules level it hears may still exist.
  void DeleteCombat();
  // The level's lamps, sun and ambient as the rules' perception reads them.
  void UpdateRulesLights();
  void UpdateSightConesAndHighlights();
  // The first shout of the events the soldier's voice plays; nothing while it still plays.
  void PlayShout(int32_t voice, const CMatVector3& position,
                 const std::vector<Logic::BK::CCharacterEvent>& events);
  void UpdateTutorialMarkers(float scaledSeconds, float frameSeconds);
  void RefreshTutorialGame();
  void TraceLogic(int stage) {
    if (m_stepTrace) m_stepTrace->logic.push_back(stage);
  }
  void TracePresentation(int stage) {
    if (m_stepTrace) m_stepTrace->presentation.push_back(stage);
  }

  std::string m_gameFolder;
  CCursor* m_cursor;
  CNetwork* m_network;
  Visual::BK::CSystem* m_bkVisual = nullptr;  // the base's visual system
  Logic::BK::CSystem* m_rules = nullptr;      // the base's rules root
  CGameOptions m_options;
  CAudio m_audio;
  CFixedCamera m_fixedCamera;
  CCameraController m_cameraController;
  bool m_cameraPlaced = false;  // the tactical camera is drawn from
  CMatVector3 m_camera{};
  std::unique_ptr<CTacticalOptions> m_tacticalOptions;
  std::unique_ptr<CStrategicFogOfWar> m_strategicFog;
  std::unique_ptr<CPlayerControlMouse> m_mouse;
  // Its workers read the rules and the mouse control: stopped before anything else goes.
  std::unique_ptr<CSightCones> m_sightCones;
  std::unique_ptr<CSquadHighlights> m_highlights;
  bool m_commandDrag = false;
  bool m_playerPaused = false;
  bool m_overlayPause = false;
  bool m_pointerOverWorld = true;
  bool m_worldInput = true;
  bool m_fogOfWar = false;
  float m_totalTime = 0.0f;
  std::string m_config;
  int m_applied = 0;
  bool m_night = false;
  uint32_t m_colors[4] = {};
  std::vector<Game::CWorldViewItem*> m_extraItems;
  std::unique_ptr<CEquipmentSet> m_equipment;  // outlives the rules, whose database refers to its records
  CTutorialGameState m_tutorialGame;
  std::unique_ptr<CTutorialScript> m_tutorial;  // reads the rules' level: goes before it
  // Before the visual system's templates go, their instances go.
  std::unique_ptr<CAnimationSetTable> m_animationSets;
  std::unique_ptr<CCharacterResources> m_characterResources;
  std::unique_ptr<CDynamics> m_dynamics;
  std::unique_ptr<CCombatResources> m_combatResources;
  // Refers to the resources, dynamics, options and audio: goes before them.
  std::unique_ptr<CCombat> m_combat;
  std::vector<std::unique_ptr<CWorldMarker>> m_markers;
  CStepTrace* m_stepTrace = nullptr;
};

}  // namespace Game::BK
