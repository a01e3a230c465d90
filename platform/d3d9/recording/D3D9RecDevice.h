// The recording device and Direct3D object. Internal to the stand-in.
#pragma once

#include "platform/d3d9/recording/D3D9RecObjects.h"

namespace D3D9Rec {

// Implements a Direct3D 9 entry object and a device on top of a call log, a block of device state
// and an optional renderer. The entry object keeps a script and a renderer factory, and a device
// is built from a script, a window, presentation parameters and a finished renderer. Construction
// and Start are separate steps, with Start reporting success as a bool. Calls come in through the
// overridden interface methods, which share private helpers for logging, failure results, binding
// and image creation. The accessors then expose the log, state and script directly, so code
// outside the device can read or change them.
class CRecDirect3D;

class CRecDevice : public CRecObject<IDirect3DDevice9> {
 public:
  // The renderer is passed by value as a unique_ptr, so the caller must move it in and the device
  // becomes its sole owner. It may be null.
  CRecDevice(CRecDirect3D* parent, const Script& script, D3DWINDOW window,
             const D3DPRESENT_PARAMETERS& params, std::unique_ptr<Renderer> renderer);
  ~CRecDevice() override;
  // A constructor has no return value, so success or failure is reported here. Check the result
  // before using the device, because the implicit surface pointers start out null.
  bool Start();

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  // The device holds its own copy of the presentation parameters, so editing the caller's struct
  // later does not alter the device.
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, D3DWINDOW window, const void* dirty) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, void* shared) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** texture, void* shared) override;
  HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DVolumeTexture9** texture, void* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, void* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, void* shared) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                             BOOL lockable, IDirect3DSurface9** surface, void* shared) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                    DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                    void* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, void* shared) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const POINT* destPoint) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT CreateVertexShader(const DWORD* tokens, IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT CreatePixelShader(const DWORD* tokens, IDirect3DPixelShader9** shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  // In Direct3D 9, start and count are in registers of four floats, not in single floats: a count
  // of 4 covers 16 floats of data.
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                  IDirect3DVertexDeclaration9** declaration) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  // baseVertex is signed and is added to each index when vertices are fetched: index 3 with
  // baseVertex 100 means vertex 103, and with baseVertex -1 it means vertex 2.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex, UINT vertexCount,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;
  HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* image) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  // Without a renderer this returns true, so a purely recording device counts its frames as drawn.
  // With one, the renderer's own answer decides. The null test must come first, as it guards the
  // call after it.
  bool IsFrameDrawn() override { return !m_renderer || m_renderer->IsDrawing(); }

  Log& GetLog() { return m_log; }
  // Returns the device's own copy, and it is mutable. Changes made here affect this device but not
  // the script held by the parent object.
  Script& GetScript() { return m_script; }
  DeviceState& GetState() { return m_state; }
  // Null when the device was built without a renderer, so callers must test it. Ownership stays
  // with the device.
  Renderer* GetRenderer() { return m_renderer.get(); }
  const D3DGAMMARAMP& GammaRamp() const { return m_gamma; }
  // Makes the bytes of an image current before the CPU reads them (the GL face may hold newer ones).
  void SyncForRead(Image* image);
  void ForgetImage(Image* image);
  void ForgetObject(const void* object);

 private:
  // Returns a reference so the caller can add details to the entry. Do not keep it across another
  // Record unless Log is known to hold its entries in place.
  Call& Record(Op op, const void* object = nullptr);
  HRESULT Failing(const char* call);
  bool MakeImplicitSurfaces();
  void ResetState();
  void ReleaseBindings();
  // T is deduced from both arguments, so slot and value need the same static pointer type. A bare
  // nullptr will not compile; clear a slot with a typed null pointer. The slot is passed by
  // reference so that it can be replaced.
  template <class T>
  void Bind(T*& slot, T* value);
  void RecordDraw(DrawRecord& draw);
  // One routine covers flat, cube and volume images, which is why depth and faces are separate
  // arguments. The result goes out through a unique_ptr, so the caller owns it, and the HRESULT
  // carries the reason for a failure.
  HRESULT NewImage(std::unique_ptr<Image>* out, D3DRESOURCETYPE type, UINT width, UINT height, UINT depth,
                   UINT levels, UINT faces, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  // A raw pointer, so it does not keep the parent alive by itself.
  CRecDirect3D* m_parent;
  Script m_script;
  D3DWINDOW m_window;
  D3DPRESENT_PARAMETERS m_params;
  std::unique_ptr<Renderer> m_renderer;
  DeviceState m_state;
  Log m_log;
  // These two surfaces are raw pointers, so destroying the members releases nothing. Any reference
  // held through them has to be given up explicitly.
  CRecSurface* m_backBuffer = nullptr;
  CRecSurface* m_autoDepth = nullptr;
  // A flag and not a counter, so it cannot represent nested scenes.
  bool m_inScene = false;
  // Starts as all zeros, which is not an identity ramp: applied as it stands, it would map every
  // level to black.
  D3DGAMMARAMP m_gamma = {};
  BOOL m_cursorShown = 0;
};

class CRecDirect3D : public CRecObject<IDirect3D9> {
 public:
  CRecDirect3D(const Script& script, RendererFactory renderer)
      : m_script(script), m_rendererFactory(renderer) {}
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, D3DWINDOW focusWindow, DWORD flags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;
  // Microsoft's IDirect3D9 has no such method; this project's interface adds it.
  bool GetWindowClientSize(D3DWINDOW window, int* width, int* height) override;
  const Script& GetScript() const { return m_script; }

 private:
  Script m_script;
  RendererFactory m_rendererFactory;
  // Starts out null and is separate from the renderer that a device owns.
  std::unique_ptr<Renderer> m_probe;  // answers window questions for a drawing face
};

}  // namespace D3D9Rec
