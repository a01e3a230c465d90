// The Direct3D 9 display: adapters and modes, device creation, frames, draws and device loss.
#include "engine/display/dx9/CDspMainDX9.h"

#include <cstdio>
#include <cstdlib>

#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/dx9/CDspBufferDX9.h"
#include "engine/display/dx9/CDspFormatsDX9.h"
#include "engine/display/dx9/CDspMeshToolDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspShaderManagerDX9.h"
#include "engine/display/dx9/CDspShadowMapDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/dx9/CDspViewDX9.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinWindow.h"

namespace {

// Starts Direct3D in the constructor, picks a mode and builds the device with its managers in
// Initialize, then brackets drawing with BeginFrame and EndFrame. Device loss, window resizing and
// the fullscreen switch all meet in ResetDevice, which releases device resources, resets with
// m_presentParameters and makes the resources again. If the reset fails, m_resourcesReleased stays
// set, and BeginFrame refuses frames and retries until one succeeds. Shaders, textures, buffers
// and cached state live in singletons that hold the current device, so the order in which they are
// released and restored matters.
constexpr D3DFORMAT kDisplayFormats[2] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
// Indexed by the multisampling setting, which is a position and not a sample count: setting 2 asks
// for 4 samples.
constexpr D3DMULTISAMPLE_TYPE kMultisampling[3] = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                   D3DMULTISAMPLE_4_SAMPLES};

// Codes other than 1, 2 and 3, including 0, draw as a triangle list.
D3DPRIMITIVETYPE PrimitiveType(int code) {
  switch (code) {
    case 1:
      return D3DPT_TRIANGLESTRIP;
    case 2:
      return D3DPT_LINELIST;
    case 3:
      return D3DPT_POINTLIST;
    default:
      return D3DPT_TRIANGLELIST;
  }
}

}  // namespace

void ReportFatalDX9Error(HRESULT result, CDspMain* display, const char* step) {
  char text[2000];
  std::snprintf(text, sizeof(text), "(%s) '%s'\n", DXGetErrorString(result), step ? step : "");
  void* window = nullptr;
  // The cast gives null for a null display or one of another class, and the message box then
  // simply has no owner window.
  if (auto* dx9 = dynamic_cast<CDspMainDX9*>(display)) window = dx9->GetWindow();
  Win32::MessageBoxA(window, text, "Fatal DX9 Error", Win32::MB_OK);
}

// Refuses a second display while s_display is set, so the existing one has to go first.
bool CDspMain::Create(void* window, void* instance, bool multithreaded) {
  if (s_display) return false;
  s_display = new CDspMainDX9(window, instance, multithreaded);
  return s_display != nullptr;
}

CDspMainDX9::CDspMainDX9(void* window, void* instance, bool multithreaded)
    : m_window(window), m_instance(instance), m_multithreaded(multithreaded) {
  // Statistics left by someone else are reused, yet the destructor deletes whatever is registered,
  // so nobody may keep that pointer past the display's life.
  if (!CDspStatistics::Get()) CDspStatistics::Set(new CDspStatistics());
  // Set before CreateDirect3D so that Current() already works while the display is being built.
  s_current = this;
  CreateDirect3D();
}

CDspMainDX9::~CDspMainDX9() {
  Teardown();
  delete CDspStatistics::Get();
  CDspStatistics::Set(nullptr);
  if (s_current == this) s_current = nullptr;
}

// The object is gone after this call, so the caller must drop its pointer.
void CDspMainDX9::Release() { delete this; }

// A failed Direct3DCreate9 does not stop construction: m_d3d stays null, the adapter list stays
// empty and Initialize later returns false.
void CDspMainDX9::CreateDirect3D() {
  m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (m_d3d) {
    const UINT count = m_d3d->GetAdapterCount();
    m_adapters.resize(count);
    for (UINT i = 0; i < count; ++i) {
      m_adapters[i].index = i;
      m_d3d->GetAdapterIdentifier(i, 0, &m_adapters[i].identifier);
    }
    m_adapter = 0;
    // Modes are read for adapter 0 alone. The other records carry their identifier but have empty
    // mode lists.
    if (!m_adapters.empty()) EnumerateAdapterModes(m_adapters[0]);
    if (SUCCEEDED(m_d3d->GetDeviceCaps(m_adapter, m_deviceType, &m_caps))) {
      // The low 16 bits hold the version, major number in the high byte: 0xFFFE0300 becomes 0x0300
      // for vertex shader 3.0. These values come from the adapter and serve until Initialize
      // replaces them.
      m_shaderVersions[0] = uint16_t(m_caps.VertexShaderVersion & 0xFFFF);
      m_shaderVersions[1] = uint16_t(m_caps.PixelShaderVersion & 0xFFFF);
    }
  }
  m_deviceUsable = false;
  m_views.Init(2000);
  m_deviceState = 0;
}

