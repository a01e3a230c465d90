// The logic section reader, the marker queries and the marker geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/level/CObject.h"
#include "game/logic/level/CPath.h"
#include "tools/levelwriter/CLevelSectionWriter.h"
#include "tools/navbuild/CNavBuild.h"

namespace {

// The entity ids go into the first id list and the other lists stay empty. The tag keeps the
// spelling of the name, which lets a test see that just the name is lower-cased.
CLevelObjectRecord Marker(uint16_t type, const std::string& name, uint32_t id = 0,
                          std::vector<uint32_t> entities = {}) {
  CLevelObjectRecord r;
  r.id = id;
  r.type = type;
  r.name = name;
  r.tag = "tag_" + name;
  r.idLists[0] = std::move(entities);
  return r;
}

// Points lie one unit apart along x at z = 1. Zero points is a valid route. The kind name adds to
// the record's length, and the byte offsets in CountsBeyondTheDataFail depend on it.
CLevelPathRecord Route(const std::string& key, uint32_t points) {
  CLevelPathRecord r;
  r.key = key;
  r.kindName = "guard";
  for (uint32_t i = 0; i < points; ++i) r.points.push_back({float(i), 0, 1});
  return r;
}

// The big flag has to match the one given to the writer. Tests that look at the stream after
// reading build their own instead of calling this.
bool ReadInto(Logic::CLevel& level, const std::vector<uint8_t>& bytes, bool big = false) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, big);
  return level.Read(in, "levels\\test.lvl", nullptr);
}

// The query appends to out and returns how many it added, so the returned numbers are summed.
// Types run from 0 to one below the type count.
int32_t CountAll(const Logic::CLevel& level) {
  std::vector<Logic::CObject*> out;
  int32_t n = 0;
  for (int16_t t = 0; t < level.GetTypeCount(); ++t) n += level.GetObjectsOfType(t, out);
  return n;
}

// One record of each content kind, so each section version shows what it carries.
CLevelSectionRecord Fixture(uint32_t version) {
  CLevelSectionRecord s;
  s.version = version;
  // Three rows but two distinct names, so a level read from this ends up with two entries.
  s.nameTable = {{"alpha", 1}, {"beta", 2}, {"alpha", 3}};
  // The two doors differ in the case of their name and share entity 7, which the name lookup and
  // the entity id test build on.
  s.objects = {Marker(6, "Door_1", 10, {5, 7}), Marker(6, "door_1", 11, {7, 9}), Marker(2, "spawn", 12)};
  CLevelObjectRecord old;
  old.version = 6;  // an old record is its version byte alone
  // Even this bare record becomes an object, which is why the versions with objects expect 4 and
  // not 3.
  s.objects.push_back(old);
  s.paths = {Route("p1", 2), Route("p2", 0)};
  return s;
}

// What reading the fixture in one section version must leave in the level.
struct VersionCase {
  uint32_t version;
  int32_t objects;
  size_t paths;
  size_t names;
};

class LevelSectionVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(LevelSectionVersionTest, ReadsWhatTheVersionCarries) {
  const VersionCase c = GetParam();
  for (bool big : {false, true}) {
    Logic::CLevel level(nullptr, 11);
    const std::vector<uint8_t> bytes = CLevelSectionWriter::Write(Fixture(c.version), big);
    // The stream is built here and not through ReadInto, because its end position is checked after
    // the read.
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, big);
    ASSERT_TRUE(level.Read(in, "levels\\test.lvl", nullptr)) << c.version;
    EXPECT_TRUE(in.IsEnd()) << "the section is consumed exactly";
    EXPECT_EQ(CountAll(level), c.objects);
    EXPECT_EQ(level.GetPaths().size(), c.paths);
    EXPECT_EQ(level.GetNameTable().size(), c.names);
    // Sections below version 5 have no name table, and at() would throw on the missing name.
    if (c.names) {
      EXPECT_EQ(level.GetNameTable().at("alpha"), 3u) << "a repeated name keeps the last number";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, LevelSectionVersionTest,
                         ::testing::Values(VersionCase{1, 0, 0, 0}, VersionCase{2, 4, 0, 0},
                                           VersionCase{3, 4, 2, 0}, VersionCase{4, 4, 2, 0},
                                           VersionCase{5, 4, 2, 2}));

class LevelTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so the tests below can rely on a
  // loaded level.
  void SetUp() override { ASSERT_TRUE(ReadInto(level, CLevelSectionWriter::Write(Fixture(5)))); }
  // No navigation mesh and 11 type lists, so valid types are 0 to 10.
  Logic::CLevel level{nullptr, 11};
};

