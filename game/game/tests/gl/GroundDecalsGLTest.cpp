// Marks laid by the ground manager on a baked terrain on the GL face: two decals of one ground material at
// opacity scales 1.0 and 0.5, seen from straight above; the pixels at both centres are the material's
// texel blended over the layer by the terrain's rule, and the ground between them is the layer alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/ground/CManager.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "game/visual/terrain/tests/TerrainShaderReference.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

// The GL drivers keep allocations of their own until the process ends.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace ref = terrain_reference;
// The display, the read-back and the point-to-pixel mapping below share this size, so it can be
// changed here alone.
constexpr int kWidth = 96, kHeight = 64;

// File access is set through plain functions that carry no state, so the pictures sit in a static
// map. It outlives a test, which is why the test empties it first.
std::map<std::string, std::vector<uint8_t>>& Files() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}
bool FileExists(const std::string& path) { return Files().count(path) != 0; }
// An unknown name returns false and leaves the caller's bytes as they were.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  auto it = Files().find(path);
  if (it == Files().end()) return false;
  *bytes = it->second;
  return true;
}
// The key gets ".tga" appended, while the materials and the terrain name their textures without
// it. A description that doesn't parse fails the test but doesn't stop it.
void AddPicture(const std::string& name, const std::string& description) {
  ImageBuild::Image image;
  std::string error;
  EXPECT_TRUE(ImageBuild::Parse(description, &image, &error)) << error;
  Files()[name + ".tga"] = ImageBuild::WriteTga(image);
}
// Packs as 0xRRGGBB, clamping before rounding so that a channel can't spill into its neighbour:
// kSky gives 204, 153, 102, or 0xCC9966.
uint32_t Rgb(const ref::V3& c) {
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

// The same two colours light the scene through the context and feed the expected pixels. Their
// channels all differ, so swapping the two would show.
constexpr ref::V3 kSky = {0.8f, 0.6f, 0.4f};
constexpr ref::V3 kGround = {0.2f, 0.1f, 0.3f};
constexpr ref::V4 kUp = {0.5f, 1.0f, 0.5f, 0.0f};

}  // namespace

