// The game presentation as far as the shell drives it: the game system with its options record, its
// main view, its audio and music, the configuration load and the per-frame update and render.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CTutorialGame.h"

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
class CEquipmentSet;
class CTutorialScript;
class CCombatResources;
class CDynamics;
class CEquipmentSet;
class CWorldMarker;
}

namespace Game {
class CDescriptionRegistry;
class CDynamicDecalTemplates;
class CLevel;
class CMoveEffectManager;
class CMoveEffectRules;
class CWaterEffectRules;
class CWaterManager;
class CWorldView;
namespace Ground {
class CManager;
}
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

class CSystem {
 public:
  CSystem(const std::string& rootPath, const std::string& gameFolder, CCursor* cursor,
          Client::CNetwork* network);
  virtual ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Creates the visual system (over the root path; flag set: templates keep their assets) and the rules
  // root (over the root path, the game folder as savegame folder and the network client).
  virtual bool Init(int flag);
  // name: the configuration ("main"); progress: the loading screen. The equipment texts become the rules'
  // item descriptions.
  virtual bool LoadConfig(const std::string& name, CBaseProgress* progress, int flag);
  // On the map the world advances by the frame time and the quests update; in a level the rules step with
  // the scaled time, then the quests see the level and its dead names are emptied, so each kill reaches
  // exactly one quest update.
  virtual void Update(float seconds, float farValue, uint32_t frame, int flag);
  // The rules' new level, then the level file "levels\" + name: its visual section (variant 1 at night),
  // its entities and their states, its logic section, the assets, the warm-up updates and the light maps,
  // the building groups prepared; then the crowd, and the rules enter it. False after the fatal data
  // error a cut or unreadable file reports; a name without a level file loads an empty level.
  bool LoadLevel(const std::string& name, const CMatVector3& reference, float farValue, bool night,
                 CBaseProgress* progress);
  void UnloadLevel();
  bool HasLevel() const;
  void InitLogicLevel();
  // False when the level state does not read in full.
  bool InitLogicLevelFromSavegame(CBaseStreamIn& in);
  Logic::BK::CSystem* GetRules() const { return m_rules.get(); }
  Visual::BK::CSystem* GetVisual() const { return m_visual.get(); }
  Game::CDescriptionRegistry* GetDescriptions() const { return m_descriptions.get(); }
  // The soldiers' shared animation sets and body assets, loaded with the configuration.
  CAnimationSetTable* GetAnimationSets() const { return m_animationSets.get(); }
  CCharacterResources* GetCharacterResources() const { return m_characterResources.get(); }
  CEquipmentSet* GetEquipment() const { return m_equipment.get(); }
  // The game part of the level: its entities; null outside a level.
  Game::CLevel* GetGameLevel() const { return m_gameLevel.get(); }
  CScnRenderTextures* GetRenderTextures() const { return m_renderTextures.get(); }
  // The configuration's effect rules and decal templates; null before a configuration loads.
  Game::CWaterEffectRules* GetWaterEffectRules() const { return m_waterRules.get(); }
  Game::CMoveEffectRules* GetMoveEffectRules() const { return m_moveRules.get(); }
  Game::CDynamicDecalTemplates* GetDynamicDecalTemplates() const { return m_decalTemplates.get(); }
  // The level's ground, water and move effect managers; null outside a level.
  Game::Ground::CManager* GetGroundManager() const { return m_groundManager.get(); }
  Game::CWaterManager* GetWaterManager() const { return m_waterManager.get(); }
  Game::CMoveEffectManager* GetMoveEffectManager() const { return m_moveManager.get(); }
  // The pooled effects, the combat resources and the tactical system's marker of the configuration.
  CDynamics* GetDynamics() const { return m_dynamics.get(); }
  CCombatResources* GetCombatResources() const { return m_combatResources.get(); }
  CWorldMarker* GetMarker() const { return m_marker.get(); }
  // "effects: water conditions C actions A triggers T; move ...; decal items I templates T".
  std::string GetEffectRulesReport() const;
  bool IsNight() const { return m_night; }
  // In a level: the world view collects the level for its camera and draws its passes; postRender
  // finishes the picture (the interface over it).
  virtual void Render(CDspPostRender* postRender, uint32_t frame);
  void SetPaused(bool paused) { m_paused = paused; }
  void ClearAutoPause() { m_autoPaused = false; }
  void TogglePause() { m_paused = !m_paused; }
  void SetTimeScale(float scale);
  // Applies the stored settings (all of them when forced, else the changed ones).
  void ApplyGraphicsSettings(bool force);

