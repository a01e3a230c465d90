/*
 * Draws a layered, animated surface whose look comes from one or two scrolling textures, a depth
 * gradient and a velvet gradient. A material is built either from a stream's parameters or
 * directly from texture names; both ways fill the members that Apply uploads. Apply multiplies the
 * context's animation time into the scroll offsets and wave terms on every draw, so the material
 * itself keeps no running state. The shaders belong to a handler shared through one global slot,
 * and the blend choice is translated to a render state at the end of Apply.
 */
#include "engine/display/mtl/CMtlGhostly.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {

CDspMaterialHandler* g_ghostlyHandler = nullptr;

// Columns passed to the vertex uploads. The order of the names sets their numbers, so it must
// agree with the vertex shader's register rows.
enum GhostlyVertexColumn { kGhostlyWave, kGhostlyLayers, kGhostlyTint, kGhostlyDepth };
// The same for the pixel shader; Apply takes the sampler stages from these columns through
// MtlColumn.
enum GhostlyPixelColumn {
  kGhostlyColors,
  kGhostlySlots,
  kGhostlyLayerA,
  kGhostlyDepthGradient,
  kGhostlyVelvet,
  kGhostlyLayerB
};

// These values are repeated as plain numbers in DescribeGhostly's flag entries and have to change
// together with them.
constexpr uint32_t kGhostlyUseLayerB = 1;
constexpr uint32_t kGhostlyScaleAToScreen = 2;
constexpr uint32_t kGhostlyScaleBToScreen = 4;

}  // namespace

CMtlGhostlyHandler::CMtlGhostlyHandler()
    : CDspMaterialHandler("Ghostly"), vertexShader(new CShdVS_Ghostly()), pixelShader(new CShdPS_Ghostly()) {}

CMtlGhostlyHandler::~CMtlGhostlyHandler() {
  delete vertexShader;
  delete pixelShader;
}

// Returns whatever the slot holds, which is null while there is no handler.
CMtlGhostlyHandler* CMtlGhostlyHandler::Current() {
  return static_cast<CMtlGhostlyHandler*>(g_ghostlyHandler);
}
CMtlGhostlyHandler* CMtlGhostlyHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlGhostlyHandler>(g_ghostlyHandler);
}

// Order matters in here: colours come before the strengths that share their arrays, and layer A's
// scale before layer B's, which starts from it.
CMtlGhostly::CMtlGhostly(CBaseStreamIn& stream) : CDspMaterial(stream, 3) {
  const auto& choices = GetChoiceValues();
  // A stream without choices counts as 0, listed as "Add".
  blendKind = choices.empty() ? 0 : choices[0];
  if (blendKind == kSolid) SetBlendMode(0);
  depthGradient = MtlLoadTexture(*this, kDspCodeConstant1);
  layerATexture = MtlLoadTexture(*this, kDspCodeDiffuse);
  // Without the flag no second layer is loaded, and Apply tests the pointer rather than the flag.
  if (GetParameterFlags() & kGhostlyUseLayerB) layerBTexture = MtlLoadTexture(*this, kDspCodeSpecular);
  velvetGradient = MtlLoadTexture(*this, kDspCodeConstant2);
  // Entries pair up by index: the diffuse code fills the depth colour, the specular code the layer
  // colour and constant 1 the velvet colour. A colour that is found gets full strength, 1, in its
  // fourth component.
  float* colors[3] = {depthColor, layerColor, velvetColor};
  const uint32_t colorCodes[3] = {kDspCodeDiffuse, kDspCodeSpecular, kDspCodeConstant1};
  for (int i = 0; i < 3; ++i)
    if (FindColorParameter(colorCodes[i], colors[i])) colors[i][3] = 1.0f;
  // The strengths go into the fourth components and must be read after the loop, which would
  // otherwise overwrite them with 1.
  FindScalarParameter(kDspCodeConstant1, &depthColor[3]);
  FindScalarParameter(kDspCodeConstant3, &layerColor[3]);
  FindScalarParameter(kDspCodeConstant4, &velvetColor[3]);
  float range = 0.0f;
  // Stores the inverse of half the range, so a range of 4 gives 0.5. Zero or a negative range is
  // taken as 1, giving 2, which avoids a division by zero.
  if (FindScalarParameter(kDspCodeConstant2, &range))
    depth[0] = 1.0f / ((range > 0.0f ? range : 1.0f) * 0.5f);
  float scaleA = 1.0f;
  FindScalarParameter(kMtlCodeConstant5, &scaleA);
  // Layer B starts from layer A's scale, so a stream that gives only a scale of 4 for A uses 4 for
  // both.
  float scaleB = scaleA;
  FindScalarParameter(kMtlCodeConstant6, &scaleB);
  layerATransform[0] = layerATransform[1] = scaleA;
  layerBTransform[0] = layerBTransform[1] = scaleB;
  // The flags become 0 or 1 as floats, because they travel to the vertex shader in the same
  // register as the depth factor.
  depth[2] = (GetParameterFlags() & kGhostlyScaleAToScreen) ? 1.0f : 0.0f;
  depth[3] = (GetParameterFlags() & kGhostlyScaleBToScreen) ? 1.0f : 0.0f;
}

