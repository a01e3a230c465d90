// Path groups: the draw of a free path, owner counts, and the change of sides when a group is occupied.
#include <gtest/gtest.h>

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
