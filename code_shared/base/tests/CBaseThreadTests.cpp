/*
 * Checks that threads start, stop, run again and delete themselves, and that events signal as
 * their reset mode says. CWorker is the thread under test: its Run reports into a Seen record
 * owned by the test, which must therefore outlive the worker. Processor choice is tested with a
 * fake affinity mask, so the result doesn't depend on the machine.
 */
#include "code_shared/base/CBaseThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "code_shared/base/CBaseEvent.h"
#include "code_shared/base/CBaseSmallObject.h"
#include "platform/win32/WinThread.h"

namespace {

// Records what the thread saw; the counters outlive the worker.
struct Seen {
  std::atomic<int> runs{0};
  // The start value differs from -1, which is what a thread without an ideal processor reports, so
  // a Run that never happened can be told apart.
  std::atomic<int> idealProcessor{-2};
  std::atomic<bool> destroyed{false};
};

class CWorker : public CBaseThread {
 public:
  CWorker(bool deleteOnExit, Seen* seen, bool loop) : CBaseThread(deleteOnExit), m_seen(seen), m_loop(loop) {}
  ~CWorker() override {
    // The thread must end here, while the CWorker part still exists. By the time the base
    // destructor runs, the members that Run uses are gone.
    Stop();
    m_seen->destroyed = true;
  }
  void Run() override {
    m_seen->idealProcessor = Win32::GetCurrentThreadIdealProcessor();
    ++m_seen->runs;
    // Allocating from the pool while being stopped: a killed thread could leave its lock held.
    while (m_loop && !IsStopRequested()) {
      void* p = CBaseSmallObjectAllocator::Instance().Allocate(24);
      CBaseSmallObjectAllocator::Instance().Deallocate(p, 24);
    }
  }

 private:
  Seen* m_seen;
  bool m_loop;
};

uint32_t g_mask = 0;
// A zero mask makes the query itself fail, which lets a test reach the fallback to one processor.
bool FakeMask(uint32_t* mask) {
  *mask = g_mask;
  return g_mask != 0;
}

TEST(ThreadTest, RunsAndClearsRunningFlag) {
  Seen seen;
  CWorker worker(false, &seen, false);
  EXPECT_FALSE(worker.IsRunning());
  ASSERT_TRUE(worker.Start(2, -1, "worker"));
  EXPECT_EQ(worker.GetPriority(), 0);
  EXPECT_EQ(worker.GetName(), "worker");
  EXPECT_TRUE(worker.Stop());
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.idealProcessor, -1);
  // It can run again.
  ASSERT_TRUE(worker.Start(4, -1, "again"));
  EXPECT_EQ(worker.GetPriority(), -2);
  EXPECT_TRUE(worker.Stop());
  EXPECT_EQ(seen.runs, 2);
}

// Indices 0 to 4 map to 2 minus the index, from 2 down to -2. Indices outside that range, such as
// 5 and -1, get the normal priority 0.
TEST(ThreadTest, PriorityIndicesMapToSystemPriorities) {
  const int expect[] = {2, 1, 0, -1, -2, 0, 0};
  const int indices[] = {0, 1, 2, 3, 4, 5, -1};
  for (size_t i = 0; i < std::size(indices); ++i) {
    Seen seen;
    // The looping worker stays alive while its priority is read; its destructor stops it at the
    // end of each pass.
    CWorker worker(false, &seen, true);
    ASSERT_TRUE(worker.Start(indices[i], -1, "p"));
    EXPECT_EQ(worker.GetPriority(), expect[i]) << indices[i];
  }
}

TEST(ThreadTest, DeletesItselfOnExitWhenAsked) {
  Seen seen;
  // The thread deletes this object itself, so after Start the test must not touch the pointer and
  // watches just the Seen record.
  auto* worker = new CWorker(true, &seen, false);
  ASSERT_TRUE(worker->Start(2, -1, "self"));
  // Polls for about one second at least before giving up, so a worker that is never deleted fails
  // the test instead of hanging it.
  for (int i = 0; i < 500 && !seen.destroyed; ++i) CBaseThread::Sleep(2);
  EXPECT_TRUE(seen.destroyed);
  EXPECT_EQ(seen.runs, 1);
}

// Destroying a running worker stops it cooperatively and joins; the pool's lock is free afterwards.
TEST(ThreadTest, DestructorStopsAndJoinsARunningThread) {
  Seen seen;
  auto worker = std::make_unique<CWorker>(false, &seen, true);
  ASSERT_TRUE(worker->Start(2, -1, "busy"));
  while (seen.runs == 0) CBaseThread::Sleep(1);
  EXPECT_TRUE(worker->IsRunning());
  worker.reset();
  EXPECT_TRUE(seen.destroyed);
  std::atomic<bool> allocated{false};
  // The allocation runs on a second thread because a lock may let its own holder in again. If the
  // pool's lock were still held, the join would hang.
  std::thread other([&] {
    void* p = CBaseSmallObjectAllocator::Instance().Allocate(24);
    CBaseSmallObjectAllocator::Instance().Deallocate(p, 24);
    allocated = true;
  });
  other.join();
  EXPECT_TRUE(allocated);
}

TEST(ThreadTest, IdealProcessorOnlyBelowTheProcessorCount) {
  // Two set bits mean two processors, so just indices 0 and 1 are accepted.
  g_mask = 0x3;  // two processors
  Win32::SetAffinityMaskHook(FakeMask);
  EXPECT_EQ(CBaseThread::GetProcessorCount(), 2);
  Seen seen;
  CWorker worker(false, &seen, false);
  EXPECT_FALSE(worker.SetIdealProcessor(2));
  EXPECT_FALSE(worker.SetIdealProcessor(-1));
  ASSERT_TRUE(worker.Start(2, 1, "ideal"));
  worker.Stop();
  EXPECT_EQ(seen.idealProcessor, 1);
  // An index that is too high doesn't stop the thread from starting. It runs with no ideal
  // processor, and the 1 from the run before isn't kept.
  ASSERT_TRUE(worker.Start(2, 2, "too far"));
  worker.Stop();
  EXPECT_EQ(seen.idealProcessor, -1);
  g_mask = 0;  // the query fails: one processor
  EXPECT_EQ(CBaseThread::GetProcessorCount(), 1);
  Win32::SetAffinityMaskHook(nullptr);
  EXPECT_GE(CBaseThread::GetProcessorCount(), 1);
}

TEST(EventTest, ManualAndAutoReset) {
  // An event without Create has nothing to wait on: Wait and Set return false at once.
  CBaseEvent none;
  EXPECT_FALSE(none.Wait(0));
  EXPECT_FALSE(none.Set());

  CBaseEvent manual;
  ASSERT_TRUE(manual.Create(true, true));
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));  // stays signalled
  manual.Reset();
  EXPECT_FALSE(manual.Wait(10));

  CBaseEvent automatic;
  ASSERT_TRUE(automatic.Create(false, false));
  EXPECT_FALSE(automatic.Wait(0));
  automatic.Set();
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(0));  // one wait consumed it
  automatic.Close();
  EXPECT_FALSE(automatic.Wait(0));
}

TEST(EventTest, WakesAWaitingThread) {
  CBaseEvent event;
  ASSERT_TRUE(event.Create(false, false));
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = event.Wait(CBaseThread::kInfinite); });
  // The pause makes it likely that the waiter is already blocked, but the result doesn't depend on
  // it: a signal set early stays until a wait consumes it.
  CBaseThread::Sleep(5);
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}

}  // namespace
