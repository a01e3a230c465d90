/*
 * Draws glass-like surfaces opaque by mixing reflection and refraction taken from the scene's cube
 * map or 2D background into a lit diffuse surface. The stream constructor loads four owned
 * textures and the parameters; Apply then picks a reflection/refraction model from what the
 * environment set can supply, and a shader pair from that model and the normal map mode. It
 * uploads constants and binds samplers by column number, so the column layout must agree with the
 * chosen pixel class. The shaders live in one handler shared by the materials of this type, while
 * textures and parameters belong to each material.
 */
#include "engine/display/mtl/CMtlTranslucent.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {

// Null at start. Current only casts and returns this pointer, so its result can be null; code that
// draws goes through Acquire.
CDspMaterialHandler* g_translucentHandler = nullptr;

// Register-record columns, the same in all six pixel classes up to the model's own inputs.
enum TranslucentColumn {
  // The enumerators count up from 3, so Specific is column 10 and the first model column is 11.
  // Inserting a name in the middle shifts every later column and must be matched in all six pixel
  // classes.
  kTranslucentGlow = 3,
  kTranslucentTranslucency,
  kTranslucentSpecular,
  kTranslucentFresnel,
  kTranslucentInverseIndex,
  kTranslucentDiffuse,
  kTranslucentNormals,
  kTranslucentSpecific,
  // From here the meaning depends on the model. Model 0 has matrix, refraction distance,
  // background, cube in 11 to 14; model 1 has only the cube in 11; model 2 has matrix, refraction
  // distance, reflection distance, background in 11 to 14.
  kTranslucentFirstModelColumn,
};
constexpr int kTranslucentViewColumn = 0;

// Each element ends in a comma, and adjacent literals without one join into a single element, as
// in the two distance entries. Line breaks come only from the \n in the text, since the entries
// are appended as they stand.
const char* const kTranslucentHelp[] = {
    "[Normals](RGB) are in object space.\n",
    "The alpha channel of the [Normals] determinates the ambient occlusion factor\n",
    "where white means 100% and Black no ambient lighting.\n\n",
    "The map [Specific] is shared into following components:\n",
    "[Red]   specular strength [0..1]\n",
    "[Green] amount of the environmental reflection [0:0% .. 1:100% reflection]\n",
    "[Blue]  Translucency [0:0% .. 1:100% translucency]\n",
    "[Alpha] Glow\n",
    "The map [Effect] is used for animation cycling and is shared into following components:\n",
    "[Red]   Effect strength\n",
    "[Green] Effect cycle position\n",
    "Global translucency [0..1..n]: Factor applied to the specific map translucency\n",
    "         By default should be 1.0 or less, but can also be larger than 1.0\n",
    "         The result of  the multiplication is clamped to [0;1]\n",
    "Fresnel: Base[0..1] + Scale[0..1] should be <= 1.0f\n",
    "    Fresnel = Base + Scale * Power( 1-abs(dot(View, Normal)), FresnelExponent)\n",
    "    FresnelExponent controls the sharpness of refraction->reflection border\n",
    "Refraction index [0..3]: 1.31 = Water/Ice\n",
    "Refraction distance: Only used for 2D background texture refraction.\n   Distance in world space to "
    "distort "
    "along refraction vector\n",
    "Reflection distance: Only used for 2D background texture reflection.\n   Distance in world space to "
    "distort "
    "along reflection vector\n",
    "Refraction/Refraction type: Sets type t of preferred reflection and refraction model.\n",
    "   ReflCube, Refr2D: prefers to use cubemap for reflection and 2d texture for fake refraction\n",
    "   2D: prefers to use fake 2D reflection and refraction\n",
    "   Cube: prefers to use cubemap for reflection and refraction\n",
    "   This setting is only seen as preference and may be modified\n   by the environment circumstances\n",
};

}  // namespace

