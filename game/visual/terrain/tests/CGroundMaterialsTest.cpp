// The ".deg" ground materials and the physics material "ground" the terrain main makes.
#include "game/visual/terrain/CGroundMaterials.h"

#include "engine/display/CDspTexture.h"
#include "engine/physics/CPskMaterial.h"
#include "game/visual/terrain/tests/TerrainFixture.h"

namespace {

using PatchGround::CGroundMaterials;

// Writes small ground material tables to bytes, reads them back and checks record order, texture
// sharing, lookup, damaged input and the index limit. Most tests start from the same three
// records, whose texture names partly repeat. A test's table starts empty, so its counts and
// indices follow from that test's own reads. The last test goes through the terrain main and
// checks the table and physics material it holds.
std::vector<CFmtGroundMaterial> ThreeRecords() {
  CFmtGroundMaterial blood{0, "blood", "decals", "decals_n", 0, 0, 64, 64, 1.5f, 2.0f, 1};
  CFmtGroundMaterial scorch{1, "scorch", "decals", "scorch_n", 64, 0, 64, 32, 3.0f, 3.0f, 0};
  CFmtGroundMaterial mud{0, "mud", "mud", "mud_n", 0, 0, 16, 16, 1.0f, 1.0f, 0};
  return {blood, scorch, mud};
}

// Passes on the table's own result. False does not mean an empty table, since whole records read
// before the failure stay, so the tests of bad input check the count as well.
bool Read(CGroundMaterials& table, const std::vector<uint8_t>& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  return table.Read(in);
}

class GroundMaterialsTest : public TerrainTest {};

TEST_F(GroundMaterialsTest, RecordsReadInOrderAndShareTexturesByName) {
  CGroundMaterials table;
  ASSERT_TRUE(Read(table, CFmtTerrainWriter::WriteGroundMaterials(ThreeRecords())));
  ASSERT_EQ(table.GetCount(), 3u);
  const PatchGround::CGroundMaterial* scorch = table.GetByIndex(1);
  ASSERT_NE(scorch, nullptr);
  EXPECT_EQ(scorch->name, "scorch");
  // Kind comes from the record's first field and index from its place in the table; both are 1 for
  // this record.
  EXPECT_EQ(scorch->kind, 1u);
  EXPECT_EQ(scorch->index, 1u);
  EXPECT_EQ(scorch->sourceX, 64);
  EXPECT_EQ(scorch->sourceHeight, 32);
  EXPECT_FLOAT_EQ(scorch->width, 3.0f);
  EXPECT_EQ(scorch->useNormal, 0u);
  // "decals" is named twice: one texture object.
  EXPECT_EQ(table.GetByIndex(0)->colourTexture, scorch->colourTexture);
  EXPECT_NE(table.GetByIndex(0)->normalTexture, scorch->normalTexture);
  // Three records name six textures, and only "decals" repeats, which leaves five objects.
  EXPECT_EQ(table.GetTextureCount(), 5u);
  EXPECT_EQ(table.GetByIndex(3), nullptr);
}

TEST_F(GroundMaterialsTest, ASecondFileAppendsAndAnEmptyOneChangesNothing) {
  CGroundMaterials table;
  ASSERT_TRUE(Read(table, CFmtTerrainWriter::WriteGroundMaterials(ThreeRecords())));
  // A file with a count of zero is a successful read, not a failure.
  ASSERT_TRUE(Read(table, CFmtTerrainWriter::WriteGroundMaterials({})));
  EXPECT_EQ(table.GetCount(), 3u);
  CFmtGroundMaterial oil{0, "oil", "oil", "oil_n", 0, 0, 8, 8, 4.0f, 2.0f, 0};
  ASSERT_TRUE(Read(table, CFmtTerrainWriter::WriteGroundMaterials({oil})));
  ASSERT_EQ(table.GetCount(), 4u);
  // Indices run on across files: after three records the first one of the next file gets 3, not 0.
  EXPECT_EQ(table.FindByName("oil")->index, 3u);
}

TEST_F(GroundMaterialsTest, FindByNameIsExact) {
  CGroundMaterials table;
  ASSERT_TRUE(Read(table, CFmtTerrainWriter::WriteGroundMaterials(ThreeRecords())));
  const struct {
    const char* name;
    int index;
  } cases[] = {{"mud", 2}, {"Mud", -1}, {"mu", -1}, {"mud ", -1}, {"", -1}, {"blood", 0}};
  for (const auto& c : cases) {
    const PatchGround::CGroundMaterial* m = table.FindByName(c.name);
    EXPECT_EQ(m ? int(m->index) : -1, c.index) << c.name;
  }
}

TEST_F(GroundMaterialsTest, BadFilesAddNothingBeyondTheLastWholeRecord) {
  const std::vector<uint8_t> good = CFmtTerrainWriter::WriteGroundMaterials(ThreeRecords());
  // The kept field is the count left after the failed read. The huge count is refused before any
  // record is added, while a count of 4 over three records fails only at the fourth and keeps 3.
  // Cutting three bytes off the end breaks the third record and keeps 2.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t kept;
  } cases[] = {
      {"count beyond the bytes", CFmtTerrainWriter::WriteGroundMaterials(ThreeRecords(), 0x7FFFFFFF), 0},
      {"count one too many", CFmtTerrainWriter::WriteGroundMaterials(ThreeRecords(), 4), 3},
      {"cut in the last record", std::vector<uint8_t>(good.begin(), good.end() - 3), 2},
      {"cut in the count", std::vector<uint8_t>(good.begin(), good.begin() + 2), 0},
  };
  for (const auto& c : cases) {
    // A new table for each case keeps records left by one failure out of the next count.
    CGroundMaterials table;
    EXPECT_FALSE(Read(table, c.bytes)) << c.what;
    EXPECT_EQ(table.GetCount(), c.kept) << c.what;
  }
}

