// The light scene: defaults, waveforms, lamps as spot lights, variant masks, bad records and which
// light-map blob belongs to the current variant.
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CPgfCodec.h"
#include "tools/visualwriter/CFmtLightSceneWriter.h"

namespace {

constexpr float kPi = 3.14159265f;

// high: colour (1, 1, 1), range scale 2, cone 1, inner 0.5; base: (0.5, 0.5, 0.5), 1, 0.6, 0.3; low: black,
// 0.5, 0.2, 0.1.
CFmtLightParameter LampKind(const std::string& name, uint8_t kind, float amplitude, uint32_t mask,
                            bool spot = true) {
  CFmtLightParameter p;
  p.name = name;
  p.kind = kind;
  p.amplitude = amplitude;
  // At frequency 1 the time passed in is also the phase, so the sine of kind 0 peaks at t = pi /
  // 2.
  p.frequency = 1.0f;
  p.variantMask = mask;
  p.spot = spot ? 1 : 0;
  p.groups = {
      {{1, 1, 1, 2, 1.0f, 0.5f, 9}, {0.5f, 0.5f, 0.5f, 1, 0.6f, 0.3f, 9}, {0, 0, 0, 0.5f, 0.2f, 0.1f, 9}}};
  return p;
}

// The parameter is a position in the scene's parameter list, not a name. The lamp sits at height
// 5, and its range of 10 is later multiplied by the parameter's range scale.
CFmtLightInstance Lamp(const std::string& name, uint16_t parameter, float intensity = 1.0f) {
  CFmtLightInstance l;
  l.name = name;
  l.parameter = parameter;
  l.intensity = intensity;
  l.range = 10.0f;
  l.translation[1] = 5.0f;
  return l;
}

// The bytes and the stream end with this function, so the scene must take what it needs from them
// in its constructor.
std::unique_ptr<Visual::CLightScene> ReadScene(const CFmtLightScene& scene, uint32_t variant) {
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightScene(scene);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  return std::make_unique<Visual::CLightScene>(in, variant, 1);
}

// The page id is the only thing that tells one such set from another, which lets a test see whose
// blob was loaded.
std::vector<uint8_t> OnePageSet(uint32_t id) {
  std::vector<uint8_t> pixels(4 * 4 * 4, 100);
  CPgfCodec codec(false);
  EXPECT_TRUE(codec.Encode(pixels.data(), 0, 4, 4, 4, 0, true));
  CFmtLightMapPage page;
  page.id = id;
  page.image.assign(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  return CFmtLightSceneWriter::WriteLightMapSet(4, {page});
}

// Makes a display before each test. A failed assertion in SetUp keeps the test body from running,
// so the tests use the display without checking it.
class LightSceneTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
};

}  // namespace

TEST_F(LightSceneTest, AnEmptySectionKeepsTheDefaults) {
  // The scene has no records at all, so each of the eight variants must show the built-in settings
  // and an empty light-map set that already counts as decoded.
  const auto scene = ReadScene({}, 0);
  for (uint32_t v = 0; v < 8; ++v) {
    const Visual::CLightSettings& s = scene->GetSettings(v);
    EXPECT_EQ(s.flags, 1u);
    // This is (2, -1, 1) divided by the square root of 6, so the default vector has length 1.
    EXPECT_FLOAT_EQ(s.vectors[0].x, 0.8164966f);
    EXPECT_FLOAT_EQ(s.vectors[0].y, -0.4082483f);
    EXPECT_FLOAT_EQ(s.vectors[0].z, 0.4082483f);
    EXPECT_FLOAT_EQ(s.colors[1].g, 0.3f);
    EXPECT_TRUE(scene->GetLightMaps(v).GetPages().empty());
    EXPECT_TRUE(scene->GetLightMaps(v).IsDecoded());
  }
  EXPECT_TRUE(scene->GetLamps().empty());
}

