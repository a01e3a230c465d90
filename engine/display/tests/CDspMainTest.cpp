// The display on the recording device: mode choice, present parameters, frames and device loss.
#include <cstring>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspBufferDX9.h"
#include "engine/display/dx9/CDspShaderManagerDX9.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

// The two fixed fields are the same for each mode built here, so the modes in a test differ only
// in size and rate.
CDspMainDX9::DisplayMode Mode(uint32_t w, uint32_t h, uint16_t hz) { return {w, h, 32, hz, 24}; }

// One choice of rate: the rates in the order the adapter lists them, the rate the settings ask
// for, and the rate that must come out.
struct RefreshCase {
  std::vector<uint16_t> rates;
  int requested;
  uint16_t expected;
};

TEST(CDspMainDX9ModeTest, RefreshRateChoice) {
  // An exact match wins wherever it stands in the list, as 60 does in {50, 60, 59}. In the two
  // longer lists without 60 the nearer rate is expected: 50 is 10 away and 75 is 15, and 70 is 10
  // away and 80 is 20. A lone 75 is taken however far off it is.
  const RefreshCase cases[] = {
      {{60, 75, 50}, 60, 60}, {{75, 50}, 60, 50}, {{75}, 60, 75}, {{50, 60, 59}, 60, 60}, {{70, 80}, 60, 70},
  };
  for (const RefreshCase& c : cases) {
    CDspMainDX9::Adapter adapter;
    for (uint16_t hz : c.rates) adapter.modes[0].push_back(Mode(1280, 720, hz));
    // This mode has the requested 60 Hz but the wrong size. In the {75} case a search that put the
    // rate before the size would return it, which the width check below would catch.
    adapter.modes[0].push_back(Mode(800, 600, 60));
    CDspDisplaySettings settings;
    settings.fullscreen = true;
    settings.width = 1280;
    settings.height = 720;
    settings.refreshRate = c.requested;
    CDspMainDX9::DisplayMode chosen;
    // ASSERT rather than EXPECT, because the chosen mode is read straight afterwards and means
    // nothing if the search found none.
    ASSERT_TRUE(CDspMainDX9::FindAdapterMode(adapter, settings, &chosen));
    EXPECT_EQ(chosen.refreshRate, c.expected) << "first rate " << c.rates[0];
    EXPECT_EQ(chosen.width, 1280u);
  }
}

TEST(CDspMainDX9ModeTest, NoFittingModeOrFormat) {
  CDspMainDX9::Adapter adapter;
  adapter.modes[0].push_back(Mode(800, 600, 60));
  CDspDisplaySettings settings;
  settings.fullscreen = true;
  settings.width = 1280;
  settings.height = 720;
  // Fullscreen needs a listed mode of the requested size, and 800 x 600 is not 1280 x 720. The
  // same size passes below once the display is windowed. A null result pointer is accepted when
  // only the answer matters.
  EXPECT_FALSE(CDspMainDX9::FindAdapterMode(adapter, settings, nullptr));
  settings.fullscreen = false;
  EXPECT_TRUE(CDspMainDX9::FindAdapterMode(adapter, settings, nullptr));
  // Format code 0 is refused even for a window, although the adapter's only modes stand under key
  // 0. The key in the mode map is therefore not the format code of the settings.
  settings.formatCode = 0;
  EXPECT_FALSE(CDspMainDX9::FindAdapterMode(adapter, settings, nullptr));
  settings.formatCode = 2;
  EXPECT_FALSE(CDspMainDX9::FindAdapterMode(adapter, settings, nullptr));  // no R5G6B5 modes
}