TEST_F(GroundMaterialsTest, TheTableStopsAtTheSixteenBitIndex) {
  CGroundMaterials table;
  // These records take indices 0 to 65534, leaving room for exactly one more in 16 bits.
  std::vector<CFmtGroundMaterial> many(65535, CFmtGroundMaterial{0, "g", "t", "t", 0, 0, 1, 1, 1, 1, 0});
  ASSERT_TRUE(Read(table, CFmtTerrainWriter::WriteGroundMaterials(many)));
  EXPECT_EQ(table.GetByIndex(65534)->index, 65534u);
  // Two more would need indices 65535 and 65536. The whole file is refused, so not even the first
  // record, which would fit, is added.
  EXPECT_FALSE(Read(table, CFmtTerrainWriter::WriteGroundMaterials({many[0], many[0]})));
  EXPECT_EQ(table.GetCount(), 65535u);
  // A single record still fits: it takes index 65535 and brings the count to the limit.
  EXPECT_TRUE(Read(table, CFmtTerrainWriter::WriteGroundMaterials({many[0]})));
  EXPECT_EQ(table.GetCount(), CGroundMaterials::kMaxRecords);
}

TEST_F(GroundMaterialsTest, TexturesNamedOutsideTheDataFolderAreNeverOpened) {
  CGroundMaterials table;
  CFmtGroundMaterial evil{0, "evil", "..\\..\\secret", "/etc/passwd", 0, 0, 1, 1, 1, 1, 0};
  // The read succeeds because a refused texture name does not reject its record; the material can
  // still be found by name.
  ASSERT_TRUE(Read(table, CFmtTerrainWriter::WriteGroundMaterials({evil})));
  const PatchGround::CGroundMaterial* m = table.FindByName("evil");
  ASSERT_NE(m, nullptr);
  // Both get the placeholder, and no name reached the file system.
  EXPECT_EQ(m->colourTexture->GetHandle(), m->normalTexture->GetHandle());
  // The placeholder is a real texture with a valid handle, so equal handles above do not just mean
  // that both failed.
  EXPECT_GE(m->colourTexture->GetHandle(), 0);
}

TEST_F(GroundMaterialsTest, TheMainMakesGroundAndAppendsConfigurations) {
  PatchGround::CMain& terrain = Main();
  // The terrain main has to exist before this lookup, as it is what registers "ground" with the
  // physics.
  CPskMaterial* ground = physics->GetMaterial("ground");
  ASSERT_NE(ground, nullptr);
  // The main hands out the registered object itself, so a change made through either pointer shows
  // in both.
  EXPECT_EQ(terrain.GetPhysicsMaterial(), ground);
  EXPECT_FLOAT_EQ(ground->GetStaticFriction(), 0.5f);
  EXPECT_FLOAT_EQ(ground->GetStaticFrictionV(), 0.5f);
  EXPECT_FLOAT_EQ(ground->GetDynamicFriction(), 0.5f);
  EXPECT_FLOAT_EQ(ground->GetDynamicFrictionV(), 0.5f);
  EXPECT_FLOAT_EQ(ground->GetRestitution(), 0.0f);
  EXPECT_EQ(ground->m_userId, 1);
  const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteGroundMaterials(ThreeRecords());
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  EXPECT_TRUE(terrain.LoadGroundMaterials(in));
  // No configuration was loaded into this main before, so the count equals the records of the one
  // file.
  EXPECT_EQ(terrain.GetGroundMaterials().GetCount(), 3u);
}

}  // namespace
