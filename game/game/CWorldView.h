// Turns the loaded level into a picture: owns the main view with its render list and the render
// context, takes the camera each frame, collects what the level shows and runs the render passes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"

class CDspPostRender;
class CDspView;
class CScnList;
class CScnRenderTextures;

namespace Visual {
class CSystem;
}

namespace Game {

class CWorldViewItem;

class CWorldView {
 public:
  static constexpr float kNear = 7.0f;
  static constexpr float kFar = 1500.0f;

  // visual: its current level is what is drawn; textures: the level's render textures (light maps by
  // id), attached to the render context. Both borrowed; either may be null.
  CWorldView(Visual::CSystem* visual, CScnRenderTextures* textures);
  ~CWorldView();
  CWorldView(const CWorldView&) = delete;
  CWorldView& operator=(const CWorldView&) = delete;

  void SetVisual(Visual::CSystem* visual) { m_visual = visual; }
  // scaled: the game's frame time, frame: the real one (seconds); both add up into the context's times.
  void Update(float scaled, float frame);
  // camera: camera to world; fov: the field of view (radians).
  void SetCamera(const CMatMatrix43& camera, float fov);
  // The main list collects what the level holds for the main camera this frame.
  void BuildRenderLists(uint32_t frame);
  // The passes of the main view, then the post effects and the final step of post (may be null).
  void RenderPasses(CDspPostRender* post);

  // Null without a display.
  CDspView* GetMainView() const { return m_mainView; }
  CScnList& GetMainList() { return *m_mainList; }
  CDspContext& GetRenderContext() { return m_context; }
  const CMatMatrix43& GetCamera() const { return m_camera; }
  float GetGameTime() const { return m_gameTime; }
  void SetClearColor(uint32_t color) { m_clearColor = color; }
  // The glow pass (8) runs after the post effects while this is on.
  void SetGlow(bool on) { m_glow = on; }
  bool GetGlow() const { return m_glow; }
  // How far the view reaches (the tactical camera's view limit) and what is added to the light settings'
  // fog distances.
  void SetFogLimit(float limit) { m_fogLimit = limit; }
  float GetFogLimit() const { return m_fogLimit; }
  void SetFogOffset(float offset) { m_fogOffset = offset; }
  float GetFogOffset() const { return m_fogOffset; }
  // Mode bits 2 of the main render list.
  void SetRenderListMode() { m_renderListMode |= 2u; }
  uint32_t GetRenderListMode() const { return m_renderListMode; }
  // flag: the shader quality is above 0; quality: 0 no reflection, 1 full size, 2 half size.
  void SetReflectionQuality(int flag, unsigned quality) {
    m_reflectionFlag = flag;
    m_reflectionQuality = quality;
  }
  unsigned GetReflectionQuality() const { return m_reflectionQuality; }
  int GetReflectionFlag() const { return m_reflectionFlag; }
  // What the main list collects besides the level (the level's effect managers, pooled effects,
  // markers); borrowed until the next call.
  void SetItems(std::vector<CWorldViewItem*> items) { m_items = std::move(items); }
  const std::vector<CWorldViewItem*>& GetItems() const { return m_items; }

 private:
  Visual::CSystem* m_visual;
  float m_gameTime = 0.0f;
  float m_realTime = 0.0f;
  float m_lastFrameTime = 0.0f;
  CDspView* m_mainView = nullptr;
  std::unique_ptr<CScnList> m_mainList;
  CDspContext m_context;
  CMatMatrix43 m_camera;
  uint32_t m_clearColor = 0;
  bool m_glow = false;
  float m_fogLimit = 3.4028235e38f;
  float m_fogOffset = 0.0f;
  uint32_t m_renderListMode = 0;
  int m_reflectionFlag = 0;
  unsigned m_reflectionQuality = 0;
  float m_waterHeight = -3.4028235e38f;
  std::vector<CWorldViewItem*> m_items;
};

}  // namespace Game