// The array order is the lookup key. The first index is the normal mode (0 object, 1 tangent) and
// the second the model (0 cube reflection with 2D refraction, 1 cube, 2 2D), so reordering an
// initializer makes Apply draw with the wrong shader.
CMtlTranslucentHandler::CMtlTranslucentHandler()
    : CDspMaterialHandler("Translucent"),
      vertexShaders{new CShdVS_Translucent(), new CShdVS_TranslucentTN()},
      pixelShaders{
          {new CShdPS_TranslucentReflCubeRefr2D(), new CShdPS_TranslucentCube(), new CShdPS_Translucent2D()},
          {new CShdPS_TranslucentReflCubeRefr2DTN(), new CShdPS_TranslucentCubeTN(),
           new CShdPS_Translucent2DTN()}} {}

// The handler owns two vertex and six pixel shaders, which materials only borrow during Apply.
CMtlTranslucentHandler::~CMtlTranslucentHandler() {
  for (int mode = 0; mode < 2; ++mode) {
    delete vertexShaders[mode];
    for (CDspGeneratedPixelShader* shader : pixelShaders[mode]) delete shader;
  }
}

CMtlTranslucentHandler* CMtlTranslucentHandler::Current() {
  return static_cast<CMtlTranslucentHandler*>(g_translucentHandler);
}
CMtlTranslucentHandler* CMtlTranslucentHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlTranslucentHandler>(g_translucentHandler);
}

CMtlTranslucent::CMtlTranslucent(CBaseStreamIn& stream) : CMtlMaterialBase(stream, 1) {
  m_diffuse = MtlLoadTexture(*this, kDspCodeDiffuse);
  m_normals = MtlLoadTexture(*this, kMtlCodeNormals);
  m_specific = MtlLoadTexture(*this, kDspCodeConstant1);
  m_effect = MtlLoadTexture(*this, kDspCodeConstant2);
  // A code is unique only within its kind of parameter: kDspCodeConstant1 names the specific map
  // as a texture, the glow as a colour and the specular exponent as a scalar. The Find function
  // used is therefore as important as the code.
  FindColorParameter(kDspCodeSpecular, m_specular);
  FindColorParameter(kDspCodeConstant1, m_glow);
  FindColorParameter(kDspCodeConstant2, m_effectColor);
  FindScalarParameter(kMtlCodeConstant8, &m_effectSpeed);
  FindScalarParameter(kMtlCodeConstant9, &m_effectBehind);
  FindScalarParameter(kMtlCodeConstant10, &m_effectFront);
  FindScalarParameter(kDspCodeConstant1, &m_specularExponent);
  FindScalarParameter(kDspCodeConstant2, &m_translucency);
  FindScalarParameter(kDspCodeConstant3, &m_fresnel[0]);
  FindScalarParameter(kDspCodeConstant4, &m_fresnel[1]);
  FindScalarParameter(kMtlCodeConstant5, &m_refractionIndex);
  FindScalarParameter(kDspCodeSpecular, &m_refractionDistance);
  FindScalarParameter(kMtlCodeConstant6, &m_reflectionDistance);
  const auto& choices = GetChoiceValues();
  // Model and normal mode are read by position. A stream with three choices sets only the model
  // and leaves object normals, the member's default of 0.
  if (choices.size() > 2) m_model = choices[2];
  if (choices.size() > 3) m_normalMode = choices[3];
  FindScalarParameter(kMtlCodeConstant7, &m_fresnel[2]);
}

CMtlTranslucent::~CMtlTranslucent() {
  delete m_diffuse;
  delete m_normals;
  delete m_specific;
  delete m_effect;
}

// Ignores its arguments and returns false for every pass, so the whole surface is set up by Apply.
bool CMtlTranslucent::NextPass(CDspView*, const CDspContext*, int) {
  CMtlTranslucentHandler::Acquire();
  return false;
}

void CMtlTranslucent::EndPasses(int, bool) {
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetBlendMode(0, 0, 0.5f);
}

