// The Direct3D 9 display: owns the Direct3D object, the device and the device-wide managers, chooses the
// adapter mode, runs frames and carries the device through loss and reset.
#pragma once

#include <string>
#include <vector>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspStatistics.h"
#include "platform/d3d9/D3D9.h"

class CDspViewDX9;

// Shows "Fatal DX9 Error" with the result's name and the step; the program goes on.
void ReportFatalDX9Error(HRESULT result, CDspMain* display, const char* step);

class CDspMainDX9 : public CDspMain {
 public:
  struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerPixel = 0;
    uint16_t refreshRate = 0;
    uint32_t depthFormatCode = 26;
  };
  struct Adapter {
    UINT index = 0;
    D3DADAPTER_IDENTIFIER9 identifier;
    std::vector<DisplayMode> modes[2];  // format code 1 (X8R8G8B8), then code 2 (R5G6B5)
  };

  CDspMainDX9(void* window, void* instance, bool multithreaded);
  ~CDspMainDX9() override;

  int GetAdapterCount() override;
  void GetAdapterName(std::string& name, unsigned adapter) override;
  bool Configure(int adapter) override;
  bool Initialize(const CDspDisplaySettings& settings) override;
  CDspView* CreateTextureViewSharedDepth(CDspTexture* target, CDspView* depthOf, uint32_t flags,
                                         uint32_t layers) override;
  CDspView* CreateTextureView(CDspTexture* target, uint32_t flags, CDspTexture* depth,
                              uint32_t layers) override;
  CDspView* CreateRectView(const CDspRect& rect, uint32_t flags, uint32_t layers) override;
  CDspView* CreateScreenView(uint32_t flags, uint32_t layers) override;
  CDspShadowMapDX9* CreateShadowMap(int width, int height) override;
  bool CreateVertexShader(const void* bytecode, uint32_t size, int* handle) override;
  bool AssembleVertexShader(const char* text, int* handle) override;
  void ClearVertexShader() override;
  bool CreatePixelShader(const void* bytecode, uint32_t size, int* handle) override;
  bool AssemblePixelShader(const char* text, int* handle) override;
  void ClearPixelShader() override;
  void ReleaseShader(int handle) override;
  void SetVertexDeclaration(int handle) override;
  int GetVertexStride(uint32_t format) override;
  CDspMeshToolDX9* CreateMeshTool(CDspIndices* indices, CDspVertices* vertices) override;
  void SetCursorTexture(CDspTexture* texture, int hotX, int hotY) override;
  void SetCursorPosition(int x, int y) override;
  void ShowCursor(bool show) override;
  bool ReservedQueryA() override { return true; }
  bool ReservedQueryB() override { return true; }
  bool IsDeviceReady() override;
  bool IsFrameDrawn() override { return !m_device || m_device->IsFrameDrawn(); }
  void Flush() override;
  bool BeginFrame() override;
  void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex, uint32_t minIndex,
                   uint32_t startIndex, int primitiveType) override;
  void Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) override;
  bool EndFrame() override;
  uint16_t GetShaderVersion(int which) override;
  void GetBackBufferSize(int* width, int* height) override;
  bool ToggleFullscreen() override;
  void ResetForWindowSize() override;
  void Float32To16(const float* source, uint16_t* destination, uint32_t count) override;
  void Float16To32(const uint16_t* source, float* destination, uint32_t count) override;
  bool GetVideoMemory(int out[2]) override;
  void Release() override;
  bool CreateVertexDeclaration(const CDspVertexElement* elements, uint32_t count, int* handle) override;
  bool CreateVertexDeclarationForFormats(const uint32_t* requested, const uint32_t* layouts, uint32_t streams,
                                         int* handle) override;

  // The Direct3D elements of the given streams, ending with the end marker.
  static std::vector<D3DVERTEXELEMENT9> BuildDeclarationForFormats(const uint32_t* requested,
                                                                   const uint32_t* layouts, uint32_t streams);
  // The choice of mode for the settings among an adapter's modes; false when none fits.
  static bool FindAdapterMode(const Adapter& adapter, const CDspDisplaySettings& settings, DisplayMode* mode);

  // The adapter's record; null for a number outside the table.
  const Adapter* GetAdapterInfo(int adapter) const;
  // Appends the adapter's modes of display format 1 or 2 in the display's order; with unique, a mode whose
  // width and height are already in the vector is skipped. Only the first adapter has modes.
  static void CollectDisplayModes(int displayFormat, const Adapter* adapter, bool unique,
                                  std::vector<DisplayMode>& modes);
  // Display format number (0 A8R8G8B8, 1 X8R8G8B8, 2 R5G6B5) to the Direct3D format; unknown outside.
  static D3DFORMAT ToD3DFormat(int displayFormat);

  IDirect3DDevice9* GetDevice() const { return m_device; }
  IDirect3D9* GetDirect3D() const { return m_d3d; }
  void* GetWindow() const { return m_window; }
  const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_presentParameters; }
  const D3DCAPS9& GetCaps() const { return m_caps; }
  const DisplayMode& GetChosenMode() const { return m_mode; }
  int GetBackBufferFormatCode() const { return m_backBufferFormatCode; }
  int GetPreferredDepthFormatCode() const { return m_preferredDepthFormatCode; }
  bool IsDeviceUsable() const { return m_deviceUsable; }
  IDirect3DSurface9* GetBackBufferDepthSurface() const { return m_depthSurface; }
  const std::vector<Adapter>& GetAdapters() const { return m_adapters; }
  CDspHandleTable& GetViewTable() { return m_views; }
  static CDspMainDX9* Current() { return s_current; }

 private:
  void CreateDirect3D();
  void EnumerateAdapterModes(Adapter& adapter);
  void BuildPresentParameters();
  bool ResetDevice();
  void ReleaseDeviceResources();
  void RestoreDeviceResources();
  void Teardown();
  void ReleaseDevice();

  void* m_window;
  void* m_instance;
  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
  D3DCAPS9 m_caps;
  D3DPRESENT_PARAMETERS m_presentParameters;
  IDirect3DSurface9* m_depthSurface = nullptr;
  std::vector<Adapter> m_adapters;
  UINT m_adapter = 0;
  D3DDEVTYPE m_deviceType = D3DDEVTYPE_HAL;
  bool m_deviceUsable = false;
  // Set while default-pool resources are released and not yet made again (a reset that failed).
  bool m_resourcesReleased = false;
  DisplayMode m_mode;
  int m_backBufferFormatCode = 0;
  CDspHandleTable m_views;
  CDspDisplaySettings m_settings;
  uint16_t m_shaderVersions[2] = {0, 0};
  bool m_multithreaded;
  IDirect3DQuery9* m_query = nullptr;
  int m_preferredDepthFormatCode = 26;

  static inline CDspMainDX9* s_current = nullptr;
};
