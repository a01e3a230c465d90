// The sample explosion's light through the bridge on the GL face: its point-light node gives the render list
// a light at the effect with the element's colour and radius, and a grey floor of the standard material is
// lit under it by the light loop's formula while beyond the radius it keeps the colour it has without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspEngineConstants.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/tests/MtlTestSupport.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectElementPointLightNode.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace eft_light_gl {

constexpr int kWidth = 128, kHeight = 96;
constexpr float kHalf = 120.0f;  // the floor's half size
constexpr uint32_t kGrey = 0xFF808080;

// A floor of the standard material at y = 0, its normal up, lit by what the list selects for it.
class EftGLFloorNode : public CScnNode {
 public:
  EftGLFloorNode(CDspMaterial* material, CDspMesh* mesh) : m_material(material), m_mesh(mesh) {
    m_flags |= kScnNodeDrawable;
    RefreshBounds();
  }
  void UpdateBounds() override { m_localBox = CMatBox({-kHalf, -0.1f, -kHalf}, {kHalf, 0.1f, kHalf}); }
  void AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) override {
    list.AddRenderItem(m_material, record, m_mesh, nullptr, nullptr);
  }

 private:
  CDspMaterial* m_material;
  CDspMesh* m_mesh;
};

mtl_test::QuadMesh* Floor() {
  auto* v = new CDspStdVertices(4, 0);
  const float rows[4][8] = {{-kHalf, 0, -kHalf, 0, 1, 0, 0, 0},
                            {kHalf, 0, -kHalf, 0, 1, 0, 1, 0},
                            {-kHalf, 0, kHalf, 0, 1, 0, 0, 1},
                            {kHalf, 0, kHalf, 0, 1, 0, 1, 1}};
  void* data = nullptr;
  v->Lock(&data);
  std::memcpy(data, rows, sizeof(rows));
  v->Unlock();
  // Both windings: the floor shows from either side.
  return new mtl_test::QuadMesh(v, {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1}, 4);
}

class EftLightGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    pak = std::make_unique<CFsPak>(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
    ASSERT_TRUE(pak->HasSource()) << "the sample archive is built with the tests";
    ASSERT_TRUE(CFsFileSystem::Instance().MountPak(pak.get()));
    mtl_test::Files().clear();
    mtl_test::Files()["grey.dds"] = mtl_test::Dds(kGrey);
    CDspTextures::SetFileAccess(&mtl_test::FileExists, &mtl_test::FileRead);
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 0}, {0, 80, 0}, {0, 0, 1});  // looking at the origin from 80 above
    view->SetNearFar(1.0f, 200.0f);
    view->SetCamera(camera, 1.6f);
    CEftManager::Create(false, 1.0f);
    ASSERT_NE(CEftManager::Get(), nullptr);
    CEftManager::Get()->AddSearchPath("bin_win32\\effects");
  }
  void TearDown() override {
    node.reset();
    effect.reset();
    CEftManager::Destroy();
    if (view) view->Release();
    StopDisplayOnGLFace();
    CDspTextures::SetFileAccess(nullptr, nullptr);
    if (pak) CFsFileSystem::Instance().UnmountPak(pak.get());
  }

  // The floor drawn through the render list, with the light node's light when one is given.
  std::vector<uint32_t> Draw(CScnNode* light) {
    const std::vector<uint8_t> bytes =
        CMaterialStreamWriter(0x7364).AddTexture(kDspCodeDiffuse, "grey.dds", 0).Write();
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    std::unique_ptr<CDspMaterial> standard(CDspMaterial::Read(stream));
    EXPECT_NE(standard, nullptr);
    std::unique_ptr<mtl_test::QuadMesh> mesh(Floor());
    EftGLFloorNode floor(standard.get(), mesh.get());
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    CScnList list(16);
    list.BeginFrame(*view, 0, 0);
    if (light) list.AddNode(light, nullptr);
    EXPECT_TRUE(list.AddNode(&floor, nullptr));
    list.EndCollect();
    list.RenderPass(*view);
    for (int pass = 2; pass <= 7; ++pass) {
      view->SetPass(pass, true);
      list.RenderPass(*view);
    }
    std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
    if (light) {
      std::vector<uint32_t> opaque(pixels);
      for (uint32_t& p : opaque) p |= 0xFF000000u;
      EXPECT_TRUE(SaveTestPNG(TestPicturePath(), kWidth, kHeight, opaque));
    }
    view->End(nullptr, true);
    return pixels;
  }

  // Where a floor point lands in the picture, in pixels.
  void Project(const CMatVector3& p, float& x, float& y) const {
    const CMatMatrix44& m = view->GetParameters().viewProjection;
    float clip[4];
    for (int c = 0; c < 4; ++c) clip[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    x = (clip[0] / clip[3] + 1.0f) * 0.5f * kWidth;
    y = (1.0f - clip[1] / clip[3]) * 0.5f * kHeight;
  }
  // The pixel a floor point lands on, and the floor point that pixel shows (pixel centres on whole
  // coordinates, as the device has them; the camera looks straight down, so the picture is an affine map of
  // the floor).
  CMatVector3 PixelOf(const CMatVector3& p, int& px, int& py) const {
    float x0, y0, xx, yx, xz, yz, x, y;
    Project({0, 0, 0}, x0, y0);
    Project({1, 0, 0}, xx, yx);
    Project({0, 0, 1}, xz, yz);
    Project(p, x, y);
    px = int(x);
    py = int(y);
    const float ax = xx - x0, bx = xz - x0, ay = yx - y0, by = yz - y0;
    const float u = float(px) - x0, v = float(py) - y0;
    const float det = ax * by - bx * ay;
    return CMatVector3((u * by - bx * v) / det, 0, (ax * v - u * ay) / det);
  }

  std::unique_ptr<CFsPak> pak;
  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  std::unique_ptr<CEftEffectTemplate> effect;
  std::unique_ptr<CScnEffectNode> node;
};

