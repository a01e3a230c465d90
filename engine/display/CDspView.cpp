// The camera, projection, fog and constant registers every view keeps.
#include "engine/display/CDspView.h"

#include <cmath>

#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace {

// Keeps a view's camera, projection and fog state and turns it into vertex shader constants.
// Camera changes pass through the parameter block, from which the frustum and the constant
// registers are derived. UploadConstants refills and sends all eleven registers, while
// SetWorldTransform and ApplyFog normally rewrite just their own. Camera setters upload only while
// the view is active; otherwise the new values wait for a later full upload. Device and shader
// state are looked up at each use, and their calls are skipped when absent.
IDirect3DDevice9* DspViewDevice() {
  CDspMainDX9* display = CDspMainDX9::Current();
  return display ? display->GetDevice() : nullptr;
}

void DspSetRegister(float (&r)[4], float x, float y, float z, float w) {
  r[0] = x;
  r[1] = y;
  r[2] = z;
  r[3] = w;
}

// Scale and offset for distance, then for height. Taken as scale * d + offset, the result stays
// above 1 for any d below 99999, far beyond the end of an ordinary fog band.
constexpr float kDspNeutralFog[4] = {-1.0f, 100000.0f, -1.0f, 100000.0f};

}  // namespace

// The viewport is still empty here, so SetCamera uses aspect 1, and m_active is false, so nothing
// is uploaded. The angle 1.0471976 is pi / 3.
CDspView::CDspView(uint32_t flags, uint32_t layers) : m_flags(flags), m_layers(layers) {
  BuildDefaultProjection(m_projection);
  m_parameters.Init();
  CMatMatrix43 camera;
  camera.SetLookAt({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  SetCamera(camera, 1.0471976f);
}

CDspView::~CDspView() = default;

void CDspView::SetUpViewport(int left, int top, int right, int bottom, uint32_t targetWidth,
                             uint32_t targetHeight) {
  m_targetWidth = targetWidth;
  m_targetHeight = targetHeight;
  const int height = int(targetHeight);
  m_viewport[0] = left;
  // The rectangle arrives top-down and is stored with y upwards. In a target 600 high, top 100 and
  // bottom 300 become bottom 300 and top 500, still 200 high.
  m_viewport[1] = height - bottom;
  m_viewport[2] = right;
  m_viewport[3] = height - top;
  const float w = ViewportWidth(), h = ViewportHeight();
  // An empty rectangle falls back to aspect 1 and leaves the stored viewport size alone, which
  // avoids a division by zero.
  BuildScreenProjection(m_projection, h > 0.0f ? w / h : 1.0f);
  if (w > 0.0f && h > 0.0f) m_parameters.SetViewportSize(w, h);
  m_parameters.SetView(CMatMatrix43());
  m_parameters.SetProjection(m_projection);
  m_frustum.FromMatrix(m_parameters.viewProjection);
}

void CDspView::SetCameraBlock(const CMatMatrix43& camera) {
  const float w = ViewportWidth(), h = ViewportHeight();
  if (w > 0.0f && h > 0.0f) m_parameters.SetViewportSize(w, h);
  m_parameters.SetProjection(m_projection);
  m_parameters.SetView(camera);
  // Taken after projection and view are both set, because the frustum is read from their combined
  // matrix.
  m_frustum.FromMatrix(m_parameters.viewProjection);
  if (m_active) UploadConstants();
}

void CDspView::SetCamera(const CMatMatrix43& camera, float angle) {
  const float w = ViewportWidth(), h = ViewportHeight();
  // The projection has to be rebuilt first, since SetCameraBlock copies m_projection into the
  // parameters.
  BuildPerspectiveProjection(m_projection, angle, (w > 0.0f && h > 0.0f) ? w / h : 1.0f, m_near, m_far);
  SetCameraBlock(camera);
}

void CDspView::SetCameraAndProjection(const CMatMatrix43& camera, const CMatMatrix44& projection) {
  m_projection = projection;
  SetCameraBlock(camera);
}

// The negated test also turns away NaN, which a plain farZ <= nearZ would let through.
void CDspView::SetNearFar(float nearZ, float farZ) {
  // An empty or reversed depth range has no projection: the previous one stays.
  if (!(farZ > nearZ)) return;
  m_near = nearZ;
  m_far = farZ;
  // Both scales are read before the builder overwrites the matrix. With y scale 2 and x scale 1.5
  // the angle is 4 * atan(0.5), about 1.855, and the aspect 2 / 1.5, about 1.333.
  const float xScale = m_projection.m[0][0], yScale = m_projection.m[1][1];
  // The perspective builder gives y scale 1 / tan(angle / 4) and x scale y scale / aspect.
  const float angle = 4.0f * std::atan(1.0f / yScale);
  BuildPerspectiveProjection(m_projection, angle, yScale / xScale, nearZ, farZ);
  SetCameraBlock(m_parameters.camera);
}

void CDspView::SetScreenSpace() { SetScreenSpaceScaled({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}); }

void CDspView::SetScreenSpaceScaled(const CMatVector3& offset, const CMatVector3& scale) {
  m_projection = CMatMatrix44();
  CMatMatrix43 camera;
  camera.translation = offset;
  m_parameters.SetProjection(m_projection);
  m_parameters.SetView(camera);
  const float s[3] = {scale.x, scale.y, scale.z};
  // Scales the x, y and z columns of the product and leaves the w column alone, so the scale acts
  // after the camera offset.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) m_parameters.viewProjection.m[i][j] *= s[j];
  // The product was edited in place, so its inverse must be recomputed; UploadConstants uses it to
  // transform the clip plane.
  m_parameters.inverseViewProjection = m_parameters.viewProjection.Inverse();
  m_parameters.world = CMatMatrix43();
  if (m_active) UploadConstants();
}

void CDspView::FillConstants() {
  const CMatMatrix43& w = m_parameters.world;
  // Stored transposed, so that each register yields one output coordinate as a dot product with
  // (x, y, z, 1). A translation of (5, 6, 7) ends up in the w parts of c0, c1 and c2.
  DspSetRegister(m_constants[0], w.rotation.row[0].x, w.rotation.row[1].x, w.rotation.row[2].x,
                 w.translation.x);
  DspSetRegister(m_constants[1], w.rotation.row[0].y, w.rotation.row[1].y, w.rotation.row[2].y,
                 w.translation.y);
  DspSetRegister(m_constants[2], w.rotation.row[0].z, w.rotation.row[1].z, w.rotation.row[2].z,
                 w.translation.z);
  const CMatMatrix44& vp = m_parameters.viewProjection;
  for (int i = 0; i < 4; ++i)
    DspSetRegister(m_constants[3 + i], vp.m[0][i], vp.m[1][i], vp.m[2][i], vp.m[3][i]);
  const CMatVector3& eye = m_parameters.camera.translation;
  DspSetRegister(m_constants[7], eye.x, eye.y, eye.z, 0.0f);
  DspSetRegister(m_constants[8], m_fogFactors[0], m_fogFactors[1], m_fogFactors[2], m_fogFactors[3]);
  // Colour bytes become 0..1 and the top byte is ignored: 0xFF8000 gives 1.0, 0.502, 0.0.
  // SetNearFar rejects an empty depth range, which would make the w term divide by zero.
  DspSetRegister(m_constants[9], float((m_fogColor >> 16) & 255) / 255.0f,
                 float((m_fogColor >> 8) & 255) / 255.0f, float(m_fogColor & 255) / 255.0f,
                 1.0f / (m_far - m_near));
  const CMatMatrix43& inv = m_parameters.inverseCamera;
  DspSetRegister(m_constants[10], inv.rotation.row[0].z, inv.rotation.row[1].z, inv.rotation.row[2].z,
                 inv.translation.z);
}

void CDspView::UploadConstants() {
  // Refilling from the stored state also replaces fog registers that ApplyFog(false) had set to
  // neutral.
  FillConstants();
  if (IDirect3DDevice9* device = DspViewDevice()) {
    if (m_flags & kClipPlane) {
      // Into clip space: the plane times the transposed inverse of the view-projection.
      const CMatMatrix44& inv = m_parameters.inverseViewProjection;
      const float p[4] = {m_clipPlane.normal.x, m_clipPlane.normal.y, m_clipPlane.normal.z, m_clipPlane.d};
      float clip[4];
      for (int i = 0; i < 4; ++i)
        clip[i] = inv.m[i][0] * p[0] + inv.m[i][1] * p[1] + inv.m[i][2] * p[2] + inv.m[i][3] * p[3];
      // Direct3D 9 expects clip planes in clip space when a vertex shader is in use. The enable
      // value 1 is the bit for plane 0.
      device->SetClipPlane(0, clip);
      device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    } else {
      // Turned off explicitly, because the device would otherwise keep the plane of a view drawn
      // earlier.
      device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    }
  }
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(&m_constants[0][0], 0, 11);
}

void CDspView::SetWorldTransform(const CMatMatrix43& world) {
  // Stored before the dirty check, so a full upload already carries the new matrix.
  m_parameters.world = world;
  if (m_constantsDirty) {
    UploadConstants();
    m_constantsDirty = false;
  }
  const CMatVector3* r = world.rotation.row;
  DspSetRegister(m_constants[0], r[0].x, r[1].x, r[2].x, world.translation.x);
  DspSetRegister(m_constants[1], r[0].y, r[1].y, r[2].y, world.translation.y);
  DspSetRegister(m_constants[2], r[0].z, r[1].z, r[2].z, world.translation.z);
  // Usual path for a change of object: three registers instead of eleven.
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(&m_constants[0][0], 0, 3);
}

void CDspView::SetFog(float start, float end, float heightStart, float heightEnd, uint32_t color,
                      float density) {
  m_flags |= kFog;
  m_fogStart = start;
  m_fogEnd = end;
  m_fogColor = color;
  m_fogDensity = density;
  // A band of no width would divide by zero; that pair keeps the neutral values.
  auto pair = [](float from, float to, float* scale, float* offset, const float* neutral) {
    *scale = to != from ? -1.0f / (to - from) : neutral[0];
    *offset = to != from ? to / (to - from) : neutral[1];
  };
  // For start 100 and end 300 the scale is -0.005 and the offset 1.5, which gives 1 at distance
  // 100 and 0 at 300. Nothing is sent here; ApplyFog or a full upload does that.
  pair(start, end, &m_fogFactors[0], &m_fogFactors[1], &kDspNeutralFog[0]);
  pair(heightStart, heightEnd, &m_fogFactors[2], &m_fogFactors[3], &kDspNeutralFog[2]);
}

void CDspView::ClearFog() {
  // Colour, density, start and end keep their values; the flag and the factors are what change.
  m_flags &= ~kFog;
  for (int i = 0; i < 4; ++i) m_fogFactors[i] = kDspNeutralFog[i];
}

// Switches fog for the following draws without touching the view's settings. Real values need both
// the argument and kFog, so asking for fog on a view without it still gives the neutral registers.
void CDspView::ApplyFog(bool on) {
  if (on && (m_flags & kFog)) {
    DspSetRegister(m_constants[8], m_fogFactors[0], m_fogFactors[1], m_fogFactors[2], m_fogFactors[3]);
    DspSetRegister(m_constants[9], float((m_fogColor >> 16) & 255) / 255.0f,
                   float((m_fogColor >> 8) & 255) / 255.0f, float(m_fogColor & 255) / 255.0f,
                   1.0f / (m_far - m_near));
  } else {
    DspSetRegister(m_constants[8], kDspNeutralFog[0], kDspNeutralFog[1], kDspNeutralFog[2],
                   kDspNeutralFog[3]);
    DspSetRegister(m_constants[9], 0.0f, 0.0f, 0.0f, 0.01f);
  }
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(&m_constants[8][0], 8, 2);
}

void CDspView::SetWireframe(bool on) {
  // Returns when the mode is unchanged, which saves a device call. The flag is updated even
  // without a device.
  if (((m_flags & kWireframe) != 0) == on) return;
  if (on)
    m_flags |= kWireframe;
  else
    m_flags &= ~kWireframe;
  if (IDirect3DDevice9* device = DspViewDevice())
    device->SetRenderState(D3DRS_FILLMODE, on ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

void CDspView::RestoreParameters(const CDspViewParameters& saved) {
  m_parameters = saved;
  UpdateFrustum();
  // Uploads whether or not the view is active, unlike SetCameraBlock.
  UploadConstants();
}

// For use after viewProjection has been replaced without going through SetCameraBlock.
void CDspView::UpdateFrustum() { m_frustum.FromMatrix(m_parameters.viewProjection); }
