/*
 * Sets up the graphics state for one draw of a level water surface and returns the vertex format
 * that draw needs, or kNoDraw. Apply takes its shaders from a shared handler, its constants from
 * the template, the node's vectors and the context, and its textures from the template, context
 * and view; the mask passes leave early by a shorter path. Each shader is applied before its
 * constants are uploaded, and the column numbers used for that must agree with the shaders'
 * records. An absent context, data block or texture falls back to zeros or a neutral texture.
 */
#include "engine/display/mtl/CMtlWater.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {

// The one slot that Current and Acquire both go through, so water materials share a single set of
// shaders.
CDspMaterialHandler* g_waterHandler = nullptr;

// Columns of the water shaders' register records.
enum WaterVertexColumn {
  kWaterVsWaves,
  kWaterVsLightMaps,
  kWaterVsTime,
  kWaterVsReflection,
  kWaterVsSurface
};
// The surface shader's grid column is not in the enum's run, which ends at 4. The mask shaders
// number their columns separately, so the surface columns must not be used with them.
constexpr int kWaterVsGrid = 8;
constexpr int kWaterMaskWaves = 0, kWaterMaskTime = 1, kWaterMaskGrid = 2;
// The position of an entry is its column number: inserting one in the middle shifts those after it
// and sends their values to the wrong registers.
enum WaterPixelColumn {
  kWaterPsDepthTerms,
  kWaterPsColors,
  kWaterPsSpecular,
  kWaterPsRipples,
  kWaterPsEnvironment,
  kWaterPsFresnel,
  kWaterPsFoam,
  kWaterPsSun,
  kWaterPsAmbient,
  kWaterPsRippleMap,
  kWaterPsFoamMap,
  kWaterPsCube,
  kWaterPsReflection,
  kWaterPsDepthShore,
  kWaterPsBehind,
  kWaterPsNoCube,
};
// Render-texture entries of the context's set that the water reads.
constexpr int kWaterReflectionEntry = 3;
constexpr int kWaterDepthShoreEntry = 5;

// Every link from the context to the record may be missing, and the result is then null. Apply
// relies on this to fall back to default scales and neutral textures.
CDspTexture* WaterEntryTexture(const CDspContext* context, int entry) {
  const CDspEnvironmentSet* set = context ? context->GetEnvironmentSet() : nullptr;
  const CDspEnvironmentRecord* record = set ? set->GetRecord(entry) : nullptr;
  return record ? record->texture : nullptr;
}

}  // namespace

// The handler owns all six shaders and its destructor deletes them. Surface and mask each have one
// pixel shader and two vertex shaders, one for grid meshes and one for meshes with their own
// positions.
CMtlWaterHandler::CMtlWaterHandler()
    : CDspMaterialHandler("Water"),
      surfacePixels(new CShdPS_WaterSpecularNormalReflection()),
      surfaceGrid(new CShdVS_WaterSpecularNormalReflection()),
      surfacePositions(new CShdVS_WaterSpecularNormalReflectionPosVertex()),
      maskPixels(new CShdPS_WaterMask()),
      maskGrid(new CShdVS_WaterMask()),
      maskPositions(new CShdVS_WaterMaskPosVertex()) {}

CMtlWaterHandler::~CMtlWaterHandler() {
  delete surfacePixels;
  delete surfaceGrid;
  delete surfacePositions;
  delete maskPixels;
  delete maskGrid;
  delete maskPositions;
}

CMtlWaterHandler* CMtlWaterHandler::Current() { return static_cast<CMtlWaterHandler*>(g_waterHandler); }
CMtlWaterHandler* CMtlWaterHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlWaterHandler>(g_waterHandler);
}

CMtlWater::CMtlWater(const CMtlWaterTemplate* waterTemplate, float factor)
    : CDspMaterial(2), m_template(waterTemplate), m_factor(factor) {}

// Only acquires the handler and returns false for any pass; the drawing state is set in Apply.
bool CMtlWater::NextPass(CDspView*, const CDspContext*, int) {
  CMtlWaterHandler::Acquire();
  return false;
}

void CMtlWater::DescribeWater(CDspMaterialDescription& d) {
  d.name = "Water";
  d.vertexFormat = kVertexFormat;
  DspAddColorEntry(d, "Specular Color", kDspCodeSpecular);
  d.help = "Water material.\n";
}

