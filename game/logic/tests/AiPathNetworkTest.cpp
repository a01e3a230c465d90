// Path groups: the draw of a free path, owner counts, and the change of sides when a group is occupied.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;

namespace {

struct SAiPathNetwork {
  explicit SAiPathNetwork(int32_t side) : sector("test", false), location(WOBJ_LOCATION, 3, nullptr) {
    location.side = side;
    object = std::make_unique<CPathObject>(0, sector, location);
    marker.m_shape = Logic::CObject::kShapeBox;
    marker.m_position = CMatVector3(40, -5, 20);
    marker.m_halfExtent = CMatVector3(20, 10, 20);  // x 40..80, z 20..60
    object->AddGroup(marker, nullptr);
  }
  CPathGroup& Group() { return *object->GetGroups()[0]; }
  CGroupPath& AddPost(int32_t category, float priority) {
    Logic::CObject post;
    post.m_value = static_cast<uint16_t>(category);
    post.m_position = CMatVector3(50, 0, 30);
    auto path = std::make_unique<CGroupPath>(post, nullptr, priority);
    CGroupPath& ref = *path;
    Group().InsertPath(std::move(path));
    return ref;
  }
  CLevelSector sector;
  CWorldObject location;
  Logic::CObject marker;
  std::unique_ptr<CPathObject> object;
};

}  // namespace

TEST(aiPathNetworkTest, PickFreePathNeverTakesTheLastOfSeveral) {
  CBaseRandom random(5);
  {
    SAiPathNetwork w(2);
    CGroupPath& only = w.AddPost(0, 1.0f);
    EXPECT_EQ(w.Group().PickFreePath(0, 9, random), &only);
    EXPECT_EQ(only.owner, 9);
    EXPECT_EQ(w.Group().PickFreePath(0, 10, random), nullptr);  // none left
  }
  for (int round = 0; round < 200; ++round) {
    SAiPathNetwork w(2);
    w.AddPost(0, 1.0f);
    w.AddPost(0, 2.0f);
    CGroupPath& third = w.AddPost(0, 3.0f);
    CGroupPath* picked = w.Group().PickFreePath(0, 4, random);
    ASSERT_NE(picked, nullptr);
    EXPECT_NE(picked, &third);
  }
}

TEST(aiPathNetworkTest, ChangingTheOwnerKeepsTheCount) {
  SAiPathNetwork w(2);
  CGroupPath& post = w.AddPost(1, 1.0f);
  w.Group().SetPathOwner(post, 5);
  EXPECT_EQ(w.Group().GetOwnedCount(1), 1);
  w.Group().SetPathOwner(post, 7);
  EXPECT_EQ(w.Group().GetOwnedCount(1), 1);
  w.Group().SetPathOwner(post, -1);
  EXPECT_EQ(w.Group().GetOwnedCount(1), 0);
}

TEST(aiPathNetworkTest, OccupiedGroupsChangeSides) {
  LogicTest::CTacticalTestLevel t;
  {
    // Side 0 with an enemy inside and no owned category-0 post: side 2 once the timer passes 2 s.
    SAiPathNetwork w(0);
    t.Spawn(1, 2, 60, 40);
    t.level->Update(0.0f);
    bool flipped = false;
    float elapsed = 0.0f;
    while (!flipped && elapsed < 3.0f) {
      flipped = w.Group().Update(0.1f, *t.level);
      elapsed += 0.1f;
    }
    EXPECT_TRUE(flipped);
    EXPECT_NEAR(elapsed, 2.05f, 0.1f);  // just past 2 s, as the 0.1 s steps add up in float
    EXPECT_EQ(w.Group().GetSide(), 2);
    // All groups lost: the place flips too.
    w.object->Update(0.1f, *t.level);
    EXPECT_EQ(w.object->GetSide(), 2);
  }
  {
    // A friend inside as well holds the timer at 0.1.
    LogicTest::CTacticalTestLevel u;
    SAiPathNetwork w(0);
    u.Spawn(1, 2, 60, 40);
    u.Spawn(2, 0, 65, 45);
    u.level->Update(0.0f);
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(w.Group().Update(0.1f, *u.level));
    EXPECT_FLOAT_EQ(w.Group().GetTimer(), 0.1f);
    EXPECT_EQ(w.Group().GetSide(), 0);
  }
}

