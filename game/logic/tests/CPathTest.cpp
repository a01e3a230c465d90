// Designer routes: what each section version stores, the patrol rule of old data, copies.
#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/level/CPath.h"
#include "tools/levelwriter/CLevelSectionWriter.h"

namespace {

// One row gives a section version with the stored category and kind name, then the type, category
// and name the path must hold after reading. The record is written with type 3 for each row, so an
// expected type of 2 shows that the reader replaced the stored one.
struct PathCase {
  uint32_t version;
  const char* kindName;
  uint16_t storedCategory;
  uint16_t type;
  uint16_t category;
  const char* keptName;
};

class PathVersionTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathVersionTest, CategoryAndKindName) {
  const PathCase c = GetParam();
  CLevelPathRecord r;
  r.first = 11;
  r.second = 22;
  r.key = "route";
  r.type = 3;
  r.subtype = 4;
  r.category = c.storedCategory;
  r.kindName = c.kindName;
  r.points = {{1, 2, 3}, {4, 5, 6}};
  // Three pairs with two distinct names, so the map must end with two entries.
  r.values = {{"speed", 5}, {"wait", 2}, {"speed", 7}};
  CBaseMemoryStreamOut out;
  CLevelSectionWriter::WritePath(out, r, c.version);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  Logic::CPath path(in, c.version | 0x100);  // only the low 8 bits of the version count
  EXPECT_FALSE(in.HasFailed());
  // The reader has to use up exactly the bytes its version wrote; a field read under the wrong
  // version would leave some over or run short.
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(path.m_first, 11u);
  EXPECT_EQ(path.m_second, 22u);
  EXPECT_EQ(path.m_key, "route");
  EXPECT_EQ(path.m_type, c.type);
  EXPECT_EQ(path.m_category, c.category);
  EXPECT_EQ(path.m_kindName, c.keptName);
  ASSERT_EQ(path.m_points.size(), 2u);
  EXPECT_EQ(path.m_points[1].y, 5.0f);
  EXPECT_EQ(path.m_values.size(), 2u);
  EXPECT_EQ(path.m_values.at("speed"), 7u) << "a repeated name keeps the last number";
}

// Versions 3 and 4 ignore the stored 9. In version 4 a name starting with "patrol" in any case
// gives category 0 and is dropped, while "patro", one letter short, gives 1 and is kept. Version 5
// takes type 3 and category 2 as stored and keeps even the name "patrol".
INSTANTIATE_TEST_SUITE_P(Versions, PathVersionTest,
                         ::testing::Values(PathCase{3, "", 9, 2, 1, ""}, PathCase{4, "Patrol_A", 9, 2, 0, ""},
                                           PathCase{4, "PATROL", 9, 2, 0, ""},
                                           PathCase{4, "patro", 9, 2, 1, "patro"},
                                           PathCase{4, "guard", 9, 2, 1, "guard"},
                                           PathCase{5, "patrol", 2, 3, 2, "patrol"}));

TEST(Path, EmptyRecordStillCarriesBothCounts) {
  CLevelPathRecord r;
  CBaseMemoryStreamOut out;
  CLevelSectionWriter::WritePath(out, r, 5);
  // With empty strings the record is 30 bytes; the last two fours are the point count and the
  // value count, written even at zero.
  EXPECT_EQ(out.GetPosition(), 4u + 4 + 4 + 6 + 4 + 4 + 4);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  Logic::CPath path;
  EXPECT_EQ(path.m_category, 0xFFFF);
  EXPECT_TRUE(path.Read(in, 5));
  EXPECT_TRUE(path.m_points.empty());
  EXPECT_TRUE(path.m_values.empty());
}

TEST(Path, CopyIsIndependent) {
  Logic::CPath a;
  a.m_points = {{1, 1, 1}};
  a.m_values["x"] = 1;
  Logic::CPath b(a);
  b.m_points[0].x = 9;
  b.m_points.push_back({2, 2, 2});
  b.m_values["x"] = 2;
  EXPECT_EQ(a.m_points.size(), 1u);
  EXPECT_EQ(a.m_points[0].x, 1.0f);
  EXPECT_EQ(a.m_values.at("x"), 1u);
}

TEST(Path, CountsBeyondTheDataFail) {
  // The first count is absurd, the second modest, but only the 4 bytes of the value count follow
  // it, fewer than two points need.
  for (uint32_t points : {0xFFFFFFFFu, 2u}) {
    CBaseMemoryStreamOut out;
    CLevelPathRecord r;
    CLevelSectionWriter::WritePath(out, r, 5);
    // Steps back over the two closing counts so both are replaced in place.
    out.Seek(out.GetPosition() - 8);
    out << points << uint32_t(0xFFFFFFFF);
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
    Logic::CPath path;
    EXPECT_FALSE(path.Read(in, 5)) << points;
    EXPECT_TRUE(in.HasFailed());
    EXPECT_TRUE(path.m_points.empty());
  }
}

}  // namespace
