// The display interface of the engine: creates views, shaders and vertex declarations, draws, runs frames
// and survives device loss. One back end, CDspMainDX9, over the Direct3D 9 stand-in.
//
// Using it:
//   Headless (tests, --headless runs; the default): the stand-in's recording device is in use, nothing is
//   drawn on screen and every call is logged (platform/d3d9/recording/D3D9Recording.h scripts adapters,
//   modes and device loss).
//     CDspMain::Create(window, instance, false);   // window may be null (client size from the script)
//     CDspMain* display = CDspMain::Get();
//     display->Configure(adapter);                  // ignored, as designed
//     CDspDisplaySettings settings;                 // fill from the registry values
//     if (!display->Initialize(settings)) { display->Release(); return -1; }
//   With a window (a person playing): link platform_d3d9_gl and call D3D9GL::Install() before Create;
//   the device then draws with OpenGL 3.3 (Mesa's llvmpipe without a GPU). It draws into the SDL window
//   that D3D9GL::SetWindowResolver finds for the window handle, else into a window of its own.
//   A frame:
//     if (display->BeginFrame()) {
//       if (display->GetDeviceState() == 2) { /* rebuild own device objects */ }
//       CDspView* view = display->CreateScreenView(4, 1);   // or keep one
//       view->Begin(1, true, true); view->Clear(3, 0xFF000000); view->End();
//       display->EndFrame();                                // presents
//       view->Release();
//     }
//   Device loss: EndFrame answers false while the device is lost; later BeginFrames reset it; the state
//   reads 2 after a reset until the next good present. At exit: display->Release().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/CDspHandleTable.h"

class CDspView;
class CDspTexture;
class CDspShadowMapDX9;
class CDspMeshToolDX9;
class CDspIndices;
class CDspVertices;
class CDspMaterialCallbacks;

// Told just before a device reset lets go of the device's buffers, textures and surfaces: whoever still
// writes into a locked buffer (another thread) must stop and let it go first.
class CDspDeviceReleaseListener {
 public:
  virtual void OnDeviceReleasing() = 0;

 protected:
  ~CDspDeviceReleaseListener() = default;
};

// The display settings the application shell builds from the registry values.
struct CDspDisplaySettings {
  int formatCode = 1;
  bool fullscreen = false;
  int width = 256;
  int height = 256;
  int multisampling = 0;  // 0..2: none, 2 samples, 4 samples
  int anisotropy = 2;
  int refreshRate = 100;  // Hz
  uint16_t vertexShaderVersion = 0x300;
  uint16_t pixelShaderVersion = 0x300;
  bool verticalSync = false;
};

// One vertex element as the custom vertex kinds describe it (24 bytes).
struct CDspVertexElement {
  uint32_t stream;
  uint32_t offset;
  uint32_t size;  // not read by the conversion, part of the key
  uint32_t typeCode;
  uint32_t usageCode;
  uint32_t usageIndex;
};
static_assert(sizeof(CDspVertexElement) == 24);

// A rectangle of the back buffer in pixels.
struct CDspRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class CDspMain {
 public:
  // Makes the display when none exists; false when one does. window and instance are the main window's.
  static bool Create(void* window, void* instance, bool multithreaded);
  static CDspMain* Get() { return s_display; }
  // Releases the display made by Create; nothing when none exists.
  static void Destroy();

