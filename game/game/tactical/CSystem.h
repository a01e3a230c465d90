// The game presentation as far as the shell drives it: the game system with its options record, its
// main view, its audio and music, the configuration load and the per-frame update and render.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CTutorialGame.h"
#include "game/game/CSystem.h"

class CBaseProgress;
class CBaseStreamIn;
class CDspPostRender;
class CDspView;
class CScnRenderTextures;

namespace Visual {
class CLevel;
}

namespace Logic::BK {
class CSystem;
}  // namespace Logic::BK

namespace Game::BK {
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
class CTutorialScript;
class CWorldMarker;
}

namespace Game {
class CDescriptionRegistry;
class CLevel;
class CWorldView;
}  // namespace Game

namespace Visual::BK {
class CSystem;
}

namespace Client {
class CNetwork;
}

namespace Game::BK {

class CCursor;

// The nine stored game settings, in their stored order, each with a changed flag.
struct CGameOptions {
  static constexpr int kCount = 9;
  static const char* const kNames[kCount];
  int32_t values[kCount] = {2, 2, 2, 2, 2, 100, 100, 100, 100};
  bool changed[kCount] = {};
};

class CSystem : public Game::CSystem {
 public:
  // Until a level places it: from (0, 520, -520) towards (0, 25, 0), 54 degrees wide.
  class CFixedCamera : public Game::CCamera {
   public:
    CFixedCamera();
    void GetViewTransform(CMatMatrix43& out) const override { out = transform; }
    CMatMatrix43 transform;
  };

  CSystem(const std::string& rootPath, const std::string& gameFolder, CCursor* cursor,
          Client::CNetwork* network);
  ~CSystem() override;

  // The game's visual system (over the root path; flag set: templates keep their assets) and the rules
  // root (over the root path, the game folder as savegame folder and the network client).
  bool Init(int flag) override;
  // The equipment texts become the rules' item descriptions.
  void OnLoadConfig(CBaseProgress* progress) override;
  // The rules enter the level, the sun's shadow volumes are built, the building groups prepared and the
  // camera placed over the level.
  void OnInitLevel(CBaseProgress* progress, const std::string& name) override;
  // The tutorial and every sound of the level stop.
  void OnLeaveLevel() override;
  // The level runs at the timer's time scale; a level start sets 0 until its first frame has run.
  void StepLogic(float frameSeconds, uint32_t frame) override;
  // In a level the quests see the level and its dead names are emptied, so each kill reaches exactly one
  // quest update.
  void StepPresentation(float scaledSeconds, float frameSeconds, uint32_t frame) override;
  void CollectWorldViewItems(std::vector<Game::CWorldViewItem*>& items) override;
  void OnLevelManagersReleased() override;
  const Game::CCamera& GetCamera() const override { return m_fixedCamera; }
  // On the map: the world advances by the time (0 while a window is open) and the quests update.
  void StepStrategic(bool windowOpen, float seconds);

  // Variant 1 at night. False after the fatal data error a cut or unreadable file reports; a name
  // without a level file loads an empty level.
  bool LoadLevel(const std::string& name, const CMatVector3& reference, float farValue, bool night,
                 CBaseProgress* progress);
  bool HasLevel() const;
  void InitLogicLevel();
  // False when the level state does not read in full.
  bool InitLogicLevelFromSavegame(CBaseStreamIn& in);
  Logic::BK::CSystem* GetRules() const { return m_rules; }
  Visual::BK::CSystem* GetVisual() const { return m_bkVisual; }
  // The soldiers' shared animation sets and body assets, loaded with the configuration.
  CAnimationSetTable* GetAnimationSets() const { return m_animationSets.get(); }
  CCharacterResources* GetCharacterResources() const { return m_characterResources.get(); }
  CEquipmentSet* GetEquipment() const { return m_equipment.get(); }
  // The pooled effects, the combat resources and the marker of the configuration.
  CDynamics* GetDynamics() const { return m_dynamics.get(); }
  CCombatResources* GetCombatResources() const { return m_combatResources.get(); }
  CWorldMarker* GetMarker() const { return m_marker.get(); }
  // The tutorial of a level started while the rules' tutorial flag is set; null otherwise.
  CTutorialScript* GetTutorial() const { return m_tutorial.get(); }
  // What the tutorial reads of the camera, the pause and the mouse control.
  CTutorialGameState& GetTutorialGame() { return m_tutorialGame; }
  bool IsNight() const { return m_night; }
  void ClearAutoPause() { m_autoPaused = false; }
  // The player's pause (planning mode); the game is paused exactly while it is set.
  void SetPlayerPaused(bool paused);
  // The player's pause is switched: planning mode, glow and the game's pause follow it.
  void TogglePause();
  // Applies the stored settings (all of them when forced, else the changed ones).
  void ApplyGraphicsSettings(bool force);

