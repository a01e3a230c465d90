/*
 * Checks that a track clamps node times to its length and keeps its node list sorted while nodes
 * are added, moved and removed. NumberedTrack overrides the node factory to number and own the
 * nodes, and Order reads those numbers back in list order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "glowcraft/runtime/CGcxTrack.h"

namespace glowcraft {
namespace track_test {

// A track whose nodes remember the order they were made in; the test owns them.
class NumberedTrack : public CGcxTrack {
 public:
  using CGcxTrack::CGcxTrack;
  struct Node : CGcxTrackNode {
    Node(CGcxTrack* track, float time, int number) : CGcxTrackNode(track, time), number(number) {}
    int number;
  };
  std::vector<std::unique_ptr<Node>> made;

 protected:
  CGcxTrackNode* CreateNode(float time) override {
    made.push_back(std::make_unique<Node>(this, time, int(made.size())));
    return made.back().get();
  }
};

std::vector<int> Order(const CGcxTrack& track) {
  std::vector<int> numbers;
  for (const CGcxTrackNode* node : track.GetNodes())
    numbers.push_back(static_cast<const NumberedTrack::Node*>(node)->number);
  return numbers;
}

TEST(CGcxTrackTest, NodesAreClampedAndKeptInTimeOrderWithEqualTimesAsTheyCame) {
  NumberedTrack track(1.5f);
  for (float t : {2.0f, 1.0f, 2.0f}) ASSERT_NE(track.AddNode(t), nullptr);
  ASSERT_EQ(track.GetNodes().size(), 3u);
  // 2.0 is cut to the length 1.5, so nodes 0 and 2 tie and stay in the order they were added.
  const float times[3] = {1.0f, 1.5f, 1.5f};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(track.GetNodes()[size_t(i)]->GetTime(), times[i]);
  EXPECT_EQ(Order(track), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(track.AddNode(-3.0f)->GetTime(), 0.0f);
  EXPECT_EQ(Order(track), (std::vector<int>{3, 1, 0, 2}));

  // Moving a node re-sorts the list; equal times keep their order.
  track.made[3]->SetTime(1.5f);
  // Node 3 stood ahead of 0 and 2 before the move, so it stays ahead at the same time.
  EXPECT_EQ(Order(track), (std::vector<int>{1, 3, 0, 2}));
  track.made[2]->SetTime(0.5f);
  EXPECT_EQ(Order(track), (std::vector<int>{2, 1, 3, 0}));
  track.RemoveNode(track.made[1].get());
  EXPECT_EQ(Order(track), (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(track.made[0]->GetTrack(), &track);
}

}  // namespace track_test
}  // namespace glowcraft