void CDspMainDX9::EnumerateAdapterModes(Adapter& adapter) {
  // Listed in order of preference, since the loop below stops at the first format that passes.
  static const D3DFORMAT kDepthCandidates[4] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D16};
  for (int f = 0; f < 2; ++f) {
    const D3DFORMAT format = kDisplayFormats[f];
    const UINT count = m_d3d->GetAdapterModeCount(adapter.index, format);
    adapter.modes[f].clear();
    for (UINT m = 0; m < count; ++m) {
      D3DDISPLAYMODE mode;
      if (FAILED(m_d3d->EnumAdapterModes(adapter.index, format, m, &mode))) continue;
      DisplayMode record;
      record.width = mode.Width;
      record.height = mode.Height;
      // List f belongs to format code f + 1: list 0 is code 1 with 32 bits, list 1 is code 2 with
      // 16 bits.
      record.bitsPerPixel = uint16_t(DspFormatBits(f + 1));
      record.refreshRate = uint16_t(mode.RefreshRate);
      // Stays 26 when no candidate passes, and BuildPresentParameters then turns it into
      // D3DFMT_UNKNOWN.
      record.depthFormatCode = kDspFormatNone;
      for (D3DFORMAT depth : kDepthCandidates) {
        // Both checks are needed: the first says the depth format exists beside this display
        // format, the second that it can be paired with a render target of that format. Neither
        // depends on the mode's size, so the modes of one list normally share a depth code.
        if (SUCCEEDED(m_d3d->CheckDeviceFormat(adapter.index, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                               D3DRTYPE_SURFACE, depth)) &&
            SUCCEEDED(m_d3d->CheckDepthStencilMatch(adapter.index, D3DDEVTYPE_HAL, format, format, depth))) {
          record.depthFormatCode = uint32_t(DspFormatFromD3D(depth));
          break;
        }
      }
      adapter.modes[f].push_back(record);
    }
  }
}

const CDspMainDX9::Adapter* CDspMainDX9::GetAdapterInfo(int adapter) const {
  if (adapter < 0 || static_cast<size_t>(adapter) >= m_adapters.size()) return nullptr;
  return &m_adapters[static_cast<size_t>(adapter)];
}

void CDspMainDX9::CollectDisplayModes(int displayFormat, const Adapter* adapter, bool unique,
                                      std::vector<DisplayMode>& modes) {
  // The format number becomes an array index below, so anything but 1 and 2 must be turned away
  // here.
  if (!adapter || (displayFormat != 1 && displayFormat != 2)) return;
  for (const DisplayMode& mode : adapter->modes[displayFormat - 1]) {
    bool seen = false;
    if (unique) {
      // The comparison covers the whole vector, including entries the caller put there before the
      // call. Refresh rate is ignored: 1024x768 at 60 and then at 75 Hz leaves just the 60 Hz
      // record.
      for (const DisplayMode& known : modes) {
        if (known.width == mode.width && known.height == mode.height) {
          seen = true;
          break;
        }
      }
    }
    if (!seen) modes.push_back(mode);
  }
}

D3DFORMAT CDspMainDX9::ToD3DFormat(int displayFormat) {
  switch (displayFormat) {
    case 0:
      return D3DFMT_A8R8G8B8;
    case 1:
      return D3DFMT_X8R8G8B8;
    case 2:
      return D3DFMT_R5G6B5;
    default:
      return D3DFMT_UNKNOWN;
  }
}

// Fullscreen demands an exact width and height, while windowed mode accepts any size. The first
// fitting mode is taken, then replaced by one that is closer to the wanted refresh rate without
// exceeding it. Wanting 75 with rates 60, 85 and 70 takes 60, passes over 85 for being above 75,
// and ends at 70, whose distance is 5 against 15.
bool CDspMainDX9::FindAdapterMode(const Adapter& adapter, const CDspDisplaySettings& settings,
                                  DisplayMode* mode) {
  if (settings.formatCode != 1 && settings.formatCode != 2) return false;
  const std::vector<DisplayMode>& modes = adapter.modes[settings.formatCode - 1];
  const DisplayMode* chosen = nullptr;
  for (const DisplayMode& candidate : modes) {
    if (settings.fullscreen &&
        (int(candidate.width) != settings.width || int(candidate.height) != settings.height))
      continue;
    if (!chosen) {
      chosen = &candidate;
      continue;
    }
    const int distance = std::abs(int(candidate.refreshRate) - settings.refreshRate);
    const int chosenDistance = std::abs(int(chosen->refreshRate) - settings.refreshRate);
    // The strict comparison keeps the earlier mode when two are equally close.
    if (int(candidate.refreshRate) <= settings.refreshRate && distance < chosenDistance) chosen = &candidate;
  }
  if (!chosen) return false;
  // The mode pointer may be null when the caller just wants to know whether one fits.
  if (mode) *mode = *chosen;
  return true;
}

