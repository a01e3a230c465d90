// Beginning, passes, clearing and ending views; their depth surfaces, copies, screenshots and post
// effects.
#include "engine/display/dx9/CDspViewDX9.h"

#include <cmath>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspPostRender.h"
#include "engine/display/CDspStatistics.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/postfx/CDspPostEffect.h"

namespace {

// Runs a view from Begin through its passes to End, drawing either to the back buffer or to a
// texture. Begin binds the colour and depth surfaces and enters a pass, SetPass changes the render
// states and does the work due on leaving a pass, and End unbinds and, for a back-buffer view,
// runs the post effects. The copy target is shared state: leaving pass 5 fills it, and the post
// effects read from it. Surfaces from ViewSurface carry a reference that the caller releases,
// while those from DepthSurfaceToUse are not released by the caller.
CDspTexturesDX9* DspViewTextures() { return static_cast<CDspTexturesDX9*>(CDspTextures::Get()); }

// A pixel value from a float, without undefined conversions for huge or NaN values.
int DspViewPixel(float v) {
  // Only NaN differs from itself, so this catches it before the comparisons, which it would fail.
  if (!(v == v)) return 0;
  // The limit also leaves room for the sum of two results in SetScissorRectRelative: 2000000000
  // still fits in an int.
  if (v > 1e9f) return 1000000000;
  if (v < -1e9f) return -1000000000;
  return int(v);  // truncates
}

// The render states of one pass, as ApplyPassStates sends them to the render-state cache. A mask
// of 14 is 8 + 4 + 2, colour without alpha; 0 writes no colour at all and 1 writes alpha alone.
// Pass 3 marks pixels by replacing their stencil value with 1, and passes 4 and 6 draw only where
// that 1 is found.
struct PassRow {
  uint32_t colorMask;  // render-state cache bits: 8 red, 4 green, 2 blue, 1 alpha
  int depthMode;       // render-state cache depth modes
  bool stencil;
  int stencilFunction;  // cache codes: 2 EQUAL, 7 ALWAYS
  uint32_t stencilReference;
  int stencilPass;  // cache codes: 0 KEEP, 2 REPLACE
  bool blendOff;
};
// Passes 1..8.
constexpr PassRow kDspPassRows[8] = {
    {14, 3, false, 7, 0, 0, false},  // 1: LESS, writes
    {14, 3, false, 7, 0, 0, false},  // 2
    {0, 8, true, 7, 1, 2, true},     // 3: LESSEQUAL, no writes, stencil marks
    {14, 9, true, 2, 1, 0, false},   // 4: LESS, no writes, where marked
    {1, 8, false, 7, 0, 0, true},    // 5: alpha only
    {14, 3, true, 2, 1, 0, false},   // 6: LESS, writes, where marked
    {14, 9, false, 7, 0, 0, false},  // 7: LESS, no writes
    {14, 2, false, 7, 0, 0, false},  // 8: LESSEQUAL, writes
};

}  // namespace

CDspViewDX9::CDspViewDX9(CDspMainDX9* display, uint32_t flags, uint32_t layers, bool rectangle,
                         const CDspRect& rect)
    : CDspView(flags, layers), m_rectangle(rectangle), m_display(display), m_rect(rect) {
  SetUpTarget();
}

// A texture view gets its depth from one of three places: another view when sharesDepth is set,
// the given depth texture, or a surface of its own. Sharing wins over a depth texture, and the own
// surface is made only if the flag asks for it and neither of the others applies.
CDspViewDX9::CDspViewDX9(CDspMainDX9* display, uint32_t flags, uint32_t layers, CDspTexture* target,
                         CDspTexture* depth, CDspViewDX9* depthOf, bool sharesDepth)
    : CDspView(flags, layers),
      m_texture(target),
      m_depthTexture(sharesDepth ? nullptr : depth),
      m_depthOf(sharesDepth ? depthOf : nullptr),
      m_sharesDepth(sharesDepth),
      m_display(display),
      m_isTextureView(true) {
  m_ownDepth = (flags & kOwnDepth) && !m_depthTexture && !sharesDepth;
  SetUpTarget();
  // Comes after SetUpTarget, since the depth surface is created in the size of the target.
  if (m_ownDepth) CreateOwnDepthSurface();
}

