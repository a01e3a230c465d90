// What the GL pictures of the effects library share: a folder of effect files and pictures made by the test,
// the GL face with a camera looking at the effects from kDepth, effects played from their element lines,
// and a frame drawn over black through the render list and saved to test-output/ as an opaque PNG.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/CDspViewParameters.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectElementRenderNode.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/tests/gcx/EftDrawNodes.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace eft_gl {

constexpr int kWidth = 160, kHeight = 120;
constexpr float kDepth = 10.0f;  // every effect stands this far in front of the camera

// An uncompressed 32-bit picture, rows from the bottom as the format keeps them; pixel(x, y) counts y from
// the top and gives 0xAARRGGBB.
template <typename Pixel>
std::string Tga(int width, int height, Pixel pixel) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = char(width & 255), bytes[13] = char(width >> 8);
  bytes[14] = char(height & 255), bytes[15] = char(height >> 8);
  bytes[16] = 32;
  bytes[17] = 8;
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      bytes += {char(p & 255), char((p >> 8) & 255), char((p >> 16) & 255), char(p >> 24)};
    }
  return bytes;
}

// A reference colour of channels 0..1 as 0xRRGGBB.
inline uint32_t Rgb(float r, float g, float b) {
  const auto c = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

// Which pixel a world point lands on, by the view's own matrices.
struct Pixel {
  float x, y;
};
inline Pixel Project(const CDspViewParameters& view, const CMatVector3& p) {
  const CMatMatrix44& m = view.viewProjection;
  float clip[4];
  for (int c = 0; c < 4; ++c) clip[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
  return {(clip[0] / clip[3] + 1.0f) * 0.5f * kWidth, (1.0f - clip[1] / clip[3]) * 0.5f * kHeight};
}

class EftGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    home = std::filesystem::current_path();
    char pattern[] = "/tmp/eft_gl_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    std::filesystem::current_path(folder);
    // The effect files name ".dds" atlases; the folder holds them as TGA, as the sample's data does.
    std::ofstream("white.tga", std::ios::binary) << Tga(16, 16, [](int, int) { return 0xFFFFFFFFu; });
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, -kDepth}, {0, 0, 0}, {0, 1, 0});
    view->SetNearFar(1.0f, 100.0f);
    view->SetCamera(camera, 1.0f);
    CEftManager::Create(false, 10.0f);
    ASSERT_NE(CEftManager::Get(), nullptr);
  }
  void TearDown() override {
    nodes.clear();
    templates.clear();
    CEftManager::Destroy();
    if (view) view->Release();
    StopDisplayOnGLFace();
    if (!folder.empty()) {
      std::filesystem::current_path(home);
      std::filesystem::remove_all(folder);
    }
  }

  // The effect of the elements' lines, started at the place given.
  CScnEffectNode* Play(const std::string& elements, const CMatVector3& at) {
    const std::string name = "effect" + std::to_string(templates.size()) + ".eff";
    CFmtEffectFile file;
    std::string error;
    EXPECT_TRUE(CFmtEffectWriter::Parse("version 8\nduration 2\nscale 1\n" + elements, file, error)) << error;
    std::ofstream(name, std::ios::binary) << CFmtEffectWriter::Write(file);
    CEftEffectTemplate* made = CEftManager::Get()->LoadEffectTemplate(name.c_str());
    EXPECT_NE(made, nullptr);
    if (!made) return nullptr;
    templates.emplace_back(made);
    for (CEftEffectElementRenderTemplate* render : made->GetRenderTemplates()) {
      EXPECT_NE(render->GetLibraryTemplate()->GetRenderSetup()->vertexShader, -1);
      EXPECT_NE(render->GetLibraryTemplate()->GetRenderSetup()->pixelShader, -1);
    }
    CMatMatrix43 transform;
    transform.translation = at;
    nodes.push_back(std::make_unique<CScnEffectNode>(made, transform));
    nodes.back()->GetEffect()->GetEffect()->Start(true, 0.0f);
    return nodes.back().get();
  }

  // The render data of an effect's element.
  static const GcxRenderData& Data(CScnEffectNode* node, size_t element = 0) {
    auto* render =
        dynamic_cast<CEftEffectElementRenderNode*>(node->GetEffect()->GetElementNodes().at(element));
    return *render->GetRenderElement()->GetRenderData();
  }

  // Steps every effect by the seconds, then draws them over black; the pixels of the saved picture.
  std::vector<uint32_t> Draw(float seconds) {
    CEftManager* bridge = CEftManager::Get();
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    EXPECT_TRUE(bridge->BeginFrame(view->GetParameters()));
    for (auto& node : nodes) node->Update(1.0f / 30);  // the bridge's first step runs 0 seconds
    for (auto& node : nodes) node->Update(seconds);
    camera = view->GetParameters();
    std::vector<CScnEffectNode*> drawn;
    for (auto& node : nodes) drawn.push_back(node.get());
    EXPECT_TRUE(DrawEffectNodes(*view, drawn));
    bridge->EndFrame();
    std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
    view->End(nullptr, true);
    EXPECT_EQ(pixels.size(), size_t(kWidth * kHeight));
    std::vector<uint32_t> opaque(pixels);
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    // The picture goes below the tests' folder, not the effects' passing one.
    std::filesystem::current_path(home);
    EXPECT_TRUE(SaveTestPNG(TestPicturePath(), kWidth, kHeight, opaque));
    std::filesystem::current_path(folder);
    return pixels;
  }

  // The camera the picture was drawn with.
  const CDspViewParameters& Camera() const { return camera; }

  std::filesystem::path home;
  std::string folder;
  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  CDspViewParameters camera;
  std::vector<std::unique_ptr<CEftEffectTemplate>> templates;
  std::vector<std::unique_ptr<CScnEffectNode>> nodes;
};

}  // namespace eft_gl
