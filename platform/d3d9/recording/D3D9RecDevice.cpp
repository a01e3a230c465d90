// The recording device: state shadowing, logging, memory resources and scripted loss.
#include "platform/d3d9/recording/D3D9RecDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/recording/D3D9RecScreenshots.h"

namespace D3D9Rec {

namespace {

// Plays a Direct3D 9 driver whose answers come from a Script instead of hardware. CreateDirect3D
// makes the adapter object, whose CreateDevice builds a device and starts it, and the device then
// keeps its own copy of the script. Most device calls append an entry to the log, check their
// arguments, update the shadowed DeviceState and raise a dirty bit; a draw snapshots that state
// and passes it on. With a Renderer attached the pixels are produced there, otherwise clears and
// copies work on the images' own bytes. Draws are accepted only between BeginScene and EndScene,
// and the device started last is the one the Current functions reach.
Script g_script;
// False until the first ResetScript, so that CurrentScript can fill in the defaults on first use,
// whichever caller comes first.
bool g_scriptReady = false;
// A plain pointer that holds no reference. Start sets it and the destructor clears it, but only if
// it still points at the device being destroyed.
CRecDevice* g_current = nullptr;

// Fills the mode list for two display formats, three sizes each, all at 60 Hz. Existing lists for
// those two formats are replaced, while lists under other formats stay as they are.
void DefaultModes(AdapterScript& adapter) {
  const UINT sizes[][2] = {{640, 480}, {800, 600}, {1280, 720}};
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    auto& list = adapter.modes[format];
    list.clear();
    for (const auto& s : sizes) list.push_back({s[0], s[1], 60, format});
  }
}

// Takes the next scripted result, or the fallback once the queue is empty. With a queue of {lost,
// lost} and a fallback of D3D_OK, the first two calls report the loss and the third and later ones
// succeed.
HRESULT PopOr(std::deque<HRESULT>& queue, HRESULT otherwise) {
  if (queue.empty()) return otherwise;
  const HRESULT hr = queue.front();
  queue.pop_front();
  return hr;
}

// The callers name the interface type explicitly, so that the new object is converted to its
// interface pointer on the way in. No reference is added: the caller receives the one the object
// was created with.
template <class T>
void Hand(T** out, T* object) {
  *out = object;
}

}  // namespace

// Hands out the shared script by reference, so edits apply to whatever reads it afterwards. A
// device already created is not affected, because it runs on its own copy.
Script& CurrentScript() {
  if (!g_scriptReady) ResetScript();
  return g_script;
}

// One list for the whole process, shared by all Direct3D objects. ResetScript does not empty it,
// so a caller that counts entries has to clear it first.
std::vector<CapabilityCheck>& CapabilityChecks() {
  static std::vector<CapabilityCheck> checks;
  return checks;
}

// Starts again from a default Script and gives modes to adapter 0 only. The flag is set last and
// keeps CurrentScript from wiping later edits.
void ResetScript() {
  g_script = Script();
  DefaultModes(g_script.adapters[0]);
  g_scriptReady = true;
}

// Returned without AddRef, so the pointer is good only while someone else keeps the device alive.
IDirect3DDevice9* CurrentDevice() { return g_current; }
// Null when no device is current, like the two functions below, so the result needs a check before
// use. The log goes away with its device.
Log* CurrentLog() { return g_current ? &g_current->GetLog() : nullptr; }
// This is the script the device consumes. Queue results here, not in CurrentScript, to steer a
// device that already exists.
Script* CurrentDeviceScript() { return g_current ? &g_current->GetScript() : nullptr; }
DeviceState* CurrentState() { return g_current ? &g_current->GetState() : nullptr; }

// Counts entries by operation. Some methods log before they check their arguments, so refused
// calls can be among them, and with logging switched off nothing new is added.
size_t Log::Count(Op op) const {
  return size_t(std::count_if(calls.begin(), calls.end(), [op](const Call& c) { return c.op == op; }));
}
// Counts how often the state was set, whatever the value. Setting the same value twice gives two
// entries, since SetRenderState does not filter repeats.
size_t Log::CountRenderState(D3DRENDERSTATETYPE state) const {
  return size_t(std::count_if(calls.begin(), calls.end(), [state](const Call& c) {
    return c.op == Op::SetRenderState && c.args[0] == state;
  }));
}
// args[0] holds the state and args[1] the value, in the order SetRenderState writes them.
size_t Log::CountRenderState(D3DRENDERSTATETYPE state, DWORD value) const {
  return size_t(std::count_if(calls.begin(), calls.end(), [state, value](const Call& c) {
    return c.op == Op::SetRenderState && c.args[0] == state && c.args[1] == value;
  }));
}
// Walks backwards from the newest entry, so the first match is the latest value set. Defaults
// written by ResetState do not appear here, because they bypass the log.
DWORD Log::LastRenderState(D3DRENDERSTATETYPE state) const {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->op == Op::SetRenderState && it->args[0] == state) return it->args[1];
  // Stands for no entry found. A state can hold all ones too, as a stencil mask does, so use
  // CountRenderState where the difference matters.
  return ~0u;
}

// --- Direct3D object --------------------------------------------------------------------------------

IDirect3D9* CreateDirect3D(RendererFactory renderer, const Script* given) {
  // A null argument selects the shared script, which is created with its defaults at this point if
  // nobody has asked for it yet.
  const Script& script = given ? *given : CurrentScript();
  // The scripted way to make Direct3D itself unavailable: the caller gets null, as from a failed
  // Direct3DCreate9.
  if (script.createFails) return nullptr;
  return new CRecDirect3D(script, renderer);
}

UINT CRecDirect3D::GetAdapterCount() { return UINT(m_script.adapters.size()); }

HRESULT CRecDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
  if (adapter >= m_script.adapters.size() || !identifier) return D3DERR_INVALIDCALL;
  *identifier = D3DADAPTER_IDENTIFIER9();
  const std::string& text = m_script.adapters[adapter].description;
  // snprintf cuts a long description to the size of the field and still ends it with a zero.
  std::snprintf(identifier->Description, sizeof(identifier->Description), "%s", text.c_str());
  std::snprintf(identifier->Driver, sizeof(identifier->Driver), "%s", "d3d9 stand-in");
  // The device name counts from one, so adapter 0 is reported as DISPLAY1.
  std::snprintf(identifier->DeviceName, sizeof(identifier->DeviceName), "DISPLAY%u", adapter + 1);
  return D3D_OK;
}

// A bad adapter and a format without a list both give zero, and EnumAdapterModes relies on that
// for its own range check.
UINT CRecDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  if (adapter >= m_script.adapters.size()) return 0;
  const auto& modes = m_script.adapters[adapter].modes;
  const auto it = modes.find(format);
  return it == modes.end() ? 0 : UINT(it->second.size());
}

HRESULT CRecDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  // This one comparison covers a bad adapter, an unlisted format and a mode past the end, since
  // the count is zero in the first two cases. The at() call below therefore finds its key.
  if (!out || mode >= GetAdapterModeCount(adapter, format)) return D3DERR_INVALIDCALL;
  *out = m_script.adapters[adapter].modes.at(format)[mode];
  // The format asked for wins over the one stored in the entry, so a script may fill its lists
  // without keeping the two in step.
  out->Format = format;
  return D3D_OK;
}