// Fills m_presentParameters from m_settings, m_mode and the window's present size. It must run
// after those change and before CreateDevice or ResetDevice, which use the structure as it stands.
void CDspMainDX9::BuildPresentParameters() {
  D3DPRESENT_PARAMETERS& pp = m_presentParameters;
  // Starting from a fresh structure keeps values of the previous mode, or those the runtime wrote
  // back, from lingering.
  pp = D3DPRESENT_PARAMETERS();
  pp.PresentationInterval = m_settings.verticalSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  pp.Windowed = m_settings.fullscreen ? 0 : 1;
  pp.BackBufferCount = 1;
  pp.MultiSampleQuality = 0;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = DspFormatToD3D(int(m_mode.depthFormatCode));
  pp.hDeviceWindow = m_window;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  const D3DFORMAT checkFormat = m_settings.fullscreen ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
  // No multisampling is the fallback, replaced below when the device supports the type chosen in
  // the settings.
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  for (int i = 0; i < 3; ++i) {
    if (m_d3d &&
        SUCCEEDED(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, checkFormat, pp.Windowed,
                                                    kMultisampling[i], nullptr)) &&
        i == m_settings.multisampling)
      pp.MultiSampleType = kMultisampling[i];
  }
  if (m_settings.fullscreen) {
    pp.BackBufferWidth = m_mode.width;
    pp.BackBufferHeight = m_mode.height;
    pp.BackBufferFormat = DspFormatToD3D(m_backBufferFormatCode);
    pp.FullScreen_RefreshRateInHz = m_mode.refreshRate;
    pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
  } else {
    int width = 0, height = 0;
    // Windowed mode sizes the back buffer from the client area, not from m_settings, so a resize
    // takes effect once this runs again.
    Win32::RECT client;
    if (m_window && Win32::GetClientRect(static_cast<Win32::HWND>(m_window), &client)) {
      width = client.right - client.left;
      height = client.bottom - client.top;
    } else if (m_d3d) {
      m_d3d->GetWindowClientSize(m_window, &width, &height);
    }
    // A minimised window can have an empty client area; 4 by 4 keeps the size above zero.
    pp.BackBufferWidth = UINT(width > 0 ? width : 4);
    pp.BackBufferHeight = UINT(height > 0 ? height : 4);
    // In windowed mode the unknown format tells Direct3D to use the current desktop format, and
    // the refresh rate has to be zero.
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.Flags = 0;
  }
}

int CDspMainDX9::GetAdapterCount() { return int(m_adapters.size()); }

void CDspMainDX9::GetAdapterName(std::string& name, unsigned adapter) {
  if (adapter >= m_adapters.size())
    name = "<Invalid adapter>";
  else
    name = m_adapters[adapter].identifier.Description;
}

bool CDspMainDX9::Configure(int) { return false; }

// The surface and the query were made by the device, so their references go first and the device's
// own last. Clearing the pointers makes a second call harmless.
void CDspMainDX9::ReleaseDevice() {
  if (m_depthSurface) m_depthSurface->Release();
  m_depthSurface = nullptr;
  if (m_query) m_query->Release();
  m_query = nullptr;
  if (m_device) m_device->Release();
  m_device = nullptr;
}

