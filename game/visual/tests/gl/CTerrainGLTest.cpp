// The terrain on the GL face: patches baked from their layers, layer masks and decals into the atlas and
// drawn from it seen straight from above, the dilated border of a baked rectangle read from its page, and
// the final shading with and without light maps. Pixels are checked against the programs' processor
// references at chosen points; the pictures are saved.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/FogVolume.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CWorld.h"
#include "game/visual/terrain/tests/TerrainShaderReference.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

namespace terrain_gl {

namespace ref = terrain_reference;
constexpr int kWidth = 96, kHeight = 64;

// Pictures the textures load by name, as TGA files in memory.
std::map<std::string, std::vector<uint8_t>>& Files() {
  // FileExists and ReadFile are handed over as plain functions with no object to carry state, so
  // the pictures live in this one shared map, which SetUp empties before each test.
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}
bool FileExists(const std::string& path) { return Files().count(path) != 0; }
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  auto it = Files().find(path);
  // A missing name leaves the caller's buffer as it was.
  if (it == Files().end()) return false;
  *bytes = it->second;
  return true;
}
std::vector<uint8_t> Tga(const std::string& description) {
  ImageBuild::Image image;
  std::string error;
  // A description that fails to parse marks the test as failed but does not stop it, so the writer
  // still runs on whatever image there is.
  EXPECT_TRUE(ImageBuild::Parse(description, &image, &error)) << error;
  return ImageBuild::WriteTga(image);
}
void AddPicture(const std::string& name, const std::string& description) {
  // Worlds name a picture without its ending, while the file access is asked with it. Adding the
  // same name again replaces the picture.
  Files()[name + ".tga"] = Tga(description);
}