HRESULT CRecDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  // Logged before the arguments are checked, so failed queries are listed as well. The true marks
  // a caps query; CheckDeviceFormat writes false in the same place.
  CapabilityChecks().push_back({adapter, true, D3DFMT_UNKNOWN, 0, D3DFMT_UNKNOWN});
  if (adapter >= m_script.adapters.size() || !caps || m_script.adapters[adapter].capsFail)
    return D3DERR_INVALIDCALL;
  *caps = m_script.adapters[adapter].caps;
  // The scripted caps are shared by whoever asks, so the ordinal and device type are patched to
  // match this particular query.
  caps->AdapterOrdinal = adapter;
  caps->DeviceType = type;
  return D3D_OK;
}

HRESULT CRecDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE, D3DFORMAT checkFormat) {
  CapabilityChecks().push_back({adapter, false, adapterFormat, usage, checkFormat});
  if (adapter >= m_script.adapters.size()) return D3DERR_INVALIDCALL;
  // An empty set means the script places no limit on render targets. Once it holds one format, a
  // render target query for any other is refused.
  const std::set<D3DFORMAT>& targets = m_script.adapters[adapter].renderTargetFormats;
  if ((usage & D3DUSAGE_RENDERTARGET) && !targets.empty() && !targets.count(checkFormat))
    return D3DERR_NOTAVAILABLE;
  // Formats the format table does not know are refused for every usage, even if the script lists
  // them.
  const D3DFormatInfo info = D3DGetFormatInfo(checkFormat);
  if (!info.known) return D3DERR_NOTAVAILABLE;
  // Depth formats are decided by the adapter's own list, so a format can be known and still be
  // unavailable as a depth buffer.
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    return m_script.adapters[adapter].depthFormats.count(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  // Without the depth usage flag a depth format is turned down. Asking for one as a plain texture
  // thus fails, even when the adapter supports it for depth.
  return info.depth ? D3DERR_NOTAVAILABLE : D3D_OK;
}

HRESULT CRecDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                             D3DFORMAT depthFormat) {
  if (adapter >= m_script.adapters.size()) return D3DERR_INVALIDCALL;
  // Only the depth format counts; the adapter and target formats are not compared. The answer
  // comes from the same list CheckDeviceFormat uses, so the two agree.
  return m_script.adapters[adapter].depthFormats.count(depthFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CRecDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                                 D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
  if (adapter >= m_script.adapters.size()) return D3DERR_INVALIDCALL;
  // No multisampling is accepted without being listed; other types must be in the script.
  const bool ok =
      multiSample == D3DMULTISAMPLE_NONE || m_script.adapters[adapter].multiSamples.count(multiSample);
  // Written on refusal too, as zero levels. One level means that quality 0 is the only valid
  // choice.
  if (qualityLevels) *qualityLevels = ok ? 1 : 0;
  return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CRecDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE, D3DWINDOW focusWindow, DWORD,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (!params || adapter >= m_script.adapters.size()) return D3DERR_INVALIDCALL;
  // Comes after the argument checks, so bad arguments report D3DERR_INVALIDCALL even when a
  // creation failure is scripted.
  if (FAILED(m_script.createDeviceResult)) return m_script.createDeviceResult;
  // Works on a copy, so the caller's structure is untouched if creation fails. On success only the
  // back buffer size is written back.
  D3DPRESENT_PARAMETERS pp = *params;
  D3DWINDOW window = pp.hDeviceWindow ? pp.hDeviceWindow : focusWindow;
  // In windowed mode a zero dimension means the size of the window's client area. Each one is
  // filled on its own: 0 by 600 on an 800 by 500 window becomes 800 by 600.
  if (pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)) {
    int w = 0, h = 0;
    GetWindowClientSize(window, &w, &h);
    // A window with no client area gives zero, and a back buffer needs at least one pixel, so the
    // size is raised to 1.
    if (pp.BackBufferWidth == 0) pp.BackBufferWidth = UINT(std::max(w, 1));
    if (pp.BackBufferHeight == 0) pp.BackBufferHeight = UINT(std::max(h, 1));
  }
  if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  // No factory means a device that works in memory only, which is fine. A factory that returns
  // null means the renderer could not be made, and that fails the call.
  std::unique_ptr<Renderer> renderer = m_rendererFactory ? m_rendererFactory() : nullptr;
  if (m_rendererFactory && !renderer) return D3DERR_NOTAVAILABLE;
  auto* created = new CRecDevice(this, m_script, window, pp, std::move(renderer));
  // Start is separate from the constructor so that it can report failure. Release then runs the
  // destructor, which copes with surfaces that were not made.
  if (!created->Start()) {
    created->Release();
    return D3DERR_NOTAVAILABLE;
  }
  params->BackBufferWidth = pp.BackBufferWidth;
  params->BackBufferHeight = pp.BackBufferHeight;
  *device = created;
  return D3D_OK;
}

// Asks a renderer first and falls back to the scripted size, so the result is true either way. The
// fallback accepts null for either pointer.
bool CRecDirect3D::GetWindowClientSize(D3DWINDOW window, int* width, int* height) {
  if (m_rendererFactory) {
    // The probe is created once and kept, because the size is needed before a device and its own
    // renderer exist. A factory that returned null is tried again next time.
    if (!m_probe) m_probe = m_rendererFactory();
    if (m_probe && m_probe->GetWindowClientSize(window, width, height)) return true;
  }
  // The window belongs to the outside world: its size is read from the script as it is now.
  if (width) *width = CurrentScript().clientWidth;
  if (height) *height = CurrentScript().clientHeight;
  return true;
}

// --- Device -----------------------------------------------------------------------------------------

CRecDevice::CRecDevice(CRecDirect3D* parent, const Script& script, D3DWINDOW window,
                       const D3DPRESENT_PARAMETERS& params, std::unique_ptr<Renderer> renderer)
    : m_parent(parent),
      m_script(script),
      m_window(window),
      m_params(params),
      m_renderer(std::move(renderer)) {
  // The device calls its parent for caps and window size, so it holds a reference until the end of
  // its destructor.
  m_parent->AddRef();
  // Paired with the call in the destructor, which also runs when Start fails, so the mark is
  // cleared in that case too.
  MarkDeviceAlive(this, true);
  for (int i = 0; i < 256; ++i) {
    // Spreads 8 bits over 16 so that the ends meet: 0 stays 0, 128 becomes 32896 and 255 becomes
    // 65535. This is the identity ramp.
    const uint16_t v = uint16_t(i * 257);
    m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = v;
  }
}

CRecDevice::~CRecDevice() {
  // A newer device may have taken over as current, and destroying an older one must not clear
  // that.
  if (g_current == this) g_current = nullptr;
  // Bindings go first, while the renderer still exists, because they hold references to resources
  // and to the implicit surfaces.
  ReleaseBindings();
  if (m_backBuffer) {
    // The renderer has to drop what it keeps for this image before the release can free it;
    // afterwards the pointer would no longer be valid.
    ForgetImage(m_backBuffer->GetImage());
    m_backBuffer->Release();
  }
  if (m_autoDepth) {
    ForgetImage(m_autoDepth->GetImage());
    m_autoDepth->Release();
  }
  MarkDeviceAlive(this, false);
  // Destroyed only after the surfaces have gone, since ForgetImage still needs it. The parent is
  // released last of all.
  m_renderer.reset();
  m_parent->Release();
}