TEST_F(LevelTest, NamesAreFiledLowerCasedInReadingOrder) {
  std::vector<Logic::CObject*> out;
  // The searched name is lower-cased like the stored one, so one spelling finds both doors.
  // Results come in reading order.
  ASSERT_EQ(level.GetObjectsByName(6, "DOOR_1", out), 2);
  EXPECT_EQ(out[0]->m_id, 10u);
  EXPECT_EQ(out[1]->m_id, 11u);
  EXPECT_EQ(out[0]->m_name, "door_1");
  EXPECT_EQ(out[0]->m_tag, "tag_Door_1");
  EXPECT_EQ(level.GetObjectsByName(6, "door_2", out), 0);
  EXPECT_EQ(level.GetObjectsByName(2, "DOOR_1", out), 0);
  // The two lookups without a match neither cleared the list nor added to it.
  EXPECT_EQ(out.size(), 2u);

  EXPECT_EQ(level.GetObjectsOfType(5, out), 0) << "an empty list appends nothing";
  EXPECT_EQ(level.GetObjectsOfType(11, out), 0) << "a type without a list";
  EXPECT_EQ(level.GetObjectsOfType(-1, out), 0);
  EXPECT_EQ(out.size(), 2u);
  // The kind is compared with the record's subtype, which both doors leave at its default.
  EXPECT_EQ(level.GetObjectsOfTypeAndKind(6, 0, out), 2);
  EXPECT_EQ(level.GetObjectsOfTypeAndKind(6, 1, out), 0);
}

TEST_F(LevelTest, EntityIdsInFirstOccurrenceOrder) {
  std::vector<uint32_t> ids;
  level.CollectEntityIds(ids);
  // The doors list 5, 7 and 7, 9. The shared 7 is reported once, at its first place.
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 7, 9}));
}

TEST_F(LevelTest, ResetKeepsNameTableAndBounds) {
  // Set to values other than the defaults, so that a Reset which restored the defaults would be
  // noticed.
  level.SetBounds({-2, -2, -2}, {3, 3, 3});
  level.Reset();
  EXPECT_EQ(CountAll(level), 0);
  EXPECT_TRUE(level.GetPaths().empty());
  EXPECT_EQ(level.GetNameTable().size(), 2u);
  EXPECT_EQ(level.GetBoundsMax().x, 3.0f);
}

TEST(LevelRead, DefaultBoundsAndLaterPathWithSameKeyWins) {
  Logic::CLevel level(nullptr, 11);
  // A new level spans half a unit to either side of the origin.
  EXPECT_EQ(level.GetBoundsMin().y, -0.5f);
  EXPECT_EQ(level.GetBoundsMax().z, 0.5f);
  CLevelSectionRecord s;
  s.version = 5;
  // Both routes use one key. The three points found afterwards show that the second replaced the
  // first.
  s.paths = {Route("same", 1), Route("same", 3)};
  ASSERT_TRUE(ReadInto(level, CLevelSectionWriter::Write(s)));
  ASSERT_EQ(level.GetPaths().size(), 1u);
  EXPECT_EQ(level.GetPaths().at("same")->m_points.size(), 3u);
}

TEST(LevelRead, MarkerWithoutTypeListIsDroppedAndReadingGoesOn) {
  CLevelSectionRecord s;
  s.version = 5;
  // With 11 lists, type 10 is the last valid one and 11 the first beyond. 0xFFFF becomes -1 if
  // taken as a signed 16-bit number, so a check against the upper limit alone would let it pass.
  // Dropped markers must still be read to their end, or the marker and the route after them would
  // be misread.
  s.objects = {Marker(11, "beyond"), Marker(0xFFFF, "far"), Marker(10, "last")};
  s.paths = {Route("p", 1)};
  Logic::CLevel level(nullptr, 11);
  ASSERT_TRUE(ReadInto(level, CLevelSectionWriter::Write(s)));
  EXPECT_EQ(CountAll(level), 1);
  std::vector<Logic::CObject*> out;
  EXPECT_EQ(level.GetObjectsByName(10, "last", out), 1);
  EXPECT_EQ(level.GetPaths().size(), 1u);

  Logic::CLevel none(nullptr, 0);  // the engine's own logic system files no types
  ASSERT_TRUE(ReadInto(none, CLevelSectionWriter::Write(s)));
  EXPECT_EQ(CountAll(none), 0);
}

