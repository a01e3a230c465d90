// Small scenes drawn through views, shared by the recording-device tests (which check the order of
// targets, depth surfaces, viewports, clears and draws) and the GL pictures (which check the pixels).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "platform/d3d9/D3D9ShaderContainer.h"

namespace view_scene {

struct Vertex {
  float x, y, z, w;
  float u, v;
};

// Positions as given (clip space), texture coordinates from the top-left corner.
inline const char* kPlainVertices =
    "layout(location = 0) in vec4 aPosition;\n"
    "layout(location = 8) in vec2 aUV;\n"
    "out vec2 uv;\n"
    "void main() { gl_Position = aPosition; uv = aUV; }\n";
// World positions through the view-projection of c3..c6.
inline const char* kCameraVertices =
    "layout(location = 0) in vec4 aPosition;\n"
    "layout(location = 8) in vec2 aUV;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  gl_Position = vec4(dot(aPosition, vc[3]), dot(aPosition, vc[4]), dot(aPosition, vc[5]),\n"
    "                     dot(aPosition, vc[6]));\n"
    "  uv = aUV;\n"
    "}\n";
inline const char* kConstantPixels = "in vec2 uv;\nvoid main() { oC0 = pc[0]; }\n";
inline const char* kTexturedPixels =
    "in vec2 uv;\nuniform sampler2D s0;\nvoid main() { oC0 = texture(s0, uv); }\n";

class Painter {
 public:
  explicit Painter(CDspMainDX9* display) : m_display(display) {}

  int Shader(bool pixel, const char* text) {
    const std::vector<uint32_t> tokens = D3D9Shader::Build(pixel, 0x300, text);
    int handle = -1;
    const uint32_t bytes = uint32_t(tokens.size() * 4);
    EXPECT_TRUE(pixel ? m_display->CreatePixelShader(tokens.data(), bytes, &handle)
                      : m_display->CreateVertexShader(tokens.data(), bytes, &handle));
    return handle;
  }

  // A quad from top left to bottom right in clip space (a strip of two triangles, wound clockwise).
  static void Rectangle(Vertex out[4], float left, float top, float right, float bottom, float z = 0.5f) {
    out[0] = {left, top, z, 1, 0, 0};
    out[1] = {right, top, z, 1, 1, 0};
    out[2] = {left, bottom, z, 1, 0, 1};
    out[3] = {right, bottom, z, 1, 1, 1};
  }

  // Draws the quad with the shaders and the states in force (nothing else is set).
  void Quad(CDspView* view, const Vertex quad[4], int vertexShader, int pixelShader) {
    CDspBuffer* buffers = CDspBuffer::Get();
    int vb = -1;
    ASSERT_TRUE(buffers->CreateVertexBuffer(sizeof(Vertex) * 4, 0, sizeof(Vertex), &vb));
    void* data = nullptr;
    ASSERT_TRUE(buffers->LockVertexBuffer(vb, &data, 0, 0, false));
    std::memcpy(data, quad, sizeof(Vertex) * 4);
    buffers->UnlockVertexBuffer(vb);
    int declaration = -1;
    const uint32_t format = DspVertexFormat::kXYZW | DspVertexFormat::kTex1;
    ASSERT_TRUE(m_display->GetVertexDeclarationForFormat(format, format, &declaration));
    view->SetVertexBuffer(0, vb, 0, 0);
    view->SetVertexDeclaration(declaration);
    CDspVertexStateDX9::Get()->SetShader(vertexShader);
    CDspRenderStateDX9::Get()->SetPixelShader(pixelShader);
    view->Draw(2, 0, 1);
    view->ClearStreams();
    buffers->ReleaseVertexBuffer(vb);
  }

  void Color(float r, float g, float b, float a = 1.0f) {
    const float c[4] = {r, g, b, a};
    CDspRenderStateDX9::Get()->SetPixelConstants(c, 0, 1);
  }

  // A 64 x 64 texture view with its own depth surface: blue, with a red upper half; then the screen
  // view shows it over its whole area on black.
  void TextureViewScene(CDspTexture* target, CDspView** screenOut) {
    const int plain = Shader(false, kPlainVertices), constant = Shader(true, kConstantPixels),
              textured = Shader(true, kTexturedPixels);
    CDspView* view = m_display->CreateTextureView(target, CDspView::kOwnDepth, nullptr, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF0000FF);
    Vertex quad[4];
    Rectangle(quad, -1, 1, 1, 0);
    Color(1, 0, 0);
    Quad(view, quad, plain, constant);
    view->End(nullptr, true);
    view->Release();

    CDspView* screen = m_display->CreateScreenView(0, 1);
    ASSERT_TRUE(screen->Begin(1, true, true));
    screen->Clear(3, 0xFF000000);
    CDspRenderStateDX9::Get()->SetTexture(0, target);
    CDspRenderStateDX9::Get()->SetFilter(0, 1);
    CDspRenderStateDX9::Get()->SetAddressMode(0, 1);
    Rectangle(quad, -1, 1, 1, -1);
    Quad(screen, quad, plain, textured);
    *screenOut = screen;  // still active: the caller reads or saves it, then ends it
  }

 private:
  CDspMainDX9* m_display;
};

}  // namespace view_scene
