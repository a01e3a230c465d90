// Runs of the driver that several tests read: each is played once in a test run, by a CTest fixture's set-up
// test, and written to its folder in the build tree; the tests that read it find its result there (its log,
// hash, counts, the frames and captures in its folder) and what its probes saw from inside it.
//
// A test program defines a run with SHARED_RUN(Key, spec): the fixture's set-up test SharedRunPlay.Key plays
// it (tools/rulesrun/CMakeLists.txt registers it with rulesrun_shared_run()). A test that reads it calls
// SharedRun::Get("Key"); what it needs from inside the run (the rules' state at a step, the camera of a
// frame) it asks for with a probe, SharedRun::AddProbe("Key", "name", probe) at start-up, and reads back as
// text with Finding("name"). Outside CTest, Get plays the run itself when this program defines it and its
// file is missing or older than the program.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "tools/rulesrun/CRulesRun.h"

namespace SharedRun {

// What a run plays: the scenario, the options (the invariant check on unless prepare turns it off), its own
// folder for its frames and captures, and what is to be done with its result before it is written (files
// into the folder).
struct SPlay {
  RulesRun::SScenario scenario;
  RulesRun::SRunOptions options;
  std::string folder;
  std::vector<std::function<void(const RulesRun::SRunResult&)>> after;
};

// The scenario of the sample's scenarios folder, and how the run is prepared from it: false with the reason
// when it cannot be.
struct SSpec {
  std::string scenario;
  std::function<bool(SPlay& play, std::string& error)> prepare;
};

// A probe adds its callbacks to the run's options (AfterStep, OnLevelEntered, OnFrame) and keeps what it saw
// in finding, which is written with the run.
using Probe = std::function<void(RulesRun::SRunOptions& options, std::string& finding)>;

bool Define(const std::string& key, SSpec spec);
bool AddProbe(const std::string& key, const std::string& name, Probe probe);

struct SRun {
  bool found = false;  // played and written, here or by the fixture
  std::string error;   // why not
  RulesRun::SRunResult result;
  std::string folder;
  std::map<std::string, std::string> findings;
  // A probe's finding; empty when it saw nothing.
  const std::string& Finding(const std::string& probe) const;
};

// The run's folder in the build tree.
std::string Folder(const std::string& key);
// Plays the run with every probe of it and writes it; false only when the run could not be written.
bool Play(const std::string& key, std::string& error);
// The run as written (read once per process).
const SRun& Get(const std::string& key);

// Callbacks run after those the options already hold.
void AfterStep(RulesRun::SRunOptions& options, std::function<void(Logic::BK::CSystem&)> call);
void OnLevelEntered(RulesRun::SRunOptions& options, std::function<void(Logic::BK::CSystem&)> call);
void OnFrame(RulesRun::SRunOptions& options,
             std::function<void(float at, const CMatVector3& eye, Logic::BK::CSystem&)> call);

}  // namespace SharedRun

// Defines the run and its fixture's set-up test, which fails when the run fails or breaks an invariant.
#define SHARED_RUN(Key, ...) SHARED_RUN_IF(Key, (void)0, __VA_ARGS__)
// The same, with a statement the set-up test starts with (one that may skip it, as a GL test's).
#define SHARED_RUN_IF(Key, Before, ...)                                                              \
  [[maybe_unused]] static const bool kSharedRunDefined_##Key = SharedRun::Define(#Key, __VA_ARGS__); \
  TEST(SharedRunPlay, Key) {                                                                         \
    Before;                                                                                          \
    std::string error;                                                                               \
    ASSERT_TRUE(SharedRun::Play(#Key, error)) << error;                                              \
    const SharedRun::SRun& run = SharedRun::Get(#Key);                                               \
    ASSERT_TRUE(run.found) << run.error;                                                             \
    EXPECT_TRUE(run.result.ok) << run.result.error;                                                  \
    for (const std::string& broken : run.result.brokenInvariants) ADD_FAILURE() << broken;           \
  }

// In a test: the run, or the test fails saying why it is missing or failed.
#define READ_SHARED_RUN(var, key)                       \
  const SharedRun::SRun& var = SharedRun::Get(key);     \
  ASSERT_TRUE(var.found) << (key) << ": " << var.error; \
  ASSERT_TRUE(var.result.ok) << (key) << ": " << var.result.error
