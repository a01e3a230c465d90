// The game's side of the effects library over OpenGL, for the conversion tests: a compatibility-profile
// context of its own (through SDL2) that loads ARB programs and compiles and links GLSL pairs, and draws
// one quad into 8 x 8 pixels. Buffers are counted only; no texture file is found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/Gcx.h"

namespace glowcraft {

class CGcxGLTestLayer : public GcxSystemLayer {
 public:
  static constexpr int kSize = 8;

  CGcxGLTestLayer() = default;
  CGcxGLTestLayer(const CGcxGLTestLayer&) = delete;
  CGcxGLTestLayer& operator=(const CGcxGLTestLayer&) = delete;
  ~CGcxGLTestLayer() override;

  // Opens a hidden window with a compatibility-profile context that offers ARB vertex and fragment
  // programs and GLSL; false (and every program refused) when there is none.
  bool Open();
  bool IsOpen() const { return m_window != nullptr; }
  // How many program texts reached the layer, and how many of them loaded or compiled.
  int GetCreateCalls() const { return m_createCalls; }
  int GetCreated() const { return m_created; }
  // Why the last program did not load or link, or why Open failed.
  const std::string& GetError() const { return m_error; }

  int32_t CreateVertexBuffer(int32_t, const GcxVertexElement*, int32_t, bool) override { return m_buffers++; }
  void ReleaseVertexBuffer(int32_t) override {}
  void UpdateVertexBuffer(int32_t, const void*, int32_t) override {}
  int32_t CreateIndexBuffer(int32_t, bool) override { return m_buffers++; }
  void ReleaseIndexBuffer(int32_t) override {}
  void UpdateIndexBuffer(int32_t, const uint16_t*, uint16_t) override {}
  // ARB program text ("!!ARBvp1.0", "!!ARBfp1.0") or GLSL source; -1 when it does not load or compile.
  int32_t CreateVertexShader(uint16_t shaderModel, const char* text, int32_t length) override;
  void ReleaseVertexShader(int32_t handle) override { Release(handle); }
  int32_t CreatePixelShader(uint16_t shaderModel, const char* text, int32_t length) override;
  void ReleasePixelShader(int32_t handle) override { Release(handle); }
  int32_t LoadTexture(const char*, int32_t) override { return -1; }
  void ReleaseTexture(int32_t) override {}

  // What a draw reads: constants by register (ARB environment parameters of the vertex program, local
  // parameters of the fragment program, or the GLSL arrays), the colour of every corner, and a 2 x 2 texture
  // on unit 0 (0xAARRGGBB, top row first) when texels is not empty.
  struct Inputs {
    std::vector<std::pair<int, std::array<float, 4>>> vertexConstants, pixelConstants;
    std::array<float, 4> color = {1, 1, 1, 1};
    std::vector<uint32_t> texels;
  };
  // Draws one quad over the whole picture with the two programs (both ARB or both GLSL); pixels get
  // 0xAARRGGBB top row first. False with GetError() when the pair cannot draw.
  bool Draw(int32_t vertexShader, int32_t pixelShader, const Inputs& inputs, std::vector<uint32_t>& pixels);

 private:
  struct Program {
    bool used = false;
    bool vertex = false;
    bool arb = false;
    unsigned id = 0;
  };
  int32_t Create(bool vertex, const char* text, int32_t length);
  void Release(int32_t handle);
  const Program* Find(int32_t handle) const;

  void* m_window = nullptr;
  void* m_context = nullptr;
  unsigned m_framebuffer = 0, m_colour = 0, m_texture = 0;
  std::vector<Program> m_programs;
  std::string m_error;
  int32_t m_buffers = 1;
  int m_createCalls = 0, m_created = 0;
};

}  // namespace glowcraft