CDspViewDX9::~CDspViewDX9() {
  ReleaseDeviceSurfaces();
  // The view owns the copy target and the texture in it, and the texture has to go first because
  // only the struct points to it.
  if (m_copyTarget) delete m_copyTarget->texture;
  delete m_copyTarget;
  CDspHandleTable& table = m_display->GetViewTable();
  // Views sharing this one's depth surface fall back to the back buffer's.
  for (void* view = table.First(); view; view = table.Next()) {
    auto* other = static_cast<CDspViewDX9*>(view);
    // m_sharesDepth stays set in the other view; with m_depthOf null, DepthSurfaceToUse then picks
    // the back buffer's depth surface instead of following a dead pointer.
    if (other->m_depthOf == this) other->m_depthOf = nullptr;
  }
  // The slot is cleared only if it still holds this view, so an entry that has since gone to
  // another view is not removed.
  if (m_tableIndex >= 0 && table.Get(m_tableIndex) == this) table.Remove(m_tableIndex);
}

// A negative index means that the table did not take the view; the destructor then leaves the
// table alone.
bool CDspViewDX9::Register() {
  m_tableIndex = m_display->GetViewTable().Add(this);
  return m_tableIndex >= 0;
}

// Destroys the view at once, without counting references, so it must have been made with new and
// no pointer to it may be used afterwards.
void CDspViewDX9::Release() { delete this; }

void CDspViewDX9::SetUpTarget() {
  if (m_isTextureView) {
    // A texture view without a texture gets an empty 0x0 target.
    const uint32_t w = m_texture ? m_texture->GetDescription().width : 0;
    const uint32_t h = m_texture ? m_texture->GetDescription().height : 0;
    SetUpViewport(0, 0, int(w), int(h), w, h);
    return;
  }
  int width = 0, height = 0;
  m_display->GetBackBufferSize(&width, &height);
  if (m_rectangle)
    SetUpViewport(m_rect.x, m_rect.y, m_rect.x + m_rect.width, m_rect.y + m_rect.height, uint32_t(width),
                  uint32_t(height));
  else
    SetUpViewport(0, 0, width, height, uint32_t(width), uint32_t(height));
}

// Does nothing if the surface already exists, so a repeated call neither leaks a surface nor
// counts it twice.
void CDspViewDX9::CreateOwnDepthSurface() {
  IDirect3DDevice9* device = m_display->GetDevice();
  CDspTexturesDX9* textures = DspViewTextures();
  if (!device || !textures || !m_texture || m_depthSurface) return;
  D3DSURFACE_DESC desc;
  if (IDirect3DSurface9* target = textures->GetSurface(m_texture->GetHandle(), m_cubeFace)) {
    target->GetDesc(&desc);
    target->Release();
  }
  // Direct3D 9 needs the depth surface to have the same multisampling as the colour target it is
  // used with, which is why the type and quality come from the target's description.
  const HRESULT hr = device->CreateDepthStencilSurface(
      m_targetWidth, m_targetHeight, m_display->GetPresentParameters().AutoDepthStencilFormat,
      desc.MultiSampleType, desc.MultiSampleQuality, 1, &m_depthSurface, nullptr);
  // A success code without a surface is treated as a failure too.
  if (FAILED(hr) || !m_depthSurface) {
    m_depthSurface = nullptr;
    ReportFatalDX9Error(FAILED(hr) ? hr : E_FAIL, m_display, "CreateDepthStencilSurface");
    return;
  }
  if (CDspStatistics* stats = CDspStatistics::Get()) {
    ++stats->textures;
    // Counted as 4 bytes per pixel, so 512x256 adds 524288. ReleaseDeviceSurfaces subtracts the
    // same product, so the target size must not change while the surface exists.
    stats->textureBytes += m_targetWidth * m_targetHeight * 4;
  }
}

// The null test makes a second call harmless to the statistics, as when the destructor runs after
// the surface was already released.
void CDspViewDX9::ReleaseDeviceSurfaces() {
  if (!m_depthSurface) return;
  m_depthSurface->Release();
  m_depthSurface = nullptr;
  if (CDspStatistics* stats = CDspStatistics::Get()) {
    --stats->textures;
    stats->textureBytes -= m_targetWidth * m_targetHeight * 4;
  }
}

