// The recording device: the in-process face of the Direct3D 9 stand-in. Resources are real memory whose
// Lock/Unlock work, every state change and draw is logged with the state bound at that moment, and the
// adapters, modes, capabilities, present results and device loss are scripted by the tests. The GL face
// is the same device with a renderer attached that draws what the log describes.
#pragma once

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/D3D9.h"

namespace D3D9Rec {

struct AdapterScript {
  std::string description = "Recording adapter";
  // Display modes of each display format, in the order EnumAdapterModes gives them.
  std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
  std::set<D3DFORMAT> depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
  // Multisample types CheckDeviceMultiSampleType accepts (NONE always).
  std::set<D3DMULTISAMPLE_TYPE> multiSamples = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
  D3DCAPS9 caps;
  bool capsFail = false;  // GetDeviceCaps fails
  // Texture formats CheckDeviceFormat accepts as render targets; empty: every colour format.
  std::set<D3DFORMAT> renderTargetFormats;
};

// One capability query of a Direct3D object made from the script, in call order.
struct CapabilityCheck {
  UINT adapter = 0;
  bool caps = false;                         // GetDeviceCaps; else a CheckDeviceFormat
  D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;  // CheckDeviceFormat only
  DWORD usage = 0;
  D3DFORMAT checkFormat = D3DFMT_UNKNOWN;
};
std::vector<CapabilityCheck>& CapabilityChecks();

// What the next Direct3D object and its device do. Tests change it before creating the display.
struct Script {
  std::vector<AdapterScript> adapters = {AdapterScript()};
  bool createFails = false;  // Direct3DCreate9 gives null
  HRESULT createDeviceResult = D3D_OK;
  std::deque<HRESULT> presentResults;           // popped by each Present; D3D_OK when empty
  std::deque<HRESULT> cooperativeResults;       // popped by each TestCooperativeLevel; D3D_OK when empty
  std::deque<HRESULT> resetResults;             // popped by each Reset; D3D_OK when empty
  std::map<std::string, HRESULT> failingCalls;  // creation calls that fail ("CreateTexture", ...)
  // Creation calls that succeed this many more times, then fail out of video memory.
  std::map<std::string, int> successesBeforeFailing;
  int clientWidth = 800;  // client size of every window
  int clientHeight = 600;
  UINT availableTextureMem = 256u << 20;
  bool logEnabled = true;
};
Script& CurrentScript();
// Back to the defaults: one adapter with 640x480, 800x600 and 1280x720 at 60 Hz in both display formats.
void ResetScript();

enum class Op : uint8_t {
  Clear,
  Present,
  BeginScene,
  EndScene,
  Reset,
  SetViewport,
  SetScissorRect,
  SetClipPlane,
  SetRenderState,
  SetSamplerState,
  SetTexture,
  SetVertexShader,
  SetPixelShader,
  SetVertexShaderConstantF,
  SetPixelShaderConstantF,
  SetVertexDeclaration,
  SetStreamSource,
  SetIndices,
  SetRenderTarget,
  SetDepthStencilSurface,
  DrawPrimitive,
  DrawIndexedPrimitive,
  CreateVertexShader,
  CreatePixelShader,
  CreateVertexDeclaration,
  CreateResource,
  StretchRect,
  UpdateSurface,
  GetRenderTargetData,
  SetGammaRamp,
  SetCursorProperties,
  SetCursorPosition,
  ShowCursor,
};

struct StreamBinding {
  IDirect3DVertexBuffer9* buffer = nullptr;
  UINT offset = 0;
  UINT stride = 0;
};

// The device state as the draws see it. Objects are held without references; the device keeps
// references on what is bound.
struct DeviceState {
  DWORD renderStates[D3DRS_COUNT] = {};
  DWORD samplerStates[D3DSAMPLER_COUNT][D3DSAMP_COUNT] = {};
  IDirect3DBaseTexture9* textures[D3DSAMPLER_COUNT] = {};
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  StreamBinding streams[4];
  IDirect3DIndexBuffer9* indices = nullptr;
  IDirect3DSurface9* renderTargets[4] = {};
  IDirect3DSurface9* depthStencil = nullptr;
  D3DVIEWPORT9 viewport;
  RECT scissor;
  float vertexConstants[256][4] = {};
  float pixelConstants[224][4] = {};
  float clipPlane[4] = {};
  // Dirty bits the GL face clears as it flushes.
  uint32_t dirty = ~0u;
};
enum DirtyBits : uint32_t {
  kDirtyRenderStates = 1u << 0,
  kDirtySamplers = 1u << 1,
  kDirtyTextures = 1u << 2,
  kDirtyShaders = 1u << 3,
  kDirtyVertexConstants = 1u << 4,
  kDirtyPixelConstants = 1u << 5,
  kDirtyDeclaration = 1u << 6,
  kDirtyStreams = 1u << 7,
  kDirtyTargets = 1u << 8,
  kDirtyViewport = 1u << 9,
  kDirtyScissor = 1u << 10,
};

// One logged call. Arguments in call order; floats of constant uploads are kept in data.
struct Call {
  Op op = Op::Clear;
  DWORD args[6] = {};
  const void* object = nullptr;
  std::vector<float> data;
  int drawIndex = -1;  // into Log::draws for the draw calls
};

// What was bound when a draw was issued.
struct DrawRecord {
  D3DPRIMITIVETYPE type;
  int32_t baseVertex;
  UINT minIndex, vertexCount, startIndex, primitiveCount, startVertex;
  bool indexed;
  DWORD renderStates[D3DRS_COUNT];
  IDirect3DBaseTexture9* textures[16];
  IDirect3DVertexShader9* vertexShader;
  IDirect3DPixelShader9* pixelShader;
  IDirect3DVertexDeclaration9* declaration;
  StreamBinding streams[4];
  IDirect3DIndexBuffer9* indices;
  IDirect3DSurface9* renderTarget;
};

struct Log {
  std::vector<Call> calls;
  std::vector<DrawRecord> draws;
  void Clear() {
    calls.clear();
    draws.clear();
  }
  size_t Count(Op op) const;
  // Number of SetRenderState calls for the given state (and value, unless any).
  size_t CountRenderState(D3DRENDERSTATETYPE state) const;
  size_t CountRenderState(D3DRENDERSTATETYPE state, DWORD value) const;
  // The value of the last SetRenderState of the state, or ~0u when none was logged.
  DWORD LastRenderState(D3DRENDERSTATETYPE state) const;
};

// Bytes that start as zero without being written: the heap's zeroed pages are used as they are, so that a
// large target nobody draws into (or draws into a corner of) costs neither memory nor the time to clear it.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(size_t size) : m_data(size ? static_cast<uint8_t*>(std::calloc(size, 1)) : nullptr) {
    if (size && !m_data) throw std::bad_alloc();
    m_size = size;
  }
  ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes() { *this = other; }
  ZeroedBytes(ZeroedBytes&& other) noexcept { swap(other); }
  ZeroedBytes& operator=(const ZeroedBytes& other) {
    if (this == &other) return *this;
    ZeroedBytes copy(other.m_size);
    if (other.m_size) std::memcpy(copy.data(), other.data(), other.m_size);
    swap(copy);
    return *this;
  }
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
    ZeroedBytes taken(std::move(other));
    swap(taken);
    return *this;
  }
  void swap(ZeroedBytes& other) noexcept {
    m_data.swap(other.m_data);
    std::swap(m_size, other.m_size);
  }

  uint8_t* data() { return m_data.get(); }
  const uint8_t* data() const { return m_data.get(); }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  uint8_t& operator[](size_t at) { return m_data[at]; }
  const uint8_t& operator[](size_t at) const { return m_data[at]; }
  uint8_t* begin() { return data(); }
  uint8_t* end() { return data() + m_size; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + m_size; }

 private:
  struct Free {
    void operator()(uint8_t* memory) const { std::free(memory); }
  };
  std::unique_ptr<uint8_t[], Free> m_data;
  size_t m_size = 0;
};

