// The root of the game presentation: owns the visual system, the rules root, the configuration's entity
// descriptions, the current game level and the world view, and runs the configuration load, the level load
// and the per-frame step and render. The game's own system derives from it and fills in the per-frame
// steps, the camera and what is drawn besides the level.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "game/game/CWorldViewItem.h"

class CBaseProgress;
class CBaseStreamIn;
class CDspPostRender;
class CScnList;
class CScnRenderTextures;
struct CDspViewFrustum;

namespace Visual {
class CLevel;
class CSystem;
}  // namespace Visual

namespace Logic {
class CLevel;
class CSystem;
}  // namespace Logic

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

// What the game system looks through: fills the camera-to-world transform; fov in radians.
class CCamera {
 public:
  virtual ~CCamera() = default;
  virtual void GetViewTransform(CMatMatrix43& out) const = 0;
  float fov = 1.0f;
};

class CSystem {
 public:
  // The light-map wait gives up after this many seconds; pages still pending get default textures.
  static constexpr float kLightMapWaitSeconds = 30.0f;

  explicit CSystem(const std::string& basePath);
  virtual ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Creates the plain visual system and rules root, then what InitWithSystems creates.
  virtual bool Init(int flag);
  virtual Visual::CSystem* GetVisualSystem() { return m_visual.get(); }
  virtual const Visual::CSystem* GetVisualSystem() const { return m_visual.get(); }
  virtual Logic::CSystem* GetLogicSystem() { return m_logic.get(); }
  virtual const Logic::CSystem* GetLogicSystem() const { return m_logic.get(); }
  virtual void OnLoadConfig(CBaseProgress*) {}
  // Runs inside the open step "Init Level"; steps it begins may stay open.
  virtual void OnInitLevel(CBaseProgress*, const std::string&) {}
  virtual void OnLeaveLevel() {}
  virtual void StepLogic(float frameSeconds, uint32_t frame) = 0;
  virtual void StepPresentation(float scaledSeconds, float frameSeconds, uint32_t frame) = 0;
  virtual void OnPreRender(CScnList&, std::vector<CWorldViewItem*>&) {}
  virtual void CollectWorldViewItems(std::vector<CWorldViewItem*>& items) = 0;
  virtual const CCamera& GetCamera() const = 0;
  virtual void OnPausedChanged(bool) {}
  // The level's effect managers are about to go: what holds them lets go first.
  virtual void OnLevelManagersReleased() {}

  // Takes both systems (either may be null), then creates the descriptions and the world view.
  void InitWithSystems(std::unique_ptr<Visual::CSystem> visual, std::unique_ptr<Logic::CSystem> logic);
  // The visual configuration, then name + ".dsc", the water effects, the dynamic decals and the move
  // effects texts, each fatal when missing; the hook last when asked for. False when a reader failed.
  bool LoadConfig(const std::string& name, CBaseProgress* progress, bool callHook);
  // Step "Assets": pending templates resolve, what they asked for loads, and they resolve again.
  void LoadAssets(CBaseProgress* progress, float weight);
  // The level file "levels\" + name through its weighted steps. "Init Level" and "First Work" are left
  // open for the caller's further steps. False after a fatal data error.
  bool LoadLevel(const std::string& name, const CMatVector3& reference, float farValue, int variant,
                 CBaseProgress* progress);
  void UnloadLevel();
  void SetPaused(bool paused);
  void Update(float frameSeconds, float farValue, uint32_t frame, int flag) {
    Tick(frameSeconds, farValue, frame, flag);
  }
  // Nothing is drawn for a frame whose effects could not begin.
  void Render(CDspPostRender* postRender, uint32_t frame);

  bool IsPaused() const { return m_paused; }
  float GetTimeScale() const { return m_timeScale; }
  void SetTimeScale(float scale) { m_timeScale = scale; }
  bool IsFrameReady() const { return m_frameReady; }
  // Seconds of the light-map wait before the pages still pending get default textures.
  void SetLightMapWaitLimit(float seconds) { m_lightMapWaitSeconds = seconds; }
  const std::string& GetBasePath() const { return m_basePath; }
  CDescriptionRegistry* GetDescriptions() const { return m_descriptions.get(); }
  // The game part of the level; null outside a level.
  CLevel* GetGameLevel() const { return m_level.get(); }
  // Made on first use once a display exists; null without one.
  CWorldView* GetWorldView();
  CScnRenderTextures* GetRenderTextures() const { return m_renderTextures.get(); }
  const std::vector<CWorldViewItem*>& GetWorldViewItems() const { return m_items; }
  // The configuration's effect rules and decal templates; null before a configuration loads.
  CWaterEffectRules* GetWaterEffectRules() const { return m_waterRules.get(); }
  CMoveEffectRules* GetMoveEffectRules() const { return m_moveRules.get(); }
  CDynamicDecalTemplates* GetDynamicDecalTemplates() const { return m_decalTemplates.get(); }
  // The level's ground, water and move effect managers; null outside a level.
  Ground::CManager* GetGroundManager() const { return m_groundManager.get(); }
  CWaterManager* GetWaterManager() const { return m_waterManager.get(); }
  CMoveEffectManager* GetMoveEffectManager() const { return m_moveManager.get(); }
  // "effects: water conditions C actions A triggers T; move ...; decal items I templates T".
  std::string GetEffectRulesReport() const;
  // While set, the frame is made for this camera instead of the game's own (a still picture from a camera of
  // its own): culling, sound and the effects, which take the frame's camera when they step. Not owned.
  void SetStillCamera(const CCamera* camera) { m_stillCamera = camera; }

 protected:
  void Tick(float frameSeconds, float farValue, uint32_t frame, int flag);
  // Opens a configuration file at severity 0; a missing one goes to the file system's fatal path.
  bool OpenConfig(const std::string& path, const std::function<bool(CBaseStreamIn&)>& read);

  std::unique_ptr<Visual::CSystem> m_visual;
  std::unique_ptr<Logic::CSystem> m_logic;
  bool m_paused = false;
  const CCamera* m_stillCamera = nullptr;
  float m_timeScale = 1.0f;
  std::string m_basePath;
  std::unique_ptr<CDescriptionRegistry> m_descriptions;
  std::unique_ptr<CLevel> m_level;
  std::unique_ptr<CScnRenderTextures> m_renderTextures;
  std::unique_ptr<CWorldView> m_worldView;
  bool m_frameReady = true;
  std::vector<CWorldViewItem*> m_items;
  std::unique_ptr<CDynamicDecalTemplates> m_decalTemplates;
  std::unique_ptr<CWaterEffectRules> m_waterRules;
  std::unique_ptr<CMoveEffectRules> m_moveRules;
  std::unique_ptr<Ground::CManager> m_groundManager;
  std::unique_ptr<CWaterManager> m_waterManager;
  std::unique_ptr<CMoveEffectManager> m_moveManager;
  CMatVector3 m_reference{};
  float m_farValue = 0.0f;
  float m_lightMapWaitSeconds = kLightMapWaitSeconds;

 private:
  // The level's ground, water and move effect managers over its terrain and water.
  void CreateLevelManagers(Visual::CLevel& visual);
  void ReleaseLevelManagers();
  void ReleaseEffectRules();
  bool ReadLevelFile(const std::string& path, const std::string& name, int variant, CBaseProgress& progress);
  void WarmUp(Visual::CLevel& visual, CBaseProgress& progress);
  void SetLogicBounds(Logic::CLevel& logic) const;
  void CameraToWorldView(CMatMatrix43& transform);
  std::vector<CDspViewFrustum> Cameras() const;
};

}  // namespace Game
