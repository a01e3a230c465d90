// Pictures drawn through the display on the GL face (Mesa's software rasteriser under Xvfb).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/DdsWriter.h"
#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

// The GL drivers keep allocations until the process ends and unload before the leak check runs, so
// their blocks cannot be told apart: this program checks memory errors but not leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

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
      for (int n = 70 + getpid() % 100, tries = 0; tries < 5 && !m_ready; ++n, ++tries) {
        const std::string name = ":" + std::to_string(n);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        struct stat st;
        if (stat(socket.c_str(), &st) == 0) continue;
        m_pid = fork();
        if (m_pid == 0) {
          // Xvfb must neither hold the test's output open nor outlive the test.
          const int null = open("/dev/null", O_RDWR);
          dup2(null, 1);
          dup2(null, 2);
          prctl(PR_SET_PDEATHSIG, SIGTERM);
          execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
          _exit(127);
        }
        for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (stat(socket.c_str(), &st) == 0) {
          setenv("DISPLAY", name.c_str(), 1);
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
GLFaceTestMissingDisplay GLFaceTestDecide(bool canDraw, const char* ciVariable) {
  if (canDraw) return GLFaceTestMissingDisplay::kRun;
  return ciVariable ? GLFaceTestMissingDisplay::kFail : GLFaceTestMissingDisplay::kSkip;
}

TEST(GLFaceTestSetUp, WithoutADisplayCiFailsAndADeskSkips) {
  const struct {
    bool canDraw;
    const char* ci;
    GLFaceTestMissingDisplay expected;
  } cases[] = {{true, nullptr, GLFaceTestMissingDisplay::kRun},
               {true, "true", GLFaceTestMissingDisplay::kRun},
               {false, nullptr, GLFaceTestMissingDisplay::kSkip},
               {false, "true", GLFaceTestMissingDisplay::kFail},
               {false, "", GLFaceTestMissingDisplay::kFail}};
  for (const auto& c : cases)
    EXPECT_EQ(GLFaceTestDecide(c.canDraw, c.ci), c.expected) << c.canDraw << (c.ci ? c.ci : "(unset)");
}

constexpr int kSize = 32;

struct Vertex {
  float x, y, z, w;
  float u, v;
};

const char* kVertexProgram =
    "layout(location = 0) in vec4 aPosition;\n"
    "layout(location = 8) in vec2 aUV;\n"
    "out vec2 uv;\n"
    "void main() { gl_Position = aPosition; uv = aUV; }\n";
const char* kTexturedPixels =
    "in vec2 uv;\nuniform sampler2D s0;\n"
    "void main() { oC0 = texture(s0, uv); }\n";
const char* kConstantPixels =
    "in vec2 uv;\n"
    "void main() { oC0 = pc[0]; }\n";

class GLFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const bool canDraw = DisplayServer::Ensure() && D3D9GL::Available();
    switch (GLFaceTestDecide(canDraw, std::getenv("CI"))) {
      case GLFaceTestMissingDisplay::kRun:
        break;
      case GLFaceTestMissingDisplay::kSkip:
        GTEST_SKIP() << "No X server (Xvfb) and no EGL display: the GL face cannot be tested here";
      case GLFaceTestMissingDisplay::kFail:
        FAIL() << "No X server (Xvfb) and no EGL display, and CI is set: CI must be able to run the GL face";
    }
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().clientWidth = kSize;
    D3D9Rec::CurrentScript().clientHeight = kSize;
    Win32::SetMessageEcho(false);
    D3D9GL::Options options;
    options.hiddenWindow = true;
    ASSERT_TRUE(D3D9GL::Install(options));
    ASSERT_TRUE(CDspMain::Create(nullptr, nullptr, false));
    display = static_cast<CDspMainDX9*>(CDspMain::Get());
    ASSERT_TRUE(display->Initialize(CDspDisplaySettings()));
    int w = 0, h = 0;
    display->GetBackBufferSize(&w, &h);
    ASSERT_EQ(w, kSize);
  }
  void TearDown() override {
    if (CDspMain::Get()) CDspMain::Get()->Release();
    D3D9GL::Uninstall();
    Win32::SetMessageEcho(true);
  }

  int Shader(bool pixel, const char* text) {
    const std::vector<uint32_t> tokens = D3D9Shader::Build(pixel, 0x300, text);
    int handle = -1;
    const uint32_t bytes = uint32_t(tokens.size() * 4);
    EXPECT_TRUE(pixel ? display->CreatePixelShader(tokens.data(), bytes, &handle)
                      : display->CreateVertexShader(tokens.data(), bytes, &handle));
    return handle;
  }

  // A quad over the whole view with texture coordinates 0..1 from the top-left corner.
  void DrawQuad(CDspView* view, int vertexShader, int pixelShader) {
    const Vertex quad[4] = {
        {-1, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 0}, {-1, -1, 0.5f, 1, 0, 1}, {1, -1, 0.5f, 1, 1, 1}};
    CDspBuffer* buffers = CDspBuffer::Get();
    int vb = -1;
    ASSERT_TRUE(buffers->CreateVertexBuffer(sizeof(quad), 0, sizeof(Vertex), &vb));
    void* data = nullptr;
    ASSERT_TRUE(buffers->LockVertexBuffer(vb, &data, 0, 0, false));
    std::memcpy(data, quad, sizeof(quad));
    buffers->UnlockVertexBuffer(vb);
    int declaration = -1;
    const uint32_t format = DspVertexFormat::kXYZW | DspVertexFormat::kTex1;
    ASSERT_TRUE(display->GetVertexDeclarationForFormat(format, format, &declaration));
    view->SetVertexBuffer(0, vb, 0, 0);
    view->SetVertexDeclaration(declaration);
    CDspVertexStateDX9::Get()->SetShader(vertexShader);
    CDspRenderStateDX9::Get()->SetPixelShader(pixelShader);
    CDspRenderStateDX9::Get()->SetCullMode(0);
    CDspRenderStateDX9::Get()->SetDepthMode(0);
    view->Draw(2, 0, 1);
    buffers->ReleaseVertexBuffer(vb);
  }

  // The back buffer's pixels as 0xAARRGGBB, row by row from the top.
  std::vector<uint32_t> ReadBack() {
    IDirect3DDevice9* device = display->GetDevice();
    IDirect3DSurface9 *back = nullptr, *copy = nullptr;
    std::vector<uint32_t> pixels;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return pixels;
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                        nullptr);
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

  void DrawTextured(CDspTexture* texture, std::vector<uint32_t>* pixels) {
    const int vs = Shader(false, kVertexProgram), ps = Shader(true, kTexturedPixels);
    ASSERT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(4, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.0f);
    CDspRenderStateDX9::Get()->SetTexture(0, texture);
    CDspRenderStateDX9::Get()->SetFilter(0, 1);
    CDspRenderStateDX9::Get()->SetAddressMode(0, 1);
    DrawQuad(view, vs, ps);
    view->End(nullptr, true);
    EXPECT_TRUE(display->EndFrame());
    view->Release();
    *pixels = ReadBack();
  }

  CDspMainDX9* display = nullptr;
};