// The memory behind a texture, cube, volume or surface: faces x levels of bytes.
struct Image {
  struct Level {
    UINT width = 0, height = 0, depth = 1;
    UINT pitch = 0, rows = 0, slicePitch = 0;
    ZeroedBytes bytes;
    bool locked = false;    // every plane keeps its own lock, however many faces and levels there are
    bool readOnly = false;  // the lock held was read-only: unlocking changes nothing
  };
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
  UINT faces = 1;
  UINT levels = 1;
  std::vector<Level> planes;  // face-major: planes[face * levels + level]
  uint32_t version = 1;       // grows with every CPU write; the GL face uploads when it changed
  bool gpuNewer = false;      // the GL face drew into it since the last download
  void* rendererData = nullptr;
  Level& At(UINT face, UINT level) { return planes[face * levels + level]; }
};

// Implemented by a face that draws (the GL face). The device calls it after updating its own state.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual bool Start(D3DWINDOW window, const D3DPRESENT_PARAMETERS& params, Image* backBuffer,
                     Image* depthBuffer) = 0;
  virtual void Resize(const D3DPRESENT_PARAMETERS& params, Image* backBuffer, Image* depthBuffer) = 0;
  virtual void Clear(DeviceState& state, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  virtual void Draw(DeviceState& state, const DrawRecord& draw) = 0;
  virtual void Present() = 0;
  // Faces name the cube faces of cube images (0 otherwise).
  virtual void StretchRect(Image* source, UINT sourceFace, const RECT& sourceRect, Image* dest, UINT destFace,
                           const RECT& destRect, bool linear) = 0;
  // Brings an image the GPU drew into back into its bytes.
  virtual void Download(Image* image) = 0;
  virtual void ForgetImage(Image* image) = 0;
  virtual void ForgetObject(const void* object) = 0;
  virtual bool GetWindowClientSize(D3DWINDOW window, int* width, int* height) = 0;
  virtual void SetGammaRamp(const D3DGAMMARAMP&) {}
  // Whether the face draws the frame now being drawn.
  virtual bool IsDrawing() const { return true; }
};
using RendererFactory = std::unique_ptr<Renderer> (*)();