TEST_F(DisplayTest, FullscreenPresentParameters) {
  // The script is filled before MakeDisplay so that the display is built against these modes and
  // sample counts. The 60 Hz mode comes first and the others lie on either side of it.
  auto& adapter = D3D9Rec::CurrentScript().adapters[0];
  adapter.modes[D3DFMT_X8R8G8B8] = {
      {1280, 720, 60, D3DFMT_X8R8G8B8}, {1280, 720, 75, D3DFMT_X8R8G8B8}, {1280, 720, 50, D3DFMT_X8R8G8B8}};
  adapter.multiSamples = {D3DMULTISAMPLE_2_SAMPLES};
  CDspDisplaySettings settings;
  settings.fullscreen = true;
  settings.width = 1280;
  settings.height = 720;
  settings.refreshRate = 60;
  settings.multisampling = 2;
  settings.verticalSync = true;
  ASSERT_TRUE(MakeDisplay(settings));
  const D3DPRESENT_PARAMETERS& pp = display->GetPresentParameters();
  EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);  // 4 samples asked, only 2 offered
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 60u);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  // The modes are listed as X8R8G8B8, yet the back buffer carries alpha. Direct3D 9 allows this
  // pair, since the two formats differ only in whether the top eight bits are used.
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(display->GetBackBufferFormatCode(), 0);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(pp.Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
  EXPECT_EQ(display->GetPreferredDepthFormatCode(), 24);
  int w = 0, h = 0;
  display->GetBackBufferSize(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(display->GetShaderVersion(0), 0x300);

  // The setting is a code and not a sample count: 2 asked for four samples and fell back to none,
  // while 1 asks for two, which the script offers. Initialize is called on the living display, so
  // the new settings must replace the earlier parameters.
  settings.multisampling = 1;
  ASSERT_TRUE(display->Initialize(settings));
  EXPECT_EQ(display->GetPresentParameters().MultiSampleType, D3DMULTISAMPLE_2_SAMPLES);
}

TEST_F(DisplayTest, MultisamplingTheDeviceLacksGivesNone) {
  // With nothing offered, even the two-sample request falls back to none, and creating the display
  // still succeeds.
  D3D9Rec::CurrentScript().adapters[0].multiSamples.clear();
  CDspDisplaySettings settings;
  settings.multisampling = 1;
  ASSERT_TRUE(MakeDisplay(settings));
  EXPECT_EQ(display->GetPresentParameters().MultiSampleType, D3DMULTISAMPLE_NONE);
}

TEST_F(DisplayTest, WindowedBackBufferFollowsClientSize) {
  D3D9Rec::CurrentScript().clientWidth = 0;
  D3D9Rec::CurrentScript().clientHeight = 300;
  ASSERT_TRUE(MakeDisplay());
  // A client width of 0 becomes 4 while the height of 300 passes unchanged, so an empty client
  // area never asks the device for a zero-sized buffer. D3DFMT_UNKNOWN below makes a windowed
  // device use the desktop's format.
  EXPECT_EQ(display->GetPresentParameters().BackBufferWidth, 4u);
  EXPECT_EQ(display->GetPresentParameters().BackBufferHeight, 300u);
  EXPECT_EQ(display->GetPresentParameters().BackBufferFormat, D3DFMT_UNKNOWN);
  EXPECT_EQ(display->GetPresentParameters().PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
}

TEST_F(DisplayTest, ShaderVersionsClampToTheDevice) {
  // The caps carry 0xFFFF in the high word of a pixel shader version. Only the low word, 0x200 for
  // 2.0, may come back from GetShaderVersion.
  D3D9Rec::CurrentScript().adapters[0].caps.PixelShaderVersion = 0xFFFF0200;
  CDspDisplaySettings settings;
  ASSERT_TRUE(MakeDisplay(settings));
  EXPECT_EQ(display->GetShaderVersion(1), 0x200);
  settings.pixelShaderVersion = 0x100;
  // A refused shader version leaves no device, not even the one made a moment ago, and stays
  // silent. A failing CreateDevice shows a message box instead, as the next test expects.
  EXPECT_FALSE(display->Initialize(settings));
  EXPECT_EQ(display->GetDevice(), nullptr);
  EXPECT_TRUE(Win32::GetMessageBoxes().empty());
}

TEST_F(DisplayTest, CreationFailuresAndAdapterNames) {
  D3D9Rec::CurrentScript().createDeviceResult = D3DERR_NOTAVAILABLE;
  // MakeDisplay fails, but the display object remains: the adapter calls below go through it, and
  // its existence is why Create refuses another.
  ASSERT_FALSE(MakeDisplay());
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  EXPECT_EQ(Win32::GetMessageBoxes()[0].caption, "Fatal DX9 Error");
  EXPECT_EQ(Win32::GetMessageBoxes()[0].text, "(D3DERR_NOTAVAILABLE) 'Create D3D Device'\n");
  EXPECT_FALSE(CDspMain::Create(nullptr, nullptr, false));  // one display only
  std::string name;
  display->GetAdapterName(name, 0);
  EXPECT_EQ(name, "Recording adapter");
  // The adapter count is one past the last valid index, so this is the smallest index that must
  // give the placeholder name.
  display->GetAdapterName(name, unsigned(display->GetAdapterCount()));
  EXPECT_EQ(name, "<Invalid adapter>");
  EXPECT_FALSE(display->Configure(1));
}

TEST_F(DisplayTest, FrameClearsTheScreenView) {
  ASSERT_TRUE(MakeDisplay());
  CDspView* view = display->CreateScreenView(4, 1);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->Begin(1, true, true));  // outside a frame
  ASSERT_TRUE(display->BeginFrame());
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF102030);
  view->End(nullptr, true);
  EXPECT_TRUE(display->EndFrame());
  view->Release();
  EXPECT_EQ(Log().Count(D3D9Rec::Op::Present), 1u);
  IDirect3DSurface9* back = nullptr;
  // GetBackBuffer adds a reference to the surface, which the Release below gives back. The image
  // is read after EndFrame, so the clear has to be on the back buffer by then.
  ASSERT_EQ(D3D9Rec::CurrentDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3D9Rec::Image* image = D3D9Rec::ImageOf(back);
  uint32_t pixel = 0;
  std::memcpy(&pixel, image->planes[0].bytes.data(), 4);
  EXPECT_EQ(pixel, 0xFF102030u);
  back->Release();
  EXPECT_EQ(display->GetViewTable().GetCount(), 0);
}

TEST_F(DisplayTest, DeviceLossRecreatesDefaultPoolBuffersUnderTheirHandles) {
  ASSERT_TRUE(MakeDisplay());
  auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Get());
  int dynamicHandle = -1, managedHandle = -1;
  // The flags decide the pool. This buffer lands in the default pool, which Direct3D 9 requires to
  // be released before a reset, while the one made with flags 0 is managed and keeps its object.
  ASSERT_TRUE(buffers->CreateVertexBuffer(960, 0x19, 32, &dynamicHandle));
  ASSERT_TRUE(buffers->CreateVertexBuffer(320, 0, 32, &managedHandle));
  IDirect3DVertexBuffer9* managedBefore = buffers->GetVertexRecord(managedHandle)->buffer;

  // The next present loses the device; it cannot be reset at once, then it can.
  D3D9Rec::Script* live = D3D9Rec::CurrentDeviceScript();
  live->presentResults = {D3DERR_DEVICELOST};
  // One answer is used up per check: the first BeginFrame takes D3D_OK, the failing EndFrame the
  // first D3DERR_DEVICELOST, the second BeginFrame the other one, and the third BeginFrame
  // D3DERR_DEVICENOTRESET, upon which it resets and starts the frame.
  live->cooperativeResults = {D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
  ASSERT_TRUE(display->BeginFrame());
  EXPECT_FALSE(display->EndFrame());
  EXPECT_EQ(display->GetDeviceState(), 1);
  EXPECT_FALSE(display->BeginFrame());
  EXPECT_EQ(display->GetDeviceState(), 1);
  ASSERT_TRUE(display->BeginFrame());
  // State 1 means the device is still lost and 2 that it has been reset. The 2 lasts until a frame
  // has ended well, which brings back 0.
  EXPECT_EQ(display->GetDeviceState(), 2);
  const CDspBufferDX9::VertexRecord* record = buffers->GetVertexRecord(dynamicHandle);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->buffer, nullptr);
  D3DVERTEXBUFFER_DESC desc;
  record->buffer->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 960u);
  EXPECT_EQ(buffers->GetVertexRecord(managedHandle)->buffer, managedBefore);  // managed ones survive
  EXPECT_TRUE(display->EndFrame());
  EXPECT_EQ(display->GetDeviceState(), 0);
}

