/*
 * Sets up the shaders, constants, samplers and states for drawing a volume's slices with a main
 * and a detail texture. The constructor creates the shaders and textures, and BeginDraw uploads
 * the parameters for one volume, combined with its rotation, the slice layout and the animation
 * time. The texture directions pass through BuildTextureMatrix on their way to the vertex shader.
 * EndDraw must follow once the slices are drawn, and Describe labels the same parameter slots that
 * BeginDraw reads.
 */
#include "game/visual/volumefx/CTexture2DMaterial.h"

#include <cmath>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace Visual::VolumeFX {

namespace {

// Columns of the vertex rows.
enum { kVsDetailMatrix = 1, kVsMainMatrix = 2, kVsDetailDepth = 3, kVsMainDepth = 4 };
// Columns of the pixel rows.
enum {
  // The values are positions in the pixel shader's rows, so inserting or reordering an entry would
  // send BeginDraw's uploads to the wrong constants.
  kPsDetailTime = 0,
  kPsMainTime,
  kPsDetailMove,
  kPsMainMove,
  kPsDetailPhase,
  kPsMainPhase,
  kPsDetailScale,
  kPsMainScale,
  kPsInfluence,
  kPsDetailDepth,
  kPsMainDepth,
  kPsContrast,
  kPsColor,
  kPsMainSampler,
  kPsDetailSampler,
};

bool VolumeFXFinite(const CMatVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

CDspTexture* VolumeFXTexture(const std::string& name) { return new CDspStdTexture(name.c_str(), 0, 0, 26); }

}  // namespace

CTexture2DMaterial::CTexture2DMaterial(const CMaterialParameters& parameters)
    : CMaterial(parameters),
      m_pixelShader(new CShdPS_VolumeFXTexture2DMaterialPS()),
      m_vertexShader(new CShdVS_VolumeFXTexture2DMaterialVS()),
      m_main(VolumeFXTexture(parameters.textures[kMainTexture])),
      m_detail(VolumeFXTexture(parameters.textures[kDetailTexture])) {}

// The constructor made all four objects with new and the material owns them, so pointers taken
// from the getters are dead after this.
CTexture2DMaterial::~CTexture2DMaterial() {
  delete m_detail;
  delete m_main;
  delete m_pixelShader;
  delete m_vertexShader;
}

// The two move directions are not set here and keep whatever CMaterialParameters starts them with.
CMaterialParameters CTexture2DMaterial::Defaults() {
  CMaterialParameters p;
  CMatVector3* v = p.vectors;
  v[kColor] = {1, 1, 1};
  // Length and direction both count: one repeat of the texture spans one U. With these defaults
  // and no rotation, (20, 0, 20) maps to u = 1 and (0, 20, 0) to v = 1.
  v[kMainU] = {20, 0, 20};
  v[kMainV] = {0, 20, 0};
  v[kDetailU] = {20, 0, 20};
  v[kDetailV] = {0, 20, 0};
  v[kMainDepth] = {0.05f, 0.05f, 0};
  v[kDetailDepth] = {-0.05f, -0.05f, 0};
  v[kMainPhase] = {0.01f, 0, 0};
  v[kDetailPhase] = {0, 0, 0.01f};
  v[kMainScale] = {0.1f, 0.1f, 0};
  v[kDetailScale] = {-0.1f, -0.1f, 0};
  float* s = p.scalars;
  s[kOpacity] = 0.1f;
  s[kDetailInfluence] = 0.75f;
  s[kContrast] = 1.0f;
  s[kMainSpeed] = 0.5f;
  s[kDetailSpeed] = 1.0f;
  s[kMainPhaseInfluence] = 0.01f;
  s[kDetailPhaseInfluence] = 0.01f;
  return p;
}

void CTexture2DMaterial::BuildTextureMatrix(const CMatVector3& uIn, const CMatVector3& vIn,
                                            const CMatMatrix33& rotation, float out[3][4]) {
  const CMatVector3 u = rotation.Transform(uIn), v = rotation.Transform(vIn);
  // W is perpendicular to both directions, so the three span a volume whenever U and V are neither
  // zero nor parallel.
  const CMatVector3 w = CMatVector3::Cross(u, v);
  // The inverse of the rows (U, V, W) has the columns (V x W, W x U, U x V) / det; its columns map p
  // to u, v and d.
  const CMatVector3 c[3] = {CMatVector3::Cross(v, w), CMatVector3::Cross(w, u), w};
  // U . (V x W) equals |W| squared, so for usable directions det is positive. The default
  // directions unrotated give W = (-400, 0, 400) and det = 320000.
  const float det = u.Dot(c[0]);
  // Dividing det by this product leaves the sine of the angle between U and V, which makes the
  // 1e-6 limit below independent of how long the directions are.
  const float scale = u.Length() * v.Length() * w.Length();
  // The comparison is negated so that a NaN det counts as singular too; zero directions give 0 > 0
  // and end up here as well.
  const bool singular =
      !(std::fabs(det) > 1e-6f * scale) || !std::isfinite(det) || !VolumeFXFinite(u) || !VolumeFXFinite(v);
  for (int i = 0; i < 3; ++i) {
    // The reciprocal is taken only on the regular path, so a zero det is never divided by. For the
    // default U the first row becomes (8000, 0, 8000) / 320000 = (0.025, 0, 0.025).
    const CMatVector3 r = singular ? CMatVector3(i == 0, i == 1, i == 2) : c[i] * (1.0f / det);
    out[i][0] = r.x;
    out[i][1] = r.y;
    out[i][2] = r.z;
    // No offset: coordinates count from the world origin, so a volume that moves slides through
    // its texture instead of carrying it along.
    out[i][3] = 0.0f;
  }
}

bool CTexture2DMaterial::BeginDraw(CDspView&, const CDspContext* context, const CVolumeRecord& record,
                                   float thickness, uint32_t slices, const CMatVector3&) {
  const CMatVector3* v = m_parameters.vectors;
  const float* s = m_parameters.scalars;
  // The vertex constants are uploaded between this Apply and the Unbind below.
  m_vertexShader->Apply(context, nullptr, 0, 0);
  float matrix[3][4];
  BuildTextureMatrix(v[kMainU], v[kMainV], record.transform.rotation, matrix);
  MtlUploadVertex(*m_vertexShader, kVsMainMatrix, &matrix[0][0], 3);
  // The same array is refilled here, so the main matrix has to be uploaded before this call.
  BuildTextureMatrix(v[kDetailU], v[kDetailV], record.transform.rotation, matrix);
  MtlUploadVertex(*m_vertexShader, kVsDetailMatrix, &matrix[0][0], 3);
  MtlUploadVertexVector(*m_vertexShader, kVsMainDepth, v[kMainDepth].x, v[kMainDepth].y, v[kMainDepth].z, 0);
  MtlUploadVertexVector(*m_vertexShader, kVsDetailDepth, v[kDetailDepth].x, v[kDetailDepth].y,
                        v[kDetailDepth].z, 0);
  m_vertexShader->Unbind();
  {
    // The selection lasts until the end of this block, so every pixel constant and sampler has to
    // be set inside it.
    CDspPixelShaderSelect select(m_pixelShader, 0, context);
    const CDspGeneratedShader& ps = *m_pixelShader;
    const CMatVector3& c = v[kColor];
    // The alpha is worked out from the thickness and slice count as well as the opacity, so it has
    // to be uploaded again whenever the slicing changes.
    MtlUploadPixelVector(ps, kPsColor, c.x, c.y, c.z, TextureSliceAlpha(s[kOpacity], thickness, slices));
    const float influence = s[kDetailInfluence], contrast = s[kContrast];
    MtlUploadPixelVector(ps, kPsInfluence, influence, influence, influence, influence);
    MtlUploadPixelVector(ps, kPsContrast, contrast, contrast, contrast, contrast);
    auto upload = [&ps](int column, const CMatVector3& a, float w) {
      MtlUploadPixelVector(ps, column, a.x, a.y, a.z, w);
    };
    upload(kPsMainMove, v[kMainMove], 0);
    upload(kPsDetailMove, v[kDetailMove], 0);
    upload(kPsMainDepth, v[kMainDepth], 0);
    upload(kPsDetailDepth, v[kDetailDepth], 0);
    upload(kPsMainScale, v[kMainScale], 0);
    upload(kPsDetailScale, v[kDetailScale], 0);
    // The phase vectors use only x, y and z, so the spare w carries the matching influence.
    upload(kPsMainPhase, v[kMainPhase], s[kMainPhaseInfluence]);
    upload(kPsDetailPhase, v[kDetailPhase], s[kDetailPhaseInfluence]);
    // Without a context the time is 0 and the animation stands still.
    const float time = context ? context->GetAnimationTime() : 0.0f;
    // Each texture has its own clock: at time 10 the default speeds give 5 for the main texture
    // and 10 for the detail.
    MtlUploadPixelVector(ps, kPsMainTime, time * s[kMainSpeed], 0, 0, 0);
    MtlUploadPixelVector(ps, kPsDetailTime, time * s[kDetailSpeed], 0, 0, 0);
    // Coordinates run past 1 in volumes larger than one U or V, and wrapping makes the texture
    // repeat there.
    MtlBindSampler(MtlColumn(ps, kPsMainSampler), m_main, kMtlLinear, kMtlWrap);
    MtlBindSampler(MtlColumn(ps, kPsDetailSampler), m_detail, kMtlLinear, kMtlWrap);
  }
  SetSliceStates();
  return true;
}

// Counterpart of the SetSliceStates call that ends BeginDraw.
void CTexture2DMaterial::EndDraw() { RestoreStates(); }

void CTexture2DMaterial::Describe(CMaterialDescription& d) const {
  d.name = "2D Texture";
  d.typeCode = kTexture2DCode;
  using D = CMaterialDescription;
  // Matched to the parameters by position alone: the order must follow the vector enum in the
  // header, and the loop count must grow with the list.
  const D::Vector vectors[] = {
      {"Color", D::kColor},
      {"U direction (main texture)", D::kVector3},
      {"V direction (main texture)", D::kVector3},
      {"U direction (detail texture)", D::kVector3},
      {"V direction (detail texture)", D::kVector3},
      {"Depth UV direction (main texture)", D::kVector2},
      {"Depth UV direction (detail texture)", D::kVector2},
      {"Move UV direction (main texture)", D::kVector3},
      {"Move UV direction (detail texture)", D::kVector3},
      {"Fluctuate by world pos (main texture)", D::kVector3},
      {"Fluctuate by world pos (detail texture)", D::kVector3},
      {"Fluctuate UV scale (main texture)", D::kVector2},
      {"Fluctuate UV scale (detail texture)", D::kVector2},
  };
  for (uint32_t i = 0; i < 13; ++i) d.vectors[i] = vectors[i];
  // Same rule as above, for the scalar enum.
  const char* const scalars[] = {"Opacity",
                                 "Detail influence",
                                 "Contrast",
                                 "Speed (main texture)",
                                 "Speed (detail texture)",
                                 "Fluctuate move influence (main texture)",
                                 "Fluctuate move influence (detail texture)"};
  for (uint32_t i = 0; i < 7; ++i) d.scalars[i] = scalars[i];
  d.textures[kMainTexture] = "Main texture";
  d.textures[kDetailTexture] = "Detail texture";
}

}  // namespace Visual::VolumeFX
