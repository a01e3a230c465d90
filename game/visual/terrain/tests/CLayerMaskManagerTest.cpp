// The terrain's layer-mask and light-map sections.
#include "game/visual/terrain/CLayerMaskManager.h"

#include "game/visual/terrain/CLightMapManager.h"
#include "game/visual/terrain/tests/TerrainFixture.h"
#include "tools/imagebuild/CImageBuild.h"

namespace {

using PatchGround::CLayerMaskManager;
using PatchGround::CLightMapManager;

// Checks how a terrain's layer-mask and light-map sections are read back from bytes. The tests
// fill a format struct, serialise it with CFmtTerrainWriter and pass the bytes through a memory
// stream to a manager whose constructor does the reading, so validity and stream position can be
// checked straight afterwards. Count fields that disagree with their lists stand for damaged data.
// Tga supplies the encoded image that the mask tests embed.
std::vector<uint8_t> Tga() {
  ImageBuild::Image image;
  std::string error;
  // An ASSERT would not compile here, since it needs a function returning void, so a parse failure
  // is recorded and the image is written all the same.
  EXPECT_TRUE(ImageBuild::Parse("size 4 4\nfill 255 0 0 255\n", &image, &error)) << error;
  return ImageBuild::WriteTga(image);
}

class LayerMaskManagerTest : public TerrainTest {};

TEST_F(LayerMaskManagerTest, AnEmptySectionTakesFourBytes) {
  CFmtTerrainLayerMasks masks;
  std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteLayerMasks(masks);
  // One byte beyond the section: the position must be 4 of 5 afterwards, which shows that the
  // reader stops at its own end.
  bytes.push_back(9);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  TerrainProgress p;
  CLayerMaskManager m(in, p);
  EXPECT_TRUE(m.IsValid());
  EXPECT_EQ(in.Tell(), 4u);
  // The sevens mark the rectangle as untouched, so a failed lookup that wrote to it would show.
  float rect[4] = {7, 7, 7, 7};
  EXPECT_EQ(m.GetLayerMask(0, rect), nullptr);
  EXPECT_EQ(rect[0], 7.0f);
}

TEST_F(LayerMaskManagerTest, RecordsPlacePatchesInTheirMasks) {
  CFmtTerrainLayerMasks masks;
  masks.images = {Tga(), Tga()};
  // With two textures, record 0 names texture 1, the last valid one; record 1 names 2, one past
  // the end; record 2 names -1.
  masks.records = {
      {1, {0.5f, 0.25f, 0.125f, 0.0625f}, 3, 4}, {2, {1, 1, 0, 0}, 0, 0}, {-1, {1, 1, 0, 0}, 0, 0}};
  const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteLayerMasks(masks);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  TerrainProgress p;
  p.BeginStep(1.0f, "Layer Mask Textures");
  CLayerMaskManager m(in, p);
  ASSERT_TRUE(m.IsValid());
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(m.GetTextureCount(), 2u);
  float rect[4] = {};
  CDspStdTexture* first = m.GetLayerMask(0, rect);
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(rect[1], 0.25f);
  EXPECT_FLOAT_EQ(rect[3], 0.0625f);
  // A texture index past the textures, a negative one and a record past the records: no mask.
  EXPECT_EQ(m.GetLayerMask(1, rect), nullptr);
  EXPECT_EQ(m.GetLayerMask(2, rect), nullptr);
  EXPECT_EQ(m.GetLayerMask(3, rect), nullptr);
  // Textures and records together must use up the whole weight of 1 given to BeginStep.
  EXPECT_NEAR(p.GetCurrent(), 1.0f, 1e-6f);
  // The start, the first texture and the records.
  EXPECT_EQ(p.Count("Layer Mask Textures"), 3u);
}

TEST_F(LayerMaskManagerTest, SizesBeyondTheDataAreRefused) {
  CFmtTerrainLayerMasks images;
  images.images = {Tga()};
  images.imageCount = 5000;
  CFmtTerrainLayerMasks records;
  records.records.resize(2);
  records.recordCount = 60000;
  // Each section has one false count and is otherwise consistent, so a refusal points to that
  // count.
  for (const CFmtTerrainLayerMasks& masks : {images, records}) {
    const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteLayerMasks(masks);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    TerrainProgress p;
    EXPECT_FALSE(CLayerMaskManager(in, p).IsValid());
  }
  // An image size past the end.
  std::vector<uint8_t> bytes = {1, 0, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3};
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  TerrainProgress p;
  EXPECT_FALSE(CLayerMaskManager(in, p).IsValid());
}

// Sets only the first component of each rectangle, which is all the tests compare; the others keep
// the record's defaults.
CFmtTerrainLightMaps::Record Present(int32_t a, int32_t b, float ra, float rb) {
  CFmtTerrainLightMaps::Record r;
  r.present = true;
  r.imageA = a;
  r.imageB = b;
  r.rectA[0] = ra;
  r.rectB[0] = rb;
  return r;
}

TEST_F(LayerMaskManagerTest, LightMapVersionsDecideWhatARecordHolds) {
  // The same record is written every time: images 11 and 12, rectangles 0.5 and 0.25. Version 1
  // reads back image 11 and 0.5 for both halves, version 2 gains the second rectangle, and from
  // version 3 the second image 12 comes through as well.
  const struct {
    uint8_t version;
    int32_t imageB;
    float rectB;
  } cases[] = {{1, 11, 0.5f}, {2, 11, 0.25f}, {3, 12, 0.25f}, {4, 12, 0.25f}};
  for (const auto& c : cases) {
    CFmtTerrainLightMaps maps;
    maps.version = c.version;
    maps.sets = {{Present(11, 12, 0.5f, 0.25f), CFmtTerrainLightMaps::Record{}}};
    std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteLightMaps(maps);
    bytes.push_back(1);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    TerrainProgress p;
    CLightMapManager m(in, p);
    ASSERT_TRUE(m.IsValid()) << int(c.version);
    EXPECT_EQ(in.Remaining(), 1u) << int(c.version);
    EXPECT_TRUE(m.HasLightMaps());
    int32_t a = 0, b = 0;
    float ra[4] = {}, rb[4] = {};
    m.GetRecord(0, 0, a, b, ra, rb);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, c.imageB) << int(c.version);
    EXPECT_FLOAT_EQ(ra[0], 0.5f);
    EXPECT_FLOAT_EQ(rb[0], c.rectB) << int(c.version);
    // An absent record: no images, rectangles 0.
    m.GetRecord(0, 1, a, b, ra, rb);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    // The call before left 0.5 here, so an absent record has to clear the rectangle itself.
    EXPECT_EQ(ra[0], 0.0f);
    // Past the records: no images, the rectangles as they were.
    rb[0] = 9;
    // The 9 differs from the 0 left by the absent record, which tells an untouched rectangle from
    // a cleared one.
    m.GetRecord(0, 2, a, b, ra, rb);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(rb[0], 9.0f);
  }
}

