// The spatial trie: octant splits and their limits, objects in several cells, the per-view stamps of the
// frustum query, the de-duplicating queries, removal, and odd boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/scene/CScnTrie.h"

namespace {

struct TrieThing {
  CMatBox box;
  const CMatBox& GetWorldBox() const { return box; }
};

using Things = std::vector<TrieThing>;
using Trie = CScnTrie<TrieThing>;

TrieThing Thing(float x0, float y0, float z0, float x1, float y1, float z1) {
  return TrieThing{CMatBox(CMatVector3(x0, y0, z0), CMatVector3(x1, y1, z1))};
}

std::vector<TrieThing*> Pointers(Things& things) {
  std::vector<TrieThing*> out;
  for (TrieThing& t : things) out.push_back(&t);
  return out;
}

const CMatVector3 kEntityExtent(30, 50, 30);

uint32_t Depth(const Trie::Node* node) {
  uint32_t deepest = 0;
  for (const auto* child : node->children) deepest = std::max(deepest, Depth(child));
  return deepest + 1;
}

// Orthographic: x and y within +-1000, z within +-1000.
CDspViewFrustum WideFrustum() {
  CMatMatrix44 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = 0.0f;
  m.m[0][0] = 0.001f;
  m.m[1][1] = 0.001f;
  m.m[2][2] = 0.0005f;
  m.m[3][2] = 0.5f;
  m.m[3][3] = 1.0f;
  CDspViewFrustum f;
  f.FromMatrix(m);
  return f;
}

// Four posts in the corners of a 100 x 40 x 100 cell.
Things Corners() {
  return {Thing(0, 0, 0, 1, 40, 1), Thing(99, 0, 0, 100, 40, 1), Thing(0, 0, 99, 1, 40, 100),
          Thing(99, 0, 99, 100, 40, 100)};
}

}  // namespace

TEST(VisualTrie, ACellSplitsOnlyAlongTheAxesThatAreLargeEnough) {
  Things things = Corners();
  Trie trie(Pointers(things), 2, 1, kEntityExtent);
  const Trie::Node* root = trie.GetTrie().GetRoot();
  ASSERT_EQ(root->children.size(), 4u);  // x and z: the y half extent 20 is below 50
  EXPECT_TRUE(root->objects.empty());
  const CMatBox cells[4] = {CMatBox({0, 0, 0}, {50, 40, 50}), CMatBox({50, 0, 0}, {100, 40, 50}),
                            CMatBox({0, 0, 50}, {50, 40, 100}), CMatBox({50, 0, 50}, {100, 40, 100})};
  for (int i = 0; i < 4; ++i) {
    const Trie::Node* child = root->children[i];
    EXPECT_EQ(child->bounds, cells[i]) << i;
    // 50 x 40 x 50: every half extent below the minimum.
    EXPECT_TRUE(child->IsLeaf()) << i;
    ASSERT_EQ(child->objects.size(), 1u);
    EXPECT_EQ(child->objects[0]->object, &things[i]);
  }
  // Fewer objects than minObjects: a leaf however large.
  Trie few(Pointers(things), 2, 5, kEntityExtent);
  EXPECT_TRUE(few.GetTrie().GetRoot()->IsLeaf());
  EXPECT_EQ(few.GetTrie().GetRoot()->objects.size(), 4u);
}

TEST(VisualTrie, ABigObjectLandsInEveryChildUnlessOneChildWouldTakeAll) {
  Things things = Corners();
  things.push_back(Thing(0, 0, 0, 100, 40, 100));
  Trie trie(Pointers(things), 2, 1, kEntityExtent);
  const Trie::Node* root = trie.GetTrie().GetRoot();
  ASSERT_EQ(root->children.size(), 4u);
  for (const auto* child : root->children) {
    ASSERT_EQ(child->objects.size(), 2u);
    EXPECT_EQ(child->objects[1]->object, &things[4]);
  }
  // Both objects meet the first octant (0..50 on x and z): no split although others are not empty.
  Things meeting = {Thing(0, 0, 0, 100, 40, 10), Thing(40, 0, 40, 100, 40, 100)};
  Trie leaf(Pointers(meeting), 2, 1, kEntityExtent);
  EXPECT_TRUE(leaf.GetTrie().GetRoot()->IsLeaf());
  EXPECT_EQ(leaf.GetTrie().GetRoot()->objects.size(), 2u);
}

