/*
 * Draws the terrain patches queued for a frame, with at most one indexed draw call per patch.
 * SetVisible stores the instance list; Render sets the shared state, then picks lights, fog and
 * shader variant for each patch, uploads its texture mappings, binds heights and textures, and
 * draws. The current row of each shader tells which register or sampler stage a value goes to, and
 * the small helpers skip a negative one. The list holds raw pointers, so the instances must stay
 * alive until Render has emptied it.
 */
#include "game/visual/terrain/CRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/scene/CScnList.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CBuffer.h"
#include "game/visual/terrain/CLightMapManager.h"
#include "game/visual/terrain/CPatchInstance.h"

namespace PatchGround {

namespace {

void RenderSampler(CDspRenderStateDX9* rs, int stage) {
  if (rs == nullptr || stage < 0) return;
  rs->SetAddressMode(stage, 1);
  rs->SetFilter(stage, 0);
}

void RenderTexture(CDspRenderStateDX9* rs, int stage, CDspTexture* texture) {
  if (rs != nullptr && stage >= 0) rs->SetTexture(stage, texture);
}

// A missing row gives -1, which the helpers above and below treat as "this shader variant does not
// take the value".
int RenderColumn(const int32_t* row, int column) { return row != nullptr ? row[column] : -1; }

// count is in registers of four floats, so data must hold 4 * count values.
void RenderVertexConstants(const float* data, int first, uint32_t count) {
  if (first < 0) return;
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(data, uint32_t(first), count);
}

void RenderPixelConstant(CDspRenderStateDX9* rs, int first, float value) {
  if (rs == nullptr || first < 0) return;
  const float v[4] = {value, value, value, value};
  rs->SetPixelConstants(v, uint32_t(first), 1);
}

}  // namespace

CRender::CRender(CBuffer* buffer, CBakeAtlas* atlas, float sampleSpacing, float heightRange)
    : m_atlas(atlas),
      m_buffer(buffer),
      m_sampleSpacing(sampleSpacing),
      m_heightRange(heightRange),
      m_pixelShader(std::make_unique<CShdPS_PGRFinal>()),
      m_vertexShader(std::make_unique<CShdVS_PGRFinal>()) {
  // Starting capacity only; a longer instance list still fits, since assign grows the vector.
  m_list.reserve(50);
  m_lights.reserve(kMaxLights);
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
CRender::~CRender() = default;

// Builds a 1x1 texture on first use and returns the same one from then on. Returns null as long as
// there is no display and none was built before.
CDspTexture* CRender::GetUpNormalTexture() const {
  if (!m_upNormal && CDspMain::Get() != nullptr) {
    auto texture = std::make_unique<CDspStdTexture>(1, 1, 0, 0);
    CDspTextureLock lock;
    if (!texture->HasFailed() && texture->Lock(&lock, false)) {
      // A8R8G8B8 in memory order: blue, green, red, alpha = (0.5, 1, 0.5) up, alpha 0.
      const uint8_t texel[4] = {128, 255, 128, 0};
      std::memcpy(lock.bits, texel, 4);
      texture->Unlock();
    }
    // Stored even when creation or the lock failed, so the attempt is made once and not again for
    // each patch.
    const_cast<CRender*>(this)->m_upNormal = std::move(texture);
  }
  return m_upNormal.get();
}

void CRender::SetVisible(const std::vector<CPatchInstance*>& instances) {
  // A frame that was prepared and not drawn leaves nothing behind: its instances may be gone by now.
  m_list.assign(instances.begin(), instances.end());
}

// m_lights is scratch space that is refilled for each patch. The context's lights are cleared
// after the list has made its own selection, so what ends up there is decided by the loop below.
void CRender::SelectLights(CDspContext& context, CScnList& list, const CPatch& patch) {
  m_lights.clear();
  const CMatBox& box = patch.GetBox();
  list.SelectLights(context, box);
  const float slope = patch.GetMaxSlopeAngle();
  const bool flat = slope <= kFlatSlope;
  context.ClearLights();
  list.GetLights(m_lights, box, kMaxLights);
  for (const CDspSpotLight& light : m_lights) {
    const CMatVector3& l = light.position;
    if (!(l.y < box.min.y)) {
      context.AddLight(light);
      continue;
    }
    if (flat) continue;
    // From the light to the nearest point of the box. The light is below the floor here, so d.y is
    // positive.
    const CMatVector3 d = box.Clamp(l) - l;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f)) continue;
    // Elevation angle from the light up to the box. A light 3 below and 4 aside has length 5 and
    // asin(0.6), about 0.64 radians, so the patch needs a slope at least that steep. The min keeps
    // a rounded ratio above 1 from turning asin into not-a-number.
    const float g = std::asin(std::min(1.0f, d.y / length));
    if (slope >= g) context.AddLight(light);
  }
}

