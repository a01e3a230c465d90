// Turns the loaded level into a picture: owns the main view with its render list and the render
// context, the reflection list that draws the planar water reflection, and the stencil-shadow renderer;
// takes the camera each frame, collects what the level shows, runs the render passes and carries the
// fog of the level's lighting into the view and the effects library.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"

class CBaseProgress;
class CDspPostRender;
class CDspView;
class CScnList;
class CScnRenderTextures;
class CScnShadowVolumeRenderer;

namespace Visual {
class CSystem;
}

namespace Game {

class CWorldViewItem;

class CWorldView {
 public:
  static constexpr float kNear = 7.0f;
  static constexpr float kFar = 1500.0f;
  static constexpr uint32_t kListCapacity = 10000;
  // No water in view: nothing lies below the clip plane of pass 4.
  static constexpr float kNoWater = -3.4028235e38f;
  // The fog starts at least this far before it ends.
  static constexpr float kFogBand = 350.0f;
  static constexpr int kReflectionSlot = 3;

  // visual: its current level is what is drawn; textures: the level's render textures (light maps by
  // id), attached to the render context. Both borrowed; either may be null. processors: the machine's
  // processor count, which sets the stencil-shadow workers (below zero: asked of the system).
  CWorldView(Visual::CSystem* visual, CScnRenderTextures* textures, int processors = -1);
  ~CWorldView();
  CWorldView(const CWorldView&) = delete;
  CWorldView& operator=(const CWorldView&) = delete;

  void SetVisual(Visual::CSystem* visual) { m_visual = visual; }
  // scaled: the game's frame time, frame: the real one (seconds); both add up into the context's times.
  void Update(float scaled, float frame);
  // camera: camera to world; fov: the field of view (radians). Places the water reflection's camera
  // when water is in view.
  void SetCamera(const CMatMatrix43& camera, float fov);
  // The main list collects what the level holds for the main camera this frame; then the reflection
  // (with water in view) is collected and drawn into its target.
  void BuildRenderLists(uint32_t frame);
  // The passes of the main view, then the post effects and the final step of post (may be null).
  void RenderPasses(CDspPostRender* post);
  // The level's lighting into the render context and its textures, then the fog; nothing without a level.
  void LoadEnvironment(CBaseProgress* progress);
  // contextFlag > 0 clears bit 0 of the context's flag word, else sets it. quality 2 gives a reflection
  // target of the main view's size, 1 half of it; other values keep the target.
  void SetReflectionQuality(int contextFlag, uint32_t quality);
  // The fog never ends beyond the limit (the camera's view limit); the offset moves the lighting's fog
  // start and end. Both refresh the fog.
  void SetFogLimit(float limit);
  void SetFogOffset(float offset);
  // The fog of the level's current lighting into the main view and the effects library.
  void RefreshFog();
  // Only directional shadows in the main list.
  void SetRenderListMode();

  // Null without a display.
  CDspView* GetMainView() const { return m_mainView; }
  // The water reflection's view while water is in view, else null.
  CDspView* GetReflectionView() const;
  CScnList& GetMainList() { return *m_mainList; }
  CScnList& GetReflectionList() { return *m_reflectionList; }
  CDspContext& GetRenderContext() { return m_context; }
  CScnShadowVolumeRenderer& GetShadowRenderer() { return *m_shadowRenderer; }
  const CMatMatrix43& GetCamera() const { return m_camera; }
  float GetGameTime() const { return m_gameTime; }
  void SetClearColor(uint32_t color) { m_clearColor = color; }
  uint32_t GetClearColor() const { return m_clearColor; }
  bool IsReflectionOn() const { return m_reflectionOn; }
  float GetWaterHeight() const { return m_waterHeight; }
  float GetReflectionValue() const { return m_reflectionValue; }
  float GetFogLimit() const { return m_fogLimit; }
  float GetFogOffset() const { return m_fogOffset; }
  uint32_t GetReflectionQuality() const { return m_reflectionQuality; }
  // The glow pass (8) runs after the post effects while this is on.
  void SetGlow(bool on) { m_glow = on; }
  bool GetGlow() const { return m_glow; }
  // What the lists collect besides the level (the level's effect managers, pooled effects, markers);
  // borrowed until the next call.
  void SetItems(std::vector<CWorldViewItem*> items) { m_items = std::move(items); }
  const std::vector<CWorldViewItem*>& GetItems() const { return m_items; }

 private:
  void CreateReflectionTarget(uint32_t divisor);
  void RenderReflection(uint32_t frame);
  // Items that draw themselves, after the list's part of the pass.
  void RenderItems(uint32_t pass);

  Visual::CSystem* m_visual;
  CScnRenderTextures* m_textures;
  float m_gameTime = 0.0f;
  float m_realTime = 0.0f;
  float m_lastFrameTime = 0.0f;
  CDspView* m_mainView = nullptr;
  std::unique_ptr<CScnShadowVolumeRenderer> m_shadowRenderer;
  std::unique_ptr<CScnList> m_mainList;
  std::unique_ptr<CScnList> m_reflectionList;
  CDspContext m_context;
  CMatMatrix43 m_camera;
  uint32_t m_clearColor = 0;
  bool m_fogDirty = false;
  bool m_reflectionOn = false;
  bool m_glow = false;
  float m_reflectionValue = kNoWater;
  float m_waterHeight = kNoWater;
  float m_fogLimit = 3.4028235e38f;
  float m_fogOffset = 0.0f;
  uint32_t m_reflectionQuality = 2;
  std::vector<CWorldViewItem*> m_items;
};

}  // namespace Game
