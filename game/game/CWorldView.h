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
  // What the main list collects besides the level (the level's effect managers, pooled effects,
  // markers); borrowed until the next call.
  void SetItems(std::vector<CWorldViewItem*> items) { m_items = std::move(items); }
  const std::vector<CWorldViewItem*>& GetItems() const { return m_items; }

 private:
  // Every item's own drawing for the view's current pass.
  void DrawItems(CDspView& view);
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
  float m_waterHeight = -3.4028235e38f;
  std::vector<CWorldViewItem*> m_items;
};

}  // namespace Game
