// What the GL pictures of the display share: an X server started for the test process when none is
// there, a look at the back buffer's pixels, pixel checks within a tolerance and pictures saved as PNG
// under "test-output/<suite>/<test>.png" of the working folder.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

// Starts Xvfb when no display is there; stops it at the end of the process.
class DisplayServer {
 public:
  static bool Ensure() {
    static DisplayServer server;
    return server.m_ready;
  }

 private:
  DisplayServer() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
      m_ready = true;
      return;
    }
    if (access("/usr/bin/Xvfb", X_OK) == 0) {
      // Xvfb picks a free display number itself and writes it to a pipe: test processes started side by
      // side must never share a server, whose end would cut the other test off.
      int fds[2];
      if (pipe(fds) == 0) {
        m_pid = fork();
        if (m_pid == 0) {
          close(fds[0]);
          // Xvfb must neither hold the test's output open nor outlive the test.
          const int null = open("/dev/null", O_RDWR);
          dup2(null, 1);
          dup2(null, 2);
          prctl(PR_SET_PDEATHSIG, SIGTERM);
          const std::string fd = std::to_string(fds[1]);
          execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
                "tcp", static_cast<char*>(nullptr));
          _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (m_pid > 0 && poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) {
          setenv("DISPLAY", (":" + number).c_str(), 1);
          m_ready = true;
        } else {
          Stop();
        }
      }
    }
    if (!m_ready) {
      // Without X, SDL's offscreen video draws through EGL when Mesa offers it.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      m_ready = true;
    }
  }
  ~DisplayServer() { Stop(); }
  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }
  pid_t m_pid = -1;
  bool m_ready = false;
};

// What a GL test does when it cannot draw: a desk without Xvfb or EGL skips with a message, but a CI
// machine (CI set, to any value) is meant to draw, so there the missing display is a failure.
enum class GLFaceTestMissingDisplay { kRun, kSkip, kFail };
inline GLFaceTestMissingDisplay GLFaceTestDecide(bool canDraw, const char* ciVariable) {
  if (canDraw) return GLFaceTestMissingDisplay::kRun;
  return ciVariable ? GLFaceTestMissingDisplay::kFail : GLFaceTestMissingDisplay::kSkip;
}

// For a fixture's SetUp: runs on when the GL face can draw, else skips or fails as above.
#define EF_REQUIRE_GL_FACE()                                                                              \
  switch (GLFaceTestDecide(DisplayServer::Ensure() && D3D9GL::Available(), std::getenv("CI"))) {         \
    case GLFaceTestMissingDisplay::kRun:                                                                  \
      break;                                                                                              \
    case GLFaceTestMissingDisplay::kSkip:                                                                 \
      GTEST_SKIP() << "No X server (Xvfb) and no EGL display: the GL face cannot be tested here";        \
    case GLFaceTestMissingDisplay::kFail:                                                                 \
      FAIL() << "No X server (Xvfb) and no EGL display, and CI is set: CI must be able to run the GL face"; \
  }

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

inline void StopDisplayOnGLFace() {
  if (CDspMain::Get()) CDspMain::Get()->Release();
  D3D9GL::Uninstall();
  Win32::SetMessageEcho(true);
}

// The back buffer's pixels as 0xAARRGGBB, row by row from the top; empty when it cannot be read.
inline std::vector<uint32_t> ReadBackBufferPixels(CDspMainDX9* display) {
  IDirect3DDevice9* device = display->GetDevice();
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  std::vector<uint32_t> pixels;
  if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return pixels;
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  if (copy && SUCCEEDED(device->GetRenderTargetData(back, copy))) {
    D3DLOCKED_RECT locked;
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    pixels.resize(size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&pixels[size_t(y) * desc.Width],
                  static_cast<uint8_t*>(locked.pBits) + size_t(y) * uint32_t(locked.Pitch), desc.Width * 4);
    copy->UnlockRect();
  }
  if (copy) copy->Release();
  back->Release();
  return pixels;
}

// Whether red, green and blue of two 0x..RRGGBB values differ by at most tolerance each.
inline bool ColorNear(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
    if (std::abs(a - e) > tolerance) return false;
  }
  return true;
}

// The pixel at (x, y) of a picture width pixels wide against the expected colour.
inline ::testing::AssertionResult PixelNear(const std::vector<uint32_t>& pixels, int width, int x, int y,
                                            uint32_t expected, int tolerance) {
  const size_t at = size_t(y) * size_t(width) + size_t(x);
  if (at >= pixels.size()) return ::testing::AssertionFailure() << "no pixel at " << x << "," << y;
  if (ColorNear(pixels[at], expected, tolerance)) return ::testing::AssertionSuccess();
  std::ostringstream text;
  text << "pixel " << x << "," << y << " is " << std::hex << (pixels[at] & 0xFFFFFF) << ", expected " << expected;
  return ::testing::AssertionFailure() << text.str();
}

// Saves the view's picture as test-output/<suite>/<test>.png below the working folder (PNG is file
// format 3 of the texture manager).
inline bool SaveTestPicture(CDspView* view) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!view || !info) return false;
  std::string suite = info->test_suite_name(), name = info->name();
  for (std::string* s : {&suite, &name})
    for (char& c : *s)
      if (c == '/') c = '_';
  mkdir("test-output", 0755);
  const std::string folder = "test-output/" + suite;
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + name + ".png";
  return view->SaveScreenshot(path.c_str(), 3);
}

// Ends a picture of width x height: saves it, reads the back buffer and ends the view; the pixels.
inline std::vector<uint32_t> FinishTestPicture(CDspMainDX9* display, CDspView* view, int width, int height) {
  EXPECT_TRUE(SaveTestPicture(view));
  std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
  view->End(nullptr, true);
  EXPECT_EQ(pixels.size(), size_t(width * height));
  return pixels;
}
