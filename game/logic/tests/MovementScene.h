// The walking tests' frame: one crowd step, then one level step, each of 1/60 s, on a level whose mesh the
// navigation builder made; soldiers walk real crowd agents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "game/logic/tests/TacticalTestListeners.h"

namespace LogicTest {

constexpr float kMovementStep = 1.0f / 60.0f;

class CMovementScene {
 public:
  explicit CMovementScene(const CNavBuild& build = TacticalFloor(),
                          const CNavBuildSettings& settings = CNavBuildSettings())
      : t(build, false, settings) {}

  void Frame() {
    t.crowd->Update(kMovementStep);
    t.level->Update(kMovementStep);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until the soldier has no action or the limit is reached; the frames taken.
  int RunUntilIdle(const CPlayer& p, int limit) {
    int n = 0;
    while (p.GetAction() && n < limit) {
      Frame();
      ++n;
    }
    return n;
  }
  Logic::BK::CPlayerActionGoto* Goto(CPlayer& p, float x, float z, int32_t mode = 1, float tolerance = 1.0f) {
    auto* a = new Logic::BK::CPlayerActionGoto(*t.level, p, CMatVector3(x, 0, z), mode, tolerance);
    p.SetAction(a);
    return a;
  }
  // A listener that logs into the scene's trace.
  CRecordingPlayerListener& Listen(CPlayer& p, const std::string& tag) {
    listeners.push_back(std::make_unique<CRecordingPlayerListener>(trace, tag));
    p.AddListener(listeners.back().get());
    return *listeners.back();
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& s : trace) n += s == line;
    return n;
  }

  CTacticalTestLevel t;
  std::vector<std::string> trace;
  std::vector<std::unique_ptr<CRecordingPlayerListener>> listeners;
};

inline float HorizontalDistance(const CMatVector3& a, const CMatVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace LogicTest
