// The terrain's pattern table and layer texture table.
#include "game/visual/terrain/CPatternManager.h"

#include "engine/display/CDspTexture.h"
#include "engine/physics/CPskMaterial.h"
#include "game/visual/terrain/CTextureManager.h"
#include "game/visual/terrain/tests/TerrainFixture.h"

namespace {

using PatchGround::CPatternManager;
using PatchGround::CTextureManager;

// Checks the reading of the pattern table and the layer texture table, and what lookups return for
// bad indices or missing names. Pattern tests go through Read, which serialises a table and builds
// a CPatternManager from it; texture tests build their own stream, because CTextureManager also
// takes default names and a progress object. Both managers read in their constructors, so a
// refused table shows as IsValid being false.
class PatternManagerTest : public TerrainTest {
 protected:
  // Appends one stray byte before reading, so a left value of 1 means the table was consumed
  // exactly, and 0 would mean the reader ran past its end.
  std::unique_ptr<CPatternManager> Read(const CFmtTerrainPatterns& table, uint32_t* left = nullptr) {
    bytes = CFmtTerrainWriter::WritePatterns(table);
    bytes.push_back(0x5A);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    auto m = std::make_unique<CPatternManager>(in, physics);
    if (left) *left = uint32_t(in.Remaining());
    return m;
  }
  // Replaced by each Read; as a member it outlives the stream, which is local to that call.
  std::vector<uint8_t> bytes;
};

CFmtTerrainPattern Pattern(const char* material, float offset) {
  CFmtTerrainPattern p;
  p.colour = 1;
  p.normal = 2;
  p.mask = -1;
  p.angle = 0.5f;
  p.scaleU = 0.25f;
  p.scaleV = 0.125f;
  p.physicsMaterial = material;
  p.offsetU = offset;
  p.offsetV = -offset;
  return p;
}

TEST_F(PatternManagerTest, VersionsDecideWhatARecordHolds) {
  Main();  // "ground", surface value 1
  // Its value of 7 differs from the 1 of "ground", so a pattern's surface value tells which
  // material its name led to.
  CPskMaterial* sand = physics->CreateMaterial("sand");
  sand->m_userId = 7;
  // Material and offset serve both as input and as expectation, so a row gives an empty name or a
  // zero offset where its version does not store the field.
  const struct {
    bool escape;
    uint8_t version;
    const char* material;
    float offset;
    uint32_t surface;
  } cases[] = {
      {true, 1, "", 0.0f, 1},         // no names, no offsets: the surface of "ground"
      {true, 2, "sand", 0.0f, 7},     // names, no offsets
      {true, 3, "sand", 0.75f, 7},    // offsets too
      {false, 2, "sand", 0.0f, 7},    // a plain count is version 2
      {true, 3, "nothing", 0.5f, 1},  // an unknown name takes "ground"
  };
  for (const auto& c : cases) {
    CFmtTerrainPatterns table;
    table.escape = c.escape;
    table.version = c.version;
    // Three equal records, of which the last is checked: a wrong record size would shift its
    // fields.
    for (int i = 0; i < 3; ++i) table.patterns.push_back(Pattern(c.material, c.offset));
    uint32_t left = 0;
    auto m = Read(table, &left);
    ASSERT_TRUE(m->IsValid()) << int(c.version);
    EXPECT_EQ(left, 1u) << "consumed exactly, version " << int(c.version);
    ASSERT_EQ(m->GetCount(), 3u);
    const PatchGround::CPattern* p = m->GetPattern(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->colourIndex, 1);
    EXPECT_FLOAT_EQ(p->scaleV, 0.125f);
    // An unknown name is kept as written, here "nothing", although the surface value below comes
    // from "ground".
    EXPECT_EQ(p->physicsMaterial, c.version >= 2 ? c.material : "");
    EXPECT_FLOAT_EQ(p->offsetU, c.offset);
    EXPECT_EQ(p->surfaceValue, c.surface) << int(c.version);
  }
  sand->Release();
}

TEST_F(PatternManagerTest, IndicesOutsideTheTableSelectNone) {
  CFmtTerrainPatterns table;
  table.patterns = {Pattern("", 0), Pattern("", 0)};
  auto m = Read(table);
  // In a table of two, 2 is the first index outside. 0x8000 and 0x8001 would select records 0 and
  // 1 if their top bit were dropped, and 0xFFFF is -1 in 16 bits.
  for (uint32_t index : {uint32_t(-1), 2u, 0x8000u, 0x8001u, 0xFFFFu})
    EXPECT_EQ(m->GetPattern(index), nullptr) << index;
  EXPECT_NE(m->GetPattern(1), nullptr);
}

TEST_F(PatternManagerTest, BadTablesAreRefused) {
  CFmtTerrainPatterns huge;
  huge.patterns = {Pattern("", 0)};
  huge.count = 0xFFF0;
  EXPECT_FALSE(Read(huge)->IsValid());
  CFmtTerrainPatterns nan;
  nan.patterns = {Pattern("", 0)};
  nan.patterns[0].scaleU = std::nanf("");
  EXPECT_FALSE(Read(nan)->IsValid());
  CFmtTerrainPatterns inf;
  inf.patterns = {Pattern("", 0)};
  // This case depends on the struct's default version storing offsets; otherwise the infinity
  // would never reach the reader.
  inf.patterns[0].offsetV = INFINITY;
  EXPECT_FALSE(Read(inf)->IsValid());
}

TEST_F(PatternManagerTest, TextureEntriesKeepTheirNamesAndFallBackToTheDefaults) {
  CFmtTerrainTextures table;
  table.names = {"grass", "", "stone"};
  const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteTextures(table);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  TerrainProgress p;
  p.BeginStep(1.0f, "Pattern Textures");
  CTextureManager textures(in, "c", "n", "m", p);
  ASSERT_TRUE(textures.IsValid());
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(textures.GetTextureName(0), "grass");
  // An entry with an empty name reads as "<unused>", whereas an index outside the table gives an
  // empty string.
  EXPECT_EQ(textures.GetTextureName(1), "<unused>");
  EXPECT_EQ(textures.GetTextureName(3), "");
  EXPECT_EQ(textures.GetTextureName(0x8000), "");
  EXPECT_EQ(textures.GetTextureName(0xFFFF), "");
  using T = CTextureManager;
  // Three ways to reach a default: entry 1 has no name, -1 selects nothing and 3 is one past the
  // end. Entry 2 is named, so it must have a texture of its own.
  EXPECT_EQ(textures.GetLayerTexture(T::kNormal, 1), textures.GetDefault(T::kNormal));
  EXPECT_EQ(textures.GetLayerTexture(T::kMask, -1), textures.GetDefault(T::kMask));
  EXPECT_EQ(textures.GetLayerTexture(T::kColour, 3), textures.GetDefault(T::kColour));
  EXPECT_NE(textures.GetLayerTexture(T::kColour, 2), textures.GetDefault(T::kColour));
  // The step's start, then a redraw for the first entry; the next comes with the eighth.
  EXPECT_EQ(p.Count("Pattern Textures"), 2u);
  EXPECT_NEAR(p.GetCurrent(), 0.75f, 1e-6f);
}

TEST_F(PatternManagerTest, TextureTableRedrawsEverySeventhEntryAndRefusesShortData) {
  CFmtTerrainTextures table;
  // Redraws come seven entries apart, at 1, 8 and 15, so fifteen names are the fewest that show
  // three of them.
  table.names.assign(15, "t");
  std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteTextures(table);
  {
    // The block ends this stream and its manager before the buffer they read from is shortened.
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    TerrainProgress p;
    p.BeginStep(1.0f, "Pattern Textures");
    CTextureManager textures(in, "c", "n", "m", p);
    EXPECT_TRUE(textures.IsValid());
    EXPECT_EQ(p.events.size(), 4u);  // the start, entries 1, 8 and 15
  }
  // Losing the last byte cuts only the final entry, yet the whole table must be refused.
  bytes.resize(bytes.size() - 1);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  TerrainProgress p;
  EXPECT_FALSE(CTextureManager(in, "c", "n", "m", p).IsValid());
  table.count = 60000;
  bytes = CFmtTerrainWriter::WriteTextures(table);
  CBaseMemoryStreamIn huge(bytes.data(), uint32_t(bytes.size()), false, false);
  EXPECT_FALSE(CTextureManager(huge, "c", "n", "m", p).IsValid());
}

}  // namespace