uint32_t Rgb(const ref::V3& c) {
  // Clamps before scaling, so a sum of lights above 1 gives 255 and cannot spill into the next
  // channel. 0.5 becomes 127.5 and rounds to 128.
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

class TerrainGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    Files().clear();
    // The file access and the three default pictures have to be in place before CMain is built,
    // since it is given those pictures by name.
    CDspTextures::SetFileAccess(FileExists, ReadFile);
    AddPicture("default_colour", "size 4 4\nfill 128 128 128 255\n");
    AddPicture("default_normal", "size 4 4\nfill 128 128 255 128\n");  // flat: x in alpha, y in green
    AddPicture("default_mask", "size 4 4\nfill 255 255 255 255\n");
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
    // CMain receives the grids as a bare pointer, so the grids must outlive it; TearDown resets
    // main first for that reason.
    main =
        std::make_unique<PatchGround::CMain>(grids.get(), "default_colour", "default_normal", "default_mask",
                                             1, 5.0f, 819.175f, PatchGround::CBakeSettings(2, 25), nullptr);
    // The same two colours go into the reference's ambient term in GroundNear, so the drawn and
    // the expected light cannot drift apart.
    context.SetColor(kSky.data(), 0);
    context.SetColor(kGround.data(), 1);
  }
  // The order follows who points at whom: main before the grids it uses, the texture table before
  // the textures entered in it, and the view before the display that created it. The view is null
  // when a test ends before its first Draw.
  void TearDown() override {
    main.reset();
    grids.reset();
    textures.reset();
    for (CDspTexture* t : owned) delete t;
    if (view) view->Release();
    StopDisplayOnGLFace();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }

  // A flat patch of 4 x 3 cells with its corner at (x, z). At 5 units a cell it covers 20 x 15
  // units, which is why neighbours are placed 20 apart and the pictures are centred on z 7.5.
  static CFmtTerrainPatch Patch(uint32_t id, float x, float z) {
    CFmtTerrainPatch p;
    p.id = id;
    p.columns = 4;
    p.rows = 3;
    p.origin[0] = x;
    p.origin[2] = z;
    // One height per grid corner, (4 + 1) * (3 + 1) = 20, against one layer entry per cell, 4 * 3
    // = 12. Changing the columns or rows means changing these counts too.
    p.heights.assign(20, 0);
    p.cellLayers.assign(12, 0);
    p.links.assign(14, {255, 0, 255, 0});
    // Comes last because the box depends on the origin and heights set above.
    p.FitBox();
    return p;
  }
  // A world of one pattern showing the named picture (made of one colour), no patches yet.
  static CFmtTerrainWorld OneColourWorld(const std::string& name, const std::string& rgba) {
    AddPicture(name, "size 4 4\nfill " + rgba + "\n");
    CFmtTerrainWorld w;
    CFmtTerrainPattern pattern;
    // An index into textures.names, here its only entry.
    pattern.colour = 0;
    w.patterns.patterns = {pattern};
    w.textures.names = {name};
    return w;
  }
  bool Load(const CFmtTerrainWorld& w) {
    // The world goes through the writer and back in through the level reader, so each test also
    // covers the stored format.
    const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteWorld(w);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    return main->LoadFromLevel(in, nullptr, 0);
  }
  // One frame from straight above (x, z) at the height: bakes, then the terrain alone is drawn.
  std::vector<uint32_t> Draw(float x, float z, float height) {
    std::vector<uint32_t> pixels;
    // Made on the first call and kept, because PixelOf reads the camera of the last picture from
    // it after Draw has returned.
    if (!view) view = display->CreateScreenView(4, 1);
    CMatMatrix43 camera;
    // The arguments are target, eye and up. Looking straight down, the y axis cannot serve as up,
    // so -z does, and smaller z lies nearer the top of the picture.
    camera.SetLookAt(CMatVector3(x, 0, z), CMatVector3(x, height, z), CMatVector3(0, 0, -1));
    view->SetNearFar(1.0f, 500.0f);
    view->SetCamera(camera, 1.2f);
    // An empty result tells the test that no frame could be started; callers assert on it before
    // they look at pixels.
    if (!display->BeginFrame()) return pixels;
    // Patches are baked into the atlas here, ahead of the view's own Begin, so that Render finds
    // them ready to draw from.
    main->PrepareFrame(view->GetFrustum(), 255);
    EXPECT_TRUE(view->Begin(1, true, true));
    // Black is the background, so a patch that was not drawn fails the colour checks instead of
    // showing an older picture.
    view->Clear(3, 0xFF000000);
    main->Render(view, &context, nullptr);
    // The pixels are fetched while the frame is still open, before EndFrame.
    pixels = FinishTestPicture(display, view, kWidth, kHeight);
    EXPECT_TRUE(display->EndFrame());
    return pixels;
  }
  // Where a ground point lands in the last picture.
  void PixelOf(float x, float z, int& px, int& py) const {
    // Projects the point at height 0, where the patches lie, and divides by w. The point under the
    // camera gives 0, 0 and so pixel 48, 32. The answer fits only the latest Draw, so a picture
    // has to be checked before the camera moves for the next one.
    const CMatVector4 c = view->GetFrustum().matrix.TransformPoint(CMatVector3(x, 0, z));
    px = int(std::lround((c.x / c.w + 1.0f) * 0.5f * float(kWidth)));
    // Clip space counts y upwards and picture rows count downwards, hence the 1 - y.
    py = int(std::lround((1.0f - c.y / c.w) * 0.5f * float(kHeight)));
  }
  ::testing::AssertionResult GroundNear(const std::vector<uint32_t>& pixels, float x, float z,
                                        const ref::V3& albedo, int tolerance = 2) const {
    // For ground lit by sky and ground colour alone: the albedo is shaded by the processor
    // reference first, then compared like a finished colour.
    return GroundIs(pixels, x, z, Rgb(ref::FinalAmbient(albedo, kUp, kSky, kGround)), tolerance);
  }
  ::testing::AssertionResult GroundIs(const std::vector<uint32_t>& pixels, float x, float z,
                                      uint32_t expected, int tolerance = 2) const {
    int px = 0, py = 0;
    PixelOf(x, z, px, py);
    // A point on the right edge rounds to column 96, one past the last, so the upper bounds are
    // tested with >= before the pixel is indexed.
    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight)
      return ::testing::AssertionFailure() << x << "," << z << " is outside the picture";
    return PixelNear(pixels, kWidth, px, py, expected, tolerance);
  }
  // The page's pixels as 0x00RRGGBB, row by row.
  std::vector<uint32_t> ReadPage(CDspTexture* texture, uint32_t& width) {
    std::vector<uint32_t> out;
    IDirect3DDevice9* device = display->GetDevice();
    auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get());
    IDirect3DSurface9* surface = textures->GetSurface(texture->GetHandle(), 0);
    if (!surface) return out;
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData accepts only a system memory surface of the same size and format, so the
    // copy takes all three values from the page's description.
    device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                        nullptr);
    if (copy && SUCCEEDED(device->GetRenderTargetData(surface, copy))) {
      D3DLOCKED_RECT locked;
      copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
      width = desc.Width;
      out.resize(size_t(desc.Width) * desc.Height);
      for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x) {
          // Rows are stepped by Pitch, which may be larger than the width times the texel size.
          const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * uint32_t(locked.Pitch);
          if (desc.Format == D3DFMT_R5G6B5) {
            const uint16_t v = uint16_t(row[2 * x] | (row[2 * x + 1] << 8));
            const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
            // Widens 5 and 6 bits to 8 so that the largest value becomes 255; a red of 16 gives 16
            // * 255 / 31 = 131. Equal texels stay equal, which is what the border test relies on.
            out[size_t(y) * desc.Width + x] = ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
          } else {
            // Any other format is read as four bytes per texel with blue first.
            out[size_t(y) * desc.Width + x] =
                (uint32_t(row[4 * x + 2]) << 16) | (uint32_t(row[4 * x + 1]) << 8) | row[4 * x];
          }
        }
      copy->UnlockRect();
    }
    if (copy) copy->Release();
    surface->Release();
    return out;
  }

  static constexpr ref::V3 kSky = {0.8f, 0.6f, 0.4f};
  static constexpr ref::V3 kGround = {0.2f, 0.1f, 0.3f};
  static constexpr ref::V4 kUp = {0.5f, 1.0f, 0.5f, 0.0f};
  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  std::unique_ptr<CDspMeshGrids> grids;
  std::unique_ptr<PatchGround::CMain> main;
  std::unique_ptr<CScnRenderTextures> textures;
  // Deleted by hand in TearDown, after the table that refers to them is gone.
  std::vector<CDspTexture*> owned;
  CDspContext context;
};