bool CRecDevice::Start() {
  // Must come first: the renderer is started with the images made here, and ResetState binds the
  // surfaces.
  if (!MakeImplicitSurfaces()) return false;
  if (m_renderer && !m_renderer->Start(m_window, m_params, m_backBuffer->GetImage(),
                                       m_autoDepth ? m_autoDepth->GetImage() : nullptr))
    return false;
  // Runs after the renderer has started and leaves every dirty bit set, so the first draw sees the
  // whole state as changed.
  ResetState();
  // Set only once everything has worked, so a device that failed to start does not displace the
  // current one.
  g_current = this;
  return true;
}

// Makes the back buffer and, if asked for, the depth buffer from m_params. On failure both members
// are left null, provided they were null on entry; Reset depends on that when it puts the old pair
// back.
bool CRecDevice::MakeImplicitSurfaces() {
  // The implicit surfaces hold no reference on the device: they live exactly as long as it does.
  auto back = std::make_unique<Image>();
  back->format = m_params.BackBufferFormat;
  back->type = D3DRTYPE_SURFACE;
  back->usage = D3DUSAGE_RENDERTARGET;
  back->pool = D3DPOOL_DEFAULT;
  back->multiSample = m_params.MultiSampleType;
  if (!AllocateImage(back.get(), m_params.BackBufferWidth, m_params.BackBufferHeight, 1, 1, 1)) return false;
  m_backBuffer = new CRecSurface(nullptr, std::move(back), false, true);
  if (m_params.EnableAutoDepthStencil) {
    auto depth = std::make_unique<Image>();
    depth->format = m_params.AutoDepthStencilFormat;
    depth->usage = D3DUSAGE_DEPTHSTENCIL;
    depth->pool = D3DPOOL_DEFAULT;
    depth->type = D3DRTYPE_SURFACE;
    if (!AllocateImage(depth.get(), m_params.BackBufferWidth, m_params.BackBufferHeight, 1, 1, 1)) {
      // Takes back the half-finished work, so the caller does not find a back buffer without the
      // depth buffer it asked for.
      m_backBuffer->Release();
      m_backBuffer = nullptr;
      return false;
    }
    m_autoDepth = new CRecSurface(nullptr, std::move(depth), false, false);
  }
  return true;
}

