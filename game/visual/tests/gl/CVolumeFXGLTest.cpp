// The volume effects drawn on the GL face through the render list's blended pass, checked at chosen
// pixels against the formulas: a colour volume's slices over a white wall, a quad inside a fog box, the
// texture kind's mapping and a view-facing stack. The pictures are saved.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CScnList.h"
#include "game/visual/volumefx/CDefaultMaterialFactory.h"
#include "game/visual/volumefx/CMaterial.h"
#include "game/visual/volumefx/CScene.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/visualwriter/CFmtVolumeFXWriter.h"

namespace volumefx_gl {

constexpr int kWidth = 64, kHeight = 64;

// The colour of (r, g, b) in 0..1 as 0xRRGGBB, rounded.
uint32_t Rgb(float r, float g, float b) {
  auto c = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

class volumefx_gl : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    // From (0, 0, -20) along +z; no ordinary fog.
    Camera({0, 0, -20}, {0, 0, 0});
  }
  void TearDown() override {
    scene.reset();
    if (view) view->Release();
    StopDisplayOnGLFace();
  }
  void Camera(const CMatVector3& eye, const CMatVector3& at) {
    CMatMatrix43 camera;
    camera.SetLookAt(at, eye, {0, 1, 0});
    view->SetNearFar(1.0f, 200.0f);
    view->SetCamera(camera, 1.2f);
    view->ClearFog();
  }
  static CFmtVolumeFXTemplate Colour(const std::string& name, uint8_t kind, uint16_t slices,
                                     const CMatVector3& c, float opacity) {
    CFmtVolumeFXTemplate t;
    t.name = name;
    t.typeCode = 0x434D;
    t.kind = kind;
    t.slices = slices;
    t.vectors = {{c.x, c.y, c.z}};
    t.scalars = {opacity};
    return t;
  }
  static CFmtVolumeFXInstance Box(const std::string& templ, uint32_t id, const CMatVector3& at,
                                  const CMatVector3& size) {
    CFmtVolumeFXInstance i;
    i.templateName = templ;
    i.id = id;
    i.name = templ;
    i.translation[0] = at.x, i.translation[1] = at.y, i.translation[2] = at.z;
    i.size[0] = size.x, i.size[1] = size.y, i.size[2] = size.z;
    return i;
  }
  // A white wall far behind everything: one opaque slice.
  static void AddWall(CFmtVolumeFXSection& s) {
    s.templates.push_back(Colour("wall", 2, 1, {1, 1, 1}, 1e6f));
    s.instances.push_back(Box("wall", 100, {-60, -60, 60}, {120, 120, 1}));
  }
  // Reads the section, collects it and draws the blended pass (the one pass a volume draws in where no
  // water plane lies below it); the pixels.
  std::vector<uint32_t> Draw(const CFmtVolumeFXSection& section) {
    scene = std::make_unique<Visual::VolumeFX::CScene>(&factory);
    const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(section);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    EXPECT_TRUE(scene->Read(in, 0));
    CScnList list(64);
    list.SetContext(context);
    list.BeginFrame(*view, 0, 0);
    scene->AddToRenderList(nullptr, list);
    list.EndCollect();
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    view->SetPass(7, true);
    list.RenderPass(*view);
    return FinishTestPicture(display, view, kWidth, kHeight);
  }

  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  Visual::VolumeFX::CDefaultMaterialFactory factory;
  CDspContext context;
  std::unique_ptr<Visual::VolumeFX::CScene> scene;
};

}  // namespace volumefx_gl

using namespace volumefx_gl;

TEST_F(volumefx_gl, FourRedSlicesOverWhiteLetThroughNineTenths) {
  // 0.1 per metre through 10 m in 4 slices across z: 0.9 of the white, 0.1 of the red.
  CFmtVolumeFXSection s;
  AddWall(s);
  s.templates.push_back(Colour("red", 2, 4, {1, 0, 0}, 0.1f));
  s.instances.push_back(Box("red", 1, {-5, -5, 0}, {10, 10, 10}));
  const std::vector<uint32_t> p = Draw(s);
  EXPECT_TRUE(PixelNear(p, kWidth, kWidth / 2, kHeight / 2, 0xFFE6E6, 3));
  // Beside the volume the wall shows plain white.
  EXPECT_TRUE(PixelNear(p, kWidth, 2, 2, 0xFFFFFF, 3));
}