// Chooses a mode, creates the device, replaces the managers and requires shader model 2 before
// reporting success. It can be called again to rebuild everything on a new device.
bool CDspMainDX9::Initialize(const CDspDisplaySettings& settings) {
  m_settings = settings;
  DisplayMode mode;
  // Checked before ReleaseDevice, so settings without a fitting mode leave a device from an
  // earlier call in place.
  if (!m_d3d || m_adapters.empty() || !FindAdapterMode(m_adapters[m_adapter], settings, &mode)) return false;
  ReleaseDevice();
  m_mode = mode;
  // Display format X8R8G8B8 gets an A8R8G8B8 back buffer, code 0, which adds an alpha channel.
  // R5G6B5 stays code 2.
  m_backBufferFormatCode = settings.formatCode == 1 ? 0 : settings.formatCode;
  m_deviceUsable = true;
  BuildPresentParameters();
  // There is no fallback to software vertex processing: a device without hardware support ends in
  // the error below.
  DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  if (m_multithreaded) flags |= D3DCREATE_MULTITHREADED;
  const HRESULT hr =
      m_d3d->CreateDevice(m_adapter, m_deviceType, m_window, flags, &m_presentParameters, &m_device);
  if (FAILED(hr) || !m_device) {
    m_device = nullptr;
    m_deviceUsable = false;
    ReportFatalDX9Error(FAILED(hr) ? hr : E_FAIL, this, "Create D3D Device");
    return false;
  }
  // The managers are replaced because the old ones belong to the previous device. On a first call
  // there is nothing to remove, and deleting a null pointer does nothing.
  CDspShaderManagerDX9::Destroy();
  CDspShaderManagerDX9::Create(m_device);
  delete CDspTextures::Get();
  // The result is not stored here; later code reaches the object through CDspTextures::Get(), and
  // the buffer manager works the same way.
  new CDspTexturesDX9(m_device);
  delete CDspBuffer::Get();
  new CDspBufferDX9(m_device);
  m_device->GetDeviceCaps(&m_caps);
  // Anisotropy is held between 1 and the device's limit: 0 becomes 1, and 16 on a device that
  // allows 8 becomes 8.
  const uint32_t anisotropy = uint32_t(settings.anisotropy < 1 ? 1 : settings.anisotropy);
  // This call adds a reference, which must be released before any reset and before the device
  // goes.
  m_device->GetDepthStencilSurface(&m_depthSurface);
  CDspRenderStateDX9::Create();
  CDspRenderStateDX9::Get()->SetDevice(m_device,
                                       m_caps.MaxAnisotropy < anisotropy ? m_caps.MaxAnisotropy : anisotropy);
  CDspVertexStateDX9::Create();
  CDspVertexStateDX9::Get()->SetDevice(m_device);
  // The event query serves Flush, which does nothing while m_query is null.
  m_device->CreateQuery(D3DQUERYTYPE_EVENT, &m_query);
  const uint16_t deviceVersions[2] = {uint16_t(m_caps.VertexShaderVersion & 0xFFFF),
                                      uint16_t(m_caps.PixelShaderVersion & 0xFFFF)};
  const uint16_t wanted[2] = {settings.vertexShaderVersion, settings.pixelShaderVersion};
  // The lower of the requested and the supported version wins: asking for 0x300 on a 0x200 device
  // gives 0x200.
  for (int i = 0; i < 2; ++i)
    m_shaderVersions[i] = wanted[i] > deviceVersions[i] ? deviceVersions[i] : wanted[i];
  m_preferredDepthFormatCode = kDspFormatNone;
  const D3DFORMAT displayFormat = DspFormatToD3D(settings.formatCode);
  for (D3DFORMAT candidate : {D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D24X8}) {
    if (SUCCEEDED(m_d3d->CheckDeviceFormat(m_caps.AdapterOrdinal, m_caps.DeviceType, displayFormat,
                                           D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate))) {
      m_preferredDepthFormatCode = DspFormatFromD3D(candidate);
      break;
    }
  }
  m_resourcesReleased = false;
  // Both shader versions must be at least 2.0. Since they are already capped by the settings, a
  // low request fails here even on a capable device.
  if (m_shaderVersions[0] >= 0x200 && m_shaderVersions[1] >= 0x200) return true;
  if (m_query) m_query->Release();
  m_query = nullptr;
  // The managers still point at the device; they are given none so nothing reaches a released device.
  if (CDspBufferDX9* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Get()))
    buffers->RestoreDeviceBuffers(nullptr);
  if (CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get()) shaders->SetDevice(nullptr);
  if (auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get())) textures->SetDevice(nullptr);
  CDspRenderStateDX9::Get()->SetDevice(nullptr, 0);
  CDspVertexStateDX9::Get()->SetDevice(nullptr);
  if (m_depthSurface) m_depthSurface->Release();
  m_depthSurface = nullptr;
  // Released last, once the managers have let go of it and the query and depth surface are gone.
  m_device->Release();
  m_device = nullptr;
  m_deviceUsable = false;
  return false;
}

CDspView* CDspMainDX9::CreateTextureViewSharedDepth(CDspTexture* target, CDspView* depthOf, uint32_t flags,
                                                    uint32_t layers) {
  // A view of the back buffer lends the back buffer's depth surface.
  auto* view = new CDspViewDX9(this, flags, layers, target, nullptr,
                               depthOf ? static_cast<CDspViewDX9*>(depthOf) : nullptr, true);
  // A view is handed out after Register succeeds; otherwise it is deleted here and the caller gets
  // null.
  if (!view->Register()) {
    delete view;
    return nullptr;
  }
  return view;
}

CDspView* CDspMainDX9::CreateTextureView(CDspTexture* target, uint32_t flags, CDspTexture* depth,
                                         uint32_t layers) {
  auto* view = new CDspViewDX9(this, flags, layers, target, depth, nullptr, false);
  if (!view->Register()) {
    delete view;
    return nullptr;
  }
  return view;
}