// Returns to the Direct3D defaults with the implicit surfaces bound. Needs m_backBuffer, so
// MakeImplicitSurfaces must have succeeded or the old surfaces must be back in place.
void CRecDevice::ResetState() {
  // Empties the slots first. The surfaces are assigned to them directly below, and a reference
  // still held there would be lost.
  ReleaseBindings();
  DeviceState& s = m_state;
  std::fill(std::begin(s.renderStates), std::end(s.renderStates), 0u);
  // Depth testing starts switched on only when the device has an automatic depth buffer, as
  // Direct3D 9 specifies.
  s.renderStates[D3DRS_ZENABLE] = m_autoDepth ? 1 : 0;
  s.renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
  s.renderStates[D3DRS_ZWRITEENABLE] = 1;
  s.renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  s.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  s.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
  s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  s.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  s.renderStates[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  s.renderStates[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  s.renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  s.renderStates[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  s.renderStates[D3DRS_STENCILMASK] = ~0u;
  s.renderStates[D3DRS_STENCILWRITEMASK] = ~0u;
  s.renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
  s.renderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  s.renderStates[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
  s.renderStates[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  s.renderStates[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  s.renderStates[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  for (auto& sampler : s.samplerStates) {
    std::fill(std::begin(sampler), std::end(sampler), 0u);
    sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sampler[D3DSAMP_MAXANISOTROPY] = 1;
  }
  std::memset(s.vertexConstants, 0, sizeof(s.vertexConstants));
  std::memset(s.pixelConstants, 0, sizeof(s.pixelConstants));
  // The slot owns a reference of its own besides the one in m_backBuffer, so that Bind can release
  // it like any other binding.
  m_backBuffer->AddRef();
  s.renderTargets[0] = m_backBuffer;
  if (m_autoDepth) {
    m_autoDepth->AddRef();
    s.depthStencil = m_autoDepth;
  }
  // Covers the whole back buffer with the full depth range: at 1280 by 720 the viewport is {0, 0,
  // 1280, 720, 0, 1}.
  s.viewport = {0, 0, m_params.BackBufferWidth, m_params.BackBufferHeight, 0.0f, 1.0f};
  s.scissor = {0, 0, int32_t(m_params.BackBufferWidth), int32_t(m_params.BackBufferHeight)};
  // Sets every dirty bit, because all of the state has been replaced without going through the
  // setters.
  s.dirty = ~0u;
}

template <class T>
void CRecDevice::Bind(T*& slot, T* value) {
  // Adds the new reference before dropping the old one. If the same object is bound again and the
  // slot holds its last reference, the other order would destroy it.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// Goes through Bind with null, so each slot is released once and left empty. A second call in a
// row does nothing, which is why ResetState can call it after Reset already has.
void CRecDevice::ReleaseBindings() {
  DeviceState& s = m_state;
  // The cast gives Bind a typed null; a bare nullptr would not let the template deduce its type.
  for (auto& t : s.textures) Bind(t, static_cast<IDirect3DBaseTexture9*>(nullptr));
  Bind(s.vertexShader, static_cast<IDirect3DVertexShader9*>(nullptr));
  Bind(s.pixelShader, static_cast<IDirect3DPixelShader9*>(nullptr));
  Bind(s.declaration, static_cast<IDirect3DVertexDeclaration9*>(nullptr));
  for (auto& st : s.streams) {
    Bind(st.buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    st.offset = st.stride = 0;
  }
  Bind(s.indices, static_cast<IDirect3DIndexBuffer9*>(nullptr));
  for (auto& rt : s.renderTargets) Bind(rt, static_cast<IDirect3DSurface9*>(nullptr));
  Bind(s.depthStencil, static_cast<IDirect3DSurface9*>(nullptr));
}

// Returns the entry for the caller to fill with arguments. With logging off that is one scratch
// entry per thread, so callers can write without a check; its contents are leftovers that nobody
// should read.
Call& CRecDevice::Record(Op op, const void* object) {
  static thread_local Call scratch;
  if (!m_script.logEnabled) {
    scratch.op = op;
    return scratch;
  }
  m_log.calls.emplace_back();
  m_log.calls.back().op = op;
  m_log.calls.back().object = object;
  return m_log.calls.back();
}

// Looks up a scripted failure by method name. The countdown is checked first, and while it still
// allows success the fixed failure list applies as well.
HRESULT CRecDevice::Failing(const char* call) {
  if (const auto left = m_script.successesBeforeFailing.find(call);
      left != m_script.successesBeforeFailing.end())
    if (left->second-- <= 0) return D3DERR_OUTOFVIDEOMEMORY;
  const auto it = m_script.failingCalls.find(call);
  return it == m_script.failingCalls.end() ? D3D_OK : it->second;
}

// Brings the renderer's pixels back before the image's bytes are read. The flag is cleared
// afterwards, so repeated reads of an unchanged image cost one download. Without a renderer the
// bytes are already current.
void CRecDevice::SyncForRead(Image* image) {
  if (m_renderer && image && image->gpuNewer) {
    m_renderer->Download(image);
    image->gpuNewer = false;
  }
}

void CRecDevice::ForgetImage(Image* image) {
  if (m_renderer) m_renderer->ForgetImage(image);
}
void CRecDevice::ForgetObject(const void* object) {
  if (m_renderer) m_renderer->ForgetObject(object);
}

// Each call uses up one scripted result and leaves no log entry. With the queue empty the device
// counts as healthy.
HRESULT CRecDevice::TestCooperativeLevel() { return PopOr(m_script.cooperativeResults, D3D_OK); }

UINT CRecDevice::GetAvailableTextureMem() { return m_script.availableTextureMem; }

// Goes through the parent, so the query also shows up in CapabilityChecks, under adapter 0.
HRESULT CRecDevice::GetDeviceCaps(D3DCAPS9* caps) { return m_parent->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps); }

// Rebuilds the implicit surfaces and returns the state to its defaults. The old pair is kept until
// the new one exists, so a failed allocation leaves a usable device at the old size.
HRESULT CRecDevice::Reset(D3DPRESENT_PARAMETERS* params) {
  Record(Op::Reset);
  if (!params) return D3DERR_INVALIDCALL;
  // As on the real interface, every default-pool resource must be gone before a reset.
  if (LiveDefaultPoolResources() > 0) return D3DERR_INVALIDCALL;
  // Taken only after the checks above, so a reset refused over live resources does not use up a
  // scripted result. A scripted failure returns here with the bindings and surfaces untouched.
  const HRESULT scripted = PopOr(m_script.resetResults, D3D_OK);
  if (FAILED(scripted)) return scripted;
  D3DPRESENT_PARAMETERS pp = *params;
  // Fills in the size as CreateDevice does, but from the window as it is now, so a resized window
  // is picked up.
  if (pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)) {
    int w = 0, h = 0;
    m_parent->GetWindowClientSize(m_window, &w, &h);
    if (pp.BackBufferWidth == 0) pp.BackBufferWidth = UINT(std::max(w, 1));
    if (pp.BackBufferHeight == 0) pp.BackBufferHeight = UINT(std::max(h, 1));
  }
  if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  // Drops the bindings' references to the old surfaces, leaving the ones held by the members,
  // which move to the locals below.
  ReleaseBindings();
  CRecSurface* oldBack = m_backBuffer;
  CRecSurface* oldDepth = m_autoDepth;
  const D3DPRESENT_PARAMETERS oldParams = m_params;
  m_params = pp;
  // Both must be null here: MakeImplicitSurfaces leaves the depth member alone when no depth
  // buffer is wanted, and the old pointer would stay in use after its release.
  m_backBuffer = m_autoDepth = nullptr;
  if (!MakeImplicitSurfaces()) {
    // Puts parameters and surfaces back together, since ResetState takes the viewport size from
    // one and the bindings from the other.
    m_params = oldParams;
    m_backBuffer = oldBack;
    m_autoDepth = oldDepth;
    ResetState();
    return D3DERR_INVALIDCALL;
  }
  // The renderer moves to the new images before the old ones are forgotten and released.
  if (m_renderer)
    m_renderer->Resize(m_params, m_backBuffer->GetImage(), m_autoDepth ? m_autoDepth->GetImage() : nullptr);
  if (oldBack) {
    ForgetImage(oldBack->GetImage());
    oldBack->Release();
  }
  if (oldDepth) {
    ForgetImage(oldDepth->GetImage());
    oldDepth->Release();
  }
  ResetState();
  // Reports the size actually used, which tells a caller that passed zeros what it got.
  params->BackBufferWidth = pp.BackBufferWidth;
  params->BackBufferHeight = pp.BackBufferHeight;
  return D3D_OK;
}

HRESULT CRecDevice::Present(const RECT*, const RECT*, D3DWINDOW, const void*) {
  Record(Op::Present);
  // A scripted loss skips both the renderer and the screenshot note below, so a frame that failed
  // to present is not counted as shown.
  const HRESULT hr = PopOr(m_script.presentResults, D3D_OK);
  if (SUCCEEDED(hr) && m_renderer) m_renderer->Present();
  if (SUCCEEDED(hr) && m_backBuffer) NotePresented(m_backBuffer->GetImage(), m_renderer.get());
  return hr;
}

HRESULT CRecDevice::BeginScene() {
  Record(Op::BeginScene);
  // Scenes do not nest. The refused call is still in the log, so unbalanced pairs can be seen
  // there.
  if (m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = true;
  return D3D_OK;
}

HRESULT CRecDevice::EndScene() {
  Record(Op::EndScene);
  if (!m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = false;
  return D3D_OK;
}

// Fills the viewport's part of a plane that has four bytes per pixel; the caller checks the
// format.
static void FillRect32(Image::Level& plane, const D3DVIEWPORT9& vp, D3DCOLOR color) {
  // Clips to the plane's edge. A viewport at X 10 with width 100 on a plane 64 wide gives x1 = 64,
  // so 54 pixels or 216 bytes per row.
  const UINT x1 = std::min<UINT>(vp.X + vp.Width, plane.width),
             y1 = std::min<UINT>(vp.Y + vp.Height, plane.height);
  // A viewport that is empty or starts beyond the edge stops here, before the unsigned subtraction
  // below could wrap.
  if (vp.X >= x1 || vp.Y >= y1) return;
  // One row filled pixel by pixel, the others copied from it: a frame clears several whole targets.
  const size_t span = size_t(x1 - vp.X) * 4;
  uint8_t* first = plane.bytes.data() + size_t(vp.Y) * plane.pitch + size_t(vp.X) * 4;
  for (size_t at = 0; at < span; at += 4) std::memcpy(first + at, &color, 4);
  // Steps by the pitch, not by the span, because a row in memory can be longer than the part being
  // filled.
  for (UINT y = vp.Y + 1; y < y1; ++y) std::memcpy(first + size_t(y - vp.Y) * plane.pitch, first, span);
}

HRESULT CRecDevice::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) {
  Call& call = Record(Op::Clear);
  call.args[0] = flags;
  call.args[1] = color;
  // Stores the bits of the float, not its rounded value: a depth of 1.0 is logged as 0x3F800000.
  // Readers have to copy it back the same way.
  std::memcpy(&call.args[2], &z, 4);
  call.args[3] = stencil;
  if (count != 0 && !rects) return D3DERR_INVALIDCALL;
  if (m_renderer) {
    m_renderer->Clear(m_state, flags, color, z, stencil);
    return D3D_OK;
  }
  // The memory face fills 32-bit colour targets inside the viewport, so tests can read cleared pixels.
  if ((flags & D3DCLEAR_TARGET) && m_state.renderTargets[0]) {
    // The cast holds because this slot is filled only by ResetState and by SetRenderTarget, which
    // refuses surfaces of another class.
    auto* target = static_cast<CRecSurface*>(m_state.renderTargets[0]);
    Image* image = target->GetImage();
    if (D3DGetFormatInfo(image->format).blockBytes == 4 && !D3DGetFormatInfo(image->format).compressed) {
      FillRect32(target->Plane(), m_state.viewport, color);
      // The version goes up after each change to the bytes made on this side, so a holder of an
      // older copy can tell that it is out of date.
      ++image->version;
    }
  }
  return D3D_OK;
}

HRESULT CRecDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  // Logged only after the null check, so a refused call leaves no entry. The target and stream
  // setters log first and check afterwards.
  Call& call = Record(Op::SetViewport);
  call.args[0] = viewport->X;
  call.args[1] = viewport->Y;
  call.args[2] = viewport->Width;
  call.args[3] = viewport->Height;
  m_state.viewport = *viewport;
  m_state.dirty |= kDirtyViewport;
  return D3D_OK;
}

HRESULT CRecDevice::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = m_state.viewport;
  return D3D_OK;
}

HRESULT CRecDevice::SetScissorRect(const RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  Call& call = Record(Op::SetScissorRect);
  call.args[0] = DWORD(rect->left);
  call.args[1] = DWORD(rect->top);
  call.args[2] = DWORD(rect->right);
  call.args[3] = DWORD(rect->bottom);
  m_state.scissor = *rect;
  m_state.dirty |= kDirtyScissor;
  return D3D_OK;
}

HRESULT CRecDevice::SetClipPlane(DWORD index, const float* plane) {
  // One clip plane is kept, so only index 0 is accepted.
  if (index != 0 || !plane) return D3DERR_INVALIDCALL;
  Call& call = Record(Op::SetClipPlane);
  call.data.assign(plane, plane + 4);
  std::memcpy(m_state.clipPlane, plane, sizeof(m_state.clipPlane));
  // The plane has no dirty bit of its own and shares the one for render states.
  m_state.dirty |= kDirtyRenderStates;
  return D3D_OK;
}

HRESULT CRecDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // State numbers start at 1. The upper bound keeps the write inside the renderStates array.
  if (state == 0 || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  Call& call = Record(Op::SetRenderState);
  call.args[0] = state;
  call.args[1] = value;
  m_state.renderStates[state] = value;
  m_state.dirty |= kDirtyRenderStates;
  return D3D_OK;
}

HRESULT CRecDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state == 0 || state >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = m_state.renderStates[state];
  return D3D_OK;
}

HRESULT CRecDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= D3DSAMPLER_COUNT || type == 0 || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  Call& call = Record(Op::SetSamplerState);
  call.args[0] = sampler;
  call.args[1] = type;
  call.args[2] = value;
  m_state.samplerStates[sampler][type] = value;
  m_state.dirty |= kDirtySamplers;
  return D3D_OK;
}

HRESULT CRecDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  // Uses the same limits as the setter, so whatever could be set can be read back.
  if (sampler >= D3DSAMPLER_COUNT || type == 0 || type >= D3DSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = m_state.samplerStates[sampler][type];
  return D3D_OK;
}

HRESULT CRecDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= D3DSAMPLER_COUNT) return D3DERR_INVALIDCALL;
  Call& call = Record(Op::SetTexture, texture);
  call.args[0] = stage;
  // The slot holds a reference, so the caller may release its texture while it is bound. Null
  // unbinds.
  Bind(m_state.textures[stage], texture);
  m_state.dirty |= kDirtyTextures;
  return D3D_OK;
}

HRESULT CRecDevice::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) {
  if (!ramp) return D3DERR_INVALIDCALL;
  Record(Op::SetGammaRamp);
  // The ramp is kept outside DeviceState, so ResetState does not bring back the identity ramp.
  m_gamma = *ramp;
  if (m_renderer) m_renderer->SetGammaRamp(m_gamma);
  return D3D_OK;
}

// Shared by the texture and surface creators: checks usage against pool, then allocates. The
// output is written only on success.
HRESULT CRecDevice::NewImage(std::unique_ptr<Image>* out, D3DRESOURCETYPE type, UINT width, UINT height,
                             UINT depth, UINT levels, UINT faces, DWORD usage, D3DFORMAT format,
                             D3DPOOL pool) {
  // The Direct3D rule that render targets and depth buffers live in the default pool only.
  if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
    return D3DERR_INVALIDCALL;
  // Dynamic and managed exclude each other in Direct3D 9.
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  auto image = std::make_unique<Image>();
  image->format = format;
  image->type = type;
  image->usage = usage;
  image->pool = pool;
  // Only the top level can be reached by the application when mipmaps are generated automatically,
  // so one level is stored whatever was asked for.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;
  if (!AllocateImage(image.get(), width, height, depth, levels, faces)) {
    // Sorts out why the allocation failed. A known format with no zero dimension points to the
    // size, reported as out of memory; anything else is a bad argument.
    const bool huge = D3DGetFormatInfo(format).known && width > 0 && height > 0 && depth > 0;
    return huge ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
  }
  *out = std::move(image);
  return D3D_OK;
}

HRESULT CRecDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture, void*) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // The creators share this order: clear the output, log the attempt, apply a scripted failure,
  // then check and allocate. Failed attempts are therefore counted, and the caller is left with
  // null instead of an old pointer.
  Call& call = Record(Op::CreateResource);
  call.args[0] = D3DRTYPE_TEXTURE;
  if (HRESULT hr = Failing("CreateTexture"); FAILED(hr)) return hr;
  std::unique_ptr<Image> image;
  if (HRESULT hr = NewImage(&image, D3DRTYPE_TEXTURE, width, height, 1, levels, 1, usage, format, pool);
      FAILED(hr))
    return hr;
  Hand<IDirect3DTexture9>(texture, new CRecTexture(this, std::move(image)));
  return D3D_OK;
}

