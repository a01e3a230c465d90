/*
 * Draws a list of patches one after another into a shared scratch target, paints their decals on
 * top and hands each finished rectangle to the edge dilation, which takes it to the atlas page.
 * RunRecords drives the loop, while the derived pass supplies shaders, decal painting and the
 * choice between colour and normal. Before RunRecords reaches a record, the derived class must
 * have set m_vertexShader, and its ApplyShaders is expected to fill m_samplers through
 * ReadSamplers. Registers and stages below zero are skipped throughout.
 */
#include "game/visual/terrain/CBakePass.h"

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CBakeEdgeDilation.h"
#include "game/visual/terrain/CBakeRecord.h"
#include "game/visual/terrain/CBuffer.h"
#include "game/visual/terrain/CLayerMaskManager.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CPatternManager.h"
#include "game/visual/terrain/CTextureManager.h"

namespace PatchGround {

CBakePass::CBakePass(CBakeAtlas* atlas, CBakeOverlayShaders* overlays, CBuffer* buffer, float sampleSpacing)
    : m_atlas(atlas), m_overlays(overlays), m_buffer(buffer), m_sampleSpacing(sampleSpacing) {}

CBakePass::~CBakePass() = default;

// The three numbers are columns of the row: layer0 and mask1 are the first of four and of three
// neighbouring columns. A null row resets every stage to -1, so that no stale stage gets a
// texture.
void CBakePass::ReadSamplers(const int32_t* row, int layer0, int layerMask, int mask1) {
  if (row == nullptr) {
    m_samplers = CBakeSamplers();
    return;
  }
  for (int i = 0; i < 4; ++i) m_samplers.layers[i] = row[layer0 + i];
  m_samplers.layerMask = row[layerMask];
  for (int i = 0; i < 3; ++i) m_samplers.masks[i] = row[mask1 + i];
}

void CBakePass::SetSamplerStates() {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (rs == nullptr) return;
  auto set = [rs](int stage, int filter, int address) {
    if (stage < 0) return;
    rs->SetFilter(stage, filter);
    rs->SetAddressMode(stage, address);
  };
  // Layers and their masks share one filter and address mode; the patch's layer mask needs the
  // other pair.
  for (int stage : m_samplers.layers) set(stage, 1, 0);
  for (int stage : m_samplers.masks) set(stage, 1, 0);
  set(m_samplers.layerMask, 0, 1);
}

CBakePass::Constants CBakePass::BuildConstants(const CBakeRecord& record, const CLayerMaskManager* masks,
                                               const CBakeAtlas& atlas, float s) {
  Constants k{};
  const CPatchInstance& instance = *record.GetInstance();
  const CPatch& patch = *instance.GetPatch();
  const float columns = float(patch.GetColumns()), rows = float(patch.GetRows());
  for (int i = 0; i < 4; ++i) {
    const CBakeRecord::Placement& p = record.GetPlacement(i);
    const float placement[4] = {p.scaleU, p.scaleV, p.offsetU, p.offsetV};
    for (int j = 0; j < 4; ++j) {
      k.placement[i][j] = placement[j];
      k.rotation[i][j] = record.GetRotation(i)[j];
    }
  }
  const float grid[4] = {s, 0.0f, -s, columns + 1.0f};
  // Without a mask manager the rectangle stays zero, and so does the whole mask register.
  float maskRect[4] = {0, 0, 0, 0};
  if (masks != nullptr) masks->GetLayerMask(patch.GetLayerMaskIndex(), maskRect);
  float r[4];
  atlas.GetRectEx(instance.GetAtlasHandle(), false, false, r);
  // The scales are divided by the cell counts because the grid's coordinates count cells, not
  // fractions of the patch.
  const float mask[4] = {maskRect[0] / columns, maskRect[1] / rows, maskRect[2], maskRect[3]};
  // Offset of the lower left corner in clip units, then the step per cell. For r = (0.5, 0.25,
  // 0.25, 0.25) and 32 columns the x offset is 0 and the step 0.5 / 32 = 0.015625, so column 32
  // lands on 0.5, the right edge 0.75 * 2 - 1. The y offset is 1 - 0.5 * 2 = 0, taken from the
  // bottom edge since page y runs down.
  const float rect[4] = {r[0] * 2.0f - 1.0f, 1.0f - (r[1] + r[3]) * 2.0f, r[2] * 2.0f / columns,
                         r[3] * 2.0f / rows};
  for (int j = 0; j < 4; ++j) {
    k.grid[j] = grid[j];
    k.mask[j] = mask[j];
    k.rect[j] = rect[j];
  }
  return k;
}

// Returns true even if single records were skipped, so a caller cannot conclude from it that every
// patch was baked.
bool CBakePass::RunRecords(const std::vector<CBakeRecord*>& records, const CLayerMaskManager* masks,
                           const CTextureManager* textures, CBakeEdgeDilation& dilation, float heightRange) {
  dilation.SetActive(true);
  // Activation can fail, so it is checked before any state is touched.
  if (!dilation.IsActive()) {
    dilation.SetActive(false);
    return false;
  }
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  CDspVertexStateDX9* vs = CDspVertexStateDX9::Get();
  ApplyShaders();
  if (rs != nullptr) {
    rs->SetColorWriteMask(15);
    rs->SetCullMode(0);
    rs->SetDepthMode(6);
    rs->SetBlendMode(0, 0, 0.5f);
  }
  const bool normal = IsNormalPass();
  for (CBakeRecord* record : records) {
    CPatchInstance& instance = *record->GetInstance();
    const CPatch& patch = *instance.GetPatch();
    const int32_t handle = instance.GetAtlasHandle();
    CDspIndices* indices = m_buffer->FindIndices(patch.GetColumns(), patch.GetRows());
    CDspView* scratch = dilation.GetScratchView();
    // A patch whose grid the mesh grids refused is not baked.
    if (handle < 0 || indices == nullptr || scratch == nullptr) continue;
    CDspView* target = normal ? m_atlas->GetNormalView(handle) : m_atlas->GetColourView(handle);
    const uint32_t columns = patch.GetColumns(), rows = patch.GetRows();
    // Streams of the previous draw must go first: the normal pass binds a second stream, the
    // colour pass only the grid.
    scratch->ClearStreams();
    scratch->SetIndexBuffer(indices->GetHandle());
    if (normal) {
      // The bake vertices are shared by all patches and refilled here, so this record must be
      // drawn before the next one binds.
      if (!m_buffer->BindBakeVertices(*scratch, instance, m_sampleSpacing, heightRange)) continue;
    } else {
      m_buffer->BindGridOnly(*scratch);
    }
    const Constants k = BuildConstants(*record, masks, *m_atlas, m_sampleSpacing);
    // The columns are not in the order of the struct: 2 is the mask and 3 the grid.
    const int32_t* vrow = m_vertexShader->GetCurrentRow();
    if (vs != nullptr && vrow != nullptr) {
      if (vrow[0] >= 0) vs->SetConstants(&k.placement[0][0], uint32_t(vrow[0]), 4);
      if (vrow[1] >= 0) vs->SetConstants(&k.rotation[0][0], uint32_t(vrow[1]), 4);
      if (vrow[3] >= 0) vs->SetConstants(k.grid, uint32_t(vrow[3]), 1);
      if (vrow[2] >= 0) vs->SetConstants(k.mask, uint32_t(vrow[2]), 1);
      if (vrow[4] >= 0) vs->SetConstants(k.rect, uint32_t(vrow[4]), 1);
    }
    if (rs != nullptr) {
      CDspStdTexture* mask =
          masks != nullptr ? masks->GetLayerMask(patch.GetLayerMaskIndex(), nullptr) : nullptr;
      if (m_samplers.layerMask >= 0) rs->SetTexture(m_samplers.layerMask, mask);
      const int channel = normal ? CTextureManager::kNormal : CTextureManager::kColour;
      for (int i = 0; i < 4; ++i) {
        const CPattern* p = record->GetPattern(i);
        // A layer without a pattern asks for index -1 rather than keeping the texture of the
        // record before.
        const int32_t index = p == nullptr ? -1 : normal ? p->normalIndex : p->colourIndex;
        CDspTexture* texture = textures != nullptr ? textures->GetLayerTexture(channel, index) : nullptr;
        if (m_samplers.layers[i] >= 0) rs->SetTexture(m_samplers.layers[i], texture);
        // Layer 0 is the base and has no mask, hence the shift by one in masks[i - 1].
        if (i == 0) continue;
        CDspTexture* layerMask =
            textures != nullptr
                ? textures->GetLayerTexture(CTextureManager::kMask, p != nullptr ? p->maskIndex : -1)
                : nullptr;
        if (m_samplers.masks[i - 1] >= 0) rs->SetTexture(m_samplers.masks[i - 1], layerMask);
      }
    }
    float rect[4];
    m_atlas->GetRectEx(handle, false, false, rect);
    if (normal) {
      // The target's width scales both axes, so the page is taken as square; the dilation's size
      // stands in when the view reports none. At 2048 pixels a rectangle starting at 0.25 starts
      // at pixel 512.
      const float size =
          float(scratch->GetTargetWidth() > 0 ? scratch->GetTargetWidth() : dilation.GetSize());
      const int x0 = int(rect[0] * size), y0 = int(rect[1] * size);
      scratch->SetScissorRect(x0, y0, x0 + int(rect[2] * size), y0 + int(rect[3] * size));
    }
    // Vertices are the grid's corners and each cell is two triangles: 32 by 32 cells make 1089
    // vertices and 2048 triangles.
    scratch->DrawIndexed((columns + 1) * (rows + 1), 2 * columns * rows, 0, 0, 0, 0);
    if (!record->GetOverlays().empty()) DrawOverlays(*record, rect);
    // Decals have to be in the scratch by now, since this copy takes them along. The source is the
    // rectangle without its border, the destination the one with it.
    float source[4], border[4];
    m_atlas->GetRectEx(handle, true, false, source);
    m_atlas->GetRectEx(handle, true, true, border);
    if (!dilation.QueueAndFlush(target, source, border)) {
      dilation.SetActive(false);
      return false;
    }
    // Decal painting and the flush come between two patches, so the pass's shaders and samplers
    // are set anew for the next one.
    ApplyShaders();
  }
  if (rs != nullptr) {
    rs->SetCullMode(2);
    rs->SetDepthMode(3);
    rs->SetBlendMode(0, 0, 0.5f);
    rs->SetColorWriteMask(14);
  }
  dilation.SetActive(false);
  return true;
}

}  // namespace PatchGround