TEST(VisualTrie, FrustumStampsReportEachObjectOncePerViewAndStamp) {
  Things things = Corners();
  things.push_back(Thing(0, 0, 0, 100, 40, 100));  // in all four leaves
  Trie trie(Pointers(things), 2, 1, kEntityExtent);
  const CDspViewFrustum frustum = WideFrustum();
  struct Case {
    uint32_t view, stamp;
    size_t expected;
  } cases[] = {
      {0, 0, 0},             // marks start at 0: stamp 0 reports nothing
      {0, 5, 5}, {0, 5, 0},  // the same stamp again: nothing
      {1, 5, 5},             // the other view has its own marks
      {0, 4, 0},             // a smaller stamp: nothing
      {0, 6, 5},             // a larger one: all again
      {2, 9, 0},             // no such view
  };
  for (const Case& c : cases) {
    std::vector<TrieThing*> out;
    trie.QueryFrustum(frustum, c.view, c.stamp, out);
    EXPECT_EQ(out.size(), c.expected) << c.view << " " << c.stamp;
  }
  // Cells outside the frustum are not entered.
  Things far = {Thing(5000, 0, 0, 5001, 1, 1), Thing(0, 0, 0, 1, 1, 1)};
  Trie apart(Pointers(far), 1, 1, kEntityExtent);
  std::vector<TrieThing*> out;
  apart.QueryFrustum(frustum, 0, 1, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], &far[1]);
}

TEST(VisualTrie, AnObjectInThreeLeavesIsReportedOnceAndErasedThreeTimes) {
  // Along x only: leaves 0..50, 50..100, 100..150 and 150..200; the long one lies in the first three.
  Things things = {Thing(0, 0, 0, 1, 1, 1), Thing(60, 0, 0, 61, 1, 1), Thing(120, 0, 0, 121, 1, 1),
                   Thing(199, 0, 0, 200, 1, 1), Thing(10, 0, 0, 110, 1, 1)};
  TrieThing* longOne = &things[4];
  std::vector<TrieThing*> all = Pointers(things);
  std::sort(all.begin(), all.end());
  for (int query = 0; query < 3; ++query) {
    Trie trie(Pointers(things), 2, 1, kEntityExtent);
    std::vector<TrieThing*> out;
    if (query == 0) trie.QuerySphere(CMatSphere(500, CMatVector3(100, 0, 0)), out);
    if (query == 1) trie.QueryBox(CMatBox({-1, -1, -1}, {201, 2, 2}), out);
    if (query == 2) trie.CollectAll(out);
    EXPECT_EQ(out, all) << query;
  }
  // A small sphere at the far end reaches one leaf only.
  Trie trie(Pointers(things), 2, 1, kEntityExtent);
  std::vector<TrieThing*> out;
  trie.QuerySphere(CMatSphere(2, CMatVector3(199, 0, 0)), out);
  EXPECT_EQ(out, std::vector<TrieThing*>{&things[3]});
  for (bool searchAll : {true, false}) {
    Trie removing(Pointers(things), 2, 1, kEntityExtent);
    EXPECT_EQ(removing.Remove(longOne, searchAll), 3u) << searchAll;
    EXPECT_EQ(removing.Remove(longOne, searchAll), 0u);
    out.clear();
    removing.CollectAll(out);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(removing.GetItems().size(), 5u);  // the wrapper stays
  }
}

TEST(VisualTrie, EmptyAndOddBoxesEndTheBuild) {
  std::vector<TrieThing*> none;
  Trie empty(none, 2, 1, kEntityExtent);
  const Trie::Node* root = empty.GetTrie().GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->IsLeaf());
  EXPECT_EQ(root->bounds.min.x, 3.4028235e38f);
  EXPECT_EQ(root->bounds.max.y, -3.4028235e38f);
  std::vector<TrieThing*> out;
  empty.QueryFrustum(WideFrustum(), 0, 1, out);
  empty.QuerySphere(CMatSphere(1e30f, CMatVector3()), out);
  empty.QueryBox(CMatBox({-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}), out);
  empty.CollectAll(out);
  EXPECT_TRUE(out.empty());

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Things oddSets[] = {
      {Thing(nan, nan, nan, nan, nan, nan), Thing(0, 0, 0, 1, 1, 1), Thing(nan, 0, 0, 100, 1, 1)},
      {Thing(-inf, -inf, -inf, inf, inf, inf), Thing(0, 0, 0, 1, 1, 1), Thing(500, 0, 500, 600, 1, 600)},
      {Thing(-inf, 0, 0, 0, 1, 1), Thing(0, 0, 0, inf, 1, 1), Thing(3, 0, 0, 4, 1, 1),
       Thing(1e38f, 0, 0, 3e38f, 1, 1), Thing(-3e38f, 0, 0, -1e38f, 1, 1)},
  };
  for (const Things& set : oddSets) {
    Things things = set;
    Trie trie(Pointers(things), 2, 1, kEntityExtent);
    EXPECT_LE(Depth(trie.GetTrie().GetRoot()), things.size());
    out.clear();
    trie.CollectAll(out);
    trie.QueryFrustum(WideFrustum(), 0, 1, out);
  }
}

