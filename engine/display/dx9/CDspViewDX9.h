// Screen and rectangle views over the Direct3D 9 device.
#pragma once

#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "platform/d3d9/D3D9.h"

class CDspMainDX9;

class CDspViewDX9 : public CDspView {
 public:
  CDspViewDX9(CDspMainDX9* display, uint32_t flags, uint32_t layers, bool rectangle, const CDspRect& rect);
  ~CDspViewDX9() override;
  // Takes a slot of the display's view table; false when it is full.
  bool Register();

  void Release() override;
  void SetVertexBuffer(uint32_t stream, int handle, uint32_t offset, uint32_t stride) override;
  void ClearStreams() override;
  void SetVertexDeclaration(int handle) override;
  void SetIndexBuffer(int handle) override;
  void SetScissorRect(int left, int top, int right, int bottom) override;
  void DisableScissor() override;
  bool Begin(int pass, bool applyPassStates, bool applyViewport) override;
  void End(void* postRender, bool unbind) override;
  void Clear(int mode, uint32_t color) override;
  void SetPass(int pass, bool apply) override;
  void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex, uint32_t minIndex,
                   uint32_t startIndex, int primitiveType) override;
  void Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) override;
  bool IsActive() override { return m_active; }

  // The reset pair: views of the back buffer own no surfaces of their own.
  void ReleaseDeviceSurfaces() {}
  void RestoreDeviceSurfaces() {}

 private:
  D3DVIEWPORT9 Viewport() const;

  CDspMainDX9* m_display;
  bool m_rectangle;
  CDspRect m_rect;
  int m_slot = -1;
  bool m_scissor = false;
  RECT m_scissorRect;
};