TEST_F(DisplayTest, ReleaseListenersAreToldWhileLockedBuffersStillHoldTheirMemory) {
  ASSERT_TRUE(MakeDisplay());
  auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Get());
  int handle = -1;
  ASSERT_TRUE(buffers->CreateVertexBuffer(960, 0x19, 32, &handle));
  // Notes, at the moment of the call, whether the buffer still exists and is still locked. Each
  // call adds one entry, so the length of the vector also counts the calls.
  struct Listener : CDspDeviceReleaseListener {
    void OnDeviceReleasing() override {
      const CDspBufferDX9::VertexRecord* r = buffers->GetVertexRecord(handle);
      lockedWhenTold.push_back(r && r->buffer && r->locked);
    }
    CDspBufferDX9* buffers = nullptr;
    int handle = -1;
    std::vector<bool> lockedWhenTold;
  } listener, removed;
  listener.buffers = removed.buffers = buffers;
  listener.handle = removed.handle = handle;
  display->AddDeviceReleaseListener(&listener);
  display->AddDeviceReleaseListener(&listener);  // once only
  display->AddDeviceReleaseListener(&removed);
  display->RemoveDeviceReleaseListener(&removed);
  void* data = nullptr;
  // The lock is held across the reset on purpose. If the display unlocked or released its buffers
  // before telling the listeners, the entry would be false.
  ASSERT_TRUE(buffers->LockVertexBufferAll(handle, &data));
  display->ResetForWindowSize();
  EXPECT_EQ(listener.lockedWhenTold, std::vector<bool>{true});
  EXPECT_TRUE(removed.lockedWhenTold.empty());
  EXPECT_FALSE(buffers->GetVertexRecord(handle)->locked);  // the reset itself unlocked it
  // The listener is a local variable and the display outlives this function body, so it has to be
  // taken off the list before it goes out of scope.
  display->RemoveDeviceReleaseListener(&listener);
}

