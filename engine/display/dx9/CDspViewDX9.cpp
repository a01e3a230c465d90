// Beginning, clearing and ending screen and rectangle views.
#include "engine/display/dx9/CDspViewDX9.h"

#include "engine/display/CDspBuffer.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"

CDspViewDX9::CDspViewDX9(CDspMainDX9* display, uint32_t flags, uint32_t layers, bool rectangle,
                         const CDspRect& rect)
    : CDspView(flags, layers), m_display(display), m_rectangle(rectangle), m_rect(rect) {}

CDspViewDX9::~CDspViewDX9() {
  if (m_slot >= 0 && m_display->GetViewTable().Get(m_slot) == this) m_display->GetViewTable().Remove(m_slot);
}

bool CDspViewDX9::Register() {
  m_slot = m_display->GetViewTable().Add(this);
  return m_slot >= 0;
}

void CDspViewDX9::Release() { delete this; }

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

D3DVIEWPORT9 CDspViewDX9::Viewport() const {
  int width = 0, height = 0;
  m_display->GetBackBufferSize(&width, &height);
  if (!m_rectangle) return {0, 0, DWORD(width), DWORD(height), 0.0f, 1.0f};
  return {DWORD(m_rect.x), DWORD(m_rect.y), DWORD(m_rect.width), DWORD(m_rect.height), 0.0f, 1.0f};
}

bool CDspViewDX9::Begin(int pass, bool applyPassStates, bool applyViewport) {
  IDirect3DDevice9* device = m_display->GetDevice();
  if (!device || !m_display->IsInFrame()) return false;
  IDirect3DSurface9* backBuffer = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer) return false;
  device->SetRenderTarget(0, backBuffer);
  backBuffer->Release();
  m_active = true;
  SetPass(pass, applyPassStates);
  device->SetDepthStencilSurface(m_display->GetBackBufferDepthSurface());
  if (applyViewport || !m_rectangle) {
    const D3DVIEWPORT9 viewport = Viewport();
    device->SetViewport(&viewport);
  }
  return true;
}

void CDspViewDX9::End(void*, bool unbind) {
  if (!m_active) return;
  if (!(m_flags & 0x40) && unbind) {
    ClearStreams();
    CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
    if (IDirect3DDevice9* device = m_display->GetDevice()) {
      device->SetPixelShader(nullptr);
      for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
    }
    if (rs) {
      rs->Reset();
    }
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
  device->Clear(0, nullptr, flags, (mode == 0 || mode == 3) ? color : 0, 1.0f, 128);
}

void CDspViewDX9::SetPass(int pass, bool) { m_pass = pass; }

void CDspViewDX9::DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex,
                              uint32_t minIndex, uint32_t startIndex, int primitiveType) {
  m_display->DrawIndexed(vertexCount, primitiveCount, baseVertex, minIndex, startIndex, primitiveType);
}

void CDspViewDX9::Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) {
  m_display->Draw(primitiveCount, startVertex, primitiveType);
}
