// Feeds any bytes to the savegame readers of a soldier, a soldier's control and a command (the first
// byte chooses which), then steps what was loaded: the control executes its commands into actions and
// the soldier ticks them, and the result is written again.
#include <cstdint>
#include <memory>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/fuzz/FuzzSoldierLevel.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"

using namespace Logic::BK;

namespace {

struct STacticalFuzzLevel : LogicFuzz::SFuzzSoldierLevel {
  STacticalFuzzLevel() { control = std::make_unique<CPlayerControlLocal>(*level, *soldier); }
  void Step() {
    for (int i = 0; i < 4; ++i) {
      control->Update(0.25f, *level);
      StepLevel(0.25f);
    }
  }

  std::unique_ptr<CPlayerControlLocal> control;
};

std::string TacticalFuzzSeedOf(uint8_t which, CFileObject& object) {
  CBaseMemoryStreamOut out;
  out << which;
  WriteObject(out, object);
  return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  STacticalFuzzLevel t;
  CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, false);
  CPlayerCommand command;
  switch (data[0] % 3) {
    case 0:
      if (!ReadObject(in, *t.soldier)) return 0;
      t.control->QueueWait(0.5f);
      break;
    case 1:
      if (!ReadObject(in, *t.control)) return 0;
      break;
    default:
      if (!ReadObject(in, command)) return 0;
      t.control->QueueCommand(command);
      t.control->SetPlanning(true);
      t.control->QueueCommand(command);
      break;
  }
  t.Step();
  t.soldier->GetMoveSpeed();
  CBaseMemoryStreamOut out;
  WriteObject(out, *t.soldier);
  WriteObject(out, *t.control);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  STacticalFuzzLevel t;
  t.soldier->GetAttackers() = {2, 3};
  t.soldier->GetCrowding().AddMakeWayRequest(2, CMatVector3(1, 0, 0));
  seeds.push_back(TacticalFuzzSeedOf(0, *t.soldier));
  t.control->SetPlanning(true);
  t.control->QueueGoto(CMatVector3(5, 0, 5));
  t.control->QueueWait(1.0f);
  t.control->QueueHeal(1);
  CPlayerCommand wait;
  wait.InitWait(0.5f);
  t.control->ExecuteCommand(wait);
  seeds.push_back(TacticalFuzzSeedOf(1, *t.control));
  CPlayerCommand attack;
  attack.InitAttackPlayer(1, 0);
  seeds.push_back(TacticalFuzzSeedOf(2, attack));
  // Stances far outside the four, which once asked for a step per unit of distance.
  for (const int32_t target : {1, 5, -2000000000, INT32_MIN}) {
    CPlayerCommand stance;
    stance.InitTakeStance(target);
    seeds.push_back(TacticalFuzzSeedOf(2, stance));
  }
  CPlayerCommand walk;
  walk.InitGoto(CMatVector3(35, 0, 30), 1);
  seeds.push_back(TacticalFuzzSeedOf(2, walk));
}