HRESULT CRecDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture, void*) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  Call& call = Record(Op::CreateResource);
  call.args[0] = D3DRTYPE_CUBETEXTURE;
  if (HRESULT hr = Failing("CreateCubeTexture"); FAILED(hr)) return hr;
  std::unique_ptr<Image> image;
  // A cube is six square faces, so the edge serves as both width and height.
  if (HRESULT hr = NewImage(&image, D3DRTYPE_CUBETEXTURE, edge, edge, 1, levels, 6, usage, format, pool);
      FAILED(hr))
    return hr;
  Hand<IDirect3DCubeTexture9>(texture, new CRecCubeTexture(this, std::move(image)));
  return D3D_OK;
}

HRESULT CRecDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                        void*) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  Call& call = Record(Op::CreateResource);
  call.args[0] = D3DRTYPE_VOLUMETEXTURE;
  if (HRESULT hr = Failing("CreateVolumeTexture"); FAILED(hr)) return hr;
  // Block-compressed formats are refused for volumes before anything is allocated.
  if (D3DGetFormatInfo(format).compressed) return D3DERR_INVALIDCALL;
  std::unique_ptr<Image> image;
  if (HRESULT hr =
          NewImage(&image, D3DRTYPE_VOLUMETEXTURE, width, height, depth, levels, 1, usage, format, pool);
      FAILED(hr))
    return hr;
  Hand<IDirect3DVolumeTexture9>(texture, new CRecVolumeTexture(this, std::move(image)));
  return D3D_OK;
}

HRESULT CRecDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  Call& call = Record(Op::CreateResource);
  call.args[0] = D3DRTYPE_VERTEXBUFFER;
  call.args[1] = length;
  if (HRESULT hr = Failing("CreateVertexBuffer"); FAILED(hr)) return hr;
  if (length == 0) return D3DERR_INVALIDCALL;
  // Caps a buffer at 1 GiB: 1073741824 bytes are accepted, one more is reported as out of memory
  // without trying.
  if (length > (1u << 30)) return D3DERR_OUTOFVIDEOMEMORY;
  BufferData data;
  data.bytes.assign(length, 0);
  data.usage = usage;
  data.pool = pool;
  Hand<IDirect3DVertexBuffer9>(buffer, new CRecVertexBuffer(this, std::move(data), D3DRTYPE_VERTEXBUFFER));
  return D3D_OK;
}

HRESULT CRecDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  Call& call = Record(Op::CreateResource);
  call.args[0] = D3DRTYPE_INDEXBUFFER;
  call.args[1] = length;
  if (HRESULT hr = Failing("CreateIndexBuffer"); FAILED(hr)) return hr;
  // An index buffer is tied to 16- or 32-bit indices when it is created; other formats are
  // refused.
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  if (length > (1u << 30)) return D3DERR_OUTOFVIDEOMEMORY;
  BufferData data;
  data.bytes.assign(length, 0);
  data.usage = usage;
  data.pool = pool;
  data.format = format;
  Hand<IDirect3DIndexBuffer9>(buffer, new CRecIndexBuffer(this, std::move(data), D3DRTYPE_INDEXBUFFER));
  return D3D_OK;
}

