/*
 * Checks how singletons and scheduled functions are torn down, and how reference-counted objects
 * end. Singletons enter the registry on construction, scheduled functions take entries in the same
 * list, and DestroyAll works from the back, so the newest goes first. The helper classes write to
 * a shared log or to flags owned by the test, which stay readable after the objects are gone.
 */
#include "code_shared/base/CBaseSingleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/CBaseOrphanable.h"
#include "code_shared/base/CBaseReferenceable.h"

namespace {

std::vector<std::string> g_log;

void F1() { g_log.push_back("f1"); }
void F2() { g_log.push_back("f2"); }
void F3() { g_log.push_back("f3"); }
void Noop() {}

// Must be created with new, since DestroyInstance deletes the object. The tests keep no pointer to
// it: the registry is what ends its life, and the destructor logs the name at that moment.
class CTestSingleton : public CBaseSingleton {
 public:
  explicit CTestSingleton(std::string name) : m_name(std::move(name)) {}
  ~CTestSingleton() override { g_log.push_back(m_name); }
  void DestroyInstance() override { delete this; }

 private:
  std::string m_name;
};

// Lives on the stack; each DestroyInstance removes one occurrence, as a lifetime object's does.
class CProbe : public CBaseSingleton {
 public:
  explicit CProbe(std::string name) : m_name(std::move(name)) {}
  void DestroyInstance() override {
    g_log.push_back(m_name);
    // Takes out one entry per call, so a probe registered twice is called, and logged, twice.
    CBaseSingletonRegistry::Instance()->Unregister(this);
  }

 private:
  std::string m_name;
};

// Forgets to unregister: its DestroyInstance neither deletes nor unregisters.
class CStuckSingleton : public CBaseSingleton {
 public:
  void DestroyInstance() override {
    ++m_destroyCalls;
    g_log.push_back("stuck");
  }
  int m_destroyCalls = 0;
};

class SingletonRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is cleared after the registry goes, because singletons left over from earlier may
    // still write their names while being destroyed.
    CBaseSingletonRegistry::DestroyRegistry();
    g_log.clear();
  }
  void TearDown() override { CBaseSingletonRegistry::DestroyRegistry(); }
  // Fetches the instance anew on each call, as a kept pointer would dangle after DestroyRegistry.
  CBaseSingletonRegistry& Registry() { return *CBaseSingletonRegistry::Instance(); }
};

TEST_F(SingletonRegistryTest, DestroysInReverseOrderInterleavedWithScheduledFunctions) {
  new CTestSingleton("A");
  ASSERT_TRUE(CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(F1));
  new CTestSingleton("S");
  ASSERT_TRUE(CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(F2));
  ASSERT_TRUE(CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(F3));
  // Two singletons and three functions share one list: A, f1, S, f2, f3. Walking it backwards
  // gives the log expected below.
  EXPECT_EQ(Registry().GetCount(), 5u);
  Registry().DestroyAll();
  EXPECT_EQ(g_log, (std::vector<std::string>{"f3", "f2", "S", "f1", "A"}));
  EXPECT_EQ(Registry().GetCount(), 0u);
  EXPECT_EQ(CBaseSingletonManagerLifetimeImpl::GetScheduledCount(), 0u);
}

TEST_F(SingletonRegistryTest, UnregisterRemovesOnlyTheLastOccurrence) {
  CProbe a("a"), b("b");
  // The constructors have already registered a and b once, so these calls add second entries.
  Registry().Register(&a);
  Registry().Register(&b);    // a b a b
  // Taking the last a out of a b a b leaves a b b. Removing the first would leave b a b, and the
  // final log would read b, a, b.
  Registry().Unregister(&a);  // a b b
  EXPECT_EQ(Registry().CountOf(&a), 1u);
  CProbe stranger("x");
  Registry().Unregister(&stranger);  // x: a b b x
  Registry().Unregister(&stranger);  // not there: unchanged
  EXPECT_EQ(Registry().GetCount(), 3u);
  Registry().DestroyAll();
  EXPECT_EQ(g_log, (std::vector<std::string>{"b", "b", "a"}));
}