TEST_F(DisplayTest, NoFrameWithReleasedResourcesAfterAFailedReset) {
  ASSERT_TRUE(MakeDisplay());
  auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Get());
  int handle = -1;
  ASSERT_TRUE(buffers->CreateVertexBuffer(96, 0x08, 32, &handle));
  D3D9Rec::Script* live = D3D9Rec::CurrentDeviceScript();
  live->presentResults = {D3DERR_DEVICELOST};
  live->cooperativeResults = {D3D_OK, D3DERR_DEVICENOTRESET};
  // Two resets fail: the first inside EndFrame, after D3DERR_DEVICENOTRESET, and the second inside
  // the next BeginFrame. With both lists used up, the BeginFrame after that resets with success
  // and recreates the buffer.
  live->resetResults = {D3DERR_DRIVERINTERNALERROR, D3DERR_DRIVERINTERNALERROR};
  ASSERT_TRUE(display->BeginFrame());
  EXPECT_FALSE(display->EndFrame());
  EXPECT_EQ(buffers->GetVertexRecord(handle)->buffer, nullptr);
  // The device answers OK but the second reset fails too: the buffers are still gone, so no frame starts.
  EXPECT_FALSE(display->BeginFrame());
  EXPECT_FALSE(display->IsInFrame());
  EXPECT_EQ(buffers->GetVertexRecord(handle)->buffer, nullptr);
  ASSERT_TRUE(display->BeginFrame());
  EXPECT_NE(buffers->GetVertexRecord(handle)->buffer, nullptr);
  EXPECT_EQ(display->GetDeviceState(), 2);
  EXPECT_TRUE(display->EndFrame());
}

}  // namespace

namespace {

TEST_F(DisplayTest, ResetLetsGoOfBoundRenderTargetsAndTextures) {
  ASSERT_TRUE(MakeDisplay());
  CDspRendertargetTexture target(32, 32, 0, false, false);
  // The device holds its own references to a bound target and texture. Reset fails while a
  // default-pool resource is alive, so both bindings must be dropped along with the texture
  // itself.
  CDspTextures::Get()->SetRenderTarget(target.GetHandle(), 0);
  CDspTextures::Get()->SetTexture(3, target.GetHandle());
  D3D9Rec::Script* live = D3D9Rec::CurrentDeviceScript();
  live->presentResults = {D3DERR_DEVICELOST};
  live->cooperativeResults = {D3D_OK, D3DERR_DEVICENOTRESET};
  ASSERT_TRUE(display->BeginFrame());
  EXPECT_FALSE(display->EndFrame());
  EXPECT_EQ(display->GetDeviceState(), 2);  // the reset went through
  ASSERT_TRUE(display->BeginFrame());
  EXPECT_TRUE(display->EndFrame());
}

}  // namespace

namespace {

TEST_F(DisplayTest, WindowResizeAndFullscreenToggleReset) {
  ASSERT_TRUE(MakeDisplay());
  D3D9Rec::CurrentScript().clientWidth = 320;
  D3D9Rec::CurrentScript().clientHeight = 200;
  display->ResetForWindowSize();
  int w = 0, h = 0;
  display->GetBackBufferSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset), 1u);
  // The state stays 2 because no frame has ended since the reset.
  EXPECT_EQ(display->GetDeviceState(), 2);
  EXPECT_TRUE(display->ToggleFullscreen());
  EXPECT_FALSE(display->GetPresentParameters().Windowed);
  display->GetBackBufferSize(&w, &h);
  EXPECT_EQ(w, 640);              // the chosen mode of the first Initialize (windowed: the first listed)
  display->ResetForWindowSize();  // ignored in fullscreen
  // The count is still 2, one reset for the resize and one for the toggle, which proves that the
  // call above did nothing.
  EXPECT_EQ(D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset), 2u);
  // All three values fit a half float exactly, so the round trip can be compared without
  // tolerance. 1.0 has the biased exponent 15, and 15 << 10 is 0x3C00; 65504 is the largest finite
  // half.
  const float values[3] = {1.0f, -0.5f, 65504.0f};
  uint16_t half[3];
  float back[3];
  display->Float32To16(values, half, 3);
  display->Float16To32(half, back, 3);
  EXPECT_EQ(half[0], 0x3C00);
  EXPECT_EQ(back[1], -0.5f);
  EXPECT_EQ(back[2], 65504.0f);
}

}  // namespace