TEST_F(LightSceneTest, WaveformsBlendBetweenBaseHighAndLow) {
  struct Case {
    uint8_t kind;
    float amplitude, t, s;  // s: where the outputs sit, -1 low, 0 base, 1 high
    bool spot;
  };
  // The wave value is clamped to -1 to 1: amplitude 3 at pi / 6 gives 3 * 0.5 = 1.5 and ends at 1.
  // Kind 7 yields its amplitude even at t = 0, clamped alike, while kinds 1 to 5 are checked only
  // at t = 0, where they rest at the base.
  const Case cases[] = {
      {0, 1, kPi / 2, 1, true},   {0, 3, kPi / 6, 1, true},
      {0, 1, -kPi / 2, -1, true}, {0, 0.5f, kPi / 2, 0.5f, true},
      {1, 1, 0, 0, true},         {2, 1, 0, 0, true},
      {3, 1, 0, 0, true},         {4, 1, 0, 0, true},
      {5, 1, 0, 0, true},         {7, 0.25f, 0, 0.25f, true},
      {7, 5, 0, 1, true},         {7, -5, 0, -1, true},
      {0, 1, kPi / 2, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.kind) << " " << k.amplitude << " " << k.t);
    CFmtLightScene file;
    file.parameters.push_back(LampKind("kind", k.kind, k.amplitude, 1, k.spot));
    const auto scene = ReadScene(file, 0);
    const Visual::CLightParameter& p = *scene->GetParameters().at("kind");
    CMatColor colour;
    float range = 0, cone = 0, inner = 0;
    p.Evaluate(k.t, colour, range, cone, inner);
    // The size of s is the weight away from the base and its sign picks the high or low group. At
    // s = 0.5 the range is 1 + 0.5 * (2 - 1) = 1.5 and the cone 0.6 + 0.5 * 0.4 = 0.8. At s = 0
    // the weight is 0, so the group picked does not matter.
    const float w = std::fabs(k.s);
    const float highOrLow[4] = {k.s > 0 ? 1.0f : 0.0f, k.s > 0 ? 2.0f : 0.5f, k.s > 0 ? 1.0f : 0.2f,
                                k.s > 0 ? 0.5f : 0.1f};
    EXPECT_NEAR(colour.r, 0.5f * (1 - w) + highOrLow[0] * w, 1e-5f);
    EXPECT_NEAR(range, 1.0f + w * (highOrLow[1] - 1.0f), 1e-5f);
    if (k.spot) {
      EXPECT_NEAR(cone, 0.6f + w * (highOrLow[2] - 0.6f), 1e-5f);
      EXPECT_NEAR(inner, 0.3f + w * (highOrLow[3] - 0.3f), 1e-5f);
    } else {
      // A parameter that is not a spot ignores the cones of its groups and reports a full circle,
      // 2 pi, with no inner cone.
      EXPECT_EQ(cone, 6.2831855f);
      EXPECT_EQ(inner, 0.0f);
    }
  }
}

TEST_F(LightSceneTest, LampsOfTheVariantBecomeSpotLightsInNameOrder) {
  CFmtLightScene file;
  file.parameters.push_back(LampKind("steady", 7, 0.0f, 0xFF));
  // Bit v of the mask admits variant v. Mask 2 is bit 1 alone, so this kind exists only in variant
  // 1, while 0xFF admits all eight.
  file.parameters.push_back(LampKind("night", 0, 1.0f, 2));
  file.instances.push_back(Lamp("quay_b", 0, -0.25f));
  file.instances.push_back(Lamp("quay_a", 0));
  file.instances.push_back(Lamp("lantern", 1));
  file.instances.push_back(Lamp("nowhere", 9));  // no such parameter: read and dropped
  file.instances.back().rotation[4] = -1.0f;     // pointing up
  file.instances.push_back(Lamp("after", 0));
  for (uint32_t variant : {0u, 1u}) {
    SCOPED_TRACE(variant);
    const auto scene = ReadScene(file, variant);
    std::vector<std::string> names;
    for (const auto& [name, lamp] : scene->GetLamps()) names.push_back(name);
    // Lamps come out sorted by name, not in file order, and the lights added below follow the same
    // order. The position checks further down depend on it.
    EXPECT_EQ(names, variant == 0 ? (std::vector<std::string>{"after", "quay_a", "quay_b"})
                                  : (std::vector<std::string>{"after", "lantern", "quay_a", "quay_b"}));
    CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
    CScnList list(16);
    // The frame's time is set here, before the lights are added, because the lamps' waveforms are
    // evaluated at it. At pi / 2 the night lantern is at its peak.
    list.BeginFrame(*view, kPi / 2, 0.0f);
    scene->AddLights(nullptr, list);
    const std::vector<CDspSpotLight>& lights = list.GetLights();
    ASSERT_EQ(lights.size(), names.size());
    // Every instance read takes the next number, the dropped one too: quay_b 1, quay_a 2, lantern 3, after 5.
    std::vector<uint32_t> numbers;
    for (const CDspSpotLight& light : lights) numbers.push_back(light.number);
    EXPECT_EQ(numbers, variant == 0 ? (std::vector<uint32_t>{5, 2, 1}) : (std::vector<uint32_t>{5, 3, 2, 1}));
    // A negative intensity dims the colour instead: -0.25 scales the base 0.5 by 1 - 0.25 = 0.75
    // to 0.375, and the light's own intensity becomes 0. A positive one is passed on and leaves
    // the colour alone.
    const CDspSpotLight& dimmed = lights.back();  // quay_b
    EXPECT_NEAR(dimmed.color[0], 0.5f * 0.75f, 1e-6f);
    EXPECT_EQ(dimmed.intensity, 0.0f);
    EXPECT_EQ(lights.front().intensity, 1.0f);
    EXPECT_FLOAT_EQ(lights.front().range, 10.0f);
    EXPECT_FLOAT_EQ(lights.front().position.y, 5.0f);
    EXPECT_FLOAT_EQ(lights.front().direction.y, -1.0f);
    if (variant == 1) {
      // The night lantern at t = pi / 2 of its sine: every output at its high end.
      EXPECT_FLOAT_EQ(lights[1].color[0], 1.0f);
      // The lamp's range of 10 times the high group's scale of 2. The steady lamps keep 10 because
      // their base scale is 1.
      EXPECT_FLOAT_EQ(lights[1].range, 20.0f);
    }
    // Released only after the last look at the list, whose frame was begun with this view.
    view->Release();
  }
}