TEST_F(TerrainGLTest, TheLayerMaskChoosesTheLayerAndAPatternRunsOnAcrossTheSeam) {
  AddPicture("red", "size 4 4\nfill 255 0 0 255\n");
  AddPicture("green", "size 4 4\nfill 0 255 0 255\n");
  AddPicture("half", "size 4 4\nfill 128 128 128 255\n");
  AddPicture("stripes", "size 2 1\nfill 0 0 255 255\nrect 1 0 2 1 255 255 255 255\n");
  CFmtTerrainWorld w;
  CFmtTerrainPattern red, green, stripes;
  red.colour = 0;
  green.colour = 1;
  // The grey picture is layer 1's mask texture; its 128 / 255 is the 0.5 that the layer mask is
  // weighed against.
  green.mask = 2;
  stripes.colour = 3;
  stripes.scaleU = stripes.scaleV = 0.5f;  // one stripe pair per 10 units along x
  w.patterns.patterns = {red, green, stripes};
  w.textures.names = {"red", "green", "half", "stripes"};
  // A layer mask whose red is 1 on its left half; every patch takes the whole mask.
  w.masks.images.push_back(Tga("size 16 16\nfill 0 0 0 255\nrect 0 0 8 16 255 0 0 255\n"));
  w.masks.records.resize(1);
  for (uint32_t i = 0; i < 2; ++i) {
    w.patches.push_back(Patch(1 + i, 20.0f * float(i), 0));
    w.patches.back().patterns[0] = 0;
    w.patches.back().patterns[1] = 1;
    // Only patterns 0 to 2 exist, so 9 leaves these layers without a pattern.
    w.patches.back().patterns[2] = w.patches.back().patterns[3] = 9;
  }
  // The striped pair further south, layer 0 only.
  for (uint32_t i = 0; i < 2; ++i) {
    w.patches.push_back(Patch(3 + i, 20.0f * float(i), 100));
    w.patches.back().patterns[0] = 2;
    w.patches.back().patterns[1] = w.patches.back().patterns[2] = w.patches.back().patterns[3] = 9;
    w.patches.back().layerMaskIndex = 5;  // no such record: no mask, layer 0
  }
  ASSERT_TRUE(Load(w));
  const std::vector<uint32_t> masked = Draw(20, 7.5f, 50);
  ASSERT_FALSE(masked.empty());
  // Layer 1 shows where twice the mask's red passes its mask texture's 0.5: the left half of each patch.
  const ref::V4 layers[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}};
  // Mask textures of layers 1 to 3: the grey one, then white for the two layers that have none of
  // their own.
  const float maskRed[3] = {128 / 255.0f, 1, 1};
  const ref::V4 left = ref::BakeColor(layers, maskRed, {1, 0, 0}),
                right = ref::BakeColor(layers, maskRed, {0, 0, 0});
  // 4 and 16 units into a 20 unit patch are 0.2 and 0.8 across the mask, well clear of its edge at
  // 0.5.
  for (float x0 : {0.0f, 20.0f}) {
    for (float z : {3.0f, 7.5f, 12.0f}) {
      EXPECT_TRUE(GroundNear(masked, x0 + 4, z, {left[0], left[1], left[2]}));
      EXPECT_TRUE(GroundNear(masked, x0 + 16, z, {right[0], right[1], right[2]}));
    }
  }
  // Moves the camera south, so the checks on the first picture had to be finished by now.
  const std::vector<uint32_t> striped = Draw(20, 107.5f, 50);
  ASSERT_FALSE(striped.empty());
  // u = x / 10 on both patches: blue on [0, 5) of every 10, white on [5, 10).
  const ref::V3 blue = {0, 0, 1}, white = {1, 1, 1};
  // Each point is the middle of a stripe 5 units wide, 2.5 units from either edge.
  for (float x : {2.5f, 12.5f, 22.5f, 32.5f}) EXPECT_TRUE(GroundNear(striped, x, 107.5f, blue)) << x;
  for (float x : {7.5f, 17.5f, 27.5f, 37.5f}) EXPECT_TRUE(GroundNear(striped, x, 107.5f, white)) << x;
}

