// The volume effects on the recording device, with sections written by the section writer: the factory
// and its parameter tables, reading (variants, unknown templates, shared ids, refused sections), the slice
// geometry and its draws, the per-slice alpha, the fog volume and its term, and the shader variants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/tests/SceneViewFixture.h"
#include "game/visual/CLevel.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/tests/PeakMemory.h"
#include "game/visual/volumefx/CColorMaterial.h"
#include "game/visual/volumefx/CDefaultMaterialFactory.h"
#include "game/visual/volumefx/CScene.h"
#include "game/visual/volumefx/CTexture2DMaterial.h"
#include "game/visual/volumefx/CVolumeFogMaterial.h"
#include "platform/win32/WinMessageBox.h"
#include "tools/visualwriter/CFmtVolumeFXWriter.h"

namespace volumefx_test {

// Declared here, so that names the other test files make visible do not clash.
using Visual::VolumeFX::CColorMaterial;
using Visual::VolumeFX::CDefaultMaterialFactory;
using Visual::VolumeFX::CInstance;
using Visual::VolumeFX::CMaterial;
using Visual::VolumeFX::CMaterialDescription;
using Visual::VolumeFX::CMaterialParameters;
using Visual::VolumeFX::CRef;
using Visual::VolumeFX::CScene;
using Visual::VolumeFX::CTemplate;
using Visual::VolumeFX::CTexture2DMaterial;
using Visual::VolumeFX::CVolumeFogMaterial;
using Visual::VolumeFX::CVolumeRecord;

namespace {

CFmtVolumeFXTemplate VfxTemplate(const std::string& name, uint16_t code, uint8_t kind, uint16_t slices,
                                 uint32_t mask = 0xFF) {
  CFmtVolumeFXTemplate t;
  t.name = name;
  t.typeCode = code;
  t.kind = kind;
  t.slices = slices;
  t.variantMask = mask;
  return t;
}

CFmtVolumeFXInstance VfxInstance(const std::string& templ, uint32_t id, const CMatVector3& at,
                                 const CMatVector3& size) {
  CFmtVolumeFXInstance i;
  i.templateName = templ;
  i.id = id;
  i.name = templ + "_" + std::to_string(id);
  i.translation[0] = at.x, i.translation[1] = at.y, i.translation[2] = at.z;
  i.size[0] = size.x, i.size[1] = size.y, i.size[2] = size.z;
  return i;
}

// Templates of the three codes and kinds 0 to 3 (the view-facing one only in variant 2), and five
// instances in front of the camera: one on a template never read, two sharing id 3.
CFmtVolumeFXSection VfxSection() {
  CFmtVolumeFXSection s;
  s.templates.push_back(VfxTemplate("haze", 0x434D, 0, 3));
  s.templates.back().vectors = {{1, 0, 0}};
  s.templates.back().scalars = {0.1f};
  s.templates.push_back(VfxTemplate("steam", 0x5432, 1, 1));
  s.templates.back().vectors = {{1, 1, 1}, {20, 0, 20}, {0, 20, 0}};
  s.templates.back().scalars = {0.5f, 0.75f, 1.0f, 0.5f, 1.0f};
  s.templates.back().textures = {"main.tga", "detail.tga"};
  s.templates.push_back(VfxTemplate("bank", 0x5646, 2, 2));
  s.templates.back().vectors = {{0, 0, 1}};
  s.templates.back().scalars = {1.0f, 1.0f};
  s.templates.push_back(VfxTemplate("facing", 0x434D, 3, 4, 4));
  s.instances.push_back(VfxInstance("haze", 1, {-2, -1, 0}, {2, 2, 2}));
  s.instances.push_back(VfxInstance("missing", 2, {0, 0, 0}, {1, 1, 1}));
  s.instances.push_back(VfxInstance("steam", 3, {1, -1, 0}, {2, 2, 2}));
  s.instances.push_back(VfxInstance("bank", 3, {-3, -3, -3}, {6, 6, 6}));
  s.instances.push_back(VfxInstance("facing", 5, {0, 1, 1}, {1, 1, 1}));
  return s;
}

// The labels of the steps and the weight of the last one begun.
class VisualSteps : public CBaseProgress {
 public:
  void OnProgress() override {
    if (!labels.empty() && labels.back() == GetLabel()) return;
    labels.push_back(GetLabel());
    weight = GetWeight();
  }
  std::vector<std::string> labels;
  float weight = 0.0f;
};

class volumefx_scene : public SceneViewTest {
 protected:
  bool Read(CScene& scene, const std::vector<uint8_t>& bytes, uint32_t variant) {
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    return scene.Read(in, variant);
  }
  // Collects the scene for the view and draws the given passes; the list stays for inspection.
  void Collect(CScene& scene) {
    list = std::make_unique<CScnList>(64);
    list->SetContext(context);
    list->BeginFrame(*view, 2.0f, 2.0f);
    scene.AddToRenderList(nullptr, *list);
    list->EndCollect();
  }
  void Draw(std::initializer_list<int> passes) {
    ASSERT_TRUE(view->Begin(1, false, true));
    for (int pass : passes) {
      view->SetPass(pass, false);
      list->RenderPass(*view);
    }
    view->End(nullptr, true);
  }
  CDefaultMaterialFactory factory;
  CDspContext context;
  std::unique_ptr<CScnList> list;
};

}  // namespace

TEST(volumefx_factory, CodesMakeTheirKindsWithTheTablesDefaults) {
  CDefaultMaterialFactory factory;
  EXPECT_EQ(factory.GetMaterialTypes(), (std::vector<uint16_t>{0x434D, 0x5432, 0x5646}));
  CRef<CMaterial> unknown = factory.CreateMaterial(0x1234);
  ASSERT_NE(dynamic_cast<CColorMaterial*>(unknown.Get()), nullptr);
  EXPECT_EQ(unknown->GetParameters().scalars[0], 0.1f);
  CMaterialParameters given;
  given.scalars[0] = 7.0f;
  EXPECT_EQ(factory.CreateMaterialFromParameters(0x1234, given)->GetParameters().scalars[0], 7.0f);

  // (code, kind of parameter, index, name, vector kind, default)
  struct Entry {
    uint16_t code;
    char what;
    uint32_t index;
    const char* name;
    int kind;
    CMatVector3 value;
  };
  const Entry table[] = {
      {0x5646, 'v', 0, "Color", 2, {0, 0, 0}},
      {0x5646, 's', 0, "Distance", 0, {1, 0, 0}},
      {0x5646, 's', 1, "Scale", 0, {1, 0, 0}},
      {0x434D, 'v', 0, "Color", 2, {0, 0, 0}},
      {0x434D, 's', 0, "Opacity / meter", 0, {0.1f, 0, 0}},
      {0x5432, 'v', 0, "Color", 2, {1, 1, 1}},
      {0x5432, 'v', 1, "U direction (main texture)", 0, {20, 0, 20}},
      {0x5432, 'v', 2, "V direction (main texture)", 0, {0, 20, 0}},
      {0x5432, 'v', 3, "U direction (detail texture)", 0, {20, 0, 20}},
      {0x5432, 'v', 4, "V direction (detail texture)", 0, {0, 20, 0}},
      {0x5432, 'v', 5, "Depth UV direction (main texture)", 1, {0.05f, 0.05f, 0}},
      {0x5432, 'v', 6, "Depth UV direction (detail texture)", 1, {-0.05f, -0.05f, 0}},
      {0x5432, 'v', 7, "Move UV direction (main texture)", 0, {0, 0, 0}},
      {0x5432, 'v', 8, "Move UV direction (detail texture)", 0, {0, 0, 0}},
      {0x5432, 'v', 9, "Fluctuate by world pos (main texture)", 0, {0.01f, 0, 0}},
      {0x5432, 'v', 10, "Fluctuate by world pos (detail texture)", 0, {0, 0, 0.01f}},
      {0x5432, 'v', 11, "Fluctuate UV scale (main texture)", 1, {0.1f, 0.1f, 0}},
      {0x5432, 'v', 12, "Fluctuate UV scale (detail texture)", 1, {-0.1f, -0.1f, 0}},
      {0x5432, 's', 0, "Opacity", 0, {0.1f, 0, 0}},
      {0x5432, 's', 1, "Detail influence", 0, {0.75f, 0, 0}},
      {0x5432, 's', 2, "Contrast", 0, {1, 0, 0}},
      {0x5432, 's', 3, "Speed (main texture)", 0, {0.5f, 0, 0}},
      {0x5432, 's', 4, "Speed (detail texture)", 0, {1, 0, 0}},
      {0x5432, 's', 5, "Fluctuate move influence (main texture)", 0, {0.01f, 0, 0}},
      {0x5432, 's', 6, "Fluctuate move influence (detail texture)", 0, {0.01f, 0, 0}},
      {0x5432, 't', 0, "Main texture", 0, {}},
      {0x5432, 't', 1, "Detail texture", 0, {}},
  };
  const std::map<uint16_t, std::string> names = {
      {0x5646, "Fog"}, {0x434D, "Single color"}, {0x5432, "2D Texture"}};
  std::map<uint16_t, size_t> counts;
  for (const Entry& e : table) ++counts[e.code];
  for (const auto& [code, name] : names) {
    CRef<CMaterial> m = factory.CreateMaterial(code);
    CMaterialDescription d;
    m->Describe(d);
    EXPECT_EQ(d.name, name);
    EXPECT_EQ(d.typeCode, code);
    EXPECT_EQ(d.vectors.size() + d.scalars.size() + d.textures.size(), counts[code]) << name;
    EXPECT_TRUE(d.integers.empty());
    // Parameters the table leaves out stay cleared.
    EXPECT_EQ(m->GetParameters().scalars[9], 0.0f);
    EXPECT_TRUE(m->GetParameters().textures[0].empty());
  }
  for (const Entry& e : table) {
    SCOPED_TRACE(e.name);
    CRef<CMaterial> m = factory.CreateMaterial(e.code);
    CMaterialDescription d;
    m->Describe(d);
    const CMaterialParameters& p = m->GetParameters();
    if (e.what == 'v') {
      EXPECT_EQ(d.vectors.at(e.index).name, e.name);
      EXPECT_EQ(d.vectors.at(e.index).kind, e.kind);
      EXPECT_EQ(p.vectors[e.index].x, e.value.x);
      EXPECT_EQ(p.vectors[e.index].y, e.value.y);
      EXPECT_EQ(p.vectors[e.index].z, e.value.z);
    } else if (e.what == 's') {
      EXPECT_EQ(d.scalars.at(e.index), e.name);
      EXPECT_EQ(p.scalars[e.index], e.value.x);
    } else {
      EXPECT_EQ(d.textures.at(e.index), e.name);
    }
  }
}

TEST(volumefx_build, DescriptionsBecomeSectionsAndBadLinesNameThemselves) {
  CFmtVolumeFXSection s;
  std::string error;
  ASSERT_TRUE(
      CFmtVolumeFXWriter::Build("template bank fog 0 1 3 # both variants\nvector 0 0.5 0.6 0.5\nscalar 1 6\n"
                                "texture 1 d.tga\ninstance bank 7 b 1 2 3 90 4 5 6\n",
                                s, error))
      << error;
  ASSERT_EQ(s.templates.size(), 1u);
  EXPECT_EQ(s.templates[0].typeCode, 0x5646);
  EXPECT_EQ(s.templates[0].variantMask, 3u);
  EXPECT_EQ(s.templates[0].scalars, (std::vector<float>{0, 6}));
  EXPECT_EQ(s.templates[0].textures, (std::vector<std::string>{"", "d.tga"}));
  ASSERT_EQ(s.instances.size(), 1u);
  // The yaw turns about y as the maths library's rotation does.
  const CMatMatrix33 quarter = CMatMatrix33::FromAxisRotation(1, 1.5707964f);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(s.instances[0].rotation[i], quarter.Get(i / 3, i % 3), 1e-6f) << i;
  const char* const bad[] = {"template a smoke 0 1 3\n",   "vector 0 1 1 1\n",
                             "template a fog 0 70000 3\n", "template a fog 0 1 3\nscalar 40 1\n",
                             "instance a 1 n 0 0\n",       "volume 3\n"};
  for (const char* text : bad) {
    EXPECT_FALSE(CFmtVolumeFXWriter::Build(text, s, error)) << text;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

TEST(volumefx_alpha, SlicesLetThroughWhatTheOpacityLeaves) {
  // Colour kind: 1 - (1 - opacity x t x 0.1)^(1/n), the transmittance held at 1e-6.
  EXPECT_NEAR(CMaterial::ColorSliceAlpha(0.1f, 10.0f, 4), 0.0260, 5e-5);
  EXPECT_NEAR(CMaterial::ColorSliceAlpha(1.0f, 20.0f, 4), 1.0 - std::pow(0.000001, 0.25), 1e-6);
  EXPECT_NEAR(CMaterial::ColorSliceAlpha(0.5f, 0.0f, 3), 0.0, 1e-7);
  EXPECT_LT(CMaterial::ColorSliceAlpha(1.0f, 1e6f, 1), 1.0f);
  // Texture kind: (t x 0.1) x opacity, the transmittance held at 1e-4, above full opacity lowered
  // further and clamped: K = 1.5 with 4 slices is opaque, not 1.025.
  EXPECT_NEAR(CMaterial::TextureSliceAlpha(0.5f, 10.0f, 2), 1.0 - std::sqrt(0.5), 1e-6);
  EXPECT_EQ(CMaterial::TextureSliceAlpha(1.5f, 10.0f, 4), 1.0f);
  EXPECT_NEAR(CMaterial::TextureSliceAlpha(1.0f, 10.0f, 4), 1.0 - std::pow(0.0001, 0.25), 1e-6);
  for (float opacity : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -5.0f}) {
    const float a = CMaterial::TextureSliceAlpha(opacity, 10.0f, 3),
                c = CMaterial::ColorSliceAlpha(opacity, 10.0f, 3);
    EXPECT_TRUE(a >= 0.0f && a <= 1.0f) << opacity;
    EXPECT_TRUE(c >= 0.0f && c <= 1.0f) << opacity;
  }
}

TEST(volumefx_fog, TheYawAndTheTermFollowTheVolume) {
  EXPECT_EQ(CVolumeFogMaterial::YawOf(CMatMatrix43()), 0.0f);
  CMatMatrix43 turned(CMatMatrix33::FromAxisRotation(1, 0.7f), {});
  EXPECT_NEAR(CVolumeFogMaterial::YawOf(turned), 0.7f, 1e-6f);
  // The first row points along y: the angle comes from the third row.
  CMatMatrix43 upright(CMatMatrix33({0, 0, 0.6f}, {1, 0, 0}, {0, 0, 0.8f}), {});
  EXPECT_NEAR(CVolumeFogMaterial::YawOf(upright), std::atan2(0.6f, 0.8f), 1e-6f);
  CMatMatrix43 edge(CMatMatrix33({1, 0, 0}, {0.999f, 0, 0.5f}, {0, 0, 1}), {});
  EXPECT_EQ(CVolumeFogMaterial::YawOf(edge), 0.0f);  // 0.999 itself takes the first branch

  // Depth 2 with distance 1 and scale 1 is fully fogged; 1.5 lets half through, never more than F.
  struct Case {
    float depth, distance, scale, f, visibility;
  };
  const Case cases[] = {{2, 1, 1, 1, 0},        {1.5f, 1, 1, 1, 0.5f}, {1.5f, 1, 1, 0.3f, 0.3f},
                        {-4, 1, 1, 0.7f, 0.7f}, {0.5f, 1, 1, 1, 1},    {1, 1, 0, 1, 0},
                        {0.9f, 1, 0, 1, 1},     {3, 1, -2, 1, 0}};
  for (const Case& c : cases) {
    const float v = CVolumeFogMaterial::Visibility(c.depth, c.distance, c.scale, c.f);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, c.visibility, 1e-5f) << c.depth << " " << c.scale;
  }
  const CMatVector3 blue(0, 0, 1), grey(0.5f, 0.5f, 0.5f);
  const CMatVector3 deep = CVolumeFogMaterial::FogColor(2, 1, 1, 1, grey, blue);
  EXPECT_NEAR((deep - blue).Length(), 0.0f, 1e-6f);
  // Where the ordinary fog is full, the volume's colour does not show.
  EXPECT_NEAR((CVolumeFogMaterial::FogColor(2, 1, 1, 0, grey, blue) - grey).Length(), 0.0f, 1e-6f);

  CDefaultMaterialFactory factory;
  CMaterialParameters p = CVolumeFogMaterial::Defaults();
  p.vectors[0] = {0.2f, 0.3f, 0.4f};
  p.scalars[0] = 2.0f;
  p.scalars[1] = 6.0f;
  CRef<CMaterial> bank = factory.CreateMaterialFromParameters(0x5646, p);
  const FogVolume v = static_cast<CVolumeFogMaterial*>(bank.Get())->MakeFogVolume({turned, {3, 4, 5}});
  EXPECT_EQ(v.centre.x, turned.translation.x);
  EXPECT_EQ(v.size.y, 4.0f);
  EXPECT_NEAR(v.angle, 0.7f, 1e-6f);
  EXPECT_EQ(v.heightOffset, 2.0f);  // "Distance"
  EXPECT_EQ(v.distance, 6.0f);      // "Scale"
  EXPECT_EQ(v.color[2], 0.4f);
}

TEST(volumefx_geometry, SortedPolygonsAndTextureMatricesStayFinite) {
  // A square given out of order with a near-duplicate and a repeated corner comes back in order.
  CMatVector3 square[6] = {{0, 0, 0}, {1, 1, 0}, {0, 0, 1e-6f}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const int n = CTemplate::SortPolygon(square, {0, 0, 1}, 6);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) {
    const CMatVector3 e1 = square[(i + 1) % n] - square[i], e2 = square[(i + 2) % n] - square[(i + 1) % n];
    EXPECT_GT(CMatVector3::Cross(e1, e2).z, 0.0f) << i;  // turning one way all round
  }
  // A hexagon in any order comes back turning one way round its centre, whichever point comes first.
  const int orders[][6] = {{0, 1, 2, 3, 4, 5}, {3, 0, 5, 1, 4, 2}, {5, 4, 3, 2, 1, 0}, {2, 5, 0, 3, 1, 4}};
  for (const auto& order : orders) {
    CMatVector3 hexagon[6];
    for (int i = 0; i < 6; ++i) {
      const float a = 1.0472f * float(order[i]) + 0.3f;
      hexagon[i] = CMatVector3(5 + 2 * std::cos(a), 0, 1 + 2 * std::sin(a));
    }
    ASSERT_EQ(CTemplate::SortPolygon(hexagon, {0, -1, 0}, 6), 6);
    for (int i = 0; i < 6; ++i) {
      const CMatVector3 e1 = hexagon[(i + 1) % 6] - hexagon[i],
                        e2 = hexagon[(i + 2) % 6] - hexagon[(i + 1) % 6];
      EXPECT_LT(CMatVector3::Cross(e1, e2).y, 0.0f) << i;
    }
  }
  // Collinear points order along their line without NaN.
  CMatVector3 line[3] = {{2, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  ASSERT_EQ(CTemplate::SortPolygon(line, {0, 0, 1}, 3), 3);
  for (const CMatVector3& p : line) EXPECT_TRUE(std::isfinite(p.x));

  float m[3][4];
  // p = u U + v V + d W with the directions turned: the matrix gives (u, v, d) back.
  const CMatMatrix33 yaw = CMatMatrix33::FromAxisRotation(1, 0.4f);
  CTexture2DMaterial::BuildTextureMatrix({2, 0, 1}, {0, 3, 0}, yaw, m);
  const CMatVector3 u = yaw.Transform({2, 0, 1}), v = yaw.Transform({0, 3, 0}), w = CMatVector3::Cross(u, v);
  const CMatVector3 p = u * 0.25f + v * -1.5f + w * 2.0f;
  const float back[3] = {p.x * m[0][0] + p.y * m[0][1] + p.z * m[0][2],
                         p.x * m[1][0] + p.y * m[1][1] + p.z * m[1][2],
                         p.x * m[2][0] + p.y * m[2][1] + p.z * m[2][2]};
  EXPECT_NEAR(back[0], 0.25f, 1e-5f);
  EXPECT_NEAR(back[1], -1.5f, 1e-5f);
  EXPECT_NEAR(back[2], 2.0f, 1e-5f);
  // Zero or parallel directions (a short record leaves them so) map with the identity.
  const CMatVector3 singular[][2] = {{{0, 0, 0}, {0, 20, 0}}, {{1, 0, 0}, {2, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  for (const auto& s : singular) {
    CTexture2DMaterial::BuildTextureMatrix(s[0], s[1], yaw, m);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
  }
}

TEST(volumefx_geometry, ViewFacingSlicesAlongAnAxisAreQuadrilaterals) {
  const CMatVector3 size(2, 3, 4);
  const uint32_t n = 3;
  std::vector<CMatVector3> v(n * 6);
  EXPECT_FLOAT_EQ(CTemplate::ViewSlices(size, {0, 0, 1}, n, v.data()), 4.0f);  // |g| along the view
  for (uint32_t i = 0; i < n; ++i) {
    const float u = float(i) / 2.0f * 0.98f + 0.01f;
    std::set<std::pair<float, float>> corners;
    for (int k = 0; k < 6; ++k) {
      const CMatVector3& p = v[i * 6 + k];
      EXPECT_NEAR(p.z, u, 1e-6f);
      EXPECT_TRUE(p.x == 0.0f || p.x == 1.0f);
      EXPECT_TRUE(p.y == 0.0f || p.y == 1.0f);
      corners.insert({p.x, p.y});
    }
    EXPECT_EQ(corners.size(), 4u);          // E = 4
    EXPECT_EQ(v[i * 6 + 4].x, v[i * 6].x);  // the spare vertices repeat the first
    EXPECT_EQ(v[i * 6 + 5].y, v[i * 6].y);
  }
  // One slice lies at u = 0.01; a slanted view cuts hexagons and triangles without NaN.
  std::vector<CMatVector3> one(6);
  CTemplate::ViewSlices(size, {0, 0, 1}, 1, one.data());
  EXPECT_NEAR(one[0].z, 0.01f, 1e-6f);
  std::vector<CMatVector3> slant(8 * 6);
  EXPECT_GT(CTemplate::ViewSlices(size, CMatVector3(1, 1, 1).Normalized(), 8, slant.data()), 4.0f);
  for (const CMatVector3& p : slant)
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(volumefx_scene, ReadingKeepsEveryInstanceAndShowsThemByVariant) {
  const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(VfxSection());
  CScene scene(&factory);
  ASSERT_TRUE(Read(scene, bytes, 0));
  ASSERT_EQ(scene.GetInstances().size(), 5u);
  EXPECT_EQ(scene.GetTemplateCount(), 4u);
  EXPECT_EQ(scene.GetInstances()[1]->GetTemplate(), nullptr);
  // Both instances of id 3 are kept; the map finds the second.
  EXPECT_EQ(scene.FindInstance(3).Get(), scene.GetInstances()[3].Get());
  EXPECT_EQ(scene.GetInstances()[3]->GetName(), "bank_3");
  // The kinds made from their codes; the node flags of a self-drawing volume.
  EXPECT_NE(dynamic_cast<CTexture2DMaterial*>(scene.FindTemplate("steam")->GetMaterial()), nullptr);
  EXPECT_NE(dynamic_cast<CVolumeFogMaterial*>(scene.FindTemplate("bank")->GetMaterial()), nullptr);
  EXPECT_EQ(scene.GetInstances()[0]->GetFlags(), 0xffff0200u | 0x41u);

  // Variant 0: haze, steam and bank; the view-facing template (mask 4) and the one without template stay out.
  Collect(scene);
  std::vector<CScnNode*> nodes;
  for (int i = 0; i < list->GetRecordCount(); ++i) nodes.push_back(list->GetRecord(i).node);
  EXPECT_EQ(nodes, (std::vector<CScnNode*>{scene.GetInstances()[0].Get(), scene.GetInstances()[2].Get(),
                                           scene.GetInstances()[3].Get()}));
  // Every item carries the stand-in material into the blended list; the bank adds its fog volume.
  ASSERT_EQ(list->GetList(3).size(), 3u);
  EXPECT_EQ(list->GetList(3)[0].material->GetTypeCode(), 0x5646);
  EXPECT_EQ(list->GetList(3)[0].material->GetBlendMode(), 3u);
  EXPECT_EQ(list->GetList(3)[0].mesh, nullptr);
  ASSERT_EQ(list->GetFogVolumes().size(), 1u);
  EXPECT_EQ(list->GetFogVolumes()[0].size.x, 6.0f);

  CScene night(&factory);
  ASSERT_TRUE(Read(night, bytes, 2));
  Collect(night);
  EXPECT_EQ(list->GetRecordCount(), 4);

  // A template added later under the same name serves the instances read after it only.
  CFmtVolumeFXSection later;
  later.templates.push_back(VfxTemplate("haze", 0x434D, 2, 5));
  const std::vector<uint8_t> templ = CFmtVolumeFXWriter::Write(later);
  CBaseMemoryStreamIn in(templ.data() + 8, uint32_t(templ.size() - 8), false, false);
  CTemplate* first = scene.FindTemplate("haze").Get();
  scene.AddTemplate(scene.ReadTemplate(in));
  later.instances.push_back(VfxInstance("haze", 9, {0, 0, 0}, {1, 1, 1}));
  later.templates.clear();
  const std::vector<uint8_t> inst = CFmtVolumeFXWriter::Write(later);
  CBaseMemoryStreamIn in2(inst.data() + 8, uint32_t(inst.size() - 8), false, false);
  CRef<CInstance> nine = scene.ReadInstance(in2);
  ASSERT_TRUE(nine && nine->IsValid());
  EXPECT_EQ(nine->GetTemplate()->GetSliceCount(), 5u);
  EXPECT_EQ(scene.GetInstances()[0]->GetTemplate(), first);
  EXPECT_EQ(first->GetSliceCount(), 3u);
}

TEST_F(volumefx_scene, TheVisualLevelReadsItsVolumesOverTheSystemsFactory) {
  Visual::BK::CSystem system("", false, nullptr);
  EXPECT_EQ(system.GetMaterialFactory(), nullptr);
  Visual::CLevel* level = system.CreateLevel();
  Visual::VolumeFX::CMaterialFactory* made = system.GetMaterialFactory();
  ASSERT_NE(made, nullptr);
  level = system.CreateLevel();
  EXPECT_EQ(system.GetMaterialFactory(), made);  // made once
  const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(VfxSection());
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  VisualSteps steps;
  ASSERT_TRUE(level->ReadVolumeEffects(in, 2, &steps));
  EXPECT_EQ(steps.labels, (std::vector<std::string>{"VolumeFX"}));
  EXPECT_FLOAT_EQ(steps.weight, 0.05f);
  ASSERT_NE(level->GetVolumeScene(), nullptr);
  EXPECT_EQ(level->GetVolumeScene()->GetVariant(), 2u);
  EXPECT_NE(dynamic_cast<CTexture2DMaterial*>(level->GetVolumeScene()->FindTemplate("steam")->GetMaterial()),
            nullptr);
  level->Update(0.016f, 1, {view->GetFrustum()}, true);
  // Not in the reflection pass; in the main pass all four with a template.
  for (bool reflection : {true, false}) {
    CScnList pass(64);
    pass.BeginFrame(*view, 0, 0);
    level->AddToRenderList(view->GetFrustum(), reflection, pass, nullptr);
    EXPECT_EQ(pass.GetRecordCount(), reflection ? 0 : 4);
  }
  // A section that does not read leaves the level an empty scene.
  CBaseMemoryStreamIn cut(bytes.data(), 20, false, false);
  EXPECT_FALSE(level->ReadVolumeEffects(cut, 0, nullptr));
  EXPECT_TRUE(level->GetVolumeScene()->GetInstances().empty());
}

TEST_F(volumefx_scene, SlicePositionsAndIndicesFollowTheKind) {
  CFmtVolumeFXSection s;
  s.templates.push_back(VfxTemplate("x", 0x434D, 0, 3));
  s.templates.push_back(VfxTemplate("y", 0x434D, 1, 1));
  s.templates.push_back(VfxTemplate("z", 0x434D, 2, 2));
  s.templates.push_back(VfxTemplate("facing", 0x434D, 3, 2));
  s.templates.push_back(VfxTemplate("none", 0x434D, 0, 0));
  s.templates.push_back(VfxTemplate("huge", 0x434D, 0, 10923));
  s.templates.push_back(VfxTemplate("most", 0x434D, 3, 10922));
  CScene scene(&factory);
  ASSERT_TRUE(Read(scene, CFmtVolumeFXWriter::Write(s), 0));
  auto positions = [](CTemplate& t) {
    void* data = nullptr;
    EXPECT_TRUE(t.GetVertices()->Lock(&data));
    const auto* p = static_cast<const CMatVector3*>(data);
    std::vector<CMatVector3> out(p, p + t.GetVertices()->GetCount());
    t.GetVertices()->Unlock();
    return out;
  };
  // Kind 1 with one slice: the bottom face, s = 0.
  const std::vector<CMatVector3> y = positions(*scene.FindTemplate("y"));
  const CMatVector3 bottom[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
  ASSERT_EQ(y.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(y[i] == bottom[i]) << i;
  const std::vector<CMatVector3> x = positions(*scene.FindTemplate("x"));
  ASSERT_EQ(x.size(), 12u);
  EXPECT_TRUE(x[4] == CMatVector3(0.5f, 1, 0));
  EXPECT_TRUE(x[11] == CMatVector3(1, 0, 1));
  const std::vector<CMatVector3> z = positions(*scene.FindTemplate("z"));
  EXPECT_TRUE(z[5] == CMatVector3(1, 1, 1));
  // The index list of three slices: near to far, then far to near with the other winding.
  CDspStdIndices* indices = scene.FindTemplate("x")->GetIndices();
  ASSERT_EQ(indices->GetCount(), 36u);
  void* data = nullptr;
  ASSERT_TRUE(indices->Lock(&data));
  const std::vector<uint16_t> got(static_cast<uint16_t*>(data), static_cast<uint16_t*>(data) + 36);
  indices->Unlock();
  const std::vector<uint16_t> expected = {0, 1,  2, 1, 3,  2,  4, 5, 6, 5, 7, 6, 8, 9, 10, 9, 11, 10,
                                          8, 10, 9, 9, 10, 11, 4, 6, 5, 5, 6, 7, 0, 2, 1,  1, 2,  3};
  EXPECT_EQ(got, expected);
  CDspStdIndices* fan = scene.FindTemplate("facing")->GetIndices();
  ASSERT_TRUE(fan->Lock(&data));
  const std::vector<uint16_t> fanned(static_cast<uint16_t*>(data), static_cast<uint16_t*>(data) + 24);
  fan->Unlock();
  EXPECT_EQ(fanned, (std::vector<uint16_t>{6, 7, 8, 6, 8, 9, 6, 9, 10, 6, 10, 11,
                                           0, 1, 2, 0, 2, 3, 0, 3, 4,  0, 4,  5}));
  EXPECT_EQ(scene.FindTemplate("facing")->GetVertices()->GetCount(), 12u);
  // No slices, or more than 16-bit indices reach: no buffers.
  EXPECT_EQ(scene.FindTemplate("none")->GetVertices(), nullptr);
  EXPECT_EQ(scene.FindTemplate("huge")->GetVertices(), nullptr);
  ASSERT_NE(scene.FindTemplate("most")->GetVertices(), nullptr);
  EXPECT_EQ(scene.FindTemplate("most")->GetVertices()->GetCount(), 65532u);
}

TEST_F(volumefx_scene, DrawsSetTheSliceStatesAndRestoreThem) {
  CFmtVolumeFXSection s;
  s.templates.push_back(VfxTemplate("x", 0x434D, 0, 3));
  s.templates.push_back(VfxTemplate("facing", 0x434D, 3, 4));
  s.templates.back().scalars = {0.1f};
  s.templates.push_back(VfxTemplate("tex", 0x5432, 2, 2));
  s.templates.push_back(VfxTemplate("fog", 0x5646, 1, 2));
  s.templates.push_back(VfxTemplate("flat", 0x434D, 2, 2));
  // Seen from (0, 0, -20) along +z: kind 0's axis across the view, its slices drawn from index 0.
  s.instances.push_back(VfxInstance("x", 1, {-1, -1, 0}, {2, 2, 2}));
  CScene scene(&factory);
  ASSERT_TRUE(Read(scene, CFmtVolumeFXWriter::Write(s), 0));
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  Collect(scene);
  Log().Clear();
  Draw({1, 2, 3, 4, 5, 6, 7, 8});
  // The record carries bits 2 and 3: passes 4 and 7 both draw the volume.
  ASSERT_EQ(Log().draws.size(), 2u);
  for (const D3D9Rec::DrawRecord& d : Log().draws) {
    EXPECT_EQ(d.vertexCount, 12u);
    EXPECT_EQ(d.primitiveCount, 6u);
    EXPECT_EQ(d.startIndex, 0u);
    EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(d.renderStates[D3DRS_ALPHATESTENABLE], 0u);
    EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], 0u);
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  }
  EXPECT_EQ(rs->GetBlendMode(), 0);
  EXPECT_EQ(rs->GetDepthMode(), 3);
  EXPECT_EQ(rs->GetCullMode(), 2);

  auto drawOne = [&](const char* name, const CMatVector3& at, const CMatVector3& size,
                     const CMatMatrix33& turn) {
    CMatMatrix43 transform(turn, at);
    CInstance instance(scene.FindTemplate(name), 7, transform, size);
    CScnList one(4);
    one.SetContext(context);
    one.BeginFrame(*view, 0, 0);
    one.AddNode(&instance, nullptr);
    one.EndCollect();
    Log().Clear();
    EXPECT_TRUE(view->Begin(1, false, true));
    view->SetPass(7, false);
    one.RenderPass(*view);
    view->End(nullptr, true);
    return one.GetFogVolumes().size();
  };
  // Turned so that its x axis runs along the view: the far half of the indices first.
  drawOne("x", {0, 0, 0}, {2, 2, 2}, CMatMatrix33::FromAxisRotation(1, 1.5707964f));
  ASSERT_EQ(Log().draws.size(), 1u);
  EXPECT_EQ(Log().draws[0].startIndex, 18u);
  // The view-facing kind: n x 6 vertices, 4n triangles from index 0.
  drawOne("facing", {-1, -1, 0}, {2, 2, 2}, CMatMatrix33());
  ASSERT_EQ(Log().draws.size(), 1u);
  EXPECT_EQ(Log().draws[0].vertexCount, 24u);
  EXPECT_EQ(Log().draws[0].primitiveCount, 16u);
  EXPECT_EQ(Log().draws[0].startIndex, 0u);
  EXPECT_FLOAT_EQ(scene.FindTemplate("facing")->GetLastThickness(), 2.0f);
  // The fog kind adds its volume and draws nothing; a flat box draws nothing.
  EXPECT_EQ(drawOne("fog", {-1, -1, 0}, {2, 2, 2}, CMatMatrix33()), 1u);
  EXPECT_EQ(Log().draws.size(), 0u);
  drawOne("flat", {-1, -1, 0}, {2, 0, 2}, CMatMatrix33());
  EXPECT_EQ(Log().draws.size(), 0u);
  // An instance without template neither adds an item nor draws.
  CInstance orphan(CRef<CTemplate>(), 8, CMatMatrix43(), {1, 1, 1});
  CScnList one(4);
  one.BeginFrame(*view, 0, 0);
  one.AddNode(&orphan, nullptr);
  EXPECT_TRUE(one.GetList(3).empty());
  orphan.Render(*view, &context);
}

TEST_F(volumefx_scene, TheTextureKindUploadsItsTableAndTheFogVariantMovesItsRegisters) {
  CMaterialParameters p = CTexture2DMaterial::Defaults();
  p.vectors[CTexture2DMaterial::kColor] = {0.5f, 0.25f, 1};
  p.vectors[CTexture2DMaterial::kMainMove] = {1, 2, 3};
  CRef<CMaterial> m = factory.CreateMaterialFromParameters(0x5432, p);
  auto* tex = static_cast<CTexture2DMaterial*>(m.Get());
  context.SetAnimationTime(3.0f);
  const CVolumeRecord record{CMatMatrix43(), {2, 2, 10}};
  ASSERT_TRUE(view->Begin(1, false, true));
  Log().Clear();
  ASSERT_TRUE(tex->BeginDraw(*view, &context, record, 10.0f, 4, {1, 1, 1}));
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  EXPECT_EQ(rs->GetTexture(0), tex->GetMainTexture());
  EXPECT_EQ(rs->GetTexture(1), tex->GetDetailTexture());
  EXPECT_EQ(rs->GetBlendMode(), 5);
  tex->EndDraw();
  view->End(nullptr, true);
  const float(*state)[4] = D3D9Rec::CurrentState()->pixelConstants;
  std::map<int, std::vector<float>> pc;
  for (int r = 0; r < 16; ++r) pc[r] = std::vector<float>(state[r], state[r] + 4);
  const float* s = p.scalars;
  const CMatVector3* v = p.vectors;
  using T = CTexture2DMaterial;
  const std::pair<int, std::vector<float>> expected[] = {
      {5, {3 * s[T::kDetailSpeed], 0, 0, 0}},
      {4, {3 * s[T::kMainSpeed], 0, 0, 0}},
      {3, {v[T::kDetailMove].x, v[T::kDetailMove].y, v[T::kDetailMove].z, 0}},
      {2, {1, 2, 3, 0}},
      {10, {v[T::kDetailPhase].x, v[T::kDetailPhase].y, v[T::kDetailPhase].z, s[T::kDetailPhaseInfluence]}},
      {9, {v[T::kMainPhase].x, v[T::kMainPhase].y, v[T::kMainPhase].z, s[T::kMainPhaseInfluence]}},
      {12, {v[T::kDetailScale].x, v[T::kDetailScale].y, 0, 0}},
      {11, {v[T::kMainScale].x, v[T::kMainScale].y, 0, 0}},
      {7, {0.75f, 0.75f, 0.75f, 0.75f}},
      {1, {v[T::kDetailDepth].x, v[T::kDetailDepth].y, 0, 0}},
      {0, {v[T::kMainDepth].x, v[T::kMainDepth].y, 0, 0}},
      {8, {1, 1, 1, 1}},
      {6, {0.5f, 0.25f, 1, CMaterial::TextureSliceAlpha(0.1f, 10.0f, 4)}},
  };
  for (const auto& [reg, value] : expected) EXPECT_EQ(pc[reg], value) << reg;
  // Lit or not, no light slots: the same program for every pixel feature.
  ASSERT_TRUE(tex->GetPixelShader()->Apply(0x1F, &context));
  EXPECT_EQ(tex->GetPixelShader()->GetLightSlotCount(), 0);
  tex->GetPixelShader()->Unbind();

  // Without a fog volume: registers 11, 14 for the matrices; with one the variant with bit 8 and every
  // register after the fog volume three higher.
  CShdVS_VolumeFXTexture2DMaterialVS* vs = tex->GetVertexShader();
  vs->Apply(&context, nullptr, 0, 0);
  EXPECT_EQ(vs->GetBoundFeature() & 8u, 0u);
  EXPECT_EQ(std::vector<int32_t>(vs->GetCurrentRow(), vs->GetCurrentRow() + 5),
            (std::vector<int32_t>{-1, 14, 11, 18, 17}));
  CDspContext fogged = context;
  FogVolume volume;
  const float blue[3] = {0, 0, 1};
  volume.Set({1, 1, 1}, {0, 0, 0}, 0, 1, blue, 1);
  fogged.AddFogVolume(volume);
  vs->Apply(&fogged, nullptr, 0, 0);
  EXPECT_EQ(vs->GetBoundFeature() & 8u, 8u);
  EXPECT_EQ(std::vector<int32_t>(vs->GetCurrentRow(), vs->GetCurrentRow() + 5),
            (std::vector<int32_t>{11, 17, 14, 21, 20}));
  EXPECT_EQ(vs->GetFogVolumeRegister(), 11);
  CShdVS_VolumeFXColorMaterialVS colour;
  colour.Apply(&fogged, nullptr, 0, 0);
  EXPECT_EQ(colour.GetFogVolumeRegister(), 11);
  colour.Apply(&context, nullptr, 0, 0);
  EXPECT_EQ(colour.GetFogVolumeRegister(), -1);
  // The tables: 8 vertex rows over 0, 4 ... 28, 40 pixel rows over the pixel feature indices.
  const uint32_t pixelFeatures[40] = {0,  1,  3,  7,  15, 16,  17,  19,  23,  31,  32,  33, 35, 39,
                                      47, 48, 49, 51, 55, 63,  64,  65,  67,  71,  79,  80, 81, 83,
                                      87, 95, 96, 97, 99, 103, 111, 112, 113, 115, 119, 127};
  CShdPS_VolumeFXColorMaterialPS colourPixels;
  ASSERT_EQ(colourPixels.GetDescriptorCount(), 40);
  for (int i = 0; i < 40; ++i) {
    CDspShaderDescriptor d{};
    colourPixels.GetDescriptor(i, &d);
    EXPECT_EQ(d.feature, pixelFeatures[i]);
    EXPECT_EQ(d.model, 0x300u);
    EXPECT_EQ(colourPixels.GetConstantRow(i)[0], 0);
  }
  EXPECT_EQ(colour.GetDescriptorCount(), 8);
  EXPECT_EQ(colour.GetFeatureMask(), 0x1Cu);
  for (int i = 0; i < 8; ++i) {
    CDspShaderDescriptor d{};
    colour.GetDescriptor(i, &d);
    EXPECT_EQ(d.feature, uint32_t(4 * i));
  }
}

TEST_F(volumefx_scene, BrokenSectionsAreRefusedWhole) {
  const CFmtVolumeFXSection good = VfxSection();
  const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(good);
  // Every truncation.
  for (size_t n = 0; n < bytes.size(); ++n) {
    CScene scene(&factory);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    EXPECT_FALSE(Read(scene, cut, 0)) << n;
    EXPECT_EQ(scene.GetInstances().size(), 0u);
    EXPECT_EQ(scene.GetTemplateCount(), 0u);
  }
  // Counts beyond the bytes left.
  std::vector<CFmtVolumeFXSection> lies;
  for (int64_t huge : {int64_t(0xFFFFFFFF), int64_t(0x40000000), int64_t(200)}) {
    CFmtVolumeFXSection s = good;
    s.templateCount = huge;
    lies.push_back(s);
    s = good;
    s.instanceCount = huge;
    lies.push_back(s);
    s = good;
    s.templates[1].vectorCount = huge;
    lies.push_back(s);
    s = good;
    s.templates[1].scalarCount = huge;
    lies.push_back(s);
    s = good;
    s.templates[1].integerCount = huge;
    lies.push_back(s);
    s = good;
    s.templates[1].textureCount = huge;
    lies.push_back(s);
  }
  // A value that is not a number or infinite, in each float.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    for (size_t t = 0; t < good.templates.size(); ++t) {
      for (size_t v = 0; v < good.templates[t].vectors.size(); ++v)
        for (int c = 0; c < 3; ++c) {
          CFmtVolumeFXSection s = good;
          s.templates[t].vectors[v][size_t(c)] = bad;
          lies.push_back(s);
        }
      for (size_t v = 0; v < good.templates[t].scalars.size(); ++v) {
        CFmtVolumeFXSection s = good;
        s.templates[t].scalars[v] = bad;
        lies.push_back(s);
      }
    }
    for (size_t i = 0; i < good.instances.size(); ++i)
      for (int c = 0; c < 15; ++c) {
        CFmtVolumeFXSection s = good;
        float* f = c < 3    ? &s.instances[i].translation[c]
                   : c < 12 ? &s.instances[i].rotation[c - 3]
                            : &s.instances[i].size[c - 12];
        *f = bad;
        lies.push_back(s);
      }
  }
  for (size_t k = 0; k < lies.size(); ++k) {
    CScene scene(&factory);
    EXPECT_FALSE(Read(scene, CFmtVolumeFXWriter::Write(lies[k]), 0)) << k;
    EXPECT_EQ(scene.GetInstances().size(), 0u);
  }
  // Parameters beyond the record's room are read and dropped; the rest of the section stays in step.
  CFmtVolumeFXSection more = good;
  more.templates[0].vectors.resize(15, {3, 3, 3});
  more.templates[0].scalars.resize(12, 4.0f);
  more.templates[0].integers.resize(8, 5);
  more.templates[0].textures.resize(6, "extra.tga");
  CScene scene(&factory);
  ASSERT_TRUE(Read(scene, CFmtVolumeFXWriter::Write(more), 0));
  EXPECT_EQ(scene.GetInstances().size(), 5u);
  EXPECT_EQ(scene.FindTemplate("haze")->GetParameters().vectors[12].x, 3.0f);
  EXPECT_EQ(scene.FindTemplate("haze")->GetParameters().integers[5], 5);
  EXPECT_EQ(scene.FindTemplate("steam")->GetSliceCount(), 1u);
}

// A section of 102 KB: 3,000 view-facing templates of the most slices a template may have, no instances.
// Read whole it would build 3.3 GB of geometry; the section's budget keeps the first six (and a small one
// after them) and refuses the rest with one line, and the peak stays within tens of megabytes.
TEST_F(volumefx_scene, ASectionOfMaximalTemplatesStaysWithinTheSliceBudget) {
  CFmtVolumeFXSection s;
  for (int i = 0; i < 3000; ++i) {
    char name[6];
    std::snprintf(name, sizeof(name), "v%04d", i);
    s.templates.push_back(VfxTemplate(name, 0x434D, 3, uint16_t(CTemplate::kMaxSlices), 3));
  }
  // A template past what 16-bit indices reach builds nothing and takes nothing from the budget.
  s.templates.push_back(VfxTemplate("beyond", 0x434D, 3, 65535));
  s.templates.push_back(VfxTemplate("small", 0x434D, 1, 4));
  s.instances.push_back(VfxInstance("v0000", 1, {0, 0, 0}, {1, 1, 1}));
  s.instances.push_back(VfxInstance("v2999", 2, {0, 0, 0}, {1, 1, 1}));
  const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(s);
  ASSERT_GT(bytes.size(), 100000u);
  Win32::ClearMessageSinks();
  CScene scene(&factory);
  const CPeakMemory peak;
  ASSERT_TRUE(Read(scene, bytes, 0));
  const uint64_t added = peak.GetAddedKiB();
  const uint32_t kept = CScene::kSliceBudget / CTemplate::kMaxSlices;
  // The small template after them still fits in what the six left.
  EXPECT_EQ(scene.GetTemplateCount(), kept + 2);
  EXPECT_TRUE(scene.FindTemplate("small").Get() != nullptr);
  EXPECT_EQ(scene.FindTemplate("beyond")->GetVertices(), nullptr);
  EXPECT_EQ(scene.GetRefusedCount(), 3000u - kept);
  EXPECT_LE(scene.GetSlicesBuilt(), CScene::kSliceBudget);
  // The instance on a refused template is read and not drawn; the one on a kept template is.
  ASSERT_EQ(scene.GetInstances().size(), 2u);
  EXPECT_NE(scene.GetInstances()[0]->GetTemplate(), nullptr);
  EXPECT_EQ(scene.GetInstances()[1]->GetTemplate(), nullptr);
  size_t lines = 0;
  for (const std::string& line : Win32::GetDebugOutput())
    if (line.find("Volume effects: template \"v0006\" of 10922 slices") == 0) ++lines;
  EXPECT_EQ(lines, 1u);
  if (peak.IsAvailable()) EXPECT_LT(added, 64u * 1024u) << "KiB above the start";
}

}  // namespace volumefx_test