void CRender::Render(CDspView* view, CDspContext* context, const CLightMapManager* lightMaps,
                     CScnList* list) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (view == nullptr || rs == nullptr) {
    m_list.clear();
    return;
  }
  rs->SetColorWriteMask(14);
  rs->SetDepthMode(3);
  rs->SetCullMode(2);
  rs->SetBlendMode(0, 0, 0.5f);
  const bool hasLightMaps = lightMaps != nullptr && lightMaps->HasLightMaps();
  // Lights and fog are chosen per patch on this local context rather than on the caller's.
  CDspContext copy = context != nullptr ? *context : CDspContext();
  CDspPixelShaderSelect select(m_pixelShader.get(), hasLightMaps ? 0x40 : 0, &copy);
  const int32_t* row = m_pixelShader->GetCurrentRow();
  RenderPixelConstant(rs, RenderColumn(row, 1), 0.0f);
  RenderSampler(rs, RenderColumn(row, 4));
  RenderSampler(rs, RenderColumn(row, 5));
  if (hasLightMaps) {
    RenderSampler(rs, RenderColumn(row, 6));
    RenderSampler(rs, RenderColumn(row, 7));
  }
  if (m_list.empty()) return;
  m_buffer->BindForRender(*view);
  // The bakes wrote constant registers of their own; the view's go up again with the first patch.
  view->SetConstantsDirty();
  const CDspEnvironmentSet* textures = copy.GetEnvironmentSet();
  const CDspEnvironmentRecord* grey = textures != nullptr ? textures->GetRecord(1) : nullptr;
  // The shaders are chosen again only when what they depend on changes: with a scene list each patch has
  // its own lights and fog volume; without one only the light-map variant changes.
  int applied = -1;
  for (CPatchInstance* instance : m_list) {
    const CPatch& p = *instance->GetPatch();
    const uint32_t columns = p.GetColumns(), rows = p.GetRows();
    // A patch whose grid the mesh grids refused has nothing to be drawn with.
    CDspIndices* indices = m_buffer->FindIndices(p.GetColumns(), p.GetRows());
    if (indices == nullptr || instance->GetHeightVertices() == nullptr) continue;
    CMatMatrix43 world;
    // The origin is moved to the far z edge because the grid constant below carries a negative z
    // spacing: 32 rows at spacing 2 add 64 to z.
    world.translation = CMatVector3(p.GetOrigin().x, 0.0f, p.GetOrigin().z + float(rows) * m_sampleSpacing);
    view->SetWorldTransform(world);
    if (list != nullptr) {
      SelectLights(copy, *list, p);
      list->SelectFogVolumes(copy, p.GetBox());
    }
    const bool lightMapped = hasLightMaps && p.GetLightMapIndex() != -1;
    const int bits = lightMapped ? 0x40 : 0;
    // Without a scene list nothing the vertex shader is applied with changes between patches, so
    // the first drawn patch is enough.
    if (list != nullptr || applied == -1) m_vertexShader->Apply(&copy, nullptr, 0, 0);
    // applied starts at -1, which neither variant equals, so the first drawn patch always selects
    // the pixel shader.
    if (list != nullptr || bits != applied) {
      select.Reapply(uint32_t(bits), &copy);
      // Another variant may place its constants and samplers elsewhere, so the row is fetched
      // again and the constant goes up again after each Reapply.
      row = m_pixelShader->GetCurrentRow();
      RenderPixelConstant(rs, RenderColumn(row, 1), 0.15f);
      applied = bits;
    }
    view->SetIndexBuffer(indices->GetHandle());

    // Without a rectangle (the atlas was full) the patch shows the grey default with an upward normal.
    const int32_t handle = instance->GetAtlasHandle();
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float* rect = handle >= 0 ? instance->GetAtlasRect() : whole;
    // Each line is scale u, scale v, offset u, offset v, applied to grid coordinates. With 32x32
    // cells and the rectangle (0.25, 0.5, 0.125, 0.125) the first line is (0.0039, -0.0039, 0.25,
    // 0.625): grid row 0 lands on v 0.625 and row 32 on 0.5, so v runs against the rows.
    float mapping[3][4] = {
        {rect[2] / float(columns), -rect[3] / float(rows), rect[0], rect[1] + rect[3]},
        {1.0f / float(columns), 1.0f / float(rows), 0.0f, 0.0f},
        {1.0f / float(columns), 1.0f / float(rows), 0.0f, 0.0f},
    };
    if (lightMapped) {
      int32_t imageA = -1, imageB = -1;
      float ra[4] = {0, 0, 0, 0}, rb[4] = {0, 0, 0, 0};
      lightMaps->GetRecord(0, uint32_t(p.GetLightMapIndex()), imageA, imageB, ra, rb);
      const float* r[2] = {ra, rb};
      for (int i = 0; i < 2; ++i) {
        // Light-map rectangles hold the scale first and the offset second, the reverse of the
        // atlas rectangle's order.
        mapping[1 + i][0] = r[i][0] / float(columns);
        mapping[1 + i][1] = r[i][1] / float(rows);
        mapping[1 + i][2] = r[i][2];
        mapping[1 + i][3] = r[i][3];
      }
      const int stageA = RenderColumn(row, 6), stageB = RenderColumn(row, 7);
      if (textures != nullptr && stageA >= 0)
        RenderTexture(rs, stageA, textures->FindLightMap(uint32_t(imageA), nullptr));
      if (textures != nullptr && stageB >= 0)
        RenderTexture(rs, stageB, textures->FindLightMap(uint32_t(imageB), nullptr));
    }
    const int32_t* vrow = m_vertexShader->GetCurrentRow();
    RenderVertexConstants(&mapping[0][0], RenderColumn(vrow, 1), 3);
    // The last value is the vertex count of one grid row, one more than its cells.
    const float grid[4] = {m_sampleSpacing, m_heightRange, -m_sampleSpacing, float(columns + 1)};
    RenderVertexConstants(grid, RenderColumn(vrow, 2), 1);

    CHeightVertices* heights = instance->GetHeightVertices();
    view->SetVertexBuffer(1, heights->GetHandle(), 0, heights->GetStride());
    CDspTexture* colour = nullptr;
    CDspTexture* normal = nullptr;
    if (handle >= 0 && m_atlas != nullptr) {
      colour = m_atlas->GetColourTexture(handle);
      normal = m_atlas->GetNormalTexture(handle);
    } else {
      colour = grey != nullptr ? grey->texture : nullptr;
      normal = GetUpNormalTexture();
    }
    RenderTexture(rs, RenderColumn(row, 4), colour);
    RenderTexture(rs, RenderColumn(row, 5), normal);
    // A grid of 32x32 cells has 33 * 33 = 1089 vertices and 2 * 32 * 32 = 2048 triangles.
    view->DrawIndexed((columns + 1) * (rows + 1), 2 * columns * rows, 0, 0, 0, 0);
  }
  m_list.clear();
}

}  // namespace PatchGround