// The Direct3D object of the recording face, with a renderer factory for the drawing faces; it follows
// script when one is given, else the current script.
IDirect3D9* CreateDirect3D(RendererFactory renderer, const Script* script = nullptr);

// The device that was created last and is still alive, and its log and state (for tests).
IDirect3DDevice9* CurrentDevice();
Log* CurrentLog();
// The script the live device follows; tests queue present, cooperative-level and reset results here.
Script* CurrentDeviceScript();
DeviceState* CurrentState();
// The image behind a surface or texture of the recording face; null for foreign objects.
Image* ImageOf(IUnknownD3D* object);
// The face and level a surface of the recording face stands for (0, 0 for surfaces of their own); false
// for foreign objects.
bool SurfaceFaceLevel(IUnknownD3D* surface, UINT* face, UINT* level);
// The bytes and element list behind the layer's buffers, shaders and declarations.
std::vector<uint8_t>* BufferBytes(IUnknownD3D* buffer);
const std::vector<DWORD>* ShaderTokens(IUnknownD3D* shader);
// The program text a shader container carried, or null.
const std::string* ShaderSource(IUnknownD3D* shader);
struct BufferData;
BufferData* BufferOf(IUnknownD3D* buffer);
const std::vector<D3DVERTEXELEMENT9>* DeclarationElements(IDirect3DVertexDeclaration9* declaration);
// Number of live default-pool resources the application created (Reset fails while any is alive).
int LiveDefaultPoolResources();

}  // namespace D3D9Rec