TEST(GroundDecalsGL, MarksAtTwoOpacitiesBlendOverTheBakedGround) {
  EF_REQUIRE_GL_FACE();
  Files().clear();
  // Has to come before the display and the terrain are created, since their textures are looked up
  // through these functions.
  CDspTextures::SetFileAccess(FileExists, ReadFile);
  AddPicture("default_colour", "size 4 4\nfill 128 128 128 255\n");
  AddPicture("default_normal", "size 4 4\nfill 128 128 255 128\n");
  AddPicture("default_mask", "size 4 4\nfill 255 255 255 255\n");
  AddPicture("blue", "size 4 4\nfill 0 0 255 255\n");
  AddPicture("mark", "size 4 4\nfill 255 200 0 255\n");
  CDspMainDX9* display = StartDisplayOnGLFace(kWidth, kHeight);
  ASSERT_NE(display, nullptr);
  // Declared outside the block because it is released only after the terrain, decals and context
  // in it are gone.
  CDspView* view = nullptr;
  {
    CDspMeshGrids grids(4096, 8);
    PatchGround::CMain main(&grids, "default_colour", "default_normal", "default_mask", 1, 5.0f, 819.175f,
                            PatchGround::CBakeSettings(2, 25), nullptr);
    const std::vector<uint8_t> deg =
        CFmtTerrainWriter::WriteGroundMaterials({{0, "mark", "mark", "", 0, 0, 4, 4, 8.0f, 6.0f, 0}});
    CBaseMemoryStreamIn degIn(deg.data(), uint32_t(deg.size()), false, false);
    ASSERT_TRUE(main.LoadGroundMaterials(degIn));
    // One patch of 4 x 3 cells of 5 units, one blue layer.
    CFmtTerrainWorld w;
    CFmtTerrainPattern pattern;
    // Index into the texture names below, where 0 is "blue".
    pattern.colour = 0;
    w.patterns.patterns = {pattern};
    w.textures.names = {"blue"};
    CFmtTerrainPatch p;
    p.id = 1;
    p.columns = 4;
    p.rows = 3;
    // One height per cell corner, (4 + 1) x (3 + 1) = 20, all 0, so the ground is the plane y = 0
    // that the pixel lookup assumes.
    p.heights.assign(20, 0);
    p.cellLayers.assign(12, 0);
    // 14 is 2 x (4 + 3), the number of cell edges around the patch.
    p.links.assign(14, {255, 0, 255, 0});
    p.FitBox();
    // The patch is copied here, so it must be filled in completely before this line.
    w.patches.push_back(p);
    const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteWorld(w);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    ASSERT_TRUE(main.LoadFromLevel(in, nullptr, 0));

    Game::CDynamicDecalTemplates decals(&main.GetGroundMaterials(), nullptr);
    // The template's own opacity is 1, so the marks differ only by the scale given to AddDecal.
    decals.LoadText(
        "Item Mark Decal mark Opacity 1 XZScale 1 1 End Template Mark Item Mark Lifetime 0 -1 End");
    Game::Ground::CManager ground(main.GetWorld(), &decals);
    // The patch spans 20 x 15 units, so z = 7.5 is its middle line and the marks sit 5 units in
    // from either end.
    ground.AddDecal(*decals.FindTemplate("Mark"), 5.0f, 7.5f, 0.0f, -5.0f, 5.0f, 1.0f, 0.0f, 0, true, 0.0f);
    ground.AddDecal(*decals.FindTemplate("Mark"), 15.0f, 7.5f, 0.0f, -5.0f, 5.0f, 0.5f, 0.0f, 0, true, 0.0f);
    ground.Update(0.1f);
    ASSERT_EQ(ground.GetActiveDecals().size(), 2u);

    CDspContext context;
    context.SetColor(kSky.data(), 0);
    context.SetColor(kGround.data(), 1);
    view = display->CreateScreenView(4, 1);
    CMatMatrix43 camera;
    // The view runs along y, so the up vector can't be y; with -z, smaller z lies higher in the
    // picture.
    camera.SetLookAt(CMatVector3(10, 0, 7.5f), CMatVector3(10, 30, 7.5f), CMatVector3(0, 0, -1));
    view->SetNearFar(1.0f, 500.0f);
    view->SetCamera(camera, 1.2f);
    ASSERT_TRUE(display->BeginFrame());
    // Takes the frustum, so the camera must be set before it.
    main.PrepareFrame(view->GetFrustum(), 255);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    main.Render(view, &context, nullptr);
    const std::vector<uint32_t> pixels = FinishTestPicture(display, view, kWidth, kHeight);
    EXPECT_TRUE(display->EndFrame());
    ASSERT_FALSE(pixels.empty());
    // Projects a ground point and maps -1..1 to pixels, flipping y because rows count from the
    // top. The camera's target (10, 7.5) projects to 0, 0 and so lands on pixel 48, 32.
    auto at = [&](float x, float z, const ref::V4& colour) {
      const CMatVector4 c = view->GetFrustum().matrix.TransformPoint(CMatVector3(x, 0, z));
      const int px = int(std::lround((c.x / c.w + 1.0f) * 0.5f * float(kWidth)));
      const int py = int(std::lround((1.0f - c.y / c.w) * 0.5f * float(kHeight)));
      return PixelNear(pixels, kWidth, px, py,
                       Rgb(ref::FinalAmbient({colour[0], colour[1], colour[2]}, kUp, kSky, kGround)), 2);
    };
    // The texel repeats the fill of the "mark" picture, 255 200 0 255; the two must change
    // together.
    const ref::V4 blue = {0, 0, 1, 1}, texel = {1, 200 / 255.0f, 0, 1};
    EXPECT_TRUE(at(5, 7.5f, ref::BlendOver(ref::OverlayColor(texel, 1.0f), blue)));
    EXPECT_TRUE(at(15, 7.5f, ref::BlendOver(ref::OverlayColor(texel, 0.5f), blue)));
    // Midway between the marks in x and near the patch's edge in z, where neither should reach.
    EXPECT_TRUE(at(10, 2, blue));
  }
  if (view) view->Release();
  StopDisplayOnGLFace();
  // The file functions outlast the display, so they are reset to keep later tests from finding
  // these pictures.
  CDspTextures::SetFileAccess(nullptr, nullptr);
}
