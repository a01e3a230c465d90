/*
 * Applies a library render setup to the DirectX 9 state caches just before an element is drawn.
 * Depth, shaders and blending come from the setup shared by the elements of one template, the
 * shader constants from the element's own dynamic data. The setup names shaders and textures by
 * handle, and the manager, reached through the owning effect template, turns these into display
 * objects.
 */
#include "engine/scene/CEftEffectElementRenderTemplate.h"

#include <algorithm>

#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"

namespace {

// Library blend modes 0..5 in display blend modes.
constexpr int kEftBlendModes[6] = {0, 5, 1, 2, 3, 4};

}  // namespace

CEftEffectElementRenderTemplate::CEftEffectElementRenderTemplate(
    GcxEffectRenderElementTemplate* libraryTemplate, CEftEffectTemplate* owner)
    : CDspMaterial(0), m_effectTemplate(owner), m_libraryTemplate(libraryTemplate) {
  const GcxRenderSetup* setup = libraryTemplate ? libraryTemplate->GetRenderSetup() : nullptr;
  // Any library mode other than 0 gives the material mode 3 here; the exact mode is set in Apply.
  if (setup && setup->blendMode != 0) m_blendMode = 3;
  m_stateFlags = (m_stateFlags & ~kUploadWorld) | kAlphaTested;
}

// Mode 1 becomes 5 and modes 2 to 5 become 1 to 4. A mode outside 0 to 5 is treated like 1, so 7
// also gives 5.
int CEftEffectElementRenderTemplate::MapBlendMode(int32_t libraryMode) {
  return libraryMode >= 0 && libraryMode < 6 ? kEftBlendModes[libraryMode] : kEftBlendModes[1];
}

uint32_t CEftEffectElementRenderTemplate::Apply(CDspView* view, const CDspContext*,
                                                const CDspMaterialDynamicData* data) {
  CDspRenderStateDX9* states = CDspRenderStateDX9::Get();
  CDspVertexStateDX9* vertexStates = CDspVertexStateDX9::Get();
  const GcxRenderSetup* setup = m_libraryTemplate ? m_libraryTemplate->GetRenderSetup() : nullptr;
  CEftManager* manager = m_effectTemplate ? m_effectTemplate->GetManager() : nullptr;
  // Without a setup or a manager there is nothing to resolve handles with, so no state is touched.
  // The result is 0 on this path too.
  if (!states || !setup || !manager) return 0;

  states->SetDepthMode(setup->alphaTest ? 2 : 8);
  states->SetColorWriteMask(15);
  // A shader that failed to assemble has no slot: the draw keeps what is bound.
  const int pixelShader = manager->GetShader(setup->pixelShader);
  if (pixelShader >= 0 && states->GetPixelShader() != pixelShader) states->SetPixelShader(pixelShader);
  const int vertexShader = manager->GetShader(setup->vertexShader);
  if (vertexStates && vertexShader >= 0 && vertexStates->GetShader() != vertexShader)
    vertexStates->SetShader(vertexShader);
  // A wireframe view overrides the setup's blend mode and alpha reference.
  if (view && (view->GetFlags() & CDspView::kWireframe))
    states->SetBlendMode(0, 0, 0.5f);
  else
    states->SetBlendMode(MapBlendMode(setup->blendMode), 1, setup->alphaReference);
  if (states->GetCullMode() != 0) states->SetCullMode(0);

  if (const auto* constants = static_cast<const CEftElementMaterialData*>(data)) {
    const size_t vertexCount = size_t(std::max(constants->GetIntegers()[0], 0));
    const size_t pixelCount = size_t(std::max(constants->GetIntegers()[1], 0));
    const size_t available = constants->records.size();
    // One index runs over both groups: with 3 vertex and 2 pixel records, 0 to 2 go to the vertex
    // shader and 3 and 4 to the pixel shader. The table's size bounds the loop should the counts
    // say more.
    for (size_t i = 0; i < vertexCount + pixelCount && i < available; ++i) {
      const CEftConstantRecord& record = constants->records[i];
      if (!record.data || record.registerCount == 0 || record.firstRegister < 0) continue;
      if (i < vertexCount) {
        if (vertexStates)
          vertexStates->SetConstants(record.data, uint32_t(record.firstRegister), record.registerCount);
      } else {
        states->SetPixelConstants(record.data, uint32_t(record.firstRegister), record.registerCount);
      }
    }
  }

  // A sampler with a register outside 0 to 15, or with a texture handle that finds nothing, is
  // skipped and its stage keeps what was bound.
  for (int32_t i = 0; i < setup->samplerCount && setup->samplers; ++i) {
    const GcxSamplerBinding& sampler = setup->samplers[i];
    if (sampler.samplerRegister < 0 || sampler.samplerRegister > 15) continue;
    CDspTexture* texture = manager->GetTexture(sampler.texture);
    if (!texture) continue;
    const int stage = sampler.samplerRegister;
    if (states->GetTexture(stage) != texture) states->SetTexture(stage, texture);
    states->SetAddressMode(stage, sampler.clamp != 0 ? 1 : 0);
    states->SetFilter(stage, sampler.filter == 1 ? 0 : 2);
  }
  return 0;
}
