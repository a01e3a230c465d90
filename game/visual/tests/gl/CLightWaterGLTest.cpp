// The level's light and water on the GL face: a light-map page decoded by the workers into its DXT5 texture,
// drawn over the screen (the colour shows the page's colour scaled to full brightness, the alpha its
// brightness, its top row on top); the harbour's night lamp lighting a floor inside its cone only; and the
// harbour's water drawn by its water scene, which leaves out an instance outside the main camera. The
// pictures are saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseThread.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/tests/MtlTestSupport.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/CHeightfield.h"
#include "game/visual/CLightMaps.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CPgfCodec.h"
#include "game/visual/CWaterScene.h"
#include "game/visual/CWaterTemplates.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/visualwriter/CFmtLightSceneWriter.h"
#include "tools/visualwriter/CVisualLevelBuild.h"

namespace visual_gl {

constexpr int kWidth = 96, kHeight = 64;
const char* kLightVertices =
    "layout(location = 0) in vec4 aPosition;\nlayout(location = 8) in vec2 aUV;\nout vec2 uv;\n"
    "void main() { gl_Position = aPosition; uv = aUV; }\n";
const char* kLightColour =
    "in vec2 uv;\nuniform sampler2D s0;\nvoid main() { oC0 = vec4(texture(s0, uv).rgb, 1.0); }\n";
const char* kLightAlpha =
    "in vec2 uv;\nuniform sampler2D s0;\nvoid main() { oC0 = vec4(texture(s0, uv).aaa, 1.0); }\n";

// The harbour's visual section as the sample build makes it, with extra description lines appended.
std::vector<uint8_t> HarbourVisual(const std::string& extra = "") {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/sample/levels/harbour/harbour_visual.txt");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(text.str().empty());
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(BuildVisualLevel(text.str() + extra, bytes, error)) << error;
  return bytes;
}

// Where world points land in a view's picture, and which point of a level plane a pixel shows.
class PictureMapping {
 public:
  explicit PictureMapping(const CDspViewFrustum& frustum) : m_matrix(frustum.matrix) {}
  // Pixel coordinates: the centre of pixel (i, j) lies on (i, j), as the display's pictures keep it.
  void ToPixel(const CMatVector3& p, float& x, float& y) const {
    const CMatVector4 c = m_matrix.TransformPoint(p);
    x = (c.x / c.w + 1.0f) * 0.5f * float(kWidth);
    y = (1.0f - c.y / c.w) * 0.5f * float(kHeight);
  }
  // The point of the plane y = height seen at pixel (x, y): a camera straight above makes the plane's
  // picture an affine map of x and z.
  CMatVector3 OnPlane(int x, int y, float height) const {
    float x0, y0, xx, xy, zx, zy;
    ToPixel({0, height, 0}, x0, y0);
    ToPixel({1, height, 0}, xx, xy);
    ToPixel({0, height, 1}, zx, zy);
    const float a = xx - x0, b = zx - x0, c = xy - y0, d = zy - y0, det = a * d - b * c;
    const float u = float(x) - x0, v = float(y) - y0;
    return CMatVector3((d * u - b * v) / det, height, (a * v - c * u) / det);
  }
  void PixelOf(const CMatVector3& p, int& x, int& y) const {
    float fx, fy;
    ToPixel(p, fx, fy);
    x = int(std::lround(fx));
    y = int(std::lround(fy));
  }

 private:
  CMatMatrix44 m_matrix;
};

// A level-space quad of one material, lit by the list's lights.
class FloorNode : public CScnNode {
 public:
  FloorNode(CDspMaterial* material, CDspMesh* mesh, const CMatBox& box)
      : m_material(material), m_mesh(mesh), m_box(box) {
    m_flags |= kScnNodeDrawable;
    RefreshBounds();
  }
  void UpdateBounds() override { m_localBox = m_box; }
  void AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) override {
    list.AddRenderItem(m_material, record, m_mesh, nullptr, nullptr);
  }