CDspView* CDspMainDX9::CreateRectView(const CDspRect& rect, uint32_t flags, uint32_t layers) {
  auto* view = new CDspViewDX9(this, flags, layers, true, rect);
  if (!view->Register()) {
    delete view;
    return nullptr;
  }
  return view;
}

// Uses the same constructor as CreateRectView, with false and an empty rectangle in place of true
// and a real one.
CDspView* CDspMainDX9::CreateScreenView(uint32_t flags, uint32_t layers) {
  auto* view = new CDspViewDX9(this, flags, layers, false, CDspRect());
  if (!view->Register()) {
    delete view;
    return nullptr;
  }
  return view;
}

// Needs a device and a positive size, otherwise returns null. The display keeps no pointer to the
// result.
CDspShadowMapDX9* CDspMainDX9::CreateShadowMap(int width, int height) {
  if (!m_device || width <= 0 || height <= 0) return nullptr;
  return new CDspShadowMapDX9(width, height);
}

// Without a shader manager, as before the first successful Initialize, the handle is set to -1.
// The Assemble calls leave the handle untouched in that case, so their callers must look at the
// return value.
bool CDspMainDX9::CreateVertexShader(const void* bytecode, uint32_t size, int* handle) {
  CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get();
  if (!shaders) {
    if (handle) *handle = -1;
    return false;
  }
  return shaders->CreateVertexShader(bytecode, size, handle);
}

bool CDspMainDX9::AssembleVertexShader(const char* text, int* handle) {
  CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get();
  return shaders && shaders->AssembleVertexShader(text, handle);
}

void CDspMainDX9::ClearVertexShader() {
  if (m_device) m_device->SetVertexShader(nullptr);
}

bool CDspMainDX9::CreatePixelShader(const void* bytecode, uint32_t size, int* handle) {
  CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get();
  if (!shaders) {
    if (handle) *handle = -1;
    return false;
  }
  return shaders->CreatePixelShader(bytecode, size, handle);
}

bool CDspMainDX9::AssemblePixelShader(const char* text, int* handle) {
  CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get();
  return shaders && shaders->AssemblePixelShader(text, handle);
}

void CDspMainDX9::ClearPixelShader() {
  if (m_device) m_device->SetPixelShader(nullptr);
}

void CDspMainDX9::ReleaseShader(int handle) {
  if (CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get()) shaders->ReleaseShader(handle);
}

void CDspMainDX9::SetVertexDeclaration(int handle) {
  if (CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get()) shaders->SetVertexDeclaration(handle);
}

int CDspMainDX9::GetVertexStride(uint32_t format) { return int(DspVertexStride(format)); }

CDspMeshToolDX9* CDspMainDX9::CreateMeshTool(CDspIndices* indices, CDspVertices* vertices) {
  return m_device ? new CDspMeshToolDX9(indices, vertices, m_device) : nullptr;
}

void CDspMainDX9::SetCursorTexture(CDspTexture* texture, int hotX, int hotY) {
  auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get());
  if (!m_device || !texture || !textures) return;
  IDirect3DSurface9* surface = textures->GetSurface(texture->GetHandle(), 0);
  if (!surface) return;
  m_device->SetCursorProperties(UINT(hotX), UINT(hotY), surface);
  // BeginFrame hides the device cursor again, so a caller who wants it seen during a frame has to
  // show it after BeginFrame.
  m_device->ShowCursor(1);
  // Drops the reference GetSurface handed out; one left over would keep a default-pool surface
  // alive and make a later reset fail.
  surface->Release();
}

void CDspMainDX9::SetCursorPosition(int x, int y) {
  if (m_device) m_device->SetCursorPosition(x, y, D3DCURSOR_IMMEDIATE_UPDATE);
}

void CDspMainDX9::ShowCursor(bool show) {
  if (m_device) m_device->ShowCursor(show ? 1 : 0);
}

bool CDspMainDX9::IsDeviceReady() { return m_device && m_device->TestCooperativeLevel() == D3D_OK; }

// Ends the event query and asks for its data once with the flush flag, which pushes queued
// commands to the driver. It does not wait for the GPU, and the answer in done is not used.
void CDspMainDX9::Flush() {
  if (!m_query) return;
  m_query->Issue(D3DISSUE_END);
  BOOL done = 0;
  m_query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH);
}

