/*
 * Exercises the queue that holds character events until they are due and then hands them to a list
 * of listeners. Posting decides by cooldown, priority and the forced flag whether an event enters
 * and which waiting ones it pushes out. Updating runs down delays and cooldowns and delivers what
 * is due. The tests read the waiting events after posting and, for delivery, a log shared by two
 * listeners.
 */
#include "game/logic/strategic/CCharacterEventQueue.h"

#include <gtest/gtest.h>

#include "game/logic/tests/TacticalTestListeners.h"

using namespace Logic::BK;

namespace {

// Several listeners write to one log, which shows the order between them as well as the events.
// The log is held by reference and must outlive the listener.
class CRecordingListener : public LogicTest::CSilentPlayerListener {
 public:
  CRecordingListener(std::vector<int32_t>& log, int32_t tag) : m_log(log), m_tag(tag) {}
  // Tag and type are packed into one number: listener 2 receiving type 48 logs 2048. This stays
  // readable while types are below 1000.
  void OnCharacterEvent(const CCharacterEvent& event) override { m_log.push_back(m_tag * 1000 + event.type); }

 private:
  std::vector<int32_t>& m_log;
  int32_t m_tag;
};

class CCharacterEventQueueTest : public ::testing::Test {
 protected:
  // The event starts at the origin, and without a delay it is due at the next update.
  void Post(int32_t type, float delay = 0.0f) {
    CCharacterEvent e;
    InitCharacterEventAtOrigin(e, type, delay);
    queue.Post(e);
  }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (const CCharacterEvent& e : queue.GetEvents()) types.push_back(e.type);
    return types;
  }

  CCharacterEventQueue queue;
};

}  // namespace

TEST_F(CCharacterEventQueueTest, CooldownKeepsARepeatOut) {
  Post(12);
  Post(12);
  EXPECT_EQ(Types(), std::vector<int32_t>{12});
  // Type 12 has a cooldown of 4.5 s. After 4.0 s there is 0.5 s left, so the next post is refused
  // although nothing is waiting; the further 0.6 s uses that up.
  queue.Update(4.0f, {});  // handed on, cooldown still running
  Post(12);
  EXPECT_TRUE(queue.GetEvents().empty());
  queue.Update(0.6f, {});
  Post(12);
  EXPECT_EQ(Types(), std::vector<int32_t>{12});

  // Cancelling takes out the waiting event but leaves the cooldown that its posting started, still
  // at the full 4.5 s.
  queue.CancelEvent12();
  EXPECT_TRUE(queue.GetEvents().empty());
  ASSERT_FALSE(queue.GetCooldowns().empty());
  EXPECT_EQ(queue.GetCooldowns().back().type, 12);
  EXPECT_FLOAT_EQ(queue.GetCooldowns().back().remaining, 4.5f);
}

TEST_F(CCharacterEventQueueTest, PrioritiesAndForcedTypes) {
  struct SCase {
    std::vector<int32_t> posts;
    std::vector<int32_t> queued;
  };
  const SCase cases[] = {
      {{0, 5, 3}, {3}},      // priority 2 clears the lesser unforced events
      {{5, 0}, {5}},         // priority 0 is refused while priority 1 waits
      {{3, 48}, {3, 48}},    // forced is queued below a higher priority
      {{48, 71}, {48, 71}},  // and never removed
      {{48, 5, 71, 0}, {48, 71}},
      {{99, 0, 3},
       {99, 3}},  // 99 takes the default row: forced priority 0, so it outlasts the 3 that clears 0
      {{2, 99, 5}, {99, 5}},
      {{78, 5, 3}, {78, 3}},  // 78 is the end row: forced priority 0, like any unlisted type
  };
  for (const SCase& c : cases) {
    // The rows reuse types such as 3, 5 and 48, so clearing must leave no cooldown behind that
    // would refuse them in the next row.
    queue.Clear();
    for (int32_t type : c.posts) Post(type);
    EXPECT_EQ(Types(), c.queued) << c.posts.size() << " posts starting " << c.posts[0];
  }
  // A type without a row of its own gets priority 0, is forced and has no cooldown, which explains
  // the rows with 99 above.
  const SCharacterEventType row = GetCharacterEventType(99);
  EXPECT_EQ(row.priority, 0);
  EXPECT_TRUE(row.forced);
  EXPECT_LE(row.cooldown, 0.0f);
  EXPECT_EQ(GetCharacterEventType(78).priority, 0);
  EXPECT_EQ(GetCharacterEventType(71).priority, 3);
}

TEST_F(CCharacterEventQueueTest, DelayedEventsAreHandedOnAfterTheyRunDown) {
  std::vector<int32_t> log;
  CRecordingListener first(log, 1);
  CRecordingListener second(log, 2);
  const std::vector<CPlayerListener*> listeners = {&first, &second};
  CCharacterEvent e;
  const float position[3] = {1.0f, 2.0f, 3.0f};
  // This initialiser sets the 0.2 s delay itself; the caller passes the type, the position and the
  // value.
  InitCharacterEventWithValue(e, 44, position, 23);
  EXPECT_EQ(e.delay, 0.2f);
  EXPECT_EQ(e.value, 23);
  EXPECT_EQ(e.secondId, -1);
  EXPECT_EQ(e.position[2], 3.0f);
  queue.Post(e);
  Post(48);
  queue.Update(0.25f, listeners);  // 48 was due; 44 crosses 0 in this frame and waits
  // One event goes to both listeners, in the order of the list, before the next event is
  // delivered.
  EXPECT_EQ(log, (std::vector<int32_t>{1048, 2048}));
  queue.Update(0.01f, listeners);
  EXPECT_EQ(log, (std::vector<int32_t>{1048, 2048, 1044, 2044}));
  EXPECT_TRUE(queue.GetEvents().empty());
}