void CMtlWater::Describe(CDspMaterialDescription& description) const { DescribeWater(description); }

// Null data, a negative index and an index past the count all give the zero vector, so callers
// need no tests of their own.
CMatVector4 CMtlWater::GetVector(const CDspMaterialDynamicData* data, int index) {
  if (!data || index < 0 || index >= int(data->GetVectorCount())) return CMatVector4();
  return data->GetVectors()[index];
}

uint32_t CMtlWater::Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) {
  CMtlWaterHandler* h = CMtlWaterHandler::Acquire();
  const CMatVector4 grid = GetVector(data, 1);
  // Without node data grid.y is 0, not negative, so the grid shaders are chosen. The returned
  // format must match this choice, as the two vertex shaders take different input.
  const bool ownPositions = grid.y < 0.0f;
  const uint32_t format = ownPositions ? 0x1u : 0x200000u;
  // A null view gives pass 0, which the test below rejects.
  const int pass = view ? view->GetPass() : 0;
  // Water draws in its mask passes and the surface pass only, and only with a template.
  if (!m_template || !view || (pass != 3 && pass != 5 && pass != 6)) return kNoDraw;
  const CMtlWaterTemplate& t = *m_template;
  const float time = context ? context->GetAnimationTime() : 0.0f;
  // The second term is what the wave sum must be lowered by, the same shift as in the template's
  // EvaluateSurface. With the default amplitudes 2, 0.8, 0.4 and 0.4 and no offset it is 3.6.
  const CMatVector4 timeTerms(time, t.GetAmplitudeSum() - t.GetYOffset(), t.GetFadeDeep(), 0.0f);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();

  if (pass == 3 || pass == 5) {
    CDspGeneratedVertexShader* vs = ownPositions ? h->maskPositions : h->maskGrid;
    vs->Apply(context, nullptr, 0, 0);
    CMatVector4 waves[5];
    for (int i = 0; i < 4; ++i) waves[i] = t.GetWaveVectors()[i];
    waves[4] = t.GetWaveAmplitudes();
    MtlUploadVertex(*vs, kWaterMaskWaves, &waves[0].x, 5);
    MtlUploadVertex(*vs, kWaterMaskTime, &timeTerms.x);
    if (!ownPositions) MtlUploadVertex(*vs, kWaterMaskGrid, &grid.x);
    if (rs) rs->SetDepthMode(8);
    h->maskPixels->Apply(0, nullptr);
    return format;
  }

  CDspGeneratedVertexShader* vs = ownPositions ? h->surfacePositions : h->surfaceGrid;
  vs->Apply(context, nullptr, 0, 0);
  // Fourteen consecutive registers go up in one call, so the order is fixed: wave vectors in 0 to
  // 3, amplitudes in 4, ripple vector pairs in 5 to 12, slope weights in 13.
  CMatVector4 waves[14];
  for (int i = 0; i < 4; ++i) waves[i] = t.GetWaveVectors()[i];
  waves[4] = t.GetWaveAmplitudes();
  for (int i = 0; i < 8; ++i) waves[5 + i] = t.GetRippleVectors()[i];
  waves[13] = t.GetSlopeWeights();
  MtlUploadVertex(*vs, kWaterVsWaves, &waves[0].x, 14);
  const float lightMaps[8] = {1, 1, 0, 0, 1, 1, 0, 0};
  MtlUploadVertex(*vs, kWaterVsLightMaps, lightMaps, 2);
  MtlUploadVertex(*vs, kWaterVsTime, &timeTerms.x);
  CDspTexture* reflection = WaterEntryTexture(context, kWaterReflectionEntry);
  const int* viewport = view->GetViewport();
  const float viewWidth = float(viewport[2] - viewport[0]), viewHeight = float(viewport[3] - viewport[1]);
  // Half the ratio of texture size to view size: a 512 wide reflection in a 1024 wide view gives
  // 0.25. The default 0.5 stands for equal sizes and also avoids a division by zero in an empty
  // viewport.
  float scaleX = 0.5f, scaleY = 0.5f;
  if (reflection && viewWidth > 0.0f && viewHeight > 0.0f) {
    scaleX = float(reflection->GetDescription().width) / viewWidth * 0.5f;
    scaleY = float(reflection->GetDescription().height) / viewHeight * 0.5f;
  }
  MtlUploadVertexVector(*vs, kWaterVsReflection, scaleX, scaleY, 0.5f, -0.5f);
  const CMatVector4 surface = GetVector(data, 0);
  MtlUploadVertex(*vs, kWaterVsSurface, &surface.x);
  if (!ownPositions) MtlUploadVertex(*vs, kWaterVsGrid, &grid.x);

  CDspGeneratedPixelShader* ps = h->surfacePixels;
  ps->Apply(0, nullptr);
  const float* wtfs = t.GetWaveTransparencyFoamScale();
  MtlUploadPixelVector(*ps, kWaterPsDepthTerms, wtfs[0], wtfs[1], t.GetMeanHeight(), 0.0f);
  const CMatVector4 colors[3] = {t.GetColor(0), t.GetColor(1), t.GetColor(2)};
  MtlUploadPixel(*ps, kWaterPsColors, &colors[0].x, 3);
  MtlUploadPixel(*ps, kWaterPsSpecular, &t.GetSpecular().x);
  // Two registers: the ripple amplitudes, then the adjusted normal offset with the foam offset in
  // w.
  MtlUploadPixel(*ps, kWaterPsRipples, &t.GetRippleConstants()[0].x, 2);
  MtlUploadPixelVector(*ps, kWaterPsEnvironment, t.GetEnvironment()[0], t.GetEnvironment()[1],
                       t.GetDistortion()[0], t.GetDistortion()[1]);
  MtlUploadPixel(*ps, kWaterPsFresnel, &t.GetFresnel().x);
  MtlUploadPixel(*ps, kWaterPsFoam, t.GetFoamScales());
  // Stays zero without a context, so no light colour is added. The direction is negated to point
  // back towards the light.
  CMatVector4 sun[2];
  if (context) {
    const CMatVector4& c = context->GetLightColor();
    const CMatVector3& d = context->GetLightDirection();
    sun[0].Set(c.x, c.y, c.z, 0.0f);
    sun[1].Set(-d.x, -d.y, -d.z, 0.0f);
  }
  MtlUploadPixel(*ps, kWaterPsSun, &sun[0].x, 2);
  const CMatVector4 ambient = context ? context->GetColor(0) : CMatVector4();
  MtlUploadPixel(*ps, kWaterPsAmbient, &ambient.x);

  MtlBindSampler(MtlColumn(*ps, kWaterPsRippleMap), t.GetTexture(0), kMtlLinear, kMtlWrap,
                 kMtlNeutralFlatNormal);
  MtlBindSampler(MtlColumn(*ps, kWaterPsFoamMap), t.GetTexture(1), kMtlLinear, kMtlWrap, kMtlNeutralBlack);
  // Only a cube serves the cube sampler: a level's cube whose file is missing is the texture manager's 2-D
  // placeholder, which counts as no cube. Without one the water reflects only what the planar reflection
  // holds, and a neutral cube keeps a cube an earlier draw left on the stage from showing.
  const CDspEnvironmentRecord* current = context ? context->GetEnvironmentRecord() : nullptr;
  CDspTexture* cube = current ? current->texture : nullptr;
  if (cube && cube->GetDescription().type != 3) cube = nullptr;
  // Tells the shader whether the bound cube is real: 1 when the neutral one stands in, 0
  // otherwise.
  const float noCube = cube ? 0.0f : 1.0f;
  MtlUploadPixelVector(*ps, kWaterPsNoCube, noCube, noCube, noCube, noCube);
  MtlBindSampler(MtlColumn(*ps, kWaterPsCube), cube, kMtlLinear, kMtlClamp, kMtlNeutralBlackCube);
  // These entries pair by index with clampedColumns below; reorder both together.
  CDspTexture* clamped[3] = {reflection, WaterEntryTexture(context, kWaterDepthShoreEntry),
                             view->GetCopyTexture()};
  const int clampedColumns[3] = {kWaterPsReflection, kWaterPsDepthShore, kWaterPsBehind};
  // An input the scene does not have shows nothing: a missing planar reflection is transparent, so the
  // cube's reflection shows through; no depth and no shore; no other texture ever shows in their place.
  for (int i = 0; i < 3; ++i)
    MtlBindSampler(MtlColumn(*ps, clampedColumns[i]), clamped[i], kMtlLinear, kMtlClamp, kMtlNeutralBlack);
  if (rs) {
    rs->SetBlendMode(0, 0, 0.5f);
    rs->SetDepthMode(2);
  }
  return format;
}