// Tests the device, resets it if it can be reset, clears the per-frame state and opens the scene.
// On false no scene is open, so the caller must skip drawing and EndFrame.
bool CDspMainDX9::BeginFrame() {
  if (!m_device) return false;
  const HRESULT level = m_device->TestCooperativeLevel();
  // A lost device cannot be reset yet. Later frames test again until it reports that it is ready
  // for a reset.
  if (level == D3DERR_DEVICELOST)
    m_deviceUsable = false;
  else if (level == D3DERR_DEVICENOTRESET)
    m_deviceUsable = ResetDevice();
  else if (m_resourcesReleased)
    m_deviceUsable = ResetDevice();  // an earlier reset failed; the device is not lost, so try again
  // After a reset that failed the default-pool resources are gone: no frame until one succeeds.
  if (!m_deviceUsable || m_resourcesReleased) return false;
  // State 2, set by RestoreDeviceResources, is kept through the first frame after a reset;
  // EndFrame sets it to 0. State 1, left by a lost Present, is cleared here.
  if (m_deviceState != 2) m_deviceState = 0;
  if (CDspStatistics* stats = CDspStatistics::Get()) stats->ResetFrame();
  // The cached states start afresh with the frame, so nothing carried over from the previous one
  // is relied on.
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->Reset();
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->Reset();
  m_device->ShowCursor(0);
  if (FAILED(m_device->BeginScene())) return false;
  m_inFrame = true;
  return true;
}

void CDspMainDX9::DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int baseVertex,
                              uint32_t minIndex, uint32_t startIndex, int primitiveType) {
  if (CDspStatistics* stats = CDspStatistics::Get()) {
    ++stats->drawCalls;
    stats->primitives += primitiveCount;
    // A vertex count of 0 is estimated as three per primitive: 12 triangles count as 36. The
    // statistics grow even when there is no device to draw with.
    stats->vertices += vertexCount ? vertexCount : 3 * primitiveCount;
  }
  if (m_device)
    m_device->DrawIndexedPrimitive(PrimitiveType(primitiveType), baseVertex, minIndex, vertexCount,
                                   startIndex, primitiveCount);
}

void CDspMainDX9::Draw(uint32_t primitiveCount, uint32_t startVertex, int primitiveType) {
  if (CDspStatistics* stats = CDspStatistics::Get()) {
    ++stats->drawCalls;
    stats->primitives += primitiveCount;
    // Three per primitive whatever the type, so a strip of 10 triangles counts 30 although it
    // reads 12 vertices.
    stats->vertices += 3 * primitiveCount;
  }
  if (m_device) m_device->DrawPrimitive(PrimitiveType(primitiveType), startVertex, primitiveCount);
}

bool CDspMainDX9::EndFrame() {
  m_inFrame = false;
  if (!m_device) return false;
  // Returns to the full back buffer, so a smaller viewport set during the frame does not carry
  // over.
  D3DVIEWPORT9 viewport = {
      0, 0, m_presentParameters.BackBufferWidth, m_presentParameters.BackBufferHeight, 0.0f, 1.0f};
  m_device->SetViewport(&viewport);
  m_device->EndScene();
  const HRESULT hr = m_device->Present(nullptr, nullptr, nullptr, nullptr);
  // Loss of the device shows up in the result of Present. It is handled at once if a reset is
  // already possible, otherwise left to BeginFrame through state 1.
  if (hr != D3DERR_DEVICELOST) {
    m_deviceState = 0;
    return true;
  }
  if (m_device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
    // The device counts as usable only when the reset worked; after a failed one the resources stay
    // released and BeginFrame tries again.
    m_deviceUsable = ResetDevice();
  } else {
    m_deviceState = 1;
  }
  return false;
}

// 1 selects the pixel shader version; any other value gives the vertex shader version.
uint16_t CDspMainDX9::GetShaderVersion(int which) { return m_shaderVersions[which == 1 ? 1 : 0]; }

// Read from the present parameters and not from a surface, so it also answers while the device is
// lost.
void CDspMainDX9::GetBackBufferSize(int* width, int* height) {
  if (width) *width = int(m_presentParameters.BackBufferWidth);
  if (height) *height = int(m_presentParameters.BackBufferHeight);
}

// The setting stays flipped if the reset fails, and BeginFrame then retries with the new
// parameters.
bool CDspMainDX9::ToggleFullscreen() {
  m_settings.fullscreen = !m_settings.fullscreen;
  BuildPresentParameters();
  return ResetDevice();
}

// Resets even when the size has not changed, which is costly, so it is best called once a resize
// has finished. Fullscreen ignores it because the size there comes from the mode.
void CDspMainDX9::ResetForWindowSize() {
  if (m_settings.fullscreen) return;
  BuildPresentParameters();
  ResetDevice();
}

void CDspMainDX9::Float32To16(const float* source, uint16_t* destination, uint32_t count) {
  D3DXFloat32To16Array(reinterpret_cast<D3DXFLOAT16*>(destination), source, count);
}