TEST_F(TerrainGLTest, ADecalBlendsOverItsLayerByItsOpacity) {
  AddPicture("decal", "size 4 4\nfill 255 200 0 255\n");
  CFmtTerrainWorld w = OneColourWorld("blue", "0 0 255 255");
  w.patches.push_back(Patch(1, 0, 0));
  w.decals.materials.push_back({1, "decal", ""});
  // The chain of ids is decal to template to material, and the three have to match for the decal
  // to find its picture.
  CFmtTerrainDecals::Template t;
  t.id = 1;
  t.material = 1;
  t.width = 8;
  t.depth = 6;
  w.decals.templates.push_back(t);
  CFmtTerrainDecals::Decal d;
  d.templateId = 1;
  d.x = 10;
  d.z = 7.5f;
  d.opacity = 0.5f;
  w.decals.decals.push_back(d);
  ASSERT_TRUE(Load(w));
  const std::vector<uint32_t> pixels = Draw(10, 7.5f, 30);
  ASSERT_FALSE(pixels.empty());
  const ref::V4 over = ref::BlendOver(ref::OverlayColor({1, 200 / 255.0f, 0, 1}, 0.5f), {0, 0, 1, 1});
  EXPECT_TRUE(GroundNear(pixels, 10, 7.5f, {over[0], over[1], over[2]}));
  // A second point inside the 8 x 6 decal, away from its middle; the two after it lie outside and
  // must keep the plain layer colour.
  EXPECT_TRUE(GroundNear(pixels, 8, 6, {over[0], over[1], over[2]}));
  EXPECT_TRUE(GroundNear(pixels, 2, 2, {0, 0, 1}));
  EXPECT_TRUE(GroundNear(pixels, 18, 13, {0, 0, 1}));
}