  CGameOptions& GetOptions() { return m_options; }
  CAudio& GetAudio() { return m_audio; }
  // The tutorial of a level started while the rules' tutorial flag is set; null otherwise.
  CTutorialScript* GetTutorial() const { return m_tutorial.get(); }
  // What the tutorial reads of the camera, the pause and the mouse control.
  CTutorialGameState& GetTutorialGame() { return m_tutorialGame; }
  // The world view's main view, which the shell clears when no world is drawn; made on first use.
  CDspView* GetMainView();
  // Made on first use when there is a display; null without one.
  Game::CWorldView* GetWorldView();
  const CMatVector3& GetCameraPosition() const { return m_camera; }
  // The world view's camera position (world units); the sound listener follows it each frame.
  void SetCameraPosition(const CMatVector3& position) { m_camera = position; }
  bool IsCommandDrag() const { return m_commandDrag; }
  bool IsPlayerPaused() const { return m_paused; }
  float GetTimeScale() const { return m_timeScale; }
  const std::string& GetConfigName() const { return m_config; }
  int GetAppliedCount() const { return m_applied; }
  void SetPointerOverWorld(bool over, bool worldInput) {
    m_pointerOverWorld = over;
    m_worldInput = worldInput;
  }

 private:
  void UpdateRules(float seconds);
  // After the rules entered a level: every soldier's voice, and the tutorial when the rules ask for it.
  void StartLevelPresentation();
  // The level file at path in its order, then the assets, the rules' entities marked, the first updates,
  // the light maps, the saved states, the sun's shadow volumes and the building groups.
  bool LoadLevelFile(const std::string& path, CBaseProgress* progress);
  // "Decoding Lightmaps": the visual update every 10 ms until the variant's light maps are decoded.
  void DecodeLightMaps(Visual::CLevel& visual, CBaseProgress* progress);
  // Until the tactical camera places it: over the middle of the level's heightfield from above its
  // near edge.
  void PlaceStartCamera(const Visual::CLevel& visual);
  // The configuration's water, move effect and decal texts, when present.
  void LoadEffectRules(const std::string& name);
  void ReleaseEffectRules();
  // The level's ground, water and move effect managers over its terrain and water, then the pooled
  // effects and combat resources readied for the level.
  void CreateLevelManagers(Visual::CLevel& visual, CBaseProgress* progress);
  void ReleaseLevelManagers();

  std::string m_rootPath;
  std::string m_gameFolder;
  CCursor* m_cursor;
  Client::CNetwork* m_network;
  CGameOptions m_options;
  CAudio m_audio;
  CMatVector3 m_camera{};
  bool m_commandDrag = false;
  bool m_paused = false;
  bool m_pointerOverWorld = false;
  bool m_worldInput = false;
  float m_timeScale = 1.0f;
  std::string m_config;
  int m_applied = 0;
  bool m_autoPaused = false;
  bool m_night = false;
  CMatVector3 m_reference{};
  float m_farValue = 0.0f;
  // The light maps' textures by page id, until a world view takes them over.
  std::unique_ptr<CScnRenderTextures> m_renderTextures;
  std::unique_ptr<Visual::BK::CSystem> m_visual;
  std::unique_ptr<Game::CWorldView> m_worldView;
  std::unique_ptr<Game::CDescriptionRegistry> m_descriptions;
  std::unique_ptr<Game::CLevel> m_gameLevel;
  std::unique_ptr<CEquipmentSet> m_equipment;  // outlives the rules, whose database refers to its records
  std::unique_ptr<Logic::BK::CSystem> m_rules;
  CTutorialGameState m_tutorialGame;
  std::unique_ptr<CTutorialScript> m_tutorial;  // reads the rules' level: goes before it
  // Before the visual system's templates go, their instances go.
  std::unique_ptr<CAnimationSetTable> m_animationSets;
  std::unique_ptr<CCharacterResources> m_characterResources;
  std::unique_ptr<Game::CDynamicDecalTemplates> m_decalTemplates;
  std::unique_ptr<Game::CWaterEffectRules> m_waterRules;
  std::unique_ptr<Game::CMoveEffectRules> m_moveRules;
  std::unique_ptr<CDynamics> m_dynamics;
  std::unique_ptr<CCombatResources> m_combatResources;
  std::unique_ptr<CWorldMarker> m_marker;
  std::unique_ptr<Game::Ground::CManager> m_groundManager;
  std::unique_ptr<Game::CWaterManager> m_waterManager;
  std::unique_ptr<Game::CMoveEffectManager> m_moveManager;
};

}  // namespace Game::BK