void CDspMainDX9::Float16To32(const uint16_t* source, float* destination, uint32_t count) {
  D3DXFloat16To32Array(destination, reinterpret_cast<const D3DXFLOAT16*>(source), count);
}

// The first number is 0 in every case; the second is Direct3D's estimate of available texture
// memory, or 0 without a device.
bool CDspMainDX9::GetVideoMemory(int out[2]) {
  out[0] = 0;
  out[1] = m_device ? int(m_device->GetAvailableTextureMem()) : 0;
  return true;
}

// Release, reset and restore must run in this order, as Reset fails while default-pool resources
// or references to the implicit surfaces remain. A failure returns with m_resourcesReleased still
// set, which is what makes BeginFrame try again.
bool CDspMainDX9::ResetDevice() {
  if (!m_device) return false;
  ReleaseDeviceResources();
  if (m_depthSurface) m_depthSurface->Release();
  m_depthSurface = nullptr;
  if (FAILED(m_device->Reset(&m_presentParameters))) return false;
  // Fetched before the restore so that views being rebuilt can reach it through
  // GetBackBufferDepthSurface.
  m_device->GetDepthStencilSurface(&m_depthSurface);
  RestoreDeviceResources();
  return true;
}

// Runs again on each retry after a failed reset, so the listeners, managers and views it calls
// must cope with having nothing left to release.
void CDspMainDX9::ReleaseDeviceResources() {
  // A copy: a listener may remove itself.
  const std::vector<CDspDeviceReleaseListener*> listeners = m_releaseListeners;
  // Listeners go first, while the display's own resources still exist. One removed during the loop
  // is still called from the copy, so a listener must not destroy another here.
  for (CDspDeviceReleaseListener* listener : listeners) listener->OnDeviceReleasing();
  m_resourcesReleased = true;
  if (m_query) m_query->Release();
  m_query = nullptr;
  if (auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Get())) buffers->ReleaseDeviceBuffers();
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->Reset();
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->Reset();
  if (auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get())) textures->ReleaseDeviceTextures();
  // The table itself keeps the position of this walk, so a view's ReleaseDeviceSurfaces must not
  // start another walk over it.
  for (void* view = m_views.First(); view; view = m_views.Next())
    static_cast<CDspViewDX9*>(view)->ReleaseDeviceSurfaces();
  // The device still holds what was last bound; a reset needs every default-pool object gone.
  IDirect3DSurface9* back = nullptr;
  // Direct3D 9 does not allow render target 0 to be null, so it is pointed at the back buffer
  // instead. GetBackBuffer adds a reference, which is dropped right after binding.
  if (SUCCEEDED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
    m_device->SetRenderTarget(0, back);
    back->Release();
  }
  for (DWORD target = 1; target < 4; ++target) m_device->SetRenderTarget(target, nullptr);
  m_device->SetDepthStencilSurface(nullptr);
  for (DWORD stage = 0; stage < D3DSAMPLER_COUNT; ++stage) m_device->SetTexture(stage, nullptr);
  for (UINT stream = 0; stream < 4; ++stream) m_device->SetStreamSource(stream, nullptr, 0, 0);
  m_device->SetIndices(nullptr);
}

// Called after a successful Reset. Textures come back before the views that draw into them, and
// material handlers are told last, when the other resources exist again and m_resourcesReleased is
// clear.
void CDspMainDX9::RestoreDeviceResources() {
  m_deviceState = 2;
  m_device->CreateQuery(D3DQUERYTYPE_EVENT, &m_query);
  if (CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get()) shaders->SetDevice(m_device);
  if (auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get()))
    textures->RestoreDeviceTextures(m_device);
  for (void* view = m_views.First(); view; view = m_views.Next())
    static_cast<CDspViewDX9*>(view)->RestoreDeviceSurfaces();
  if (auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Get())) buffers->RestoreDeviceBuffers(m_device);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->Reset();
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->Reset();
  m_resourcesReleased = false;
  for (void* handler = m_materialHandlers.First(); handler; handler = m_materialHandlers.Next())
    static_cast<CDspMaterialHandler*>(handler)->OnDeviceReset();
}