TEST_F(TerrainGLTest, TheBorderOfABakedRectangleRepeatsItsEdgeTexels) {
  AddPicture("checks",
             "size 2 2\nfill 0 0 255 255\nrect 1 0 2 1 255 255 255 255\nrect 0 1 1 2 255 255 0 255\n");
  CFmtTerrainWorld w;
  CFmtTerrainPattern checks;
  checks.colour = 0;
  // An uneven scale makes the colours change along the rectangle's edges, so a border copied from
  // the wrong texel is likely to show.
  checks.scaleU = checks.scaleV = 0.7f;
  w.patterns.patterns = {checks};
  w.textures.names = {"checks"};
  w.patches.push_back(Patch(1, 0, 0));
  w.patches.push_back(Patch(2, 20, 0));
  ASSERT_TRUE(Load(w));
  ASSERT_FALSE(Draw(20, 7.5f, 50).empty());
  for (size_t i = 0; i < 2; ++i) {
    const PatchGround::CPatchInstance* instance = main->GetWorld()->GetInstance(i);
    ASSERT_NE(instance, nullptr);
    // A negative handle means the patch has no place in the atlas, and the lookups below need one.
    ASSERT_GE(instance->GetAtlasHandle(), 0);
    float r[4], b[4];
    // The last argument selects the rectangle without or with its border. Both come as x, y, width
    // and height in fractions of the page.
    main->GetAtlas().GetRectEx(instance->GetAtlasHandle(), false, false, r);
    main->GetAtlas().GetRectEx(instance->GetAtlasHandle(), false, true, b);
    uint32_t width = 0;
    const std::vector<uint32_t> page =
        ReadPage(main->GetAtlas().GetColourTexture(instance->GetAtlasHandle()), width);
    // Also catches a failed read, which leaves the width at 0. The lambda below assumes rows of
    // 1024 texels.
    ASSERT_EQ(width, 1024u);
    auto at = [&](int x, int y) { return page[size_t(y) * 1024 + size_t(x)]; };
    const int x0 = int(std::lround(r[0] * 1024)), y0 = int(std::lround(r[1] * 1024));
    // The last texel inside, hence the - 1: a start of 3 and a width of 128 end at 130.
    const int x1 = x0 + int(std::lround(r[2] * 1024)) - 1, y1 = y0 + int(std::lround(r[3] * 1024)) - 1;
    const int bx0 = int(std::lround(b[0] * 1024)), by0 = int(std::lround(b[1] * 1024));
    const int bx1 = bx0 + int(std::lround(b[2] * 1024)) - 1, by1 = by0 + int(std::lround(b[3] * 1024)) - 1;
    ASSERT_EQ(bx1 - x1, 3);
    ASSERT_EQ(by1 - y1, 3);
    int checked = 0;
    // Every seventh row is sampled, but in it each border texel is compared with the nearest inner
    // texel of the same row. The next loop does the same for columns.
    for (int y = y0; y <= y1; y += 7)
      for (int x = bx0; x <= bx1; ++x) {
        if (x >= x0 && x <= x1) continue;
        EXPECT_EQ(at(x, y), at(x < x0 ? x0 : x1, y)) << i << ": " << x << "," << y;
        ++checked;
      }
    for (int x = x0; x <= x1; x += 7)
      for (int y = by0; y <= by1; ++y) {
        if (y >= y0 && y <= y1) continue;
        EXPECT_EQ(at(x, y), at(x, y < y0 ? y0 : y1)) << i << ": " << x << "," << y;
        ++checked;
      }
    // The corner outside both ranges must repeat the corner texel, which needs the border to be
    // spread along both axes.
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(at(x1 + d, y1 + d), at(x1, y1));
    // Guards against the loops passing without having compared anything.
    EXPECT_GT(checked, 0);
  }
}