void CDspViewDX9::RestoreDeviceSurfaces() {
  if (m_isTextureView) {
    // m_ownDepth outlives the surface itself, so it tells here whether there was one to make
    // again.
    if (m_ownDepth) CreateOwnDepthSurface();
    return;
  }
  // The back buffer may have a new size; the camera stays.
  const CMatMatrix43 camera = m_parameters.camera;
  SetUpTarget();
  m_parameters.SetView(camera);
  // The frustum is taken from the view-projection matrix, so it is rebuilt after the camera has
  // been put back.
  m_frustum.FromMatrix(m_parameters.viewProjection);
}

void CDspViewDX9::SetVertexBuffer(uint32_t stream, int handle, uint32_t offset, uint32_t stride) {
  if (CDspBuffer* buffers = CDspBuffer::Get()) buffers->SetStreamSource(handle, stream, offset, stride);
}

void CDspViewDX9::ClearStreams() {
  CDspBuffer* buffers = CDspBuffer::Get();
  if (!buffers) return;
  for (uint32_t s = 0; s < 4; ++s) buffers->ClearStreamSource(s);
  buffers->ClearIndices();
}

void CDspViewDX9::SetVertexDeclaration(int handle) { m_display->SetVertexDeclaration(handle); }

void CDspViewDX9::SetIndexBuffer(int handle) {
  if (CDspBuffer* buffers = CDspBuffer::Get()) buffers->SetIndices(handle);
}

// The values are kept in any case, but only an active view touches the device; an inactive one
// would change the viewport of whichever view is being drawn.
void CDspViewDX9::SetViewport(int left, int bottom, int right, int top) {
  m_viewport[0] = left;
  m_viewport[1] = bottom;
  m_viewport[2] = right;
  m_viewport[3] = top;
  if (m_active) ApplyViewport();
}

void CDspViewDX9::ApplyViewport() {
  IDirect3DDevice9* device = m_display->GetDevice();
  if (!device) return;
  // Negative values become 0, since a plain cast to the unsigned DWORD would turn -1 into a huge
  // size.
  auto clamp0 = [](int v) { return DWORD(v < 0 ? 0 : v); };
  // The stored viewport counts upwards from the bottom edge, Direct3D downwards from the top, so Y
  // is the target height minus the viewport's top. With a height of 720, a bottom of 100 and a top
  // of 500, Y is 220 and the height 400.
  const D3DVIEWPORT9 viewport = {clamp0(m_viewport[0]),
                                 clamp0(int(m_targetHeight) - m_viewport[3]),
                                 clamp0(m_viewport[2] - m_viewport[0]),
                                 clamp0(m_viewport[3] - m_viewport[1]),
                                 m_minDepth,
                                 m_maxDepth};
  device->SetViewport(&viewport);
}

// Maps the range -1 to 1 onto the target, with y = -1 at the top edge. On a target 800 pixels
// wide, x = -0.5 and width = 1 give a left edge of 200, a width of 400 and so a right edge of 600.
void CDspViewDX9::SetScissorRectRelative(float x, float y, float width, float height) {
  const float left = (x + 1.0f) * 0.5f * float(m_targetWidth);
  const float top = (y + 1.0f) * 0.5f * float(m_targetHeight);
  const float w = width * 0.5f * float(m_targetWidth);
  const float h = height * 0.5f * float(m_targetHeight);
  SetScissorRect(DspViewPixel(left), DspViewPixel(top), DspViewPixel(left) + DspViewPixel(w),
                 DspViewPixel(top) + DspViewPixel(h));
}

// Takes effect on the device at once, whether or not the view is active. A Begin with
// applyViewport switches the scissor test off again, so the rectangle has to be set after it.
void CDspViewDX9::SetScissorRect(int left, int top, int right, int bottom) {
  m_scissorRect = {left < 0 ? 0 : left, top < 0 ? 0 : top, right < 0 ? 0 : right, bottom < 0 ? 0 : bottom};
  m_scissor = true;
  if (IDirect3DDevice9* device = m_display->GetDevice()) {
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    device->SetScissorRect(&m_scissorRect);
  }
}

void CDspViewDX9::DisableScissor() {
  m_scissor = false;
  if (IDirect3DDevice9* device = m_display->GetDevice()) device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
}