TEST_F(LayerMaskManagerTest, OnlyTheFirstLightMapSetIsKept) {
  CFmtTerrainLightMaps maps;
  // One absent record in the first set and two present ones in the second: a count of 1 means the
  // first was kept, while reaching the stream's end means the second was still read through.
  maps.sets = {{CFmtTerrainLightMaps::Record{}}, {Present(3, 4, 1, 1), Present(5, 6, 1, 1)}};
  const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteLightMaps(maps);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  TerrainProgress p;
  CLightMapManager m(in, p);
  ASSERT_TRUE(m.IsValid());
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(m.GetRecordCount(), 1u);
  // The dropped set's present records still count.
  EXPECT_TRUE(m.HasLightMaps());
  EXPECT_TRUE(p.events.empty());

  CFmtTerrainLightMaps none;
  none.version = 3;
  // A set that exists but holds only an absent record must not count as having light maps.
  none.sets = {{CFmtTerrainLightMaps::Record{}}};
  const std::vector<uint8_t> dark = CFmtTerrainWriter::WriteLightMaps(none);
  CBaseMemoryStreamIn in2(dark.data(), uint32_t(dark.size()), false, false);
  EXPECT_FALSE(CLightMapManager(in2, p).HasLightMaps());

  CFmtTerrainLightMaps huge;
  huge.sets = {{Present(1, 1, 1, 1)}};
  // The count claims over two billion where the list holds a single set, and the reader must
  // refuse it.
  huge.count = 0x7FFFFFFF;
  const std::vector<uint8_t> lie = CFmtTerrainWriter::WriteLightMaps(huge);
  CBaseMemoryStreamIn in3(lie.data(), uint32_t(lie.size()), false, false);
  EXPECT_FALSE(CLightMapManager(in3, p).IsValid());
}

}  // namespace