// Options carry no choice name, so each DspAddOption has to follow the DspAddChoice it belongs to.
void CMtlTranslucent::DescribeTranslucent(CDspMaterialDescription& d) {
  DspAddChoice(d, "LEGACY Alpha Mode");
  DspAddOption(d, "LEGACY - UNUSED", 0);
  DescribeMaterialBase(d);
  // Set after DescribeMaterialBase, so these values stand over whatever the base description put
  // in the same fields.
  d.name = "Translucent";
  d.vertexPacking = 17;
  // Differs from kVertexFormat, which Apply returns, by the single bit 0x80000.
  d.vertexFormat = 0xC098021;
  d.secondaryUVSet = 2;
  d.lightmapFlagBit = 1;
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Alpha(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Normals(RGB)AO(A)", kMtlCodeNormals});
  DspAddTextureEntry(d.textures, {"Specific(RGB)", kDspCodeConstant1});
  DspAddTextureEntry(d.textures, {"Effect(RG)", kDspCodeConstant2});
  DspAddColorEntry(d, "Specular Color", kDspCodeSpecular);
  DspAddColorEntry(d, "Glow Color", kDspCodeConstant1);
  DspAddColorEntry(d, "Effect Color", kDspCodeConstant2);
  // The last number of each row equals the initial value of the matching member in the class, for
  // example 0.97 for the Fresnel scale. Change both together.
  const CDspMaterialScalarEntry scalars[] = {
      {"Specular Exponent", kDspCodeConstant1, 0.5f, 200, 1},
      {"Global Translucency", kDspCodeConstant2, 0, 256, 1},
      {"Fresnel Base", kDspCodeConstant3, 0, 1, 0.02f},
      {"Fresnel Scale", kDspCodeConstant4, 0, 1, 0.97f},
      {"Refraction index", kMtlCodeConstant5, 0, 3, 1},
      {"Refraction distance", kDspCodeSpecular, -1000000, 1000000, 0.18f},
      {"Reflection distance", kMtlCodeConstant6, -1000000, 1000000, 0.25f},
      {"Fresnel Exponent", kMtlCodeConstant7, 0, 200, 5},
      {"Effect cycle speed", kMtlCodeConstant8, 0, 1000, 0.5f},
      {"Effect cycle length behind", kMtlCodeConstant9, 0, 1, 0.05f},
      {"Effect cycle length in front", kMtlCodeConstant10, 0, 1, 0.025f},
  };
  for (const CDspMaterialScalarEntry& s : scalars) DspAddScalarEntry(d, s);
  DspAddChoice(d, "Reflection/Refraction model");
  // The option values are used directly as the second index of the handler's pixelShaders, so they
  // can't be renumbered alone.
  DspAddOption(d, "ReflCube, Refr2D", 0);
  DspAddOption(d, "Cube", 1);
  DspAddOption(d, "2D", 2);
  DspAddChoice(d, "Normal map mode");
  DspAddOption(d, "Object normals", 0);
  DspAddOption(d, "Tangent normals", 1);
  DspAddFlagEntry(d, {"Supports lightmap", 1, false});
  for (const char* line : kTranslucentHelp) d.help += line;
}

void CMtlTranslucent::Describe(CDspMaterialDescription& description) const {
  DescribeTranslucent(description);
}

// Works without a view, context or environment set: each missing source is replaced by a default
// or by a null texture, and the model is chosen to suit.
uint32_t CMtlTranslucent::Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlTranslucentHandler* h = CMtlTranslucentHandler::Acquire();
  const CDspEnvironmentSet* set = context ? context->GetEnvironmentSet() : nullptr;
  const CDspEnvironmentRecord* background = set ? set->GetRecord(kBackgroundRecord) : nullptr;
  const CDspEnvironmentRecord* cubeRecord = set ? set->GetRecord(kCubeRecord) : nullptr;
  // Models 0 and 2 need the 2D background; without it the cube serves both.
  uint32_t model = m_model <= 2 ? m_model : 0;
  // An unknown model such as 7 has already become 0, so it too ends as 1 when no background
  // texture exists. The fallback stays local: m_model is unchanged, and a later draw with a
  // background gets the requested model again.
  if ((model == 0 || model == 2) && (!background || !background->texture)) model = 1;
  h->model = model;
  // Only 1 means tangent normals. Any other stored value gives 0, which keeps the array index in
  // range.
  const int mode = m_normalMode == 1 ? 1 : 0;

  CDspGeneratedVertexShader* vs = h->vertexShaders[mode];
  const uint32_t bits = vs->Apply(context, nullptr, 0, 0);
  CMatVector3 forward(0, 0, 1);
  float projectionW = 0.0f;
  if (view) {
    // Turns the +Z axis by the camera's rotation to get the viewing direction. Without a view it
    // stays (0, 0, 1).
    forward = view->GetParameters().camera.rotation.Transform(forward);
    // This element is 0 in a usual perspective matrix and 1 in an orthographic one; without a view
    // the 0 of the perspective case is sent.
    projectionW = view->GetProjection().m[3][3];
  }
  MtlUploadVertexVector(*vs, kTranslucentViewColumn, forward.x, forward.y, forward.z, projectionW);
  const CMatMatrix44 identity;
  // Identity only keeps the reference valid. Models 0 and 2, which upload the matrix, are reached
  // only when a background exists.
  const CMatMatrix44& projection = set && background ? background->matrix : identity;
  CDspTexture* cube = cubeRecord ? cubeRecord->texture : nullptr;
  CDspTexture* backgroundTexture = background ? background->texture : nullptr;

  CDspGeneratedPixelShader* ps = h->pixelShaders[mode][model];
  ps->Apply(0, context);
  MtlUploadPixelVector(*ps, kTranslucentGlow, m_glow[0], m_glow[1], m_glow[2], 0.0f);
  const float t = m_translucency;
  MtlUploadPixelVector(*ps, kTranslucentTranslucency, t, t, t, t);
  MtlUploadPixelVector(*ps, kTranslucentSpecular, m_specular[0], m_specular[1], m_specular[2], 0.0f);
  MtlUploadPixelVector(*ps, kTranslucentFresnel, m_fresnel[0], m_fresnel[1], m_fresnel[2], 0.0f);
  // The description offers an index of 0, which has no inverse: 0 or less is taken as 1.
  const float inverse = m_refractionIndex > 0.0f ? 1.0f / m_refractionIndex : 1.0f;
  // An index of 1.31 is sent as about 0.763, repeated in all four components.
  MtlUploadPixelVector(*ps, kTranslucentInverseIndex, inverse, inverse, inverse, inverse);
  MtlBindSampler(MtlColumn(*ps, kTranslucentDiffuse), m_diffuse, kMtlAnisotropic, kMtlClamp);
  MtlBindSampler(MtlColumn(*ps, kTranslucentNormals), m_normals, kMtlLinear, kMtlClamp,
                 kMtlNeutralFlatNormal);
  MtlBindSampler(MtlColumn(*ps, kTranslucentSpecific), m_specific, kMtlLinear, kMtlClamp);

  // The scene's textures: one that is missing shows transparent black, so no older texture shows in its
  // place.
  auto bindScene = [&](int column, CDspTexture* texture) {
    MtlBindSampler(MtlColumn(*ps, column), texture, kMtlLinear, kMtlClamp, kMtlNeutralBlack);
  };
  const float d = m_refractionDistance, r = m_reflectionDistance;
  const int c = kTranslucentFirstModelColumn;
  // The branches must follow the handler's model order, because the same column holds different
  // things: column 14 is the cube here but the background in model 2.
  if (model == 0) {
    MtlUploadPixel(*ps, c, &projection.m[0][0], 4);
    MtlUploadPixelVector(*ps, c + 1, d, d, d, d);
    bindScene(c + 2, backgroundTexture);
    bindScene(c + 3, cube);
  } else if (model == 1) {
    bindScene(c, cube);
  } else {
    MtlUploadPixel(*ps, c, &projection.m[0][0], 4);
    MtlUploadPixelVector(*ps, c + 1, d, d, d, d);
    // This extra constant takes column 13, which moves the background one column further than in
    // model 0.
    MtlUploadPixelVector(*ps, c + 2, r, r, r, r);
    bindScene(c + 3, backgroundTexture);
  }
  ps->Unbind();
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    // Blending is off although the surface looks see-through: what lies behind it comes from the
    // refraction lookup, not from the frame buffer.
    rs->SetBlendMode(0, 0, 0.5f);
    rs->SetCullMode(2);
    rs->SetDepthMode(3);
  }
  return bits | kVertexFormat;
}