void CDspViewDX9::SetClipPlane(const CMatVector3& point, const CMatVector3& normal) {
  // A plane without a normal clips nothing: it switches the clip plane off.
  if (normal.LengthSquared() == 0.0f) {
    m_flags &= ~kClipPlane;
    if (m_active) UploadConstants();
    return;
  }
  m_flags |= kClipPlane;
  m_clipPlane = CMatPlane(normal, point);
  // An inactive view only stores the plane; it is uploaded by the next SetPass that applies its
  // states.
  if (m_active) UploadConstants();
}

// Returns the surface with a reference that the caller must release, or null if there is no
// device, texture or back buffer to take it from.
IDirect3DSurface9* CDspViewDX9::ViewSurface() {
  IDirect3DDevice9* device = m_display->GetDevice();
  if (!device) return nullptr;
  if (m_isTextureView) {
    CDspTexturesDX9* textures = DspViewTextures();
    return (m_texture && textures) ? textures->GetSurface(m_texture->GetHandle(), m_cubeFace) : nullptr;
  }
  IDirect3DSurface9* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return nullptr;
  return back;
}

IDirect3DSurface9* CDspViewDX9::DepthSurfaceToUse() {
  if (!m_isTextureView) return m_display->GetBackBufferDepthSurface();
  // A shared depth surface is looked up at each call rather than stored, so it stays right when
  // the other view has released and recreated its own.
  if (m_sharesDepth) {
    return (m_depthOf && m_depthOf->m_isTextureView) ? m_depthOf->m_depthSurface
                                                     : m_display->GetBackBufferDepthSurface();
  }
  // May be null for a view without a depth surface; binding null switches depth buffering off.
  return m_depthSurface;
}

bool CDspViewDX9::Begin(int pass, bool applyPassStates, bool applyViewport) {
  IDirect3DDevice9* device = m_display->GetDevice();
  // Fails outside a frame, before any state is changed, and the view then stays inactive.
  if (!device || !m_display->IsInFrame()) return false;
  IDirect3DSurface9* target = ViewSurface();
  if (!target) return false;
  device->SetRenderTarget(0, target);
  // The back buffer can change size between frames, so its size is read anew here; a texture view
  // keeps the size from SetUpTarget.
  if (!m_isTextureView) {
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    m_targetWidth = desc.Width;
    m_targetHeight = desc.Height;
  }
  // The device keeps its own reference to a bound target, so this one can be given up.
  target->Release();
  m_active = true;
  m_alphaTested = false;
  // Must run once the target size is known and before SetPass, which copies the view into this
  // texture if the last pass was 5.
  ResizeCopyTarget();
  SetPass(pass, applyPassStates);
  if (m_isTextureView && m_depthTexture) {
    IDirect3DSurface9* depth = DspViewTextures()->GetSurface(m_depthTexture->GetHandle(), 0);
    device->SetDepthStencilSurface(depth);
    if (depth) depth->Release();
  } else {
    device->SetDepthStencilSurface(DepthSurfaceToUse());
  }
  // A view of the whole back buffer follows its new size, while one with a rectangle keeps the
  // viewport it has.
  if (!m_isTextureView && !m_rectangle) {
    m_viewport[0] = m_viewport[1] = 0;
    m_viewport[2] = int(m_targetWidth);
    m_viewport[3] = int(m_targetHeight);
  }
  // Setting a render target resets the device's viewport to the full target, so the view's own one
  // is applied after it.
  if (applyViewport) {
    ApplyViewport();
    DisableScissor();
    device->SetRenderState(D3DRS_FILLMODE, (m_flags & kWireframe) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
  }
  return true;
}

void CDspViewDX9::End(CDspPostRender* postRender, bool unbind) {
  if (!m_active) return;
  IDirect3DDevice9* device = m_display->GetDevice();
  if (!(m_flags & kKeepBindings) && unbind) {
    ClearStreams();
    if (device) {
      device->SetPixelShader(nullptr);
      for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
    }
    // The bindings were cleared directly on the device, past the cache. Without this the cache
    // would take the old shader and textures as still bound and skip setting them. The 8 matches
    // the number of stages cleared above.
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->ForgetPixelShaderAndTextures(8);
  }
  if (m_isTextureView) {
    if (m_texture && CDspTextures::Get()) CDspTextures::Get()->ReservedOperationB(m_texture->GetHandle(), 0);
    // Puts the back buffer's depth surface back, so that the texture view's one does not stay
    // bound for later drawing.
    if (device) device->SetDepthStencilSurface(m_display->GetBackBufferDepthSurface());
  } else if (postRender) {
    ApplyPostRender(postRender);
    // Called even when there were no effects to run.
    FinishPostRender(postRender);
  }
  m_active = false;
}

void CDspViewDX9::Clear(int mode, uint32_t color) {
  IDirect3DDevice9* device = m_display->GetDevice();
  if (!device) return;
  DWORD flags = 0;
  switch (mode) {
    case 0:
      flags = D3DCLEAR_TARGET;
      break;
    case 1:
      flags = D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
      break;
    case 2:
      flags = D3DCLEAR_STENCIL;
      break;
    default:
      flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
      break;
  }
  // The colour is used for modes 0 and 3 only; other modes that clear colour use 0. Stencil is
  // cleared to 128, which differs from the mark 1 that pass 3 writes, so a cleared pixel counts as
  // unmarked.
  device->Clear(0, nullptr, flags, (mode == 0 || mode == 3) ? color : 0, 1.0f, 128);
}

void CDspViewDX9::ApplyPassStates(int pass) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  IDirect3DDevice9* device = m_display->GetDevice();
  // A pass outside 1 to 8 has no row in the table and leaves the states as they are.
  if (!rs || !device || pass < 1 || pass > 8) return;
  const PassRow& row = kDspPassRows[pass - 1];
  rs->SetColorWriteMask(row.colorMask);
  rs->SetDepthMode(row.depthMode);
  rs->SetStencilEnable(row.stencil);
  rs->SetStencilFunc(row.stencilReference, row.stencilFunction);
  rs->SetStencilOps(row.stencilPass, 0, 0);
  // Blending is switched off for passes 3 and 5; the other passes keep the blend mode that is set.
  if (row.blendOff) rs->SetBlendMode(0, 0, 0.5f);
  rs->SetCullMode(2);
  if (pass == 8) ApplyViewport();
}

