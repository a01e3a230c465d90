// Feeds any bytes to the brain info reader, inside a brain of the kind the first byte chooses and alone;
// whatever plan was loaded is then handed out command by command to the soldier's control, which executes
// it, and the info is written again and read back.
#include <memory>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/fuzz/FuzzSoldierLevel.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "tools/savegame/CBrainInfoWriter.h"

using namespace Logic::BK;

namespace {

// The first byte of an input picks the brain, and the rest is a brain info record that is read
// twice: into a bare CBrainInfo, then into the info a brain owns. The entries replaced in the
// builder set answer with a BEHAVIOUR_NONE plan, so fresh decisions add no commands of their own
// to the loaded ones. Brain, control and level are then stepped together, and the state they leave
// makes a round trip through the writer and the reader. The seeds come from the savegame writer
// and carry the same leading byte.
CBrainPlan BrainInfoFuzzNone(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_NONE); }

// Builders that never answer: only the loaded plan runs.
const CBehaviourBuilders& BrainInfoFuzzBuilders() {
  // Built on the first call and kept for the whole process, because a brain is given only a
  // pointer to the set.
  static const CBehaviourBuilders builders = [] {
    CBehaviourBuilders b = GetDefaultBuilders();
    b.attack = [](CBrain& brain, uint8_t) { return BrainInfoFuzzNone(brain); };
    b.berserk = [](CBrain& brain, float) { return BrainInfoFuzzNone(brain); };
    b.melee = [](CBrain& brain, float) { return BrainInfoFuzzNone(brain); };
    b.grenade = [](CBrain& brain, int32_t) { return BrainInfoFuzzNone(brain); };
    b.heal = [](CBrain& brain, float, float) { return BrainInfoFuzzNone(brain); };
    b.tacticalMove = [](CBrain& brain, const CMoveRequest&) { return BrainInfoFuzzNone(brain); };
    b.takeAttackPosition = [](CBrain& brain, const CPlacement&) { return BrainInfoFuzzNone(brain); };
    b.investigate = [](CBrain& brain, float, float, float) { return BrainInfoFuzzNone(brain); };
    b.lookAtNoise = [](CBrain& brain, const CLookRequest&) { return BrainInfoFuzzNone(brain); };
    b.takeCoverPreCombat = [](CBrain& brain, const CCoverRequest&) { return BrainInfoFuzzNone(brain); };
    b.takeCover = [](CBrain& brain, const CTakeCoverParams&) { return BrainInfoFuzzNone(brain); };
    b.stanceCycle = [](CBrain& brain, const std::vector<int32_t>&, float) {
      return BrainInfoFuzzNone(brain);
    };
    b.strollAround = [](CBrain& brain, float, float, float, float) { return BrainInfoFuzzNone(brain); };
    b.runToFrom = [](CBrain& brain, const CRunToFromRequest&) { return BrainInfoFuzzNone(brain); };
    // These entries take nothing but the brain, so the function itself fits them; the ones above
    // need a lambda to drop their further arguments.
    for (CBrainCallback* c : {&b.evadeGrenade, &b.defendLocation, &b.callHelpForEnemy,
                              &b.callHelpForDownedAlly, &b.callHelpForContact, &b.returnToGuardPos,
                              &b.wanderToWaypoint, &b.leaveMap, &b.beg, &b.flee, &b.crouchFrightened})
      *c = BrainInfoFuzzNone;
    return b;
  }();
  return builders;
}

struct SBrainInfoFuzzLevel : LogicFuzz::SFuzzSoldierLevel {
  SBrainInfoFuzzLevel() : SFuzzSoldierLevel(2) {
    // The base constructor has already made the level and the soldier that the control refers to.
    // As a member of the derived struct, the control is also destroyed before them.
    control = std::make_unique<CPlayerControlAI>(*level, *soldier, nullptr);
  }

  std::unique_ptr<CPlayerControlAI> control;
};

std::string BrainInfoFuzzSeed(uint8_t kind, const SavegameTool::SBrainInfoRecord& record) {
  const std::vector<uint8_t> bytes = SavegameTool::WriteBrainInfo(record);
  std::string seed(1, char(kind));
  seed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The kind byte must be there. An input of one byte still runs, with an empty stream behind it.
  if (size < 1) return 0;
  {
    // Here the record meets a default info with no control set. This pass has a stream of its own,
    // so the second one starts again at data + 1.
    CBrainInfo alone;
    CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, false);
    ReadObject(in, alone);
  }
  SBrainInfoFuzzLevel t;
  CBrainInfo info;
  info.control = t.control.get();
  // The modulo makes any byte a valid kind, and the kind has to be set before CreateBrain is
  // handed the info.
  info.order.kind = data[0] % BRAIN_TYPE_COUNT;
  std::unique_ptr<CBrain> brain = CreateBrain(info);
  // The builders are exchanged before the first Update, so that no decision is taken with the
  // default ones.
  brain->SetBuilders(&BrainInfoFuzzBuilders());
  CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, false);
  if (!ReadObject(in, brain->GetInfo())) return 0;
  // Six steps of 0.25 s make 1.5 s, so the 0.5 s wait of the seeds can run out and leave time for
  // the commands after it. The brain goes first, so that a command it hands out can reach the
  // control within the same step.
  for (int i = 0; i < 6; ++i) {
    brain->Update(0.25f);
    t.control->Update(0.25f, *t.level);
    t.level->Update(0.25f);
  }
  // What is written is the state after the steps, so a partly executed plan goes through the
  // writer too.
  CBaseMemoryStreamOut out;
  WriteObject(out, brain->GetInfo());
  CBaseMemoryStreamIn back(out.GetBuffer(), uint32_t(out.GetPosition()), false, false);
  ReadObject(back, brain->GetInfo());
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  SavegameTool::SBrainCommand wait;
  wait.type = CMD_WAIT;
  // value0 holds the bit pattern of a float: 0x3F000000 has exponent 126 and an empty mantissa,
  // which gives 2^-1 = 0.5.
  wait.value0 = 0x3F000000u;  // 0.5 s
  SavegameTool::SBrainCommand go;
  go.type = CMD_GOTO;
  go.points[0] = 4.0f;
  go.value0 = 0x3FC00000u;  // 1.5
  SavegameTool::SBrainCommand stance;
  stance.type = CMD_TAKE_STANCE;
  stance.first = 1;
  // One seed for each record version from 1 to 3, with the version doubling as the kind byte.
  for (uint16_t version = 1; version <= 3; ++version) {
    SavegameTool::SBrainInfoRecord r;
    r.version = version;
    r.waypointIndex = version;
    r.alertLevel = version == 3 ? 7 : 1;
    r.planLevel = 4;
    r.behaviour = BEHAVIOUR_TAKE_COVER;
    r.priority = 3;
    r.commands = {wait, stance, go};
    seeds.push_back(BrainInfoFuzzSeed(uint8_t(version), r));
  }
  SavegameTool::SBrainInfoRecord empty;
  seeds.push_back(BrainInfoFuzzSeed(7, empty));
}