TEST_F(SingletonRegistryTest, DestroyAllOnEmptyRegistryAndRecreation) {
  Registry().DestroyAll();
  EXPECT_EQ(Registry().GetCount(), 0u);
  // A singleton that outlives its registry finds a new, empty one.
  new CTestSingleton("late");
  // No DestroyAll is needed here: destroying the registry also destroys what is still registered
  // in it.
  CBaseSingletonRegistry::DestroyRegistry();
  EXPECT_EQ(g_log, (std::vector<std::string>{"late"}));
}

TEST_F(SingletonRegistryTest, DestroyLoopMakesProgressWhenDestroyInstanceRemovesNothing) {
  auto* stuck = new CStuckSingleton;
  new CTestSingleton("A");
  // A goes first, being the newest. The stuck object then leaves its entry in place, so the loop
  // has to drop the entry itself or it would call the same object forever.
  Registry().DestroyAll();
  EXPECT_EQ(stuck->m_destroyCalls, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A", "stuck"}));
  EXPECT_EQ(Registry().GetCount(), 0u);
  delete stuck;  // no longer registered: the destructor finds nothing
  EXPECT_EQ(Registry().GetCount(), 0u);
}

TEST_F(SingletonRegistryTest, ScheduleDestructionRefusesBeyondItsCapacity) {
  for (uint32_t i = 0; i < CBaseSingletonManagerLifetimeImpl::kMaxFunctions; ++i) {
    ASSERT_TRUE(CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(Noop));
  }
  // The table holds 128 functions. The refused F1 must not leave a registry entry either, so the
  // count stays at 128 and the log stays empty after DestroyAll.
  EXPECT_FALSE(CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(F1));
  EXPECT_EQ(CBaseSingletonManagerLifetimeImpl::GetScheduledCount(), 128u);
  EXPECT_EQ(Registry().GetCount(), 128u);
  Registry().DestroyAll();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(CBaseSingletonManagerLifetimeImpl::GetScheduledCount(), 0u);
  // Once run, scheduling works again.
  EXPECT_TRUE(CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(F1));
  Registry().DestroyAll();
  EXPECT_EQ(g_log, (std::vector<std::string>{"f1"}));
}

class CCounted : public CBaseReferenceable {
 public:
  // Starts with one reference, the creator's own. The flag lives outside the object so that it can
  // be read after deletion.
  explicit CCounted(bool* deleted) : CBaseReferenceable(1), m_deleted(deleted) {}
  ~CCounted() override { *m_deleted = true; }
  bool* m_deleted;
};

TEST(ReferenceableTest, LastReleaseDeletes) {
  bool deleted = false;
  auto* object = new CCounted(&deleted);
  object->AddRef();
  // The count goes from 2 to 1, so Release returns false; it returns true only for the call that
  // deletes the object.
  EXPECT_FALSE(object->Release());
  EXPECT_FALSE(deleted);
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_TRUE(object->Release());
  EXPECT_TRUE(deleted);
}

class COrphan : public CBaseOrphanable<CBaseInstanceLevelLockable> {
 public:
  COrphan(int* orphaned, bool* deleted) : m_orphaned(orphaned), m_deleted(deleted) {}
  ~COrphan() override { *m_deleted = true; }
  void OnOrphaned() override { ++*m_orphaned; }
  int* m_orphaned;
  bool* m_deleted;
};

TEST(OrphanableTest, OrphanedAtLastHandleDeletedAtLastReference) {
  int orphaned = 0;
  bool deleted = false;
  auto* object = new COrphan(&orphaned, &deleted);
  object->AcquireHandle();
  object->AddReference();
  // One handle and one plain reference. Releasing the handle must give up one of the two counts,
  // since a single ReleaseReference then deletes the object.
  EXPECT_EQ(object->GetReferenceCount(), 2);
  // The last handle is gone, so OnOrphaned runs, but the remaining reference keeps the object
  // alive. The later deletion must not report it as orphaned a second time.
  EXPECT_FALSE(object->ReleaseHandle());
  EXPECT_EQ(orphaned, 1);
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(object->ReleaseReference());
  EXPECT_TRUE(deleted);
  EXPECT_EQ(orphaned, 1);
}

}  // namespace
