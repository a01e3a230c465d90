// A place the program draws into: the whole back buffer, a rectangle of it or a render-target texture.
// It owns the camera and projection of what is drawn there, the viewport and scissor rectangle, fog and
// clip plane, the vertex-shader constants c0..c10 every generated vertex shader reads, the render pass
// with its depth, stencil and colour-write states, and the render-layer mask. Made by the display,
// listed in its view table, released by its creator.
//
// Constant registers (float4 each): c0..c2 world transform (transposed), c3..c6 view-projection
// (transposed), c7 eye (x, y, z, 0), c8 fog factors (distance scale, offset, height scale, offset), c9 fog
// colour and 1 / (far - near), c10 the view-space depth plane (third column of the inverse camera).
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatPlane.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/display/CDspViewParameters.h"

class CDspPostRender;
class CDspTexture;

class CDspView {
 public:
  // View flags.
  static constexpr uint32_t kOwnDepth = 0x01;
  static constexpr uint32_t kWireframe = 0x08;
  static constexpr uint32_t kClipPlane = 0x10;
  static constexpr uint32_t kFog = 0x20;
  static constexpr uint32_t kKeepBindings = 0x40;

  virtual void Release() = 0;
  virtual void SetVertexBuffer(uint32_t stream, int handle, uint32_t offset, uint32_t stride) = 0;
  virtual void ClearStreams() = 0;
  virtual void SetVertexDeclaration(int handle) = 0;
  virtual void SetIndexBuffer(int handle) = 0;
  // Pixels, y counted upwards from the bottom edge of the target.
  virtual void SetViewport(int left, int bottom, int right, int top) = 0;
  // x, y, width, height in -1..1 units of the target.
  virtual void SetScissorRectRelative(float x, float y, float width, float height) = 0;
  // Pixels, top-down: left, top, right, bottom.
  virtual void SetScissorRect(int left, int top, int right, int bottom) = 0;
  virtual void DisableScissor() = 0;
  // The world-space plane through point with the normal.
  virtual void SetClipPlane(const CMatVector3& point, const CMatVector3& normal) = 0;
  // false outside a frame.
  virtual bool Begin(int pass, bool applyPassStates, bool applyViewport) = 0;
  virtual void End(CDspPostRender* postRender, bool unbind) = 0;
  // mode 0 colour, 1 depth and stencil, 2 stencil, 3 all; depth to 1.0, stencil to 128.
  virtual void Clear(int mode, uint32_t color) = 0;
  virtual void SetPass(int pass, bool apply) = 0;
  virtual void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex, uint32_t minIndex,
                           uint32_t startIndex, int primitiveType) = 0;
  virtual void Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) = 0;
  virtual void CopyToTexture(CDspTexture* texture) = 0;
  // fileFormat as CDspTextures::SaveToStream (3 PNG). False when nothing could be written.
  virtual bool SaveScreenshot(const char* fileName, int fileFormat) = 0;
  virtual CDspTexture* GetCopyTexture() = 0;
  virtual void UpdateCopyTexture() = 0;
  virtual bool IsActive() = 0;
  virtual void ApplyPostRender(CDspPostRender* postRender) = 0;
  virtual void FinishPostRender(CDspPostRender* postRender) = 0;
  virtual ~CDspView();

  // Perspective of the angle, the viewport's aspect and the view's near and far.
  void SetCamera(const CMatMatrix43& camera, float angle);
  void SetCameraAndProjection(const CMatMatrix43& camera, const CMatMatrix44& projection);
  // Only the depth terms of the perspective change; its x and y scales stay. far <= near keeps everything.
  void SetNearFar(float nearZ, float farZ);
  void SetScreenSpace();
  void SetScreenSpaceScaled(const CMatVector3& offset, const CMatVector3& scale);
  void SetWorldTransform(const CMatMatrix43& world);
  void UploadConstants();
  void SetFog(float start, float end, float heightStart, float heightEnd, uint32_t color, float density);
  void ClearFog();
  void ApplyFog(bool on);
  void SetWireframe(bool on);
  void UpdateFrustum();
  // Owners that write the constant registers themselves say so; the next SetWorldTransform uploads
  // all of them again.
  void SetConstantsDirty() { m_constantsDirty = true; }

  // Set by a draw with an alpha-tested material; cleared when the view begins.
  void SetAlphaTested() { m_alphaTested = true; }
  bool IsAlphaTested() const { return m_alphaTested; }

  int GetPass() const { return m_pass; }
  uint32_t GetFlags() const { return m_flags; }
  uint32_t GetLayerMask() const { return m_layers; }
  float GetNear() const { return m_near; }
  float GetFogStart() const { return m_fogStart; }
  float GetFogEnd() const { return m_fogEnd; }
  uint32_t GetFogColor() const { return m_fogColor; }
  CMatVector3 GetCameraPosition() const { return m_parameters.camera.translation; }
  // The frustum's near plane (n . p + d >= 0 in front of it).
  const CMatPlane& GetNearPlane() const { return m_frustum.planes[0]; }
  // Puts back a camera block copied out with GetParameters: the frustum is rebuilt and the constants
  // uploaded again.
  void RestoreParameters(const CDspViewParameters& saved);
  float GetFar() const { return m_far; }
  // left, bottom, right, top.
  const int* GetViewport() const { return m_viewport; }
  uint32_t GetTargetWidth() const { return m_targetWidth; }
  uint32_t GetTargetHeight() const { return m_targetHeight; }
  const CMatMatrix44& GetProjection() const { return m_projection; }
  const CDspViewFrustum& GetFrustum() const { return m_frustum; }
  const CDspViewParameters& GetParameters() const { return m_parameters; }
  const float* GetFogFactors() const { return m_fogFactors; }
  const CMatPlane& GetClipPlane() const { return m_clipPlane; }
  const float (*GetConstants() const)[4] { return m_constants; }
  int GetTableIndex() const { return m_tableIndex; }

 protected:
  CDspView(uint32_t flags, uint32_t layers);
  // Viewport, screen projection and identity camera for a top-down rectangle of a target.
  void SetUpViewport(int left, int top, int right, int bottom, uint32_t targetWidth, uint32_t targetHeight);
  float ViewportWidth() const { return float(m_viewport[2] - m_viewport[0]); }
  float ViewportHeight() const { return float(m_viewport[3] - m_viewport[1]); }
  void SetCameraBlock(const CMatMatrix43& camera);
  void FillConstants();

  uint32_t m_flags;
  float m_minDepth = 0.0f;
  float m_maxDepth = 1.0f;
  float m_near = 0.01f;
  float m_far = 500.0f;
  int m_viewport[4] = {0, 0, 0, 0};  // left, bottom, right, top; y upwards
  uint32_t m_targetWidth = 0;
  uint32_t m_targetHeight = 0;
  CMatMatrix44 m_projection;
  CDspViewFrustum m_frustum;
  CDspViewParameters m_parameters;
  float m_fogFactors[4] = {-1.0f, 100000.0f, -1.0f, 100000.0f};
  uint32_t m_fogColor = 0;
  float m_fogDensity = 0.0f;
  float m_fogStart = 1000.0f;
  float m_fogEnd = 1000.0f;
  bool m_active = false;
  bool m_constantsDirty = false;
  bool m_alphaTested = false;
  CMatPlane m_clipPlane;
  int m_pass = 1;
  float m_constants[11][4] = {};
  uint32_t m_layers;
  int m_tableIndex = -1;
};