TEST_F(LightSceneTest, VariantRecordsAreKeyedByTheirByteAndBadIndicesAreDropped) {
  CFmtLightScene file;
  file.variants.push_back(CFmtLightSceneWriter::DefaultSettings(0));
  file.variants.push_back(CFmtLightSceneWriter::DefaultSettings(3));
  file.variants.push_back(CFmtLightSceneWriter::DefaultSettings(9));  // no such variant: dropped
  file.variants[0].flags = 5;
  file.variants[1].flags = 3;
  file.variants[1].names[0] = "night_cube";
  file.variants[2].flags = 77;
  // Blobs pair with variant records by position, not by variant number: the second blob, page 300,
  // belongs to the second record, which is variant 3.
  file.lightMaps = {OnePageSet(100), OnePageSet(300), OnePageSet(900)};
  struct Case {
    uint32_t variant, page;
  };
  // Page 0 stands for no page: variant 1 has no record, so no blob is its own.
  for (const Case& k : {Case{0, 100}, Case{3, 300}, Case{1, 0}}) {
    SCOPED_TRACE(k.variant);
    const auto scene = ReadScene(file, k.variant);
    // Settings are kept for each valid record whichever variant is current. Only light maps depend
    // on the current one. Variant 1 keeps the default flags of 1, and the 77 of the dropped record
    // must not turn up.
    EXPECT_EQ(scene->GetSettings(0).flags, 5u);
    EXPECT_EQ(scene->GetSettings(3).flags, 3u);
    EXPECT_EQ(scene->GetSettings(3).names[0], "night_cube");
    EXPECT_EQ(scene->GetSettings(1).flags, 1u);
    for (uint32_t v = 0; v < 8; ++v) {
      const auto& pages = scene->GetLightMaps(v).GetPages();
      // Just the current variant's set may hold a page; the other seven stay empty even where the
      // file has a blob for them.
      if (v == k.variant && k.page != 0) {
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages.begin()->first, k.page);
      } else {
        EXPECT_TRUE(pages.empty()) << v;
      }
    }
  }
}

TEST_F(LightSceneTest, CutSectionsKeepWhatWasWhole) {
  CFmtLightScene file;
  file.variants.push_back(CFmtLightSceneWriter::DefaultSettings(0));
  file.variants[0].flags = 2;
  file.parameters.push_back(LampKind("steady", 7, 0.0f, 1));
  file.instances.push_back(Lamp("a", 0));
  file.instances.push_back(Lamp("b", 0));
  file.lightMaps = {OnePageSet(1)};
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightScene(file);
  // Cuts the section at every seventh length, from nothing at all upwards, so that the cuts fall
  // within records as well as between them.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + cut);
    CBaseMemoryStreamIn in(head.data(), uint32_t(head.size()), false, false);
    Visual::CLightScene scene(in, 0, 1);
    EXPECT_LE(scene.GetLamps().size(), 2u);
    // The flags are either the default 1 or the record's 2. A third value would mean that a
    // half-read record had been stored.
    EXPECT_TRUE(scene.GetSettings(0).flags == 1 || scene.GetSettings(0).flags == 2);
  }
  // Counts no section could hold allocate nothing.
  std::vector<uint8_t> huge = {0};
  // The four 0xFF bytes read as a count of 4,294,967,295 with no data behind it, so the reader has
  // to check a count against the bytes left before it reserves room.
  huge.insert(huge.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  CBaseMemoryStreamIn in(huge.data(), uint32_t(huge.size()), false, false);
  Visual::CLightScene scene(in, 0, 1);
  EXPECT_TRUE(scene.GetParameters().empty());
}