 private:
  CDspMaterial* m_material;
  CDspMesh* m_mesh;
  CMatBox m_box;
};

class VisualLightWaterGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    maps.reset();
    textures.reset();
    StopDisplayOnGLFace();
  }
  // A camera straight above target at height above it, north (-z) at the picture's top.
  static CMatMatrix43 CameraAbove(const CMatVector3& target, float height) {
    CMatMatrix43 camera;
    camera.SetLookAt(target, target + CMatVector3(0, height, 0), {0, 0, -1});
    return camera;
  }
  // Draws the list's passes into the begun view; the picture's pixels, saved.
  std::vector<uint32_t> Render(CDspView* view, CScnList& list) {
    list.EndCollect();
    for (int pass = 1; pass <= 7; ++pass) {
      if (pass > 1) view->SetPass(pass, true);
      list.RenderPass(*view);
    }
    EXPECT_TRUE(SaveTestPicture(view));
    std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
    view->End(nullptr, true);
    EXPECT_EQ(pixels.size(), size_t(kWidth * kHeight));
    return pixels;
  }
  std::vector<uint32_t> Draw(CDspTexture* texture, const char* pixelProgram) {
    view_scene::Painter painter(display);
    const int vs = painter.Shader(false, kLightVertices), ps = painter.Shader(true, pixelProgram);
    std::vector<uint32_t> pixels;
    if (!display->BeginFrame()) return pixels;
    CDspView* view = display->CreateScreenView(4, 1);
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
    rs->SetBlendMode(0, 0, 0.0f);
    rs->SetCullMode(0);
    rs->SetDepthMode(0);
    rs->SetTexture(0, texture);
    rs->SetFilter(0, 0);
    rs->SetAddressMode(0, 1);
    view_scene::Vertex quad[4];
    view_scene::Painter::Rectangle(quad, -1, 1, 1, -1);
    painter.Quad(view, quad, vs, ps);
    EXPECT_TRUE(SaveTestPicture(view));
    pixels = ReadBackBufferPixels(display);
    view->End(nullptr, true);
    EXPECT_TRUE(display->EndFrame());
    view->Release();
    return pixels;
  }

  CDspMainDX9* display = nullptr;
  std::unique_ptr<CScnRenderTextures> textures;
  std::unique_ptr<Visual::CLightMaps> maps;
};

TEST_F(VisualLightWaterGLTest, APageShowsItsNormalisedColourAndItsBrightnessTopRowOnTop) {
  // 16 x 16: the top half blue 10, green 20, red 40; the bottom half blue 100, green 50, red 25.
  std::vector<uint8_t> pixels(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t top[4] = {10, 20, 40, 255}, bottom[4] = {100, 50, 25, 255};
      std::memcpy(&pixels[(size_t(y) * 16 + x) * 4], y < 8 ? top : bottom, 4);
    }
  CPgfCodec codec(false);
  ASSERT_TRUE(codec.Encode(pixels.data(), 0, 16, 16, 4, 0, true));
  CFmtLightMapPage page;
  page.id = 77;
  page.max[0] = page.max[1] = page.max[2] = 10.0f;
  page.image.assign(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightMapSet(4, {page});
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  maps = std::make_unique<Visual::CLightMaps>(in, 2);
  textures = std::make_unique<CScnRenderTextures>();
  maps->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
  for (int poll = 0; poll < 500 && !maps->IsDecoded(); ++poll) {
    maps->Update(CMatVector3(0, 0, 0), 100.0f, textures.get());
    CBaseThread::Sleep(10);
  }
  ASSERT_TRUE(maps->IsDecoded());
  CDspTexture* texture = textures->FindById(77);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture, maps->GetPages().at(77).texture.get());

  // Colours in 0xRRGGBB: (40, 20, 10) scaled by 255 / 40 is (255, 127, 63), (25, 50, 100) by 255 / 100 is
  // (63, 127, 255); each within a 565 step.
  const std::vector<uint32_t> colour = Draw(texture, kLightColour);
  ASSERT_EQ(colour.size(), size_t(kWidth * kHeight));
  const std::vector<uint32_t> alpha = Draw(texture, kLightAlpha);
  ASSERT_EQ(alpha.size(), size_t(kWidth * kHeight));
  const struct {
    int x, y;
    uint32_t colour, brightness;
  } probes[] = {{9, 6, 0xFF7F3F, 0x282828},
                {86, 26, 0xFF7F3F, 0x282828},
                {9, 38, 0x3F7FFF, 0x646464},
                {86, 58, 0x3F7FFF, 0x646464}};
  for (const auto& p : probes) {
    EXPECT_TRUE(PixelNear(colour, kWidth, p.x, p.y, p.colour, 8));
    EXPECT_TRUE(PixelNear(alpha, kWidth, p.x, p.y, p.brightness, 1));
  }
}