bool Near(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
    if (std::abs(a - e) > tolerance) return false;
  }
  return true;
}

TEST_F(GLFaceTest, TexturedQuadKeepsTheTextureUpright) {
  CDspStdTexture texture(2, 2, 0, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(texture.Lock(&lock, false));
  const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // top row red, green
  for (int y = 0; y < 2; ++y) std::memcpy(lock.bits + size_t(y) * lock.pitch, &texels[y * 2], 8);
  texture.Unlock();
  std::vector<uint32_t> pixels;
  DrawTextured(&texture, &pixels);
  ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
  const struct {
    int x, y;
    uint32_t color;
  } probes[] = {{4, 4, 0xFF0000}, {27, 4, 0x00FF00}, {4, 27, 0x0000FF}, {27, 27, 0xFFFFFF}};
  for (const auto& p : probes)
    EXPECT_TRUE(Near(pixels[size_t(p.y) * kSize + p.x], p.color, 2))
        << p.x << "," << p.y << " is " << std::hex << pixels[size_t(p.y) * kSize + p.x];
}

TEST_F(GLFaceTest, BlendedQuadMixesWithTheClearColour) {
  const int vs = Shader(false, kVertexProgram), ps = Shader(true, kConstantPixels);
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(4, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF0000FF);
  CDspRenderStateDX9::Get()->SetBlendMode(5, 0, 0.0f);
  const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
  CDspRenderStateDX9::Get()->SetPixelConstants(red, 0, 1);
  DrawQuad(view, vs, ps);
  view->End(nullptr, true);
  EXPECT_TRUE(display->EndFrame());
  view->Release();
  const std::vector<uint32_t> pixels = ReadBack();
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(Near(pixels[size_t(16) * kSize + 16], 0x800080, 3))
      << std::hex << pixels[size_t(16) * kSize + 16];
  EXPECT_TRUE(Near(pixels[0], 0x800080, 3)) << std::hex << pixels[0];
}

TEST_F(GLFaceTest, CompressedAndPlainTexturesSampleTheSameColours) {
  // Two 4x4 blocks side by side: pure red and pure blue in 565, exact in both formats.
  DdsWriter::Header dxt;
  dxt.width = 8;
  dxt.height = 4;
  dxt.fourCC = DdsWriter::FourCC("DXT1");
  std::vector<uint8_t> blocks;
  DdsWriter::SolidDxt1(blocks, 0xF800);
  DdsWriter::SolidDxt1(blocks, 0x001F);
  const std::string dxtFile = DdsWriter::Build(dxt, blocks);
  DdsWriter::Header plain;
  plain.width = 8;
  plain.height = 4;
  std::vector<uint8_t> texels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t c = x < 4 ? 0xFFFF0000u : 0xFF0000FFu;
      texels.insert(texels.end(), reinterpret_cast<const uint8_t*>(&c),
                    reinterpret_cast<const uint8_t*>(&c) + 4);
    }
  const std::string plainFile = DdsWriter::Build(plain, texels);
  std::vector<uint32_t> results[2];
  const std::string* files[2] = {&dxtFile, &plainFile};
  for (int i = 0; i < 2; ++i) {
    CBaseMemoryStreamIn stream(files[i]->data(), uint32_t(files[i]->size()), false, false);
    CDspStdTexture texture(stream, 0, 0, 26, false, uint32_t(files[i]->size()));
    ASSERT_FALSE(texture.HasFailed());
    DrawTextured(&texture, &results[i]);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  for (size_t i = 0; i < results[0].size(); ++i)
    ASSERT_TRUE(Near(results[0][i], results[1][i], 2))
        << i << ": " << std::hex << results[0][i] << " vs " << results[1][i];
  EXPECT_TRUE(Near(results[0][size_t(16) * kSize + 4], 0xFF0000, 2));
  EXPECT_TRUE(Near(results[0][size_t(16) * kSize + 28], 0x0000FF, 2));
}

TEST_F(GLFaceTest, RenderTargetsKeepRowsTopDown) {
  CDspRendertargetTexture target(kSize, kSize, 0, false, false);
  ASSERT_FALSE(target.HasFailed());
  const int vs = Shader(false, kVertexProgram), red = Shader(true, kConstantPixels);
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(4, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  CDspTextures::Get()->SetRenderTarget(target.GetHandle(), 0);
  display->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // A quad over the top half of the target only.
  const Vertex quad[4] = {
      {-1, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 0}, {-1, 0, 0.5f, 1, 0, 1}, {1, 0, 0.5f, 1, 1, 1}};
  CDspBuffer* buffers = CDspBuffer::Get();
  int vb = -1, declaration = -1;
  ASSERT_TRUE(buffers->CreateVertexBuffer(sizeof(quad), 0, sizeof(Vertex), &vb));
  void* data = nullptr;
  ASSERT_TRUE(buffers->LockVertexBuffer(vb, &data, 0, 0, false));
  std::memcpy(data, quad, sizeof(quad));
  buffers->UnlockVertexBuffer(vb);
  const uint32_t format = DspVertexFormat::kXYZW | DspVertexFormat::kTex1;
  ASSERT_TRUE(display->GetVertexDeclarationForFormat(format, format, &declaration));
  view->SetVertexBuffer(0, vb, 0, 0);
  view->SetVertexDeclaration(declaration);
  CDspVertexStateDX9::Get()->SetShader(vs);
  CDspRenderStateDX9::Get()->SetPixelShader(red);
  CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.0f);
  CDspRenderStateDX9::Get()->SetCullMode(0);
  CDspRenderStateDX9::Get()->SetDepthMode(0);
  const float color[4] = {1, 0, 0, 1};
  CDspRenderStateDX9::Get()->SetPixelConstants(color, 0, 1);
  view->Draw(2, 0, 1);
  view->End(nullptr, true);
  display->EndFrame();
  view->Release();
  buffers->ReleaseVertexBuffer(vb);
  // Read the target back through a system-memory copy.
  int copy = -1;
  ASSERT_TRUE(CDspTextures::Get()->Create(0, kSize, kSize, 0x04, &copy, 0, 1));
  ASSERT_TRUE(CDspTextures::Get()->Copy(target.GetHandle(), copy, 0, 0, 0));
  CDspTextureLock lock;
  ASSERT_TRUE(CDspTextures::Get()->Lock(copy, &lock, true));
  uint32_t top, bottom;
  std::memcpy(&top, lock.bits + size_t(4) * lock.pitch + 16 * 4, 4);
  std::memcpy(&bottom, lock.bits + size_t(27) * lock.pitch + 16 * 4, 4);
  CDspTextures::Get()->Unlock(copy);
  CDspTextures::Get()->Release(copy);
  EXPECT_TRUE(Near(top, 0xFF0000, 2)) << std::hex << top;
  EXPECT_TRUE(Near(bottom, 0x000000, 2)) << std::hex << bottom;
  // Sampled onto the screen, the red half stays on top.
  std::vector<uint32_t> pixels;
  DrawTextured(&target, &pixels);
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(Near(pixels[size_t(4) * kSize + 16], 0xFF0000, 2))
      << std::hex << pixels[size_t(4) * kSize + 16];
  EXPECT_TRUE(Near(pixels[size_t(27) * kSize + 16], 0x000000, 2))
      << std::hex << pixels[size_t(27) * kSize + 16];
}

}  // namespace