// Takes things down from the users to what they use: material handlers, managers, surface and
// query, the device and finally the Direct3D object. Null checks let it run on a display that
// never got a device.
void CDspMainDX9::Teardown() {
  if (m_device) {
    m_device->SetVertexShader(nullptr);
    m_device->SetPixelShader(nullptr);
    m_device->SetVertexDeclaration(nullptr);
    m_device->SetStreamSource(0, nullptr, 0, 0);
    m_device->SetStreamSource(1, nullptr, 0, 0);
    m_device->SetIndices(nullptr);
  }
  // Each handler's release removes it from the table.
  for (void* handler = m_materialHandlers.First(); handler; handler = m_materialHandlers.First()) {
    const int before = m_materialHandlers.GetCount();
    static_cast<CDspMaterialHandler*>(handler)->Release();
    // If the count did not drop, the handler did not remove itself, so its entry is taken out
    // here; otherwise the loop would meet it forever.
    if (m_materialHandlers.GetCount() == before)
      m_materialHandlers.Remove(m_materialHandlers.GetIterationIndex());
  }
  m_materialHandlers.Free();
  m_views.Free();
  delete CDspTextures::Get();
  CDspShaderManagerDX9::Destroy();
  delete CDspBuffer::Get();
  m_adapters.clear();
  CDspVertexStateDX9::Destroy();
  CDspRenderStateDX9::Destroy();
  if (m_depthSurface) m_depthSurface->Release();
  m_depthSurface = nullptr;
  if (m_query) m_query->Release();
  m_query = nullptr;
  if (m_device) m_device->Release();
  m_device = nullptr;
  if (m_d3d) m_d3d->Release();
  m_d3d = nullptr;
}

// The layout says what a vertex in the stream contains, the request says which parts the shader
// reads. Offsets follow table order, so that order is part of the vertex layout. Streams past the
// fourth are ignored.
std::vector<D3DVERTEXELEMENT9> CDspMainDX9::BuildDeclarationForFormats(const uint32_t* requested,
                                                                       const uint32_t* layouts,
                                                                       uint32_t streams) {
  std::vector<D3DVERTEXELEMENT9> elements;
  const CDspVertexElementRow* table = DspVertexElementTable();
  for (uint32_t s = 0; s < streams && s < 4; ++s) {
    uint32_t offset = 0;
    uint32_t remaining = requested[s];
    // Stops once the requested bits are used up. A requested bit missing from the layout is passed
    // over without an error.
    for (const CDspVertexElementRow* row = table; row->bit != 0xFFFFFFFF && remaining != 0; ++row) {
      if (!(layouts[s] & row->bit)) continue;
      if (remaining & row->bit) {
        elements.push_back({uint16_t(s), uint16_t(offset), uint8_t(row->declType), D3DDECLMETHOD_DEFAULT,
                            row->usage, row->usageIndex});
      }
      remaining &= ~row->bit;
      // Advances for parts that were not requested too. With layout rows of 12, 12 and 8 bytes and
      // the first and third requested, the elements land at offsets 0 and 24.
      offset += row->size;
    }
  }
  elements.push_back(D3DDECL_END);
  return elements;
}

bool CDspMainDX9::CreateVertexDeclarationForFormats(const uint32_t* requested, const uint32_t* layouts,
                                                    uint32_t streams, int* handle) {
  CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get();
  if (!shaders || !requested || !layouts) return false;
  const std::vector<D3DVERTEXELEMENT9> elements = BuildDeclarationForFormats(requested, layouts, streams);
  return shaders->CreateVertexDeclaration(elements.data(), handle);
}

// Translates the engine's elements through the two tables and adds the end marker. A null array is
// accepted with a count of 0, which gives a declaration holding just that marker.
bool CDspMainDX9::CreateVertexDeclaration(const CDspVertexElement* elements, uint32_t count, int* handle) {
  CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get();
  if (!shaders || (!elements && count)) return false;
  if (count > CDspShaderManagerDX9::kMaxElements) return false;
  static const uint8_t kTypes[5] = {D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3,
                                    D3DDECLTYPE_FLOAT4, D3DDECLTYPE_D3DCOLOR};
  static const uint8_t kUsages[8] = {
      D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL,   D3DDECLUSAGE_TANGENT,     D3DDECLUSAGE_BINORMAL,
      D3DDECLUSAGE_COLOR,    D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_BLENDINDICES};
  std::vector<D3DVERTEXELEMENT9> converted;
  for (uint32_t i = 0; i < count; ++i) {
    const CDspVertexElement& e = elements[i];
    // Codes index the tables, so the range test guards the read. An unknown type becomes unused,
    // and an unknown usage becomes position.
    const uint8_t type = e.typeCode < 5 ? kTypes[e.typeCode] : uint8_t(D3DDECLTYPE_UNUSED);
    const uint8_t usage = e.usageCode < 8 ? kUsages[e.usageCode] : uint8_t(D3DDECLUSAGE_POSITION);
    converted.push_back({uint16_t(e.stream & 0xFFFF), uint16_t(e.offset & 0xFFFF), type,
                         D3DDECLMETHOD_DEFAULT, usage, uint8_t(e.usageIndex)});
  }
  converted.push_back(D3DDECL_END);
  return shaders->CreateVertexDeclaration(converted.data(), handle);
}