// The harbour's lamps read for the night (variant 1) and for the day (0) light a grey floor under the east
// quay lamp, seen from straight above, drawn with the single-colour material through the render list.
// Each probe against the light loop: diffuse x (ambient + 2 a s colour n.l), with the lamp's base values at
// time 0 (colour 0.9 0.8 0.6, range 40, cone 1.1, soft edge 0.7 rad), attenuation a = sat(2 (1 - d^2 / r^2))
// and the spot factor s = sat(1 - (cos(cone / 2) - u.(-l)) / (cos(cone / 2) - cos(cone / 2 + edge))). The
// probes sit under the lamp, across the cone's soft rim and outside it, where only the ambient light is.
TEST_F(VisualLightWaterGLTest, TheNightLampLightsTheFloorInsideItsConeOnly) {
  const std::vector<uint8_t> bytes = HarbourVisual();
  const float diffuse[3] = {0.5f, 0.4f, 0.3f}, ambient[3] = {0.1f, 0.1f, 0.1f};
  const std::vector<uint8_t> materialBytes =
      CMaterialStreamWriter(0xF8F0)
          .AddColor(kDspCodeDiffuse, diffuse[0], diffuse[1], diffuse[2])
          .AddColor(kDspCodeSpecular, 0, 0, 0)
          .Write();
  CBaseMemoryStreamIn materialStream(materialBytes.data(), uint32_t(materialBytes.size()), true, false);
  std::unique_ptr<CDspMaterial> material(CDspMaterial::Read(materialStream));
  ASSERT_NE(material, nullptr);
  // The quay under the east lamp (100, 12, 4), both windings, facing up.
  const float x0 = 40, x1 = 160, z0 = -50, z1 = 58;
  auto* vertices = new CDspStdVertices(4, 0);
  const float rows[4][8] = {{x0, 0, z0, 0, 1, 0, 0, 0},
                            {x1, 0, z0, 0, 1, 0, 1, 0},
                            {x0, 0, z1, 0, 1, 0, 0, 1},
                            {x1, 0, z1, 0, 1, 0, 1, 1}};
  void* data = nullptr;
  ASSERT_TRUE(vertices->Lock(&data));
  std::memcpy(data, rows, sizeof(rows));
  vertices->Unlock();
  mtl_test::QuadMesh quad(vertices, {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1}, 4);
  FloorNode floor(material.get(), &quad, CMatBox({x0, 0, z0}, {x1, 0, z1}));

  const CMatVector3 lamp(100, 12, 4);
  const float colour[3] = {0.9f, 0.8f, 0.6f}, range = 40.0f, half = 0.55f, edge = 0.7f;
  auto expected = [&](const CMatVector3& p, bool night) {
    const CMatVector3 d = lamp - p;
    const float dd = d.LengthSquared();
    const float a = std::clamp(2.0f * std::max(0.0f, 1.0f - dd / (range * range)), 0.0f, 1.0f);
    const CMatVector3 l = d.Normalized();
    const float k = 1.0f / (std::cos(half) - std::cos(half + edge));
    const float s = std::clamp(1.0f - (std::cos(half) - l.y) * k, 0.0f, 1.0f);  // u = (0, -1, 0)
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const float v =
          std::min(1.0f, diffuse[c] * (ambient[c] + (night ? 2.0f * a * s * colour[c] * l.y : 0.0f)));
      out = out << 8 | uint32_t(std::lround(v * 255.0f));
    }
    return out;
  };
  for (uint32_t variant : {0u, 1u}) {  // the night picture is the one saved
    SCOPED_TRACE(variant);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    Visual::CHeightfield heightfield(in);
    Visual::CLightScene lights(in, variant, 1);
    ASSERT_EQ(lights.GetLamps().size(), variant == 1 ? 3u : 0u);

    ASSERT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(0, 1);
    view->SetNearFar(1.0f, 200.0f);
    view->SetCamera(CameraAbove({100, 0, 4}, 60.0f), 2.0f);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    CDspContext context;
    context.SetColor(ambient, 0);
    context.SetColor(ambient, 1);
    CScnList list(16);
    list.SetContext(context);
    list.BeginFrame(*view, 0.0f, 0.0f);
    lights.AddLights(&view->GetFrustum(), list);
    ASSERT_TRUE(list.AddNode(&floor, nullptr));
    const PictureMapping mapping(view->GetFrustum());
    const std::vector<uint32_t> pixels = Render(view, list);
    ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
    // Under the lamp; 5 units out (inside the cone); 12, 20 and 30 out (across its soft rim); 38 out (outside
    // the cone though within the lamp's range: ambient light only).
    const CMatVector3 at[] = {{100, 0, 4},  {105, 0, 4},   {100, 0, -8}, {88, 0, 4},
                              {100, 0, 24}, {100, 0, -26}, {62, 0, 4}};
    for (const CMatVector3& p : at) {
      int x = 0, y = 0;
      mapping.PixelOf(p, x, y);
      ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << p.x << " " << p.z;
      const CMatVector3 shown = mapping.OnPlane(x, y, 0.0f);
      EXPECT_TRUE(PixelNear(pixels, kWidth, x, y, expected(shown, variant == 1), 4)) << p.x << " " << p.z;
    }
    view->Release();
    EXPECT_TRUE(display->EndFrame());
  }
  // The probes tell the cone from the rest: near full light at the foot, the ambient light alone 38 out.
  EXPECT_GT(expected({100, 0, 4}, true) >> 16, 200u);
  EXPECT_EQ(expected({62, 0, 4}, true), expected({62, 0, 4}, false));
}

