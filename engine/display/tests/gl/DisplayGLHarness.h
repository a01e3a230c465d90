// What the GL pictures of the display add to the shared GL test harness: the GL face started and stopped,
// a look at the back buffer's pixels and the view's picture saved under "test-output/<suite>/<test>.png".
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

// For a fixture's SetUp: runs on when the GL face can draw, else skips or fails as above.
#define EF_REQUIRE_GL_FACE() \
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure() && D3D9GL::Available(), "the GL face")

// Installs the GL face (hidden window) and starts a windowed display of width x height on it; null
// when a step fails.
inline CDspMainDX9* StartDisplayOnGLFace(int width, int height) {
  D3D9Rec::ResetScript();
  D3D9Rec::CurrentScript().clientWidth = width;
  D3D9Rec::CurrentScript().clientHeight = height;
  Win32::SetMessageEcho(false);
  D3D9GL::Options options;
  options.hiddenWindow = true;
  if (!D3D9GL::Install(options) || !CDspMain::Create(nullptr, nullptr, false)) return nullptr;
  auto* display = static_cast<CDspMainDX9*>(CDspMain::Get());
  return display->Initialize(CDspDisplaySettings()) ? display : nullptr;
}

// The pixels (0xAARRGGBB) of a square render target texture of size x size, read back through a
// system-memory copy, rows from the top; empty when it cannot be read.
inline std::vector<uint32_t> ReadTargetPixels(CDspTexture& target, int size) {
  std::vector<uint32_t> pixels;
  int copy = -1;
  if (!CDspTextures::Get()->Create(0, size, size, 0x04, &copy, 0, 1)) return pixels;
  CDspTextureLock lock;
  if (CDspTextures::Get()->Copy(target.GetHandle(), copy, 0, 0, 0) &&
      CDspTextures::Get()->Lock(copy, &lock, true)) {
    pixels.resize(size_t(size) * size);
    for (int y = 0; y < size; ++y)
      std::memcpy(&pixels[size_t(y) * size], lock.bits + size_t(y) * lock.pitch, size_t(size) * 4);
    CDspTextures::Get()->Unlock(copy);
  }
  CDspTextures::Get()->Release(copy);
  return pixels;
}

inline void StopDisplayOnGLFace() {
  if (CDspMain::Get()) CDspMain::Get()->Release();
  D3D9GL::Uninstall();
  Win32::SetMessageEcho(true);
}

// A render target surface's bytes, rows packed from the top at bytesPerPixel each; empty when it cannot be
// read. desc receives the surface's description.
inline std::vector<uint8_t> ReadSurfaceBytes(IDirect3DDevice9* device, IDirect3DSurface9* surface,
                                             D3DSURFACE_DESC& desc, UINT bytesPerPixel) {
  std::vector<uint8_t> bytes;
  if (!device || !surface) return bytes;
  surface->GetDesc(&desc);
  IDirect3DSurface9* copy = nullptr;
  device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                      nullptr);
  if (copy && SUCCEEDED(device->GetRenderTargetData(surface, copy))) {
    D3DLOCKED_RECT locked;
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    const size_t row = size_t(desc.Width) * bytesPerPixel;
    bytes.resize(row * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&bytes[row * y], static_cast<uint8_t*>(locked.pBits) + size_t(y) * uint32_t(locked.Pitch),
                  row);
    copy->UnlockRect();
  }
  if (copy) copy->Release();
  return bytes;
}

// The back buffer's pixels as 0xAARRGGBB, row by row from the top; empty when it cannot be read.
inline std::vector<uint32_t> ReadBackBufferPixels(CDspMainDX9* display) {
  IDirect3DDevice9* device = display->GetDevice();
  IDirect3DSurface9* back = nullptr;
  std::vector<uint32_t> pixels;
  if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return pixels;
  D3DSURFACE_DESC desc;
  const std::vector<uint8_t> bytes = ReadSurfaceBytes(device, back, desc, 4);
  pixels.resize(bytes.size() / 4);
  if (!bytes.empty()) std::memcpy(pixels.data(), bytes.data(), bytes.size());
  back->Release();
  return pixels;
}

// Saves the view's picture as test-output/<suite>/<test>.png below the working folder (PNG is file
// format 3 of the texture manager).
inline bool SaveTestPicture(CDspView* view) {
  const std::string path = TestPicturePath();
  return view && !path.empty() && view->SaveScreenshot(path.c_str(), 3);
}

// Ends a picture of width x height: saves it, reads the back buffer and ends the view; the pixels.
inline std::vector<uint32_t> FinishTestPicture(CDspMainDX9* display, CDspView* view, int width, int height) {
  EXPECT_TRUE(SaveTestPicture(view));
  std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
  view->End(nullptr, true);
  EXPECT_EQ(pixels.size(), size_t(width * height));
  return pixels;
}

// The pixel (column, row from the top) a world point lands on in a width x height picture drawn with the
// view-projection (row vectors, as the view keeps it).
inline std::pair<int, int> PixelOfWorldPoint(const CMatMatrix44& viewProjection, const CMatVector3& p,
                                             int width, int height) {
  const float(&m)[4][4] = viewProjection.m;
  float c[4];
  for (int i = 0; i < 4; ++i) c[i] = p.x * m[0][i] + p.y * m[1][i] + p.z * m[2][i] + m[3][i];
  return {int((c[0] / c[3] + 1) * 0.5f * float(width)), int((1 - c[1] / c[3]) * 0.5f * float(height))};
}