// Only layer B may be left out, by an empty name. No parameters are read here, so colours, scales
// and blend kind keep their initial values.
CMtlGhostly::CMtlGhostly(const std::string& layerA, const std::string& depthName,
                         const std::string& velvetName, const std::string& layerB)
    : CDspMaterial(3) {
  layerATexture = new CDspStdTexture(layerA.c_str(), 0, 0, 26);
  depthGradient = new CDspStdTexture(depthName.c_str(), 0, 0, 26);
  velvetGradient = new CDspStdTexture(velvetName.c_str(), 0, 0, 26);
  if (!layerB.empty()) layerBTexture = new CDspStdTexture(layerB.c_str(), 0, 0, 26);
}

// The material owns its textures; deleting a null layer B does nothing.
CMtlGhostly::~CMtlGhostly() {
  delete depthGradient;
  delete layerATexture;
  delete layerBTexture;
  delete velvetGradient;
}

// The codes must match those read by the stream constructor. One code can serve several kinds:
// constant 1 is the depth gradient as a texture, the velvet colour as a colour and the depth
// strength as a scalar.
void CMtlGhostly::DescribeGhostly(CDspMaterialDescription& d) {
  d.name = "MP+ Ghostly";
  d.vertexPacking = 1;
  d.vertexFormat = kVertexFormat;
  DspAddTextureEntry(d.textures, {"LayerA(RGBA)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"LayerB(RGBA)", kDspCodeSpecular});
  DspAddTextureEntry(d.textures, {"DepthGradient(RGBA)", kDspCodeConstant1});
  DspAddTextureEntry(d.textures, {"VelvetGradient(RGBA)", kDspCodeConstant2});
  DspAddColorEntry(d, "Depth Color", kDspCodeDiffuse);
  DspAddColorEntry(d, "Layer Color", kDspCodeSpecular);
  DspAddColorEntry(d, "Velvet Color", kDspCodeConstant1);
  DspAddScalarEntry(d, {"Depth Strength", kDspCodeConstant1, 0, 1, 1});
  DspAddScalarEntry(d, {"Depth Range", kDspCodeConstant2, 0, 100, 3});
  DspAddScalarEntry(d, {"Layer Strength", kDspCodeConstant3, 0, 1, 1});
  DspAddScalarEntry(d, {"Velvet Strength", kDspCodeConstant4, 0, 1, 1});
  DspAddScalarEntry(d, {"LayerA UV Scale", kMtlCodeConstant5, 0, 1000, 1});
  DspAddScalarEntry(d, {"LayerB UV Scale", kMtlCodeConstant6, 0, 1000, 1});
  // The option values are stored as the blend kind and index the mode table in Apply.
  DspAddChoice(d, "Blend Mode");
  DspAddOption(d, "Add", 0);
  DspAddOption(d, "Subtract", 1);
  DspAddOption(d, "Blend", 2);
  DspAddOption(d, "Solid", 3);
  DspAddFlagEntry(d, {"Use LayerB", 1, false});
  DspAddFlagEntry(d, {"Scale LayerA to Screen", 2, false});
  DspAddFlagEntry(d, {"Scale LayerB to Screen", 4, false});
  DspAddFlagEntry(d, {"Compare Z Equal", 8, false});
  d.help = "[LayerB] is optional. All colors are optional.\n";
}

void CMtlGhostly::Describe(CDspMaterialDescription& description) const { DescribeGhostly(description); }

uint32_t CMtlGhostly::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlGhostlyHandler* h = CMtlGhostlyHandler::Acquire();
  // Without a context the time is 0, so the layers show their unscrolled position.
  const float t = context ? context->GetAnimationTime() : 0.0f;
  CDspGeneratedVertexShader* vs = h->vertexShader;
  const uint32_t bits = vs->Apply(context, nullptr, 0, 0);
  MtlUploadVertex(*vs, kGhostlyDepth, depth);
  MtlUploadVertex(*vs, kGhostlyTint, tint);
  // One register per layer: scale in the first two components, scroll offset in the last two. At t
  // = 2 a velocity of 0.1 gives an offset of 0.2.
  const float layers[8] = {layerATransform[0],    layerATransform[1],   t * layerAVelocity[0],
                           t * layerAVelocity[1], layerBTransform[0],   layerBTransform[1],
                           t * layerBVelocity[0], t * layerBVelocity[1]};
  MtlUploadVertex(*vs, kGhostlyLayers, layers, 2);
  // Time multiplies only the second and fourth terms; the first and third go through unchanged.
  MtlUploadVertexVector(*vs, kGhostlyWave, wave[0], t * wave[1], wave[2], t * wave[3]);

  CDspGeneratedPixelShader* ps = h->pixelShader;
  // The 0x40 bit goes in exactly when layer B is there, matching the later test that binds its
  // sampler.
  ps->Apply(layerBTexture ? 0x40 : 0, nullptr);
  // Three registers, each a colour with its strength in the fourth component.
  const float colors[12] = {depthColor[0],  depthColor[1],  depthColor[2],  depthColor[3],
                            layerColor[0],  layerColor[1],  layerColor[2],  layerColor[3],
                            velvetColor[0], velvetColor[1], velvetColor[2], velvetColor[3]};
  MtlUploadPixel(*ps, kGhostlyColors, colors, 3);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  MtlBindSampler(MtlColumn(*ps, kGhostlyVelvet), velvetGradient, kMtlLinear, kMtlClamp);
  MtlBindSampler(MtlColumn(*ps, kGhostlyDepthGradient), depthGradient, kMtlPoint, kMtlClamp);
  // The gradients clamp across and repeat down.
  for (int column : {kGhostlyVelvet, kGhostlyDepthGradient})
    if (rs && MtlColumn(*ps, column) >= 0) rs->ResetStage(MtlColumn(*ps, column));
  // The layers wrap because scaling and scrolling carry their coordinates beyond 0..1.
  MtlBindSampler(MtlColumn(*ps, kGhostlyLayerA), layerATexture, kMtlLinear, kMtlWrap);
  if (layerBTexture) MtlBindSampler(MtlColumn(*ps, kGhostlyLayerB), layerBTexture, kMtlLinear, kMtlWrap);
  if (rs) {
    // Indexed by blend kind: 0 gives mode 1, 1 gives 3 and 2 gives 5. The -1 for kind 3, "Solid",
    // means that no blend mode is set here.
    static const int kGhostlyBlendModes[5] = {1, 3, 5, -1, 2};
    // The bound is tested before the table is read, so a kind of 5 or more from a stream sets no
    // mode.
    if (blendKind < 5 && kGhostlyBlendModes[blendKind] >= 0)
      rs->SetBlendMode(kGhostlyBlendModes[blendKind], 0, 0.5f);
  }
  ps->Unbind();
  return bits | kVertexFormat;
}