// Leaving pass 5 copies the view before the new pass can draw over it, and leaving pass 6 clears
// the stencil marks. The states of pass 5 are applied even when apply is false. m_pass is updated
// last because both tests need the pass being left.
void CDspViewDX9::SetPass(int pass, bool apply) {
  if (m_pass == 5 && pass != 5) UpdateCopyTexture();
  if (apply || pass == 5) ApplyPassStates(pass);
  if (apply) UploadConstants();
  if (m_pass == 6 && pass != 6) Clear(2, 0);
  m_pass = pass;
}

void CDspViewDX9::DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex,
                              uint32_t minIndex, uint32_t startIndex, int primitiveType) {
  m_display->DrawIndexed(vertexCount, primitiveCount, baseVertex, minIndex, startIndex, primitiveType);
}

void CDspViewDX9::Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) {
  m_display->Draw(primitiveCount, startVertex, primitiveType);
}

// The copy texture is made on first need, so views that never copy do not pay for it, and
// GetCopyTexture gives null until then.
void CDspViewDX9::EnsureCopyTarget() {
  if (m_copyTarget) return;
  m_copyTarget = new CDspViewCopyTarget;
  m_copyTarget->device = m_display->GetDevice();
  m_copyTarget->width = m_targetWidth;
  m_copyTarget->height = m_targetHeight;
  m_copyTarget->texture = new CDspRendertargetTexture(m_targetWidth, m_targetHeight, 0, false, false);
}

// Replaces the texture when either edge has changed, which ends the life of the old one: a pointer
// from GetCopyTexture must not be kept across Begin.
void CDspViewDX9::ResizeCopyTarget() {
  if (!m_copyTarget || (m_copyTarget->width == m_targetWidth && m_copyTarget->height == m_targetHeight))
    return;
  delete m_copyTarget->texture;
  m_copyTarget->width = m_targetWidth;
  m_copyTarget->height = m_targetHeight;
  m_copyTarget->texture = new CDspRendertargetTexture(m_targetWidth, m_targetHeight, 0, false, false);
}