namespace {

size_t Entries(const Trie::Node* node) {
  size_t n = node->objects.size();
  for (const auto* child : node->children) n += Entries(child);
  return n;
}

std::vector<TrieThing*> Meeting(const std::vector<TrieThing*>& found, const CMatBox& box) {
  std::vector<TrieThing*> out;
  for (TrieThing* t : found)
    if (GeoTrieBoxesMeet(t->box, box)) out.push_back(t);
  return out;
}

}  // namespace

// Large objects no longer go into every leaf: past the bound they stay in the node above. Over random
// boxes and spheres the bounded layout answers everything the copy-everywhere layout answers, the same
// objects whose boxes meet the query, and exactly the same when no object reaches the bound.
TEST(VisualTrie, ObjectsPastTheCopyBoundStayHigherAndQueriesFindTheSame) {
  std::mt19937 random(95);
  std::uniform_real_distribution<float> at(0.0f, 1000.0f), small(1.0f, 8.0f), big(300.0f, 1000.0f);
  Things things;
  for (int i = 0; i < 600; ++i) {
    const float x = at(random), z = at(random), s = small(random);
    things.push_back(Thing(x, 0, z, x + s, 10, z + s));
  }
  Things onlySmall = things;
  for (int i = 0; i < 60; ++i) {
    const float x = at(random) * 0.3f, z = at(random) * 0.3f;
    things.push_back(Thing(x, 0, z, x + big(random), 40, z + big(random)));
  }
  for (Things* set : {&onlySmall, &things}) {
    const bool withBig = set == &things;
    Trie everywhere(Pointers(*set), 2, 1, kEntityExtent, 0);
    Trie bounded(Pointers(*set), 2, 1, kEntityExtent);
    const size_t full = Entries(everywhere.GetTrie().GetRoot());
    const size_t kept = Entries(bounded.GetTrie().GetRoot());
    EXPECT_LE(kept, set->size() * CGeoTrieParams::kDefaultMaxCopies);
    if (withBig) EXPECT_LT(kept * 2, full) << "entries " << kept << " of " << full;
    for (int q = 0; q < 300; ++q) {
      const float x = at(random), z = at(random), s = q % 3 == 0 ? big(random) : small(random) * 10.0f;
      const CMatBox box({x, -5, z}, {x + s, 20, z + s});
      std::vector<TrieThing*> a, b;
      everywhere.QueryBox(box, a);
      bounded.QueryBox(box, b);
      EXPECT_TRUE(std::includes(b.begin(), b.end(), a.begin(), a.end())) << q;
      EXPECT_EQ(Meeting(a, box), Meeting(b, box)) << q;
      if (!withBig) EXPECT_EQ(a, b) << q;
      const CMatSphere sphere(s * 0.5f, CMatVector3(x, 0, z));
      a.clear(), b.clear();
      everywhere.QuerySphere(sphere, a);
      bounded.QuerySphere(sphere, b);
      EXPECT_TRUE(std::includes(b.begin(), b.end(), a.begin(), a.end())) << q;
      if (!withBig) EXPECT_EQ(a, b) << q;
    }
    // Each object once, and removal finds every entry, kept ones included.
    std::vector<TrieThing*> all;
    bounded.CollectAll(all);
    EXPECT_EQ(all.size(), set->size());
    size_t removed = 0;
    for (TrieThing& t : *set) removed += bounded.Remove(&t, false);
    EXPECT_EQ(removed, kept);
  }
}