namespace {

// A place with several groups side by side along x, each 20 x 20 with its reference position in the middle.
struct SAiPathPlaces {
  explicit SAiPathPlaces(int32_t side) : sector("test", false), location(WOBJ_LOCATION, 4, nullptr) {
    location.side = side;
    object = std::make_unique<CPathObject>(0, sector, location);
  }
  void AddGroup(float x) {
    Logic::CObject& m = markers.emplace_back();
    m.m_shape = Logic::CObject::kShapeBox;
    m.m_position = CMatVector3(x, -5, 0);
    m.m_halfExtent = CMatVector3(10, 10, 10);
    object->AddGroup(m, nullptr);
    for (int32_t category = 0; category < 2; ++category) {
      Logic::CObject post;
      post.m_value = static_cast<uint16_t>(category);
      post.m_position = CMatVector3(x + 10, 0, 10);
      object->GetGroups().back()->InsertPath(std::make_unique<CGroupPath>(post, nullptr, 1.0f));
    }
  }
  // Which group's path the draw gave (-1 for none); the path is freed again.
  int32_t Draw(const CMatVector3* position, int32_t category, CBaseRandom& random) {
    CGroupPath* path = object->AssignPath(position, 3, random, category);
    if (!path) return -1;
    path->group->SetPathOwner(*path, -1);
    return path->group->GetIndex();
  }
  CLevelSector sector;
  CWorldObject location;
  std::deque<Logic::CObject> markers;
  std::unique_ptr<CPathObject> object;
};

}  // namespace

TEST(aiPathNetworkTest, OnlyThePlayersCategoryZeroPathsOfAnAskingPlaceGoNearestFirst) {
  CBaseRandom random(11);
  const CMatVector3 nearThird(205, 0, 10);
  struct Row {
    const char* what;
    int32_t side;
    bool nearestFirst;
    const CMatVector3* position;
    int32_t category;
    bool random;
  };
  const Row rows[] = {
      {"asked for", 0, true, &nearThird, 0, false},     {"category 1", 0, true, &nearThird, 1, true},
      {"not asked for", 0, false, &nearThird, 0, true}, {"not the player's", 2, true, &nearThird, 0, true},
      {"no position", 0, true, nullptr, 0, true},
  };
  for (const Row& row : rows) {
    SAiPathPlaces w(row.side);
    for (float x : {0.0f, 100.0f, 200.0f}) w.AddGroup(x);
    w.object->SetNearestFirst(row.nearestFirst);
    int32_t seen[3] = {0, 0, 0};
    for (int round = 0; round < 60; ++round) {
      const int32_t g = w.Draw(row.position, row.category, random);
      ASSERT_GE(g, 0) << row.what;
      ++seen[g];
    }
    if (row.random) {
      for (int32_t n : seen) EXPECT_GT(n, 5) << row.what;
    } else {
      EXPECT_EQ(seen[2], 60) << row.what;
    }
  }
  // Nearest first goes on to the next nearest group when the nearest has nothing free.
  SAiPathPlaces w(0);
  for (float x : {0.0f, 100.0f, 200.0f}) w.AddGroup(x);
  w.object->SetNearestFirst(true);
  ASSERT_NE(w.object->AssignPath(&nearThird, 3, random, 0), nullptr);
  CGroupPath* next = w.object->AssignPath(&nearThird, 4, random, 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->group->GetIndex(), 1);
}

TEST(aiPathNetworkTest, RandomPointsLieOnTheMeshInsideTheFootprint) {
  LogicTest::CTacticalTestLevel t;  // a floor of 200 x 100
  SAiPathNetwork w(2);              // footprint x 40..80, z 20..60
  CBaseRandom random(3);
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (int i = 0; i < 100; ++i) {
    CMatVector3 p;
    ASSERT_TRUE(w.Group().GetRandomPoint(t.mesh, p, random));
    EXPECT_NEAR(p.y, 0.0f, 0.5f);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
  }
  EXPECT_GE(minX, 39.9f);
  EXPECT_LE(maxX, 80.1f);
  EXPECT_GE(minZ, 19.9f);
  EXPECT_LE(maxZ, 60.1f);
  EXPECT_GT(maxX - minX, 30.0f);  // spread over the footprint, not one corner
  EXPECT_GT(maxZ - minZ, 30.0f);
  // A group beside the mesh finds nothing in its 10 tries.
  Logic::CObject off;
  off.m_shape = Logic::CObject::kShapeBox;
  off.m_position = CMatVector3(600, -5, 600);
  off.m_halfExtent = CMatVector3(20, 10, 20);
  w.object->AddGroup(off, nullptr);
  CMatVector3 p(1, 2, 3);
  EXPECT_FALSE(w.object->GetGroups()[1]->GetRandomPoint(t.mesh, p, random));
  EXPECT_EQ(p, CMatVector3(1, 2, 3));
}