// The harbour's water grid (12 x 4 cells of 25 units over the basin, its surface 1.5 below the quay) with a
// still, opaque template of id 1, and a second grid east of it, beyond the main camera the water scene is
// updated with but inside the wider view that draws: the basin shows the water's lit colour, colour x (sun +
// ambient), the second grid's place and the quay show the clear colour.
TEST_F(VisualLightWaterGLTest, TheHarbourWaterIsDrawnButNotAGridOutsideTheMainCamera) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("visual_gl_water_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "main.txt") << "1 'harbour' 'harbour.txt'\n";
  std::ofstream(folder / "harbour.txt") << "Wave 0 10 0 1 Wave 0 10 0 1 Wave 0 10 0 1 Wave 0 10 0 1\n"
                                           "Color 0.4 0.6 0.8 1 Color 0.4 0.6 0.8 1 Color 1 1 1 1\nSpecular "
                                           "0 1 1\nEnvironment 0.5 1\nFresnel 0 0 1\n";
  Visual::CWaterTemplates templates(folder.string() + "/", 50.0f);
  templates.Load("main.txt", nullptr);
  ASSERT_NE(templates.Find(1), nullptr);
  CDspMeshGrids grids(4096, 8);
  // The water block ends the description: one more grid of 4 x 4 cells, 100 units east of the basin.
  const std::vector<uint8_t> bytes = HarbourVisual("\ninstance 2 1 4 4 25 5 400 -1.5 0\n");
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  Visual::CHeightfield heightfield(in);
  Visual::CLightScene lights(in, 0, 1);
  Visual::CWaterScene water(&templates, &grids, in, 0);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(water.GetInstances().size(), 2u);
  const CMatBox basin = water.GetInstances().at(1)->GetWorldBox();
  const CMatBox east = water.GetInstances().at(2)->GetWorldBox();
  ASSERT_LT(basin.max.x, east.min.x);

  // The main camera sees the basin alone; the drawing view, higher up, both grids.
  const CMatVector3 basinCentre = basin.GetCenter();
  ASSERT_TRUE(display->BeginFrame());
  CDspView* mainCamera = display->CreateScreenView(0, 1);
  mainCamera->SetNearFar(1.0f, 1000.0f);
  mainCamera->SetCamera(CameraAbove(basinCentre, 250.0f), 2.0f);
  water.Update(0.0f, {mainCamera->GetFrustum()}, 1);
  ASSERT_EQ(water.GetVisibleWater().size(), 1u);
  EXPECT_EQ(water.GetVisibleWater().front()->id, 1u);

  CDspView* view = display->CreateScreenView(0, 1);
  view->SetNearFar(1.0f, 1000.0f);
  const CMatVector3 between((basin.min.x + east.max.x) * 0.5f, basinCentre.y, basinCentre.z);
  view->SetCamera(CameraAbove(between, 420.0f), 2.0f);
  ASSERT_TRUE(view->Begin(1, true, true));
  constexpr uint32_t kClear = 0x203040;
  view->Clear(3, 0xFF000000 | kClear);
  CDspContext context;
  CDspDirectionalLight sun;
  const float sunColour[3] = {0.5f, 0.25f, 0.1f}, ambient[3] = {0.25f, 0.25f, 0.25f};
  sun.Set(CMatVector3(0, -1, 0), sunColour);
  context.SetDirectionalLight(sun);
  context.SetColor(ambient, 0);
  CScnList list(16);
  list.SetContext(context);
  list.BeginFrame(*view, 0.0f, 0.0f);
  water.AddToRenderList(true, list, nullptr);  // the reflection pass adds nothing
  water.AddToRenderList(false, list, nullptr);
  const PictureMapping mapping(view->GetFrustum());
  const std::vector<uint32_t> pixels = Render(view, list);
  ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
  uint32_t lit = 0;
  for (int c = 0; c < 3; ++c) {
    const float waterColour[3] = {0.4f, 0.6f, 0.8f};
    lit = lit << 8 | uint32_t(std::lround(waterColour[c] * (sunColour[c] + ambient[c]) * 255.0f));
  }
  auto inset = [](const CMatBox& b, float fx, float fz) {
    return CMatVector3(b.min.x + fx * (b.max.x - b.min.x), b.max.y, b.min.z + fz * (b.max.z - b.min.z));
  };
  const struct {
    CMatVector3 at;
    uint32_t colour;
  } probes[] = {
      {inset(basin, 0.5f, 0.5f), lit},   {inset(basin, 0.1f, 0.15f), lit},
      {inset(basin, 0.9f, 0.85f), lit},  {inset(east, 0.5f, 0.5f), kClear},
      {inset(east, 0.2f, 0.2f), kClear}, {inset(basin, 0.5f, 1.6f), kClear}};  // the quay north of the basin
  for (const auto& p : probes) {
    int x = 0, y = 0;
    mapping.PixelOf(p.at, x, y);
    ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << p.at.x << " " << p.at.z;
    EXPECT_TRUE(PixelNear(pixels, kWidth, x, y, p.colour, 3)) << p.at.x << " " << p.at.z;
  }
  mainCamera->Release();
  view->Release();
  EXPECT_TRUE(display->EndFrame());
}

}  // namespace visual_gl