HRESULT CRecDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                       DWORD, BOOL lockable, IDirect3DSurface9** surface, void*) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  Call& call = Record(Op::CreateResource);
  call.args[0] = D3DRTYPE_SURFACE;
  if (HRESULT hr = Failing("CreateRenderTarget"); FAILED(hr)) return hr;
  std::unique_ptr<Image> image;
  if (HRESULT hr = NewImage(&image, D3DRTYPE_SURFACE, width, height, 1, 1, 1, D3DUSAGE_RENDERTARGET, format,
                            D3DPOOL_DEFAULT);
      FAILED(hr))
    return hr;
  image->multiSample = ms;
  // The sample type is noted on the image, while the allocation itself is one plane of the plain
  // size.
  Hand<IDirect3DSurface9>(surface, new CRecSurface(this, std::move(image), true, lockable != 0));
  return D3D_OK;
}

HRESULT CRecDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE ms, DWORD, BOOL,
                                              IDirect3DSurface9** surface, void*) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  Call& call = Record(Op::CreateResource);
  call.args[0] = D3DRTYPE_SURFACE;
  if (HRESULT hr = Failing("CreateDepthStencilSurface"); FAILED(hr)) return hr;
  // NewImage checks the pool but not whether the format suits the usage, so a colour format has to
  // be stopped here.
  if (!D3DGetFormatInfo(format).depth) return D3DERR_INVALIDCALL;
  std::unique_ptr<Image> image;
  if (HRESULT hr = NewImage(&image, D3DRTYPE_SURFACE, width, height, 1, 1, 1, D3DUSAGE_DEPTHSTENCIL, format,
                            D3DPOOL_DEFAULT);
      FAILED(hr))
    return hr;
  image->multiSample = ms;
  Hand<IDirect3DSurface9>(surface, new CRecSurface(this, std::move(image), true, false));
  return D3D_OK;
}

HRESULT CRecDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, void*) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  Call& call = Record(Op::CreateResource);
  call.args[0] = D3DRTYPE_SURFACE;
  if (HRESULT hr = Failing("CreateOffscreenPlainSurface"); FAILED(hr)) return hr;
  // Plain surfaces cannot be managed in Direct3D 9; the other pools pass through.
  if (pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  std::unique_ptr<Image> image;
  if (HRESULT hr = NewImage(&image, D3DRTYPE_SURFACE, width, height, 1, 1, 1, 0, format, pool); FAILED(hr))
    return hr;
  Hand<IDirect3DSurface9>(surface, new CRecSurface(this, std::move(image), true, true));
  return D3D_OK;
}

// Gives null both for a null pointer and for a surface of another class, so callers need a single
// test.
static CRecSurface* AsSurface(IDirect3DSurface9* surface) { return dynamic_cast<CRecSurface*>(surface); }

HRESULT CRecDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                  const POINT* destPoint) {
  Record(Op::UpdateSurface, source);
  CRecSurface* src = AsSurface(source);
  CRecSurface* dst = AsSurface(dest);
  if (!src || !dst || src->GetImage()->format != dst->GetImage()->format) return D3DERR_INVALIDCALL;
  // The direction is fixed: from system memory up to the default pool. GetRenderTargetData goes
  // the other way.
  if (src->GetImage()->pool != D3DPOOL_SYSTEMMEM || dst->GetImage()->pool != D3DPOOL_DEFAULT)
    return D3DERR_INVALIDCALL;
  Image::Level& from = src->Plane();
  Image::Level& to = dst->Plane();
  RECT r = sourceRect ? *sourceRect : RECT{0, 0, int32_t(from.width), int32_t(from.height)};
  const POINT p = destPoint ? *destPoint : POINT{0, 0};
  const D3DFORMAT format = src->GetImage()->format;
  const D3DFormatInfo info = D3DGetFormatInfo(format);
  // Nothing is clipped or scaled. The rectangle must be non-empty, lie inside the source, and fit
  // the target at the given point.
  if (r.left < 0 || r.top < 0 || r.right > int32_t(from.width) || r.bottom > int32_t(from.height) ||
      r.right <= r.left || r.bottom <= r.top || p.x < 0 || p.y < 0 ||
      p.x + (r.right - r.left) > int32_t(to.width) || p.y + (r.bottom - r.top) > int32_t(to.height))
    return D3DERR_INVALIDCALL;
  // Compressed formats are addressed in blocks of 4 by 4 pixels, so corners must fall on multiples
  // of 4. A top of 8 then means block row 2.
  const UINT unit = info.compressed ? 4 : 1;
  if (r.left % unit || r.top % unit || p.x % unit || p.y % unit) return D3DERR_INVALIDCALL;
  SyncForRead(src->GetImage());
  // The target is fetched as well, because only part of it may be overwritten. Without this the
  // rest would keep bytes older than what the renderer drew.
  SyncForRead(dst->GetImage());
  const UINT rows = D3DRowCount(format, UINT(r.bottom - r.top));
  const UINT bytes = D3DRowPitch(format, UINT(r.right - r.left));
  for (UINT y = 0; y < rows; ++y) {
    const uint8_t* s =
        from.bytes.data() + size_t(r.top / unit + y) * from.pitch + size_t(r.left / unit) * info.blockBytes;
    uint8_t* d = to.bytes.data() + size_t(p.y / unit + y) * to.pitch + size_t(p.x / unit) * info.blockBytes;
    // The copy is limited to what is left of the target row, so a last block that is only partly
    // covered cannot run into the next row.
    std::memcpy(d, s, std::min(bytes, to.pitch - UINT(p.x / unit) * info.blockBytes));
  }
  ++dst->GetImage()->version;
  return D3D_OK;
}

