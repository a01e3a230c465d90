// A place the program draws into: the whole back buffer, a rectangle of it or a render-target texture,
// with its pass number and the bindings a frame sets through it. Made by the display, released by its
// creator.
#pragma once

#include <cstdint>

class CDspView {
 public:
  virtual void Release() = 0;
  virtual void SetVertexBuffer(uint32_t stream, int handle, uint32_t offset, uint32_t stride) = 0;
  virtual void ClearStreams() = 0;
  virtual void SetVertexDeclaration(int handle) = 0;
  virtual void SetIndexBuffer(int handle) = 0;
  // Pixels, top-down: left, top, right, bottom.
  virtual void SetScissorRect(int left, int top, int right, int bottom) = 0;
  virtual void DisableScissor() = 0;
  // false outside a frame.
  virtual bool Begin(int pass, bool applyPassStates, bool applyViewport) = 0;
  virtual void End(void* postRender, bool unbind) = 0;
  // mode 0 colour, 1 depth and stencil, 2 stencil, 3 all; depth to 1.0, stencil to 128.
  virtual void Clear(int mode, uint32_t color) = 0;
  virtual void SetPass(int pass, bool apply) = 0;
  virtual void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex, uint32_t minIndex,
                           uint32_t startIndex, int primitiveType) = 0;
  virtual void Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) = 0;
  virtual bool IsActive() = 0;
  virtual ~CDspView() = default;

  int GetPass() const { return m_pass; }
  uint32_t GetFlags() const { return m_flags; }
  uint32_t GetLayerMask() const { return m_layers; }

 protected:
  CDspView(uint32_t flags, uint32_t layers) : m_flags(flags), m_layers(layers) {}
  uint32_t m_flags;
  uint32_t m_layers;
  int m_pass = 1;
  bool m_active = false;
};