TEST_F(TerrainGLTest, WithLightMapBOnlyThePatchShowsAlbedoTimesItsLight) {
  // White with alpha 0: the expected colour is worked out from light_b alone, so this picture must
  // add nothing.
  AddPicture("light_a", "size 4 4\nfill 255 255 255 0\n");
  AddPicture("light_b", "size 4 4\nfill 200 100 50 128\n");
  CFmtTerrainWorld w = OneColourWorld("albedo", "200 160 100 255");
  CFmtTerrainLightMaps::Record record;
  record.present = true;
  // These are ids in the render texture table, matched by the two SetId calls below, not positions
  // in a list.
  record.imageA = 1;
  record.imageB = 2;
  w.lightMaps.sets = {{record}};
  w.patches.push_back(Patch(1, 0, 0));
  w.patches.back().lightMaps = {0};
  w.patches.push_back(Patch(2, 20, 0));  // no light map: the sky and ground
  w.patches.back().lightMaps = {-1};
  ASSERT_TRUE(Load(w));
  textures = std::make_unique<CScnRenderTextures>();
  owned.push_back(new CDspStdTexture("light_a", 0, 0, 26));
  owned.push_back(new CDspStdTexture("light_b", 0, 0, 26));
  textures->SetId(1, owned[0]);
  textures->SetId(2, owned[1]);
  // The context keeps being used during Draw, so the table is a member of the fixture and lives
  // until TearDown.
  context.SetEnvironmentSet(textures.get());
  const std::vector<uint32_t> pixels = Draw(20, 7.5f, 50);
  ASSERT_FALSE(pixels.empty());
  const ref::V3 a = {200 / 255.0f, 160 / 255.0f, 100 / 255.0f};
  const ref::V3 lit = ref::FinalLightMapped(a, {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 128 / 255.0f});
  for (float z : {4.0f, 11.0f}) {
    EXPECT_TRUE(GroundIs(pixels, 8, z, Rgb(lit)));
    EXPECT_TRUE(GroundNear(pixels, 30, z, a));
  }
}

TEST_F(TerrainGLTest, AFogVolumeHidesThePatchDeepInsideAndNotOutside) {
  CFmtTerrainWorld w = OneColourWorld("albedo", "200 160 100 255");
  w.patches.push_back(Patch(1, 0, 0));
  w.patches.push_back(Patch(2, 20, 0));
  ASSERT_TRUE(Load(w));
  // A box from (18, -10, -10) of 30 x 20 x 40: clear up to 1 unit inside, full 2 units further in.
  FogVolume volume;
  const float colour[3] = {0.2f, 0.6f, 0.4f};
  // The ramp at depth d is (d - 1) / 2, held within 0 and 1. At x 20 the ground is 2 units inside,
  // giving 0.5; at x 30 it is at least 10 units from every face, giving 1.
  volume.Set(CMatVector3(30, 20, 40), CMatVector3(18, -10, -10), 0.0f, 1.0f, colour, 2.0f);
  context.AddFogVolume(volume);
  const std::vector<uint32_t> pixels = Draw(20, 7.5f, 50);
  ASSERT_FALSE(pixels.empty());
  const ref::V3 a = {200 / 255.0f, 160 / 255.0f, 100 / 255.0f};
  for (float z : {4.0f, 11.0f}) {
    EXPECT_TRUE(GroundNear(pixels, 8, z, a));                                      // 10 units outside
    EXPECT_TRUE(GroundIs(pixels, 30, z, Rgb({colour[0], colour[1], colour[2]})));  // 12 units inside
    // Two units inside: halfway through the ramp.
    const ref::V3 lit = ref::FinalAmbient(a, kUp, kSky, kGround);
    ref::V3 half;
    for (int i = 0; i < 3; ++i) half[i] = 0.5f * lit[i] + 0.5f * colour[i];
    // The tolerance is wider here because on the ramp the colour changes with position, unlike at
    // the other points.
    EXPECT_TRUE(GroundIs(pixels, 20, z, Rgb(half), 4));
  }
}

}  // namespace terrain_gl