HRESULT CRecDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  Record(Op::StretchRect, source);
  CRecSurface* src = AsSurface(source);
  CRecSurface* dst = AsSurface(dest);
  if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
  if (src->GetImage()->pool != D3DPOOL_DEFAULT || dst->GetImage()->pool != D3DPOOL_DEFAULT)
    return D3DERR_INVALIDCALL;
  Image::Level& from = src->Plane();
  Image::Level& to = dst->Plane();
  const RECT sr = sourceRect ? *sourceRect : RECT{0, 0, int32_t(from.width), int32_t(from.height)};
  const RECT dr = destRect ? *destRect : RECT{0, 0, int32_t(to.width), int32_t(to.height)};
  if (sr.left < 0 || sr.top < 0 || sr.right > int32_t(from.width) || sr.bottom > int32_t(from.height) ||
      sr.right <= sr.left || sr.bottom <= sr.top || dr.left < 0 || dr.top < 0 ||
      dr.right > int32_t(to.width) || dr.bottom > int32_t(to.height) || dr.right <= dr.left ||
      dr.bottom <= dr.top)
    return D3DERR_INVALIDCALL;
  const D3DFormatInfo si = D3DGetFormatInfo(src->GetImage()->format);
  const D3DFormatInfo di = D3DGetFormatInfo(dst->GetImage()->format);
  // Colour and depth do not mix, and compressed surfaces cannot be scaled texel by texel.
  if (si.compressed || di.compressed || si.depth != di.depth) return D3DERR_INVALIDCALL;
  // The renderer handles colour only; depth copies go through the memory path below even when one
  // is attached.
  if (m_renderer && !si.depth) {
    m_renderer->StretchRect(src->GetImage(), src->Face(), sr, dst->GetImage(), dst->Face(), dr,
                            filter != D3DTEXF_NONE && filter != D3DTEXF_POINT);
    // The result exists only on the renderer's side now. This flag makes SyncForRead download it
    // before the bytes are next used.
    dst->GetImage()->gpuNewer = true;
    return D3D_OK;
  }
  if (si.blockBytes != di.blockBytes) return D3D_OK;  // conversions between formats only draw on the GL face
  const UINT dw = UINT(dr.right - dr.left), dh = UINT(dr.bottom - dr.top);
  const UINT sw = UINT(sr.right - sr.left), sh = UINT(sr.bottom - sr.top);
  const size_t texel = si.blockBytes;
  for (UINT y = 0; y < dh; ++y) {
    // Picks the nearest source row, rounding down. From 480 rows to 240, target row 10 reads
    // source row 20; the filter plays no part on this path.
    const UINT sy = UINT(sr.top) + y * sh / dh;
    uint8_t* row = to.bytes.data() + size_t(UINT(dr.top) + y) * to.pitch + size_t(UINT(dr.left)) * texel;
    const uint8_t* sourceRow = from.bytes.data() + size_t(sy) * from.pitch + size_t(UINT(sr.left)) * texel;
    if (sw == dw) {
      // Copies of the same width, the post-render chain's, go a row at a time.
      std::memcpy(row, sourceRow, size_t(dw) * texel);
      continue;
    }
    for (UINT x = 0; x < dw; ++x)
      std::memcpy(row + size_t(x) * texel, sourceRow + size_t(x * sw / dw) * texel, texel);
  }
  ++dst->GetImage()->version;
  return D3D_OK;
}

HRESULT CRecDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  Record(Op::GetRenderTargetData, renderTarget);
  CRecSurface* src = AsSurface(renderTarget);
  CRecSurface* dst = AsSurface(dest);
  if (!src || !dst || !(src->GetImage()->usage & D3DUSAGE_RENDERTARGET) ||
      dst->GetImage()->pool != D3DPOOL_SYSTEMMEM)
    return D3DERR_INVALIDCALL;
  // Format and size must match exactly, because the bytes are copied below as one block without
  // regard to rows.
  if (src->GetImage()->format != dst->GetImage()->format || src->Plane().width != dst->Plane().width ||
      src->Plane().height != dst->Plane().height)
    return D3DERR_INVALIDCALL;
  // Fetches what the renderer drew; otherwise the caller would read whatever the memory copy held
  // before.
  SyncForRead(src->GetImage());
  dst->Plane().bytes = src->Plane().bytes;
  ++dst->GetImage()->version;
  return D3D_OK;
}

HRESULT CRecDevice::GetBackBuffer(UINT, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;
  // The caller gets a reference of its own and has to release it. GetRenderTarget and
  // GetDepthStencilSurface work the same way.
  m_backBuffer->AddRef();
  *surface = m_backBuffer;
  return D3D_OK;
}

HRESULT CRecDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (!surface || index >= 4) return D3DERR_INVALIDCALL;
  *surface = m_state.renderTargets[index];
  // An empty slot is not a bad call: the output is null and the result is D3DERR_NOTFOUND.
  if (!*surface) return D3DERR_NOTFOUND;
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT CRecDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  Call& call = Record(Op::SetRenderTarget, surface);
  call.args[0] = index;
  // Target 0 must stay bound, so null is accepted only for slots 1 to 3.
  if (index >= 4 || (index == 0 && !surface)) return D3DERR_INVALIDCALL;
  CRecSurface* rec = surface ? AsSurface(surface) : nullptr;
  if (surface && (!rec || !(rec->GetImage()->usage & D3DUSAGE_RENDERTARGET))) return D3DERR_INVALIDCALL;
  Bind(m_state.renderTargets[index], surface);
  // Changing target 0 resets viewport and scissor to its full size, as Direct3D does. A caller
  // wanting a smaller viewport must set it after the target, not before. rec is not null here,
  // thanks to the check above.
  if (index == 0) {
    m_state.viewport = {0, 0, rec->Plane().width, rec->Plane().height, 0.0f, 1.0f};
    m_state.scissor = {0, 0, int32_t(rec->Plane().width), int32_t(rec->Plane().height)};
    m_state.dirty |= kDirtyViewport | kDirtyScissor;
  }
  m_state.dirty |= kDirtyTargets;
  return D3D_OK;
}

HRESULT CRecDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = m_state.depthStencil;
  if (!*surface) return D3DERR_NOTFOUND;
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT CRecDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Record(Op::SetDepthStencilSurface, surface);
  CRecSurface* rec = surface ? AsSurface(surface) : nullptr;
  // Null is allowed and means drawing without a depth buffer. The surface's size is not compared
  // with the target's.
  if (surface && (!rec || !D3DGetFormatInfo(rec->GetImage()->format).depth)) return D3DERR_INVALIDCALL;
  Bind(m_state.depthStencil, surface);
  m_state.dirty |= kDirtyTargets;
  return D3D_OK;
}

HRESULT CRecDevice::CreateVertexShader(const DWORD* tokens, IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  Record(Op::CreateVertexShader);
  if (HRESULT hr = Failing("CreateVertexShader"); FAILED(hr)) return hr;
  D3D9Shader::Container container;
  // The parser also tells the two shader kinds apart, so pixel shader tokens are refused here and
  // vertex shader tokens in CreatePixelShader.
  if (!D3D9Shader::Parse(tokens, D3D9Shader::kMaxTokens, &container) || container.pixel)
    return D3DERR_INVALIDCALL;
  auto* created = new CRecShader<IDirect3DVertexShader9>(this);
  created->glsl = std::move(container.glsl);
  // Finds the length including the end token. The first token is skipped as a candidate, so with
  // the end token at index 5 the count stops at 6. It runs only on tokens that Parse has accepted.
  size_t count = 1;
  while (tokens[count - 1] != D3D9Shader::kEndToken || count == 1) ++count;
  created->tokens.assign(tokens, tokens + count);
  *shader = created;
  return D3D_OK;
}

HRESULT CRecDevice::CreatePixelShader(const DWORD* tokens, IDirect3DPixelShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  Record(Op::CreatePixelShader);
  if (HRESULT hr = Failing("CreatePixelShader"); FAILED(hr)) return hr;
  D3D9Shader::Container container;
  if (!D3D9Shader::Parse(tokens, D3D9Shader::kMaxTokens, &container) || !container.pixel)
    return D3DERR_INVALIDCALL;
  auto* created = new CRecShader<IDirect3DPixelShader9>(this);
  created->glsl = std::move(container.glsl);
  // The kind is stored on the object, which is otherwise built like a vertex shader.
  created->pixel = true;
  size_t count = 1;
  while (tokens[count - 1] != D3D9Shader::kEndToken || count == 1) ++count;
  created->tokens.assign(tokens, tokens + count);
  *shader = created;
  return D3D_OK;
}

HRESULT CRecDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
  Record(Op::SetVertexShader, shader);
  Bind(m_state.vertexShader, shader);
  m_state.dirty |= kDirtyShaders;
  return D3D_OK;
}

HRESULT CRecDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
  Record(Op::SetPixelShader, shader);
  Bind(m_state.pixelShader, shader);
  m_state.dirty |= kDirtyShaders;
  return D3D_OK;
}