TEST_F(EftLightGLTest, TheExplosionLightsTheFloorUnderItAndNotBeyondItsRadius) {
  const std::vector<uint32_t> dark = Draw(nullptr);
  effect.reset(CEftManager::Get()->LoadEffectTemplate("explosion.eff"));
  ASSERT_NE(effect, nullptr);
  const CMatVector3 at(0, 3, 0);
  CMatMatrix43 place;
  place.translation = at;
  node = std::make_unique<CScnEffectNode>(effect.get(), place);
  node->GetEffect()->GetEffect()->Start(false, 0.0f);
  node->Update(0.0f);
  node->Update(1.0f / 60.0f);
  CEftEffectElementPointLightNode* light = nullptr;
  for (CEftEffectElementNode* element : node->GetEffect()->GetElementNodes())
    if (auto* l = dynamic_cast<CEftEffectElementPointLightNode*>(element)) light = l;
  ASSERT_NE(light, nullptr);
  const CDspLight& lamp = light->GetLight();
  EXPECT_FLOAT_EQ(lamp.position.y, 3.0f);
  const float range = lamp.range;
  ASSERT_GT(range, 10.0f);
  const std::vector<uint32_t> lit = Draw(light);
  ASSERT_EQ(lit.size(), size_t(kWidth * kHeight));

  // The light loop: texel x (what the floor has without it + 2 a colour n.l), a = min(1, 2 (1 - d^2 / r^2)).
  const float texel = float((kGrey >> 16) & 255) / 255.0f;
  const struct { float x, z; } probes[] = {{0, 0}, {4, -3}, {-7, 6}, {range + 4, 0}, {0, -(range + 6)}};
  for (const auto& probe : probes) {
    int px = 0, py = 0;
    const CMatVector3 floorPoint = PixelOf({probe.x, 0, probe.z}, px, py);
    ASSERT_TRUE(px >= 0 && py >= 0 && px < kWidth && py < kHeight) << probe.x << "," << probe.z;
    const CMatVector3 d = at - floorPoint;
    const float dd = d.LengthSquared();
    const float a = std::min(1.0f, 2.0f * std::max(0.0f, 1.0f - dd / (range * range)));
    const float nl = std::max(0.0f, d.y / std::sqrt(dd));
    const uint32_t base = dark[size_t(py) * kWidth + size_t(px)];
    uint32_t expected = 0;
    for (int c = 0; c < 3; ++c) {
      const float without = float((base >> (16 - 8 * c)) & 255) / 255.0f;
      const float value = std::min(1.0f, without + texel * 2.0f * a * lamp.color[c] * nl);
      expected = (expected << 8) | uint32_t(value * 255.0f + 0.5f);
    }
    EXPECT_TRUE(PixelNear(lit, kWidth, px, py, expected, 4)) << probe.x << "," << probe.z;
  }
  int cx = 0, cy = 0, fx = 0, fy = 0;
  PixelOf({0, 0, 0}, cx, cy);
  PixelOf({range + 4, 0, 0}, fx, fy);
  const uint32_t under = lit[size_t(cy) * kWidth + size_t(cx)],
                 beyond = lit[size_t(fy) * kWidth + size_t(fx)];
  EXPECT_GT(int((under >> 16) & 255), int((beyond >> 16) & 255) + 60);
}

}  // namespace eft_light_gl