TEST_F(volumefx_gl, AQuadInsideAFogBoxTakesTheFogByItsDepth) {
  // A blue fog box ("Distance" 1, "Scale" 1) from z 0 to 10; green quads in it at depth 2 (left) and
  // 1.5 (right).
  CFmtVolumeFXSection s;
  CFmtVolumeFXTemplate fog;
  fog.name = "fog";
  fog.typeCode = 0x5646;
  fog.kind = 0;
  fog.slices = 1;
  fog.vectors = {{0, 0, 1}};
  fog.scalars = {1, 1};
  s.templates.push_back(fog);
  s.templates.push_back(Colour("green", 2, 1, {0, 1, 0}, 1e6f));
  s.instances.push_back(Box("fog", 1, {-10, -10, 0}, {20, 20, 10}));
  s.instances.push_back(Box("green", 2, {-6, -3, 2}, {5.5f, 6, 1}));
  s.instances.push_back(Box("green", 3, {0.5f, -3, 1.5f}, {5.5f, 6, 1}));
  const std::vector<uint32_t> p = Draw(s);
  // Through the middle of each quad: columns at world x -3.25 and 3.25.
  const CMatVector4 left = CMatVector4(-3.25f, 0, 2, 1), right = CMatVector4(3.25f, 0, 1.5f, 1);
  const float(&m)[4][4] = view->GetParameters().viewProjection.m;
  auto column = [&](const CMatVector4& w) {
    float c[4];
    for (int i = 0; i < 4; ++i) c[i] = w.x * m[0][i] + w.y * m[1][i] + w.z * m[2][i] + w.w * m[3][i];
    return int((c[0] / c[3] + 1) * 0.5f * kWidth);
  };
  EXPECT_TRUE(PixelNear(p, kWidth, column(left), kHeight / 2, 0x0000FF, 3));
  EXPECT_TRUE(PixelNear(p, kWidth, column(right), kHeight / 2, Rgb(0, 0.5f, 0.5f), 3));
}

TEST_F(volumefx_gl, TheTextureKindShowsEachQuadrantWhereItsDirectionsPutIt) {
  // A quadrant texture: red, green over blue, white (rows from the top), mapped with U = (4, 0, 0) and
  // V = (0, 4, 0) onto a box from (0, 0) to (4, 4): the first row at world y 0.
  const std::string name = std::string("volumefx_gl_quadrants.tga");
  ImageBuild::Image image;
  std::string error;
  // 8 x 8 texels, each quadrant one block of the compressed format, so that it keeps its colour.
  ASSERT_TRUE(
      ImageBuild::Parse("size 8 8\nrect 0 0 4 4 255 0 0 255\nrect 4 0 8 4 0 255 0 255\n"
                        "rect 0 4 4 8 0 0 255 255\nrect 4 4 8 8 255 255 255 255\n",
                        &image, &error))
      << error;
  const std::vector<uint8_t> tga = ImageBuild::WriteTga(image);
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  Camera({2, 2, -20}, {2, 2, 0});
  CFmtVolumeFXSection s;
  CFmtVolumeFXTemplate t;
  t.name = "tex";
  t.typeCode = 0x5432;
  t.kind = 2;
  t.slices = 1;
  // Colour (1, 1, 1), no depth shift, no movement or waves; "Opacity" 5 through 1 m: slice alpha 0.5.
  t.vectors = {{1, 1, 1}, {4, 0, 0}, {0, 4, 0}, {4, 0, 0}, {0, 4, 0}};
  t.vectors.resize(13, {0, 0, 0});
  t.scalars = {5.0f, 0.0f, 1.0f, 0, 0, 0, 0};
  t.textures = {name, name};
  s.templates.push_back(t);
  s.instances.push_back(Box("tex", 1, {0, 0, 0}, {4, 4, 1}));
  const float a = Visual::VolumeFX::CMaterial::TextureSliceAlpha(5.0f, 1.0f, 1);
  ASSERT_NEAR(a, 0.5f, 1e-6f);
  const std::vector<uint32_t> p = Draw(s);
  std::filesystem::remove(name);
  const float(&m)[4][4] = view->GetParameters().viewProjection.m;
  auto at = [&](float x, float y, uint32_t colour) {
    float c[4];
    for (int i = 0; i < 4; ++i) c[i] = x * m[0][i] + y * m[1][i] + m[3][i];
    const int px = int((c[0] / c[3] + 1) * 0.5f * kWidth), py = int((1 - c[1] / c[3]) * 0.5f * kHeight);
    return PixelNear(p, kWidth, px, py, colour, 3);
  };
  EXPECT_TRUE(at(1, 1, Rgb(a, 0, 0)));  // u 0.25, v 0.25: the top-left texel
  EXPECT_TRUE(at(3, 1, Rgb(0, a, 0)));  // u 0.75, v 0.25
  EXPECT_TRUE(at(1, 3, Rgb(0, 0, a)));  // u 0.25, v 0.75
  EXPECT_TRUE(at(3, 3, Rgb(a, a, a)));  // u 0.75, v 0.75
}

TEST_F(volumefx_gl, AViewFacingStackComposesItsSlicesOverTheThickness) {
  // Seen along z, the nearest corner rule gives |g| = 10 for a box 4 x 4 x 10: 4 slices of the colour
  // kind's alpha for 10 m.
  CFmtVolumeFXSection s;
  AddWall(s);
  s.templates.push_back(Colour("facing", 3, 4, {1, 0, 0}, 0.1f));
  s.instances.push_back(Box("facing", 1, {-2, -2, 0}, {4, 4, 10}));
  const std::vector<uint32_t> p = Draw(s);
  ASSERT_FLOAT_EQ(scene->FindTemplate("facing")->GetLastThickness(), 10.0f);
  const float alpha = Visual::VolumeFX::CMaterial::ColorSliceAlpha(0.1f, 10.0f, 4);
  const float through = std::pow(1.0f - alpha, 4.0f);
  EXPECT_TRUE(PixelNear(p, kWidth, kWidth / 2, kHeight / 2, Rgb(1, through, through), 3));
}