TEST(LevelRead, EveryCutOfTheSectionFailsCleanly) {
  const std::vector<uint8_t> bytes = CLevelSectionWriter::Write(Fixture(5));
  // Runs through each length from nothing to one byte short. Late cuts fail after much of the
  // section has been read, so Read has to take back whatever it has stored by then.
  for (size_t n = 0; n < bytes.size(); ++n) {
    Logic::CLevel level(nullptr, 11);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
    CBaseMemoryStreamIn in(cut.data(), static_cast<uint32_t>(cut.size()), false, false);
    EXPECT_FALSE(level.Read(in, "", nullptr)) << n;
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(CountAll(level), 0) << "no half-read level is left behind";
    EXPECT_TRUE(level.GetPaths().empty());
    EXPECT_TRUE(level.GetNameTable().empty()) << n;
  }
}

// Counts beyond the data fail before anything is allocated for them.
TEST(LevelRead, CountsBeyondTheDataFail) {
  struct Case {
    const char* what;
    size_t offsetFromEnd;  // where the 32-bit or 16-bit count sits, counted back from the end
    uint32_t size;
  };
  // Section with one marker (no ids) then one route (no points); patch one count at a time.
  CLevelSectionRecord s;
  // Version 3 has no name table, so the route is the last thing in the data and its counts can be
  // found from the end.
  s.version = 3;
  s.objects = {Marker(1, "")};
  s.paths = {Route("", 0)};
  const std::vector<uint8_t> base = CLevelSectionWriter::Write(s);
  // The value count fills the last four bytes and the point count the four before. The path count
  // starts 24 bytes from the end, directly after the 16-bit count of the marker's last id list at
  // 26. Changing the records or Route moves these offsets.
  const Case cases[] = {
      {"point count", 8, 4},
      {"value count", 4, 4},
      {"path count", 24, 4},
      {"last id list count", 26, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = base;
    // Filling with 0xFF gives the largest unsigned count in either byte order.
    for (uint32_t i = 0; i < c.size; ++i) bytes[bytes.size() - c.offsetFromEnd + i] = 0xFF;
    Logic::CLevel level(nullptr, 11);
    EXPECT_FALSE(ReadInto(level, bytes)) << c.what;
    EXPECT_EQ(CountAll(level), 0) << c.what;
  }
  // The object count right after the version and navigation byte.
  std::vector<uint8_t> bytes = base;
  // The version takes bytes 0 to 3 and the navigation byte is 4, so the object count is at 5 to 8.
  for (int i = 0; i < 4; ++i) bytes[5 + i] = 0xFF;
  Logic::CLevel level(nullptr, 11);
  EXPECT_FALSE(ReadInto(level, bytes));
}

TEST(LevelRead, LoadsTheEmbeddedNavigationBlock) {
  CNavBuild build;
  CNavBuildBox floor;
  floor.min[1] = -1;
  floor.max[0] = 100, floor.max[2] = 50;
  build.AddBox(floor);
  CLevelSectionRecord s = Fixture(5);
  s.navigation = build.BuildNavigationFile(CNavBuildSettings());
  // With an empty block the checks below would say nothing about navigation.
  ASSERT_FALSE(s.navigation.empty());
  const std::vector<uint8_t> bytes = CLevelSectionWriter::Write(s);

  Navigation::CNavMeshRECAST mesh("level");
  Logic::CLevel level(&mesh, 11);
  ASSERT_TRUE(ReadInto(level, bytes));
  EXPECT_EQ(CountAll(level), 4);
  EXPECT_EQ(level.GetPaths().size(), 2u);
  // The box starts inside out, so whatever tiles the mesh holds can widen it.
  CMatVector3 min(1e9f, 1e9f, 1e9f), max(-1e9f, -1e9f, -1e9f);
  mesh.GetBounds(min, max);
  // Recast keeps the walkable area away from edges, so the mesh may be narrower than the floor's
  // 100 units.
  EXPECT_GT(max.x - min.x, 90.0f);

  Logic::CLevel meshless(nullptr, 11);  // the block's length is known only to a mesh
  EXPECT_FALSE(ReadInto(meshless, bytes));

  // A section cut after its navigation block leaves neither names nor tiles behind.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  Navigation::CNavMeshRECAST cutMesh("level");
  Logic::CLevel cutLevel(&cutMesh, 11);
  EXPECT_FALSE(ReadInto(cutLevel, cut));
  EXPECT_TRUE(cutLevel.GetNameTable().empty());
  CMatVector3 none(1e9f, 1e9f, 1e9f), noneMax(-1e9f, -1e9f, -1e9f);
  cutMesh.GetBounds(none, noneMax);
  // Without tiles the box stays inside out: -1e9 minus 1e9 is below zero.
  EXPECT_LT(noneMax.x - none.x, 0.0f) << "no tile was kept";
}

struct PointCase {
  uint32_t shape;
  CMatVector3 point;
  bool inside;
};

TEST(LevelObject, ContainsPoint) {
  const PointCase cases[] = {
      {0, {2, 2, 2}, true},     {0, {0, 0, 0}, true},  {0, {-0.01f, 1, 1}, false}, {0, {1, 2.01f, 1}, false},
      {1, {1.99f, 0, 0}, true}, {1, {2, 0, 0}, false}, {1, {0, -2, 0}, false},     {2, {0, 0, 0}, false},
  };
  for (const PointCase& c : cases) {
    Logic::CObject o;
    o.m_shape = c.shape;
    o.m_halfExtent = c.shape == 1 ? CMatVector3(2, 0, 0) : CMatVector3(1, 1, 1);
    EXPECT_EQ(o.ContainsPoint(c.point), c.inside) << c.shape << " " << c.point.x << "," << c.point.y;
  }
}

TEST(LevelObject, ContainsPointInTurnedBox) {
  Logic::CObject o;
  o.m_position = {10, 0, 0};
  o.m_rotation = CMatMatrix33::FromAxisRotation(1, float(M_PI / 2));
  o.m_halfExtent = {1, 1, 1};
  // Taking the centre from the object keeps the test independent of the direction of the turn.
  const CMatVector3 centre = o.GetAnchorPoint(1);
  EXPECT_TRUE(o.ContainsPoint(centre));
  // After a quarter turn the box still reaches 1 unit from its centre along x, so 1.5 is outside.
  EXPECT_FALSE(o.ContainsPoint(centre + CMatVector3(1.5f, 0, 0)));
}

TEST(LevelObject, AnchorPoints) {
  Logic::CObject box;
  box.m_halfExtent = {1, 1, 1};
  // For the box from 0 to 2, mode 0 is the middle of the bottom, 1 the centre, and 2 and 3 the
  // middle of the bottom edges at z = 0 and z = 2. Mode 4 gives the centre again.
  const CMatVector3 expected[] = {{1, 0, 1}, {1, 1, 1}, {1, 0, 0}, {1, 0, 2}, {1, 1, 1}};
  for (int mode = 0; mode < 5; ++mode) {
    const CMatVector3 a = box.GetAnchorPoint(mode);
    EXPECT_EQ(a.x, expected[mode].x) << mode;
    EXPECT_EQ(a.y, expected[mode].y) << mode;
    EXPECT_EQ(a.z, expected[mode].z) << mode;
  }
  Logic::CObject sphere;
  sphere.m_shape = 1;
  sphere.m_position = {4, 5, 6};
  sphere.m_halfExtent = {2, 0, 0};
  // A sphere's position is already its centre, so no half extent is added and y stays 5.
  EXPECT_EQ(sphere.GetAnchorPoint(0).y, 5.0f);
}

TEST(LevelObject, Yaw) {
  Logic::CObject o;
  EXPECT_EQ(o.GetYaw(), 0.0f);
  o.m_rotation = CMatMatrix33::FromAxisRotation(1, 0.5f);
  // The size alone is compared, so the test does not fix the sign of the turn.
  EXPECT_NEAR(std::fabs(o.GetYaw()), 0.5f, 1e-5f);
  // Row 1 along x: the other formula.
  o.m_rotation = CMatMatrix33({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  // The expected angle is a quarter turn, about 1.5708.
  EXPECT_NEAR(o.GetYaw(), std::atan2(1.0f, 0.0f), 1e-6f);
}

TEST(LevelObject, RecordFieldsRoundTrip) {
  CLevelObjectRecord r = Marker(8, "Crate", 77, {1, 2});
  r.shape = 1;
  r.position = {1, 2, 3};
  r.halfExtent = {4, 5, 6};
  r.subtype = 2;
  r.value = 9;
  // Lists 0 and 5 differ in length and content and those between stay empty, so ids filed under
  // the wrong list would show.
  r.idLists[5] = {100, 200, 300};
  CLevelSectionRecord s;
  s.version = 2;
  s.objects = {r};
  Logic::CLevel level(nullptr, 11);
  ASSERT_TRUE(ReadInto(level, CLevelSectionWriter::Write(s)));
  std::vector<Logic::CObject*> out;
  // Finding the record by kind 2 also proves that its subtype was read.
  ASSERT_EQ(level.GetObjectsOfTypeAndKind(8, 2, out), 1);
  const Logic::CObject& o = *out[0];
  EXPECT_EQ(o.m_id, 77u);
  EXPECT_EQ(o.m_shape, 1u);
  EXPECT_EQ(o.m_position.z, 3.0f);
  EXPECT_EQ(o.m_halfExtent.y, 5.0f);
  EXPECT_EQ(o.m_value, 9);
  EXPECT_EQ(o.m_idLists[0], (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(o.m_idLists[5], (std::vector<uint32_t>{100, 200, 300}));
  EXPECT_TRUE(o.m_idLists[3].empty());
}

}  // namespace
