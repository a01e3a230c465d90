/*
 * Draws a level in two steps each frame: a collecting step fills the main list and draws the water
 * reflection into its texture slot, then a pass step draws terrain, list and items into the main
 * view. The callers' order matters: Update advances the clocks and SetCamera decides whether there
 * is a reflection, before BuildRenderLists and then RenderPasses use both. LoadEnvironment and
 * RefreshFog copy the light scene's current variant into the context, the views and the clear
 * colour, so those values hold until one of them runs again. Without a display the main view stays
 * null and the drawing methods return early.
 */
#include "game/game/CWorldView.h"

#include <algorithm>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CMatColor.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnRenderTextures.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"
#include "game/game/CWorldViewItem.h"
#include "game/visual/CLevel.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CSystem.h"
#include "game/visual/CWaterScene.h"
#include "game/visual/terrain/CMain.h"
#include "glowcraft/Gcx.h"

namespace Game {

namespace {

// The main list's shadow workers stay off the first processor; the reflection has no shadows.
constexpr int kMainIdealProcessors[4] = {-1, 0, 0, 0};
constexpr int kReflectionIdealProcessors[4] = {-1, -1, 0, 0};
constexpr float kShadowColor[4] = {0.0f, 0.0f, 0.0f, 0.3f};

// Packs alpha into the top byte, then red, green and blue: bytes a 255, r 16, g 32, b 48 give
// 0xFF102030. The clear colour and the view's fog colour both take this form, so cleared
// background and fogged geometry match.
uint32_t PackOpaque(const CMatColor& c) {
  const CMatColorBGRA b = c.ToBGRA(255);
  return (uint32_t(b.a) << 24) | (uint32_t(b.r) << 16) | (uint32_t(b.g) << 8) | uint32_t(b.b);
}

// Null when there is no effects bridge, so callers test the result before use.
GcxManager* EffectsManager() {
  CEftManager* bridge = CEftManager::Get();
  return bridge ? bridge->GetEffectsManager() : nullptr;
}

}  // namespace

// The shadow renderer is made in the initializer list because the main list takes a raw pointer to
// it. The context, light and colours are set even without a display; only the view, the default
// textures and the reflection target depend on one.
CWorldView::CWorldView(Visual::CSystem* visual, CScnRenderTextures* textures, int processors)
    : m_visual(visual), m_textures(textures), m_shadowRenderer(std::make_unique<CScnShadowVolumeRenderer>()) {
  m_shadowRenderer->SetShadowColor(kShadowColor);
  // Only a negative count asks the system; 0 is passed on as given.
  const uint32_t workers =
      CScnList::WorkersFor(processors < 0 ? CBaseThread::GetProcessorCount() : processors);
  m_mainList =
      std::make_unique<CScnList>(kListCapacity, m_shadowRenderer.get(), kMainIdealProcessors, workers);
  // One worker and no shadow renderer, whatever the processor count.
  m_reflectionList = std::make_unique<CScnList>(kListCapacity, nullptr, kReflectionIdealProcessors, 1);
  if (CDspMain* main = CDspMain::Get()) {
    m_mainView = main->CreateScreenView(4, 1);
    if (m_mainView) m_mainView->SetNearFar(kNear, kFar);
  }
  m_context.SetEnvironmentSet(textures);
  // Until a level's lighting gives its own: a low sun along x, a blue sky and a dim ground.
  CDspDirectionalLight sun;
  const float sunColor[3] = {0.8f, 0.72f, 0.6f};
  sun.Set(CMatVector3(1.0f, 0.0f, 0.0f), sunColor);
  m_context.SetDirectionalLight(sun);
  const float sky[3] = {0.4296875f, 0.4453125f, 0.59765625f},
              ground[3] = {0.2734375f, 0.2734375f, 0.25390625f};
  m_context.SetColor(sky, 0);
  m_context.SetColor(ground, 1);
  m_context.SetFlags(m_context.GetFlags() & ~1u);
  // The black and grey defaults; a light map not registered falls back to the grey one.
  if (textures != nullptr && CDspMain::Get() != nullptr) {
    textures->LoadTexture(0, "black_c.dds", CMatMatrix44());
    textures->LoadTexture(1, "grey_c.dds", CMatMatrix44());
  }
  // Divisor 1 matches the initial m_reflectionQuality of 2, so a later request for quality 2 finds
  // the target already in place.
  CreateReflectionTarget(1);
}

CWorldView::~CWorldView() {
  // The lists' workers finish before the renderer they hand volumes to goes.
  m_mainList.reset();
  m_reflectionList.reset();
  // Released only after both lists are gone, because BeginFrame handed this view to the main list.
  if (m_mainView) m_mainView->Release();
}

// The target's size is the main view's, divided in whole numbers: 1280 by 720 with divisor 2 gives
// 640 by 360. The divisor must not be 0. Without textures, a view or a display the slot is left as
// it was.
void CWorldView::CreateReflectionTarget(uint32_t divisor) {
  if (!m_textures || !m_mainView) return;
  CDspMain* main = CDspMain::Get();
  if (!main) return;
  int width = int(m_mainView->GetTargetWidth()), height = int(m_mainView->GetTargetHeight());
  // If either side is unknown, both are taken from the back buffer; if that gives no size either,
  // no target is made.
  if (width <= 0 || height <= 0) main->GetBackBufferSize(&width, &height);
  if (width <= 0 || height <= 0) return;
  m_textures->CreateRenderTarget(kReflectionSlot, uint32_t(width) / divisor, uint32_t(height) / divisor,
                                 nullptr, CMatMatrix44());
}

void CWorldView::Update(float scaled, float frame) {
  m_gameTime += scaled;
  m_realTime += frame;
  m_lastFrameTime = frame;
}

// Runs after the main view has its new camera, because the reflection reuses that view's
// projection. It also copies the near and far distances, so a fog change reaches the reflection
// view at the next call.
void CWorldView::SetCamera(const CMatMatrix43& camera, float fov) {
  m_camera = camera;
  if (m_mainView) m_mainView->SetCamera(camera, fov);
  // Reset first, so that each path without water leaves the clip height of pass 4 at kNoWater and
  // not at the last frame's level.
  m_reflectionValue = m_waterHeight = kNoWater;
  CDspView* reflection = m_textures ? m_textures->GetSlot(kReflectionSlot).view : nullptr;
  if (!reflection || !m_mainView) {
    m_reflectionOn = false;
    return;
  }
  reflection->SetNearFar(m_mainView->GetNear(), m_mainView->GetFar());
  Visual::CLevel* level = m_visual ? m_visual->GetLevel() : nullptr;
  Visual::CWaterScene* water = level ? level->GetWaterScene() : nullptr;
  float surface = 0.0f, trough = 0.0f, base = 0.0f;
  if (water && water->GetReflectionPlane(false, &surface, &trough, &base) > 0) {
    // The mirror is built at the surface, with the midpoint of surface and base as a second
    // height: surface 10 and base 6 give 8. The trough becomes the clip height of pass 4 instead.
    m_textures->BuildReflectionMatrix(kReflectionSlot, camera, m_mainView->GetProjection(), surface,
                                      (surface + base) * 0.5f);
    m_waterHeight = trough;
    m_reflectionOn = true;
    m_reflectionValue = surface;
  } else {
    m_reflectionOn = false;
    // Without water the reflection view follows the plain camera, while m_reflectionOn keeps
    // RenderReflection from drawing it.
    reflection->SetCameraAndProjection(camera, m_mainView->GetProjection());
  }
}

CDspView* CWorldView::GetReflectionView() const {
  return m_reflectionOn && m_textures ? m_textures->GetSlot(kReflectionSlot).view : nullptr;
}

void CWorldView::SetReflectionQuality(int contextFlag, uint32_t quality) {
  // Applied before the early return, so the flag changes even when the quality stays the same.
  m_context.SetFlags(contextFlag > 0 ? m_context.GetFlags() & ~1u : m_context.GetFlags() | 1u);
  if (quality == m_reflectionQuality) return;
  m_reflectionQuality = quality;
  // Other values are stored but leave the target alone; going from 2 to 0 and back to 2 therefore
  // creates the target again.
  if (quality == 2 || quality == 1) CreateReflectionTarget(quality == 2 ? 1 : 2);
}

void CWorldView::SetFogLimit(float limit) {
  m_fogLimit = limit;
  RefreshFog();
}

void CWorldView::SetFogOffset(float offset) {
  m_fogOffset = offset;
  RefreshFog();
}

// Without a light scene nothing changes, and the view, clear colour and effects keep their former
// fog.
void CWorldView::RefreshFog() {
  Visual::CLevel* level = m_visual ? m_visual->GetLevel() : nullptr;
  Visual::CLightScene* lights = level ? level->GetLightScene() : nullptr;
  if (!lights) return;
  const Visual::CLightSettings& entry = lights->GetSettings(lights->GetVariant());
  GcxManager* effects = EffectsManager();
  if (entry.flags & 2u) {
    // With fog from 200 to 1000, offset 0 and limit 800, the end is 800 and the start min(200,
    // 450) = 200. With limit 300 the end is 300, the band would start at -50, and the start
    // becomes 0.
    const float end = std::min(m_fogLimit, entry.vectors[1].y + m_fogOffset);
    // Written so that a band wider than the fog itself starts it at 0 rather than beyond its end.
    const float start = std::max(0.0f, std::min(entry.vectors[1].x + m_fogOffset, end - kFogBand));
    const CMatColor& color = entry.colors[3];
    if (m_mainView) {
      // The far plane lies 1.5 percent past the fog's end, 812 for an end of 800, so geometry is
      // cut off only beyond the fog. The lists' maximum distance follows from it.
      m_mainView->SetNearFar(kNear, end * 1.015f);
      m_mainView->SetFog(start, end, entry.vectors[2].x, entry.vectors[2].y, PackOpaque(color), 0.0f);
    }
    m_clearColor = PackOpaque(color);
    if (effects) {
      // Effects fade out between the fog's end and 10 percent beyond it, 800 to 880 in the same
      // example.
      effects->SetFadeDistances(end, end * 1.1f, 1.0f);
      effects->SetFog(start, end, color.r, color.g, color.b);
    }
  } else {
    m_clearColor = 0;
    if (m_mainView) m_mainView->ClearFog();
    if (effects) effects->SetFog(10000.0f, 11000.0f, 1.0f, 1.0f, 1.0f);
  }
  m_fogDirty = false;
}

// Replaces the whole context, so the constructor's sun and colours are gone afterwards; a light
// entry without bit 0 leaves the fresh context's own light. Mode and texture set have to be given
// again for the same reason.
void CWorldView::LoadEnvironment(CBaseProgress* progress) {
  (void)progress;
  Visual::CLevel* level = m_visual ? m_visual->GetLevel() : nullptr;
  if (!level) return;
  // A fresh context keeps only the flag word that the reflection quality sets.
  const uint32_t flags = m_context.GetFlags();
  m_context = CDspContext();
  m_context.SetFlags(flags);
  m_context.SetMode(4);
  m_context.SetEnvironmentSet(m_textures);
  const bool display = CDspMain::Get() != nullptr;
  // Loaded before the lighting's own cubes, so that it stays in slot 4 when name 0 is empty.
  if (m_textures && display) m_textures->LoadTexture(4, "environment_cube_01", CMatMatrix44());
  if (Visual::CWaterScene* water = level->GetWaterScene(); water && m_textures)
    m_textures->SetTexture(5, water->GetTexture(), CMatMatrix44());
  if (Visual::CLightScene* lights = level->GetLightScene()) {
    const Visual::CLightSettings& entry = lights->GetSettings(lights->GetVariant());
    if (entry.flags & 1u) {
      CDspDirectionalLight sun;
      const float color[3] = {entry.colors[2].r, entry.colors[2].g, entry.colors[2].b};
      sun.Set(entry.vectors[0], color);
      m_context.SetDirectionalLight(sun);
    }
    const float sky[3] = {entry.colors[0].r, entry.colors[0].g, entry.colors[0].b};
    const float ground[3] = {entry.colors[1].r, entry.colors[1].g, entry.colors[1].b};
    m_context.SetColor(sky, 0);
    m_context.SetColor(ground, 1);
    // Names 0, 2 and 3 are the cubes of slots 4, 10 and 11; name 0 replaces the default cube.
    static constexpr int kCubeSlots[3][2] = {{0, 4}, {2, 10}, {3, 11}};
    for (const auto& [name, slot] : kCubeSlots)
      if (m_textures && display && !entry.names[name].empty())
        m_textures->LoadTexture(slot, entry.names[name].c_str(), CMatMatrix44());
  }
  RefreshFog();
}

void CWorldView::SetRenderListMode() { m_mainList->SetModeFlag(CScnList::kModeDirectionalShadowsOnly, true); }

// Runs inside BuildRenderLists, after the main collection, and relies on SetCamera having placed
// the reflection view. Items take part only through AddToRenderList; their Render is not called
// for the reflection.
void CWorldView::RenderReflection(uint32_t frame) {
  Visual::CLevel* level = m_visual ? m_visual->GetLevel() : nullptr;
  CDspView* view = m_textures ? m_textures->GetSlot(kReflectionSlot).view : nullptr;
  if (!level || !level->GetWaterScene() || !m_reflectionOn || !view || !m_mainView) return;
  CScnList& list = *m_reflectionList;
  list.BeginFrame(*view, m_gameTime, m_realTime);
  // Uses the main view's far distance, so both lists reach equally far.
  list.SetMaxDistance(m_mainView->GetFar() + 1500.0f);
  list.SetContext(m_context);
  level->AddToRenderList(view->GetFrustum(), true, list, nullptr);
  for (CWorldViewItem* item : m_items) item->AddToRenderList(list, CWorldViewPass{1, true});
  (void)frame;
  list.EndCollect();
  // Collection has already ended here, so a view that fails to begin does not leave the list open.
  if (!view->Begin(1, true, true)) return;
  view->Clear(3, 0);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (rs) rs->SetColorWriteMask(15);
  list.RenderPass(*view);
  view->SetPass(7, true);
  list.RenderPass(*view);
  if (rs) rs->SetColorWriteMask(14);
  view->End(nullptr, true);
}

// Needs the camera and clocks of this frame. The animation time goes into the context before
// either list is given it, so picture and reflection animate in step.
void CWorldView::BuildRenderLists(uint32_t frame) {
  m_context.SetAnimationTime(m_gameTime);
  if (!m_mainView) return;
  Visual::CLevel* level = m_visual ? m_visual->GetLevel() : nullptr;
  // The terrain's visibility and bakes for the main camera, inside the device frame the bakes draw in.
  if (level != nullptr) level->PrepareTerrainFrame(m_mainView->GetFrustum());
  // The main list first: the end of a collection closes the effects' vertex reservations for the frame,
  // and the main picture's effects must not lose theirs to the reflection drawn before it.
  CScnList& list = *m_mainList;
  list.BeginFrame(*m_mainView, m_gameTime, m_realTime);
  list.SetMaxDistance(m_mainView->GetFar() + 1500.0f);
  list.SetContext(m_context);
  if (level != nullptr) level->AddToRenderList(m_mainView->GetFrustum(), false, list, nullptr);
  for (CWorldViewItem* item : m_items) item->AddToRenderList(list, CWorldViewPass{1, false});
  list.EndCollect();
  RenderReflection(frame);
  // Ends the effects' frame only after both lists have collected from them.
  if (CEftManager* effects = CEftManager::Get()) effects->EndFrame();
}

// Each item is called for each pass and picks by the pass number what it draws.
void CWorldView::RenderItems(uint32_t pass) {
  for (CWorldViewItem* item : m_items) item->Render(CWorldViewPass{pass, false, m_mainView, &m_context});
}

// In each pass the list draws first and the items after it; the terrain precedes the list in the
// first pass. Glow comes after the post effects so they do not alter it.
void CWorldView::RenderPasses(CDspPostRender* post) {
  CDspView* view = m_mainView;
  if (!view || !view->Begin(1, true, true)) return;
  view->Clear(3, m_clearColor);
  CScnList& list = *m_mainList;
  if (Visual::CLevel* level = m_visual ? m_visual->GetLevel() : nullptr)
    if (PatchGround::CMain* terrain = level->GetTerrain()) terrain->Render(view, &m_context, &list);
  list.RenderPass(*view);
  RenderItems(1);
  for (int pass = 2; pass <= 7; ++pass) {
    // The normal points down, so the side below the water height is kept: at height 2 a point at
    // 1.5 stays and one at 2.5 is cut. With kNoWater practically everything is cut.
    if (pass == 4) view->SetClipPlane(CMatVector3(0.0f, m_waterHeight, 0.0f), CMatVector3(0.0f, -1.0f, 0.0f));
    view->SetPass(pass, true);
    list.RenderPass(*view);
    RenderItems(uint32_t(pass));
    if (pass == 4) view->SetClipPlane(CMatVector3(), CMatVector3());  // off again, constants uploaded
  }
  view->ApplyPostRender(post);
  // While the player pause is on, what glows is drawn over the post effects, keeping the alpha written
  // before it.
  if (m_glow) {
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
      rs->SetBlendMode(0, 0, 0.5f);
      rs->SetColorWriteMask(14);
      rs->SetCullMode(2);
      rs->SetDepthMode(2);
    }
    view->SetPass(8, true);
    list.RenderPass(*view);
    RenderItems(8);
    // Restores the full mask before the final step draws over the picture.
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetColorWriteMask(15);
  }
  // The owner's final step (the interface) over the finished picture.
  view->FinishPostRender(post);
  view->End(nullptr, true);
}

}  // namespace Game
