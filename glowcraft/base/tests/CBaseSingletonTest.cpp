/*
 * Checks that singletons enter a shared registry on construction and are destroyed in reverse
 * order, either by DestroyAll or at process exit. The test classes record each DestroyInstance
 * call in a global log and on stderr, and the tests compare that order. An object destroyed early
 * has to leave the registry, so that it is not destroyed again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseSingleton.h"

namespace glowcraft {
namespace {

std::vector<std::string> g_singletonLog;

class LoggedSingleton : public CBaseSingleton {
 public:
  explicit LoggedSingleton(std::string name) : m_name(std::move(name)) {}
  void DestroyInstance() override {
    g_singletonLog.push_back(m_name);
    // The exit test runs in a child process whose copy of the log the parent cannot see, so the
    // order is also printed to stderr, which the parent can match.
    std::fprintf(stderr, "[%s]", m_name.c_str());
    delete this;
  }

 private:
  std::string m_name;
};

// Its DestroyInstance forgets to delete: the registry must still move on.
class LingeringSingleton : public CBaseSingleton {
 public:
  void DestroyInstance() override { g_singletonLog.push_back("lingering"); }
};

TEST(CBaseSingletonTest, DestroyedLastRegisteredFirstAndLeaveTheRegistry) {
  CBaseSingletonRegistry& registry = CBaseSingletonRegistry::Instance();
  // Empties the registry of whatever was registered before, so the count of 4 below is exact.
  registry.DestroyAll();
  g_singletonLog.clear();
  auto* a = new LoggedSingleton("a");
  // Lives on the stack, so DestroyInstance must not delete it. It stays alive through DestroyAll,
  // and the count of 0 at the end shows that the registry drops it all the same.
  LingeringSingleton lingering;
  auto* b = new LoggedSingleton("b");
  auto* c = new LoggedSingleton("c");
  EXPECT_EQ(registry.GetCount(), 4u);
  c->DestroyInstance();  // destroyed before the end: gone from the registry
  EXPECT_FALSE(registry.Contains(c));
  EXPECT_TRUE(registry.Contains(a) && registry.Contains(b) && registry.Contains(&lingering));
  registry.DestroyAll();
  EXPECT_EQ(g_singletonLog, (std::vector<std::string>{"c", "b", "lingering", "a"}));
  EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(CBaseSingletonTest, TheLiveOnesAreDestroyedAtExitLastRegisteredFirst) {
  // The bar is printed just before exit: "gone" must appear ahead of it and only once, the other
  // three after it in reverse order of construction.
  EXPECT_EXIT(
      {
        new LoggedSingleton("first");
        auto* gone = new LoggedSingleton("gone");
        new LoggedSingleton("second");
        new LoggedSingleton("third");
        gone->DestroyInstance();
        std::fprintf(stderr, "|");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "\\[gone\\]\\|\\[third\\]\\[second\\]\\[first\\]");
}

}  // namespace
}  // namespace glowcraft
