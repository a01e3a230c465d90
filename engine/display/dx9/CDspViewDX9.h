// Views over the Direct3D 9 device: the back buffer, a rectangle of it, or a render-target texture (a
// face of a cube too) with its own depth surface, a depth texture's surface or another view's.
#pragma once

#include <vector>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "platform/d3d9/D3D9.h"

class CDspMainDX9;
class CDspPostEffect;
class CDspRendertargetTexture;

// A view's copy of its own picture, made on first need: a render-target texture of format code 0.
struct CDspViewCopyTarget {
  IDirect3DDevice9* device = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  CDspRendertargetTexture* texture = nullptr;
};

class CDspViewDX9 : public CDspView {
 public:
  // A screen view (rectangle false) or a rectangle view of the back buffer.
  CDspViewDX9(CDspMainDX9* display, uint32_t flags, uint32_t layers, bool rectangle, const CDspRect& rect);
  // A texture view; with sharesDepth it draws with depthOf's own depth surface when depthOf is a texture
  // view, else with the back buffer's.
  CDspViewDX9(CDspMainDX9* display, uint32_t flags, uint32_t layers, CDspTexture* target, CDspTexture* depth,
              CDspViewDX9* depthOf, bool sharesDepth);
  ~CDspViewDX9() override;
  // Takes a slot of the display's view table; false when it is full.
  bool Register();

  void Release() override;
  void SetVertexBuffer(uint32_t stream, int handle, uint32_t offset, uint32_t stride) override;
  void ClearStreams() override;
  void SetVertexDeclaration(int handle) override;
  void SetIndexBuffer(int handle) override;
  void SetViewport(int left, int bottom, int right, int top) override;
  void SetScissorRectRelative(float x, float y, float width, float height) override;
  void SetScissorRect(int left, int top, int right, int bottom) override;
  void DisableScissor() override;
  void SetClipPlane(const CMatVector3& point, const CMatVector3& normal) override;
  bool Begin(int pass, bool applyPassStates, bool applyViewport) override;
  void End(CDspPostRender* postRender, bool unbind) override;
  void Clear(int mode, uint32_t color) override;
  void SetPass(int pass, bool apply) override;
  void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex, uint32_t minIndex,
                   uint32_t startIndex, int primitiveType) override;
  void Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) override;
  void CopyToTexture(CDspTexture* texture) override;
  bool SaveScreenshot(const char* fileName, int fileFormat) override;
  CDspTexture* GetCopyTexture() override;
  void UpdateCopyTexture() override;
  bool IsActive() override { return m_active; }
  void ApplyPostRender(CDspPostRender* postRender) override;
  void FinishPostRender(CDspPostRender* postRender) override;

  // The cube face (0..5) a view of a cube render target draws into.
  void SetCubeFace(int face) { m_cubeFace = face < 0 || face > 5 ? 0 : face; }
  int GetCubeFace() const { return m_cubeFace; }
  bool IsTextureView() const { return m_isTextureView; }
  IDirect3DSurface9* GetOwnDepthSurface() const { return m_depthSurface; }

  // The reset pair: own depth surfaces go before a reset and are made again after it; views of the
  // back buffer take its new size.
  void ReleaseDeviceSurfaces();
  void RestoreDeviceSurfaces();

 private:
  void SetUpTarget();
  void CreateOwnDepthSurface();
  // The surface drawn into, with a reference; null when there is none.
  IDirect3DSurface9* ViewSurface();
  IDirect3DSurface9* DepthSurfaceToUse();
  void ApplyViewport();
  void ApplyPassStates(int pass);
  void EnsureCopyTarget();
  void ResizeCopyTarget();
  // Stretch copy with linear filtering onto the whole of a texture's top surface.
  void CopySurfaceTo(IDirect3DSurface9* from, CDspTexture* texture);
  void RunPostEffectChain(IDirect3DSurface9* surface, const std::vector<CDspPostEffect*>& effects);

  CDspTexture* m_texture = nullptr;
  bool m_rectangle = false;
  bool m_ownDepth = false;
  IDirect3DSurface9* m_depthSurface = nullptr;
  CDspTexture* m_depthTexture = nullptr;
  CDspViewCopyTarget* m_copyTarget = nullptr;
  CDspViewDX9* m_depthOf = nullptr;
  bool m_sharesDepth = false;
  int m_cubeFace = 0;
  CDspMainDX9* m_display;
  bool m_scissor = false;
  RECT m_scissorRect = {0, 0, 0, 0};
  bool m_isTextureView = false;
  CDspRect m_rect;
};
