#include "game/game/CWorldView.h"

#include "game/game/CWorldViewItem.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/CLevel.h"
#include "game/visual/CSystem.h"
#include "game/visual/terrain/CMain.h"

namespace Game {

CWorldView::CWorldView(Visual::CSystem* visual, CScnRenderTextures* textures)
    : m_visual(visual), m_mainList(std::make_unique<CScnList>(10000)) {
  if (CDspMain* main = CDspMain::Get()) {
    m_mainView = main->CreateScreenView(4, 1);
    if (m_mainView) m_mainView->SetNearFar(kNear, kFar);
  }
  m_context.SetEnvironmentSet(textures);
  // Until a level's light scene gives its own: a low sun along x, a blue sky and a dim ground.
  CDspDirectionalLight sun;
  const float sunColor[3] = {0.8f, 0.72f, 0.6f};
  sun.Set(CMatVector3(1.0f, 0.0f, 0.0f), sunColor);
  m_context.SetDirectionalLight(sun);
  const float sky[3] = {0.4296875f, 0.4453125f, 0.59765625f}, ground[3] = {0.2734375f, 0.2734375f, 0.25390625f};
  m_context.SetColor(sky, 0);
  m_context.SetColor(ground, 1);
  m_context.SetFlags(m_context.GetFlags() & ~1u);
  // The black and grey defaults; a light map not registered falls back to the grey one.
  if (textures != nullptr && CDspMain::Get() != nullptr) {
    textures->LoadTexture(0, "black_c.dds", CMatMatrix44());
    textures->LoadTexture(1, "grey_c.dds", CMatMatrix44());
  }
}

CWorldView::~CWorldView() {
  if (m_mainView) m_mainView->Release();
}

void CWorldView::Update(float scaled, float frame) {
  m_gameTime += scaled;
  m_realTime += frame;
  m_lastFrameTime = frame;
}

void CWorldView::SetCamera(const CMatMatrix43& camera, float fov) {
  m_camera = camera;
  if (m_mainView) m_mainView->SetCamera(camera, fov);
  // No reflection yet: nothing lies below the water plane of pass 4.
  m_waterHeight = -3.4028235e38f;
}

void CWorldView::BuildRenderLists(uint32_t frame) {
  m_context.SetAnimationTime(m_gameTime);
  if (!m_mainView) return;
  Visual::CLevel* level = m_visual ? m_visual->GetLevel() : nullptr;
  // The terrain's visibility and bakes for the main camera, inside the device frame the bakes draw in.
  if (level != nullptr) level->PrepareTerrainFrame(m_mainView->GetFrustum());
  CScnList& list = *m_mainList;
  list.BeginFrame(*m_mainView, m_gameTime, m_realTime);
  list.SetMaxDistance(m_mainView->GetFar() + 1500.0f);
  list.SetContext(m_context);
  if (level != nullptr) level->AddToRenderList(m_mainView->GetFrustum(), false, list, nullptr);
  for (CWorldViewItem* item : m_items) item->AddToRenderList(list, CWorldViewPass{1, false});
  (void)frame;
  list.EndCollect();
}

void CWorldView::DrawItems(CDspView& view) {
  for (CWorldViewItem* item : m_items) item->Draw(view, &m_context);
}

void CWorldView::RenderPasses(CDspPostRender* post) {
  CDspView* view = m_mainView;
  if (!view || !view->Begin(1, true, true)) return;
  view->Clear(3, m_clearColor);
  CScnList& list = *m_mainList;
  if (Visual::CLevel* level = m_visual ? m_visual->GetLevel() : nullptr)
    if (PatchGround::CMain* terrain = level->GetTerrain()) terrain->Render(view, &m_context, &list);
  list.RenderPass(*view);
  DrawItems(*view);
  for (int pass = 2; pass <= 7; ++pass) {
    if (pass == 4) view->SetClipPlane(CMatVector3(0.0f, m_waterHeight, 0.0f), CMatVector3(0.0f, -1.0f, 0.0f));
    view->SetPass(pass, true);
    list.RenderPass(*view);
    DrawItems(*view);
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
    DrawItems(*view);
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetColorWriteMask(15);
  }
  // The owner's final step (the interface) over the finished picture.
  view->FinishPostRender(post);
  view->End(nullptr, true);
}

}  // namespace Game