// The reference to the source surface stays with the caller; only the destination's is released
// here. The copy covers both surfaces in full, so differing sizes are scaled with linear
// filtering.
void CDspViewDX9::CopySurfaceTo(IDirect3DSurface9* from, CDspTexture* texture) {
  IDirect3DDevice9* device = m_display->GetDevice();
  CDspTexturesDX9* textures = DspViewTextures();
  if (!from || !texture || !device || !textures) return;
  IDirect3DSurface9* to = textures->GetSurface(texture->GetHandle(), 0);
  if (!to) return;
  const HRESULT hr = device->StretchRect(from, nullptr, to, nullptr, D3DTEXF_LINEAR);
  if (FAILED(hr)) ReportFatalDX9Error(hr, m_display, "StretchRect");
  to->Release();
}

void CDspViewDX9::UpdateCopyTexture() {
  IDirect3DSurface9* surface = ViewSurface();
  if (!surface) return;
  EnsureCopyTarget();
  CopySurfaceTo(surface, m_copyTarget->texture);
  surface->Release();
}

CDspTexture* CDspViewDX9::GetCopyTexture() { return m_copyTarget ? m_copyTarget->texture : nullptr; }

void CDspViewDX9::CopyToTexture(CDspTexture* texture) {
  IDirect3DSurface9* surface = ViewSurface();
  if (!surface) return;
  CopySurfaceTo(surface, texture);
  surface->Release();
}

bool CDspViewDX9::SaveScreenshot(const char* fileName, int fileFormat) {
  IDirect3DSurface9* surface = ViewSurface();
  if (!surface) return false;
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  // The game clears with alpha 0 and most passes write colour only: the picture is saved through an X8R8G8B8
  // copy (format code 1), so the file is opaque.
  auto* copy = new CDspRendertargetTexture(desc.Width, desc.Height, 1, false, false);
  CopySurfaceTo(surface, copy);
  surface->Release();
  const bool saved = SaveTextureToFile(fileName, copy, fileFormat);
  // The temporary copy belongs to this method and is deleted whether or not saving worked.
  delete copy;
  return saved;
}

void CDspViewDX9::ApplyPostRender(CDspPostRender* postRender) {
  if (!postRender) return;
  std::vector<CDspPostEffect*> effects;
  postRender->CollectPostEffects(effects);
  // Without effects the method ends before the copy target is made or anything is copied.
  if (effects.empty()) return;
  IDirect3DSurface9* surface = ViewSurface();
  if (!surface) return;
  // RunPostEffectChain uses m_copyTarget without testing it, so it has to exist by now.
  EnsureCopyTarget();
  RunPostEffectChain(surface, effects);
  surface->Release();
}

void CDspViewDX9::RunPostEffectChain(IDirect3DSurface9* surface,
                                     const std::vector<CDspPostEffect*>& effects) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  IDirect3DDevice9* device = m_display->GetDevice();
  if (!rs || !device) return;
  rs->SetBlendMode(0, 0, 0.5f);
  rs->SetCullMode(0);
  rs->SetDepthMode(6);
  rs->SetColorWriteMask(15);
  CDspTexture* copy = m_copyTarget->texture;
  // The effects read from this copy because a surface cannot be drawn to and sampled at the same
  // time. Two effects run as copy, draw, copy, draw; nothing is copied after the last one, as its
  // result already stands in the surface.
  CopySurfaceTo(surface, copy);
  const CDspTextureDescription& d = copy->GetDescription();
  // The size of one texel in texture coordinates, such as 1 / 1280 = 0.00078125; an empty texture
  // gives 0 instead of a division by zero.
  const float texelWidth = d.width ? 1.0f / float(d.width) : 0.0f;
  const float texelHeight = d.height ? 1.0f / float(d.height) : 0.0f;
  for (size_t i = 0; i < effects.size(); ++i) {
    CDspPostEffect* effect = effects[i];
    if (!effect) continue;
    effect->Prepare(copy, texelWidth, texelHeight);
    // Set for each effect after Prepare, so that Render draws into the view's surface even if
    // Prepare has bound another target.
    device->SetRenderTarget(0, surface);
    effect->Render(copy, texelWidth, texelHeight);
    // Each effect reads what the one before drew.
    if (i + 1 < effects.size()) CopySurfaceTo(surface, copy);
  }
}

void CDspViewDX9::FinishPostRender(CDspPostRender* postRender) {
  if (postRender)
    postRender->OnFinishPostRender(m_parameters.viewportScale[2], m_parameters.viewportScale[3]);
}