HRESULT CRecDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  // Compares with the room left instead of adding, so a huge count cannot wrap around. From
  // register 250 a count of 6 fits and 7 is refused.
  if (!data || start > 256 || count > 256 - start) return D3DERR_INVALIDCALL;
  Call& call = Record(Op::SetVertexShaderConstantF);
  call.args[0] = start;
  call.args[1] = count;
  // The values are copied only when the log is on, which saves an allocation-prone copy on a very
  // frequent call. A register is four floats, hence count * 4 here and 16 bytes each below.
  if (m_script.logEnabled) call.data.assign(data, data + count * 4);
  std::memcpy(m_state.vertexConstants[start], data, size_t(count) * 16);
  m_state.dirty |= kDirtyVertexConstants;
  return D3D_OK;
}

HRESULT CRecDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  // Pixel shaders have 224 float registers in shader model 3, against 256 for vertex shaders.
  if (!data || start > 224 || count > 224 - start) return D3DERR_INVALIDCALL;
  Call& call = Record(Op::SetPixelShaderConstantF);
  call.args[0] = start;
  call.args[1] = count;
  if (m_script.logEnabled) call.data.assign(data, data + count * 4);
  std::memcpy(m_state.pixelConstants[start], data, size_t(count) * 16);
  m_state.dirty |= kDirtyPixelConstants;
  return D3D_OK;
}

HRESULT CRecDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) {
  if (!declaration) return D3DERR_INVALIDCALL;
  *declaration = nullptr;
  Record(Op::CreateVertexDeclaration);
  if (HRESULT hr = Failing("CreateVertexDeclaration"); FAILED(hr)) return hr;
  if (!elements) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> list;
  for (size_t i = 0;; ++i) {
    if (i > 64) return D3DERR_INVALIDCALL;  // no end marker where one must be
    list.push_back(elements[i]);
    // The end marker is stored in the list before the loop stops, so the declaration keeps it as
    // its last element.
    if (elements[i].Stream == 0xFF || elements[i].Type == D3DDECLTYPE_UNUSED) break;
    // Tested after the end marker, whose stream number 0xFF would otherwise be refused. Four
    // streams match the limit in SetStreamSource.
    if (elements[i].Stream >= 4) return D3DERR_INVALIDCALL;
  }
  *declaration = new CRecDeclaration(this, std::move(list));
  return D3D_OK;
}

HRESULT CRecDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  Record(Op::SetVertexDeclaration, declaration);
  Bind(m_state.declaration, declaration);
  m_state.dirty |= kDirtyDeclaration;
  return D3D_OK;
}

HRESULT CRecDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  Call& call = Record(Op::SetStreamSource, buffer);
  call.args[0] = stream;
  call.args[1] = offset;
  call.args[2] = stride;
  if (stream >= 4) return D3DERR_INVALIDCALL;
  Bind(m_state.streams[stream].buffer, buffer);
  // Offset and stride are stored even when the buffer is null; ReleaseBindings sets them back to
  // zero.
  m_state.streams[stream].offset = offset;
  m_state.streams[stream].stride = stride;
  m_state.dirty |= kDirtyStreams;
  return D3D_OK;
}

HRESULT CRecDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  Record(Op::SetIndices, buffer);
  Bind(m_state.indices, buffer);
  // Index and vertex buffers share one dirty bit, so changing either marks both.
  m_state.dirty |= kDirtyStreams;
  return D3D_OK;
}

// Completes the record with the state at this moment, logs it, then hands it to the renderer.
// Later state changes do not alter records already logged.
void CRecDevice::RecordDraw(DrawRecord& draw) {
  std::memcpy(draw.renderStates, m_state.renderStates, sizeof(draw.renderStates));
  // Copies bare pointers without taking references. They show which objects were bound, but may
  // outlive them, so compare them and do not follow them.
  std::memcpy(draw.textures, m_state.textures, sizeof(draw.textures));
  draw.vertexShader = m_state.vertexShader;
  draw.pixelShader = m_state.pixelShader;
  draw.declaration = m_state.declaration;
  std::memcpy(draw.streams, m_state.streams, sizeof(draw.streams));
  draw.indices = m_state.indices;
  draw.renderTarget = m_state.renderTargets[0];
  Call& call = Record(draw.indexed ? Op::DrawIndexedPrimitive : Op::DrawPrimitive);
  call.args[0] = draw.type;
  call.args[1] = draw.primitiveCount;
  if (m_script.logEnabled) {
    // Links the log entry to its record: the size before the push is the index the record is about
    // to get.
    call.drawIndex = int(m_log.draws.size());
    m_log.draws.push_back(draw);
  }
  if (m_renderer) m_renderer->Draw(m_state, draw);
}

HRESULT CRecDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  // A refused draw returns before RecordDraw and leaves no trace in the log, so the draws counted
  // there are the ones that were accepted.
  if (!m_inScene || primitiveCount == 0 || !m_state.declaration) return D3DERR_INVALIDCALL;
  DrawRecord draw{};
  draw.type = type;
  draw.startVertex = startVertex;
  draw.primitiveCount = primitiveCount;
  draw.indexed = false;
  RecordDraw(draw);
  return D3D_OK;
}

HRESULT CRecDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex,
                                         UINT vertexCount, UINT startIndex, UINT primitiveCount) {
  // Needs an index buffer on top of what DrawPrimitive asks for. The vertex and index ranges are
  // recorded as given, not compared with the buffer sizes.
  if (!m_inScene || primitiveCount == 0 || !m_state.declaration || !m_state.indices)
    return D3DERR_INVALIDCALL;
  DrawRecord draw{};
  draw.type = type;
  draw.baseVertex = baseVertex;
  draw.minIndex = minIndex;
  draw.vertexCount = vertexCount;
  draw.startIndex = startIndex;
  draw.primitiveCount = primitiveCount;
  draw.indexed = true;
  RecordDraw(draw);
  return D3D_OK;
}

HRESULT CRecDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
  if (!query) return D3DERR_INVALIDCALL;
  *query = nullptr;
  // Only event queries exist; other types report D3DERR_NOTAVAILABLE, so callers must be able to
  // do without them. Creating a query is not logged.
  if (type != D3DQUERYTYPE_EVENT) return D3DERR_NOTAVAILABLE;
  *query = new CRecQuery(this);
  return D3D_OK;
}

HRESULT CRecDevice::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* image) {
  Call& call = Record(Op::SetCursorProperties, image);
  call.args[0] = hotX;
  call.args[1] = hotY;
  // The image is only checked and its pointer logged; no reference is kept.
  return AsSurface(image) ? D3D_OK : D3DERR_INVALIDCALL;
}

void CRecDevice::SetCursorPosition(int x, int y, DWORD flags) {
  Call& call = Record(Op::SetCursorPosition);
  // Negative positions are stored as their unsigned bit pattern: -1 is logged as 0xFFFFFFFF and
  // has to be cast back when read.
  call.args[0] = DWORD(x);
  call.args[1] = DWORD(y);
  call.args[2] = flags;
}

BOOL CRecDevice::ShowCursor(BOOL show) {
  Call& call = Record(Op::ShowCursor);
  call.args[0] = DWORD(show);
  // Returns the previous setting, as Direct3D does, so a caller can restore it later.
  const BOOL was = m_cursorShown;
  m_cursorShown = show;
  return was;
}

}  // namespace D3D9Rec