  virtual int GetAdapterCount() = 0;
  virtual void GetAdapterName(std::string& name, unsigned adapter) = 0;
  virtual bool Configure(int adapter) = 0;
  virtual bool Initialize(const CDspDisplaySettings& settings) = 0;
  virtual CDspView* CreateTextureViewSharedDepth(CDspTexture* target, CDspView* depthOf, uint32_t flags,
                                                 uint32_t layers) = 0;
  virtual CDspView* CreateTextureView(CDspTexture* target, uint32_t flags, CDspTexture* depth,
                                      uint32_t layers) = 0;
  virtual CDspView* CreateRectView(const CDspRect& rect, uint32_t flags, uint32_t layers) = 0;
  virtual CDspView* CreateScreenView(uint32_t flags, uint32_t layers) = 0;
  virtual CDspShadowMapDX9* CreateShadowMap(int width, int height) = 0;
  virtual bool CreateVertexShader(const void* bytecode, uint32_t size, int* handle) = 0;
  virtual bool AssembleVertexShader(const char* text, int* handle) = 0;
  virtual void ClearVertexShader() = 0;
  virtual bool CreatePixelShader(const void* bytecode, uint32_t size, int* handle) = 0;
  virtual bool AssemblePixelShader(const char* text, int* handle) = 0;
  virtual void ClearPixelShader() = 0;
  virtual void ReleaseShader(int handle) = 0;
  virtual void SetVertexDeclaration(int handle) = 0;
  virtual int GetVertexStride(uint32_t format) = 0;
  virtual CDspMeshToolDX9* CreateMeshTool(CDspIndices* indices, CDspVertices* vertices) = 0;
  virtual void SetCursorTexture(CDspTexture* texture, int hotX, int hotY) = 0;
  virtual void SetCursorPosition(int x, int y) = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual bool ReservedQueryA() = 0;
  virtual bool ReservedQueryB() = 0;
  virtual bool IsDeviceReady() = 0;
  // Whether this frame is drawn: false on the frames the device leaves undrawn (a scripted run draws one
  // in many), where what is made for the picture alone may wait for the next frame that is drawn.
  virtual bool IsFrameDrawn() { return true; }
  virtual void Flush() = 0;
  virtual bool BeginFrame() = 0;
  // Primitive type codes: 0 triangle list, 1 triangle strip, 2 line list, 3 point list.
  virtual void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex, uint32_t minIndex,
                           uint32_t startIndex, int primitiveType) = 0;
  virtual void Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) = 0;
  virtual bool EndFrame() = 0;
  virtual uint16_t GetShaderVersion(int which) = 0;  // 0 vertex, 1 pixel
  virtual void GetBackBufferSize(int* width, int* height) = 0;
  virtual bool ToggleFullscreen() = 0;
  virtual void ResetForWindowSize() = 0;
  virtual void Float32To16(const float* source, uint16_t* destination, uint32_t count) = 0;
  virtual void Float16To32(const uint16_t* source, float* destination, uint32_t count) = 0;
  virtual bool ReservedQueryC(int, int) { return false; }
  virtual bool GetVideoMemory(int out[2]) = 0;
  virtual ~CDspMain();
  virtual void Release() = 0;
  virtual bool CreateVertexDeclaration(const CDspVertexElement* elements, uint32_t count, int* handle) = 0;
  virtual bool CreateVertexDeclarationForFormats(const uint32_t* requested, const uint32_t* layouts,
                                                 uint32_t streams, int* handle) = 0;

  // The declaration of the given streams (1..4), shared by key; created on first request.
  bool GetVertexDeclaration(const uint32_t* requested, const uint32_t* layouts, uint32_t streams,
                            int* handle);
  bool GetVertexDeclarationForFormat(uint32_t requested, uint32_t layout, int* handle);
  // The declaration of an element table, keyed by the checksum of its bytes.
  bool GetVertexDeclarationForElements(const CDspVertexElement* elements, uint32_t count, int* handle);

  void AddMaterialCallbacks(CDspMaterialCallbacks* callbacks);
  void RemoveMaterialCallbacks(CDspMaterialCallbacks* callbacks);
  const std::vector<CDspMaterialCallbacks*>& GetMaterialCallbacks() const { return m_materialCallbacks; }
  CDspHandleTable& GetMaterialHandlers() { return m_materialHandlers; }
  // Each listener once; told in the order added.
  void AddDeviceReleaseListener(CDspDeviceReleaseListener* listener);
  void RemoveDeviceReleaseListener(CDspDeviceReleaseListener* listener);

  // 0 usable, 1 lost, 2 reset (until the next good present).
  int GetDeviceState() const { return m_deviceState; }
  bool IsInFrame() const { return m_inFrame; }
  size_t GetDeclarationKeyCount() const { return m_declarationKeys.size(); }

 protected:
  CDspMain();

  struct DeclarationKey {
    uint32_t requested[4] = {};
    uint32_t layouts[4] = {};
    int handle = -1;
    bool fromElements = false;
    uint32_t checksum = 0;
  };
  std::vector<DeclarationKey> m_declarationKeys;
  CDspHandleTable m_materialHandlers;
  std::vector<CDspMaterialCallbacks*> m_materialCallbacks;
  std::vector<CDspDeviceReleaseListener*> m_releaseListeners;
  int m_deviceState = 0;
  bool m_inFrame = false;

  static inline CDspMain* s_display = nullptr;
};