  CGameOptions& GetOptions() { return m_options; }
  CCameraController& GetCameraController() { return m_cameraController; }
  CCombat* GetCombat() const { return m_combat.get(); }
  CPlayerControlMouse* GetMouseControl() const { return m_mouse.get(); }
  CSightCones* GetSightCones() const { return m_sightCones.get(); }
  CSquadHighlights* GetSquadHighlights() const { return m_highlights.get(); }
  CStrategicFogOfWar* GetStrategicFogOfWar() const { return m_strategicFog.get(); }
  CAudio& GetAudio() { return m_audio; }
  // The world view's main view, which the shell clears when no world is drawn; made on first use.
  CDspView* GetMainView();
  const CMatVector3& GetCameraPosition() const { return m_camera; }
  // The world view's camera position (world units); the sound listener follows it each frame.
  void SetCameraPosition(const CMatVector3& position) {
    m_camera = position;
    m_fixedCamera.transform.translation = position;
  }
  bool IsCommandDrag() const { return m_commandDrag; }
  bool IsPlayerPaused() const { return m_playerPaused; }
  const std::string& GetConfigName() const { return m_config; }
  int GetAppliedCount() const { return m_applied; }
  void SetPointerOverWorld(bool over, bool worldInput) {
    m_pointerOverWorld = over;
    m_worldInput = worldInput;
  }
  // The configuration load of the shell: the base's with the hook.
  bool LoadConfig(const std::string& name, CBaseProgress* progress, int flag);

 private:
  // Until the tactical camera places it: over the middle of the level's heightfield from above its
  // near edge.
  void PlaceStartCamera(const Visual::CLevel& visual);
  // The mouse control, its markers and the sight cones, once per presentation step of a level.
  void StepMouseAndSightCones(float scaledSeconds, float frameSeconds);
  // After the rules entered a level: every soldier's voice, and the tutorial when the rules ask for it.
  void StartLevelPresentation();
  void BuildSunShadows(Visual::CLevel& visual);
  // The building groups' solid bases, the sun's shadow volumes and the start camera.
  void PrepareLevelVisuals(Visual::CLevel& visual);

  std::string m_gameFolder;
  CCursor* m_cursor;
  Client::CNetwork* m_network;
  Visual::BK::CSystem* m_bkVisual = nullptr;  // the base's visual system
  Logic::BK::CSystem* m_rules = nullptr;      // the base's rules root
  CGameOptions m_options;
  CAudio m_audio;
  CFixedCamera m_fixedCamera;
  CCameraController m_cameraController;
  std::unique_ptr<CStrategicFogOfWar> m_strategicFog;
  std::unique_ptr<CSquadHighlights> m_highlights;
  // Created with the level; refers to the resources, dynamics, options and audio, so it goes first.
  std::unique_ptr<CCombat> m_combat;
  std::unique_ptr<CPlayerControlMouse> m_mouse;
  // Its workers read the rules and the mouse control: stopped before anything else goes.
  std::unique_ptr<CSightCones> m_sightCones;
  bool m_overlayPause = false;
  float m_totalTime = 0.0f;
  std::vector<Game::CWorldViewItem*> m_extraItems;
  CMatVector3 m_camera{};
  bool m_commandDrag = false;
  bool m_playerPaused = false;
  bool m_pointerOverWorld = false;
  bool m_worldInput = false;
  std::string m_config;
  int m_applied = 0;
  bool m_autoPaused = false;
  bool m_night = false;
  std::unique_ptr<CEquipmentSet> m_equipment;  // outlives the rules, whose database refers to its records
  CTutorialGameState m_tutorialGame;
  std::unique_ptr<CTutorialScript> m_tutorial;  // reads the rules' level: goes before it
  // Before the visual system's templates go, their instances go.
  std::unique_ptr<CAnimationSetTable> m_animationSets;
  std::unique_ptr<CCharacterResources> m_characterResources;
  std::unique_ptr<CDynamics> m_dynamics;
  std::unique_ptr<CCombatResources> m_combatResources;
  std::unique_ptr<CWorldMarker> m_marker;
};

}  // namespace Game::BK
