// The seven brain kinds against a recording set of builders: which behaviours each reaction tries, in what
// order, with which arguments and priorities; and the look-at-noise builder on a small level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/logic/ai/CAlertManager.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/brains/BrainReactions.h"
#include "game/logic/ai/brains/CBrainBuildingAttacker.h"
#include "game/logic/ai/brains/CBrainBuildingDefender.h"
#include "game/logic/ai/brains/CBrainChild.h"
#include "game/logic/ai/brains/CBrainCivilian.h"
#include "game/logic/ai/brains/CBrainDefaultDefender.h"
#include "game/logic/ai/brains/CBrainSelfDefender.h"
#include "game/logic/ai/brains/CBrainWanderer.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tests/AiIdleBrain.h"
#include "game/logic/tests/ShootingScene.h"

using namespace Logic::BK;

namespace {

// ---- The recording builders --------------------------------------------------------------------------

struct AiKindsRecorder {
  // One text per builder call, in the order of the calls: the builder's name, then a blank and its
  // arguments when it has some. A call's place in this list is the index that answerAt is compared
  // with.
  std::vector<std::string> calls;
  // Kept whole beside the text, because the text of a cover call leaves out the direction, which
  // some tests have to measure.
  std::vector<CCoverRequest> covers;
  // Kept for the same reason: the text of a look call shows neither the direction nor that it was
  // left at zero.
  std::vector<CLookRequest> looks;
  // The raw stance lists, needed where a stance is drawn at random and the expected text has to be
  // built from what was really passed.
  std::vector<std::vector<int32_t>> stances;
  // The call (by its index) whose plan gets a command; -1 none.
  int answerAt = -1;
  // Builders (by name) whose plans always get a command.
  std::vector<std::string> answering;
};

// The recording lambdas capture nothing, so they reach the current recorder through this pointer.
// A scene sets it when built and clears it when destroyed. With several scenes alive the one built
// last gets the calls, so finish with an earlier scene before building the next.
AiKindsRecorder* g_aiKindsRecorder = nullptr;

// The %g format drops trailing zeros and rounds to six significant digits: 70.0f becomes "70", and
// 0.1f becomes "0.1" although the widened value is not exactly 0.1. The expected strings of the
// table rely on this short form.
std::string AiKindsNumber(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
  return text;
}

// Recorded calls and the filled-in placeholders both go through this function, so positions can be
// compared as text. A post at (30, 0, 25) gives "(30,0,25)" without blanks.
std::string AiKindsVector(const CMatVector3& v) {
  return "(" + AiKindsNumber(v.x) + "," + AiKindsNumber(v.y) + "," + AiKindsNumber(v.z) + ")";
}

// Stands in for the body of a builder: it notes the call and returns a plan for the behaviour that
// is empty unless this call was chosen to answer. An empty plan leaves the try without result, so
// with nothing answering a reaction walks through its whole list of tries.
CBrainPlan AiKindsAnswer(CBrain& brain, int32_t behaviour, const std::string& name,
                         const std::string& args = "") {
  AiKindsRecorder& r = *g_aiKindsRecorder;
  // Taken before the push, so it is the place this call is about to get: the first call has index
  // 0, and an answerAt of 0 makes that one answer.
  const int index = static_cast<int>(r.calls.size());
  r.calls.push_back(args.empty() ? name : name + " " + args);
  CBrainPlan plan = MakePlan(brain, behaviour);
  bool answers = index == r.answerAt;
  // Matches the bare name without arguments, so each call of a named builder answers, whatever it
  // was passed. This works beside answerAt; either one is enough.
  for (const std::string& n : r.answering) answers = answers || n == name;
  if (answers) {
    CPlayerCommand wait;
    // One short wait is enough to make the plan non-empty. The tests only inspect the plan, so the
    // length of the wait has no effect on them.
    wait.InitWait(1.0f);
    plan.commands.push_back(wait);
  }
  return plan;
}

CBehaviourBuilders AiKindsBuilders() {
  // Starts from the default set, so a builder that is not replaced below keeps its real code and
  // leaves no entry in the recorder. Replace it here as well before a test counts on seeing its
  // call.
  CBehaviourBuilders b = GetDefaultBuilders();
  b.attack = [](CBrain& brain, uint8_t rangeCheck) {
    return AiKindsAnswer(brain, BEHAVIOUR_ATTACK, "attack", std::to_string(rangeCheck));
  };
  b.berserk = [](CBrain& brain, float range) {
    return AiKindsAnswer(brain, BEHAVIOUR_BERSERK, "berserk", AiKindsNumber(range));
  };
  b.melee = [](CBrain& brain, float range) {
    return AiKindsAnswer(brain, BEHAVIOUR_MELEE, "melee", AiKindsNumber(range));
  };
  b.grenade = [](CBrain& brain, int32_t g) {
    return AiKindsAnswer(brain, BEHAVIOUR_GRENADE, "grenade", std::to_string(g));
  };
  b.heal = [](CBrain& brain, float radius, float ratio) {
    return AiKindsAnswer(brain, BEHAVIOUR_HEAL, "heal", AiKindsNumber(radius) + " " + AiKindsNumber(ratio));
  };
  // The letters are case-sensitive: m is the reach mode while M is the cover mode. The move "D70
  // m0 r50 n15 M0 S2" therefore keeps 70 away, reaches with mode 0 within radius 50 in 15 tries,
  // uses cover mode 0 and stance 2.
  b.tacticalMove = [](CBrain& brain, const CMoveRequest& m) {
    return AiKindsAnswer(brain, BEHAVIOUR_TACTICAL_MOVE, "move",
                         AiKindsVector(m.point) + " D" + AiKindsNumber(m.keepAway) + " m" +
                             std::to_string(m.reach.mode) + " r" + AiKindsNumber(m.reach.radius) + " n" +
                             std::to_string(m.reach.tries) + " M" + std::to_string(m.coverMode) + " S" +
                             std::to_string(m.stance));
  };
  b.takeAttackPosition = [](CBrain& brain, const CPlacement& p) {
    return AiKindsAnswer(brain, BEHAVIOUR_TAKE_ATTACK_POS, "place",
                         AiKindsVector(p.position) + " " + AiKindsNumber(p.heading));
  };
  b.investigate = [](CBrain& brain, float chance, float range, float wait) {
    return AiKindsAnswer(brain, BEHAVIOUR_INVESTIGATE, "investigate",
                         AiKindsNumber(chance) + " " + AiKindsNumber(range) + " " + AiKindsNumber(wait));
  };
  b.lookAtNoise = [](CBrain& brain, const CLookRequest& l) {
    g_aiKindsRecorder->looks.push_back(l);
    std::string args = "m" + std::to_string(l.mode) + " c" + AiKindsNumber(l.chance) + " t" +
                       AiKindsNumber(l.duration) + " f" + std::to_string(l.deriveRanges) + " " +
                       AiKindsNumber(l.shortest) + " " + AiKindsNumber(l.longest);
    return AiKindsAnswer(brain, BEHAVIOUR_LOOK_AT_NOISE, "look", args);
  };
  b.takeCoverPreCombat = [](CBrain& brain, const CCoverRequest& c) {
    g_aiKindsRecorder->covers.push_back(c);
    return AiKindsAnswer(brain, BEHAVIOUR_TAKE_COVER_PRECOMBAT, "precomb",
                         AiKindsVector(c.position) + " s" + AiKindsNumber(c.searchDistance) + " w" +
                             std::to_string(c.hasWeapon) + " p" + std::to_string(c.allowProne));
  };
  b.takeCover = [](CBrain& brain, const CTakeCoverParams& c) {
    return AiKindsAnswer(brain, BEHAVIOUR_TAKE_COVER, "cover",
                         AiKindsNumber(c.searchRadius) + " k" + std::to_string(c.kind) + " b" +
                             std::to_string(c.bonus) + " p" + std::to_string(c.allowProne));
  };
  // The stances run together without a separator, so stance 1 followed by stance 0 reads "{10}"
  // and not ten. The plan carries the same behaviour as the cover builder's, so only the call text
  // tells the two apart.
  b.stanceCycle = [](CBrain& brain, const std::vector<int32_t>& stances, float wait) {
    g_aiKindsRecorder->stances.push_back(stances);
    std::string list;
    for (int32_t s : stances) list += std::to_string(s);
    return AiKindsAnswer(brain, BEHAVIOUR_TAKE_COVER, "stances", "{" + list + "} " + AiKindsNumber(wait));
  };
  b.strollAround = [](CBrain& brain, float radius, float crouch, float shortest, float longest) {
    return AiKindsAnswer(brain, BEHAVIOUR_STROLL_AROUND, "stroll",
                         AiKindsNumber(radius) + " " + AiKindsNumber(crouch) + " " + AiKindsNumber(shortest) +
                             " " + AiKindsNumber(longest));
  };
  b.runToFrom = [](CBrain& brain, const CRunToFromRequest& r) {
    return AiKindsAnswer(
        brain, BEHAVIOUR_RUN_TO_FROM, "runtofrom",
        std::to_string(r.mode) + " " + AiKindsNumber(r.nearDistance) + " " + AiKindsNumber(r.farDistance));
  };
  b.evadeGrenade = [](CBrain& brain) { return AiKindsAnswer(brain, BEHAVIOUR_EVADE_GRENADE, "evade"); };
  b.defendLocation = [](CBrain& brain) { return AiKindsAnswer(brain, BEHAVIOUR_DEFEND_LOCATION, "defend"); };
  // The three help builders share one behaviour value. Their separate names are what lets a test
  // see which reason for calling was tried.
  b.callHelpForEnemy = [](CBrain& brain) { return AiKindsAnswer(brain, BEHAVIOUR_CALL_HELP, "helpEnemy"); };
  b.callHelpForDownedAlly = [](CBrain& brain) {
    return AiKindsAnswer(brain, BEHAVIOUR_CALL_HELP, "helpDowned");
  };
  b.callHelpForContact = [](CBrain& brain) {
    return AiKindsAnswer(brain, BEHAVIOUR_CALL_HELP, "helpContact");
  };
  b.returnToGuardPos = [](CBrain& brain) {
    return AiKindsAnswer(brain, BEHAVIOUR_RETURN_TO_GUARD_POS, "guardPos");
  };
  b.wanderToWaypoint = [](CBrain& brain) {
    return AiKindsAnswer(brain, BEHAVIOUR_WANDER_OVER_MAP, "wander");
  };
  // Reports the same behaviour as the waypoint walk, so tests tell leaving from walking by the
  // recorded name.
  b.leaveMap = [](CBrain& brain) { return AiKindsAnswer(brain, BEHAVIOUR_WANDER_OVER_MAP, "leave"); };
  b.beg = [](CBrain& brain) { return AiKindsAnswer(brain, BEHAVIOUR_BEG, "beg"); };
  b.flee = [](CBrain& brain) { return AiKindsAnswer(brain, BEHAVIOUR_FLEE, "flee"); };
  b.crouchFrightened = [](CBrain& brain) {
    return AiKindsAnswer(brain, BEHAVIOUR_CROUCH_FRIGHTENED, "crouch");
  };
  return b;
}

// ---- The soldier, its group and its brain ------------------------------------------------------------

std::unique_ptr<CBrain> AiKindsMakeBrain(const CBrainInfo& info) {
  // Each brain gets an idle alert of its own, and the move hands over its ownership. Only one
  // branch of the switch runs, so the pointer is moved once.
  auto alert = std::make_unique<LogicTest::CIdleAlert>();
  switch (info.order.kind) {
    case 0:
      return std::make_unique<CBrainBuildingAttacker>(info, std::move(alert));
    case 1:
      return std::make_unique<CBrainBuildingDefender>(info, std::move(alert));
    case 2:
      return std::make_unique<CBrainDefaultDefender>(info, std::move(alert));
    case 3:
      return std::make_unique<CBrainSelfDefender>(info, std::move(alert));
    case 4:
      return std::make_unique<CBrainWanderer>(info, std::move(alert));
    case 5:
    case 6:
      return std::make_unique<CBrainCivilian>(info, std::move(alert));
    // The table uses 7 for the child, but each number without a case above ends here too. A
    // mistyped kind in a row thus tests a child brain instead of failing.
    default:
      return std::make_unique<CBrainChild>(info, std::move(alert));
  }
}

// Puts the soldier at the level first and then calls the one reaction that belongs to it, so the
// player's state and the reaction agree. Level 10 has no case: it sets the level and calls
// nothing, which would look like a reaction without tries.
void AiKindsReact(CBrain& brain, int32_t level) {
  brain.GetPlayer().SetAlertLevel(level);
  switch (level) {
    case 1:
      brain.OnUnalerted();
      break;
    case 2:
      brain.OnHeardSomething();
      break;
    case 3:
      brain.OnNoticedSomething();
      break;
    case 4:
      brain.OnHadEnemyContact();
      break;
    case 5:
      brain.OnSeenDeadAlly();
      break;
    case 6:
      brain.OnSeenMerc();
      break;
    case 7:
      brain.OnNearCombat();
      break;
    case 8:
      brain.OnKnowsEnemyInRange();
      break;
    case 9:
      brain.OnKnowsEnemyOutOfRange();
      break;
    case 11:
      brain.OnEnemyContact();
      break;
    default:
      break;
  }
}

// A soldier of side 2 with a rifle at (20, 0, 20) under an AI control, a path group whose marker covers
// x 40..80 and z 20..60 (an enemy can be put inside), and the recording builders.
class AiKindsScene {
 public:
  // Passing -1 gives a soldier without a weapon, as the unarmed test checks through HasWeaponNow
  // before it relies on it.
  explicit AiKindsScene(int16_t weapon = LogicTest::kCharRifle) : location(WOBJ_LOCATION, 3, nullptr) {
    soldier = scene.Soldier(1, 2, 20, 20, weapon);
    control = std::make_unique<CPlayerControlAI>(*scene.level, *soldier, nullptr);
    location.side = 2;
    paths = std::make_unique<CPathObject>(0, scene.sector, location);
    marker.m_shape = Logic::CObject::kShapeBox;
    // The position is the low corner of the box and not its centre: x runs from 40 to 40 + 2 * 20
    // = 80. The soldier at x 20 is therefore outside, while the enemy put at (60, 40) is inside.
    marker.m_position = CMatVector3(40, -5, 20);
    marker.m_halfExtent = CMatVector3(20, 10, 20);
    paths->AddGroup(marker, nullptr);
    g_aiKindsRecorder = &recorder;
  }
  // Clears the pointer so that it does not outlive the recorder, which is a member of this scene.
  ~AiKindsScene() { g_aiKindsRecorder = nullptr; }

  CPathGroup& Group() { return *paths->GetGroups()[0]; }
  // A mercenary inside the marker, seen by the group's update.
  void PutEnemyAtPost() {
    // Id 9 and side 0 are used again by the tests that hand the soldier a knowledge record, so
    // that the record and the player in the level describe the same enemy.
    scene.Soldier(9, 0, 60, 40);
    // Nothing here runs a game loop, so both updates are made by hand: the level first, then the
    // group, which is given that level to look at. The soldier's own knowledge is not touched, so
    // an enemy at the post is not yet a known threat.
    scene.level->Update(0.0f);
    Group().Update(0.1f, *scene.level);
  }

  // Builds a brain on the scene's own control, path group and builders, which are passed by
  // address, so the brain must not be used after the scene is gone. The post (30, 0, 25) is what
  // the placeholder {post} stands for, and yaw 0 faces along the x axis.
  std::unique_ptr<CBrain> Make(int32_t kind, bool withGroup = true) {
    CBrainInfo info;
    info.control = control.get();
    info.order.kind = kind;
    info.target.kind = 0;
    info.target.post = CMatVector3(30, 0, 25);
    info.target.yaw = 0.0f;
    info.target.group = withGroup ? &Group() : nullptr;
    std::unique_ptr<CBrain> brain = AiKindsMakeBrain(info);
    brain->SetBuilders(&builders);
    return brain;
  }

  // A fresh brain reacts once at the level from the seed; the calls it made.
  std::vector<std::string> Run(int32_t kind, int32_t level, int answerAt, CBrainPlan* plan = nullptr,
                               bool withGroup = true, uint32_t seed = 1) {
    // Assigned in place, so the global pointer stays good. It drops the calls, the kept requests
    // and the list of answering names, so names set before a Run have no effect on it.
    recorder = AiKindsRecorder();
    recorder.answerAt = answerAt;
    // Seeded before the brain is made, so equal arguments in an unchanged scene lead to the same
    // draws and the same calls. That is what lets a test list the calls in one run and pick one of
    // them by index in the next.
    scene.world.random.Seed(seed);
    std::unique_ptr<CBrain> brain = Make(kind, withGroup);
    AiKindsReact(*brain, level);
    // Copied out because the brain, and the plan inside it, end with this function.
    if (plan) *plan = brain->GetPlan();
    return recorder.calls;
  }

  // The placeholders of the table rows filled in.
  std::string Fill(std::string text) {
    // Searches again from the start after each replacement until the key is gone. This ends
    // because none of the values contains a key: they are digits, commas and round brackets. With
    // the weapon flag at 1, "precomb {post} s20 w{w} p0" becomes "precomb (30,0,25) s20 w1 p0".
    const auto replace = [&](const std::string& key, const std::string& value) {
      for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    };
    replace("{own}", AiKindsVector(soldier->GetPosition()));
    replace("{group}", AiKindsVector(Group().GetPosition()));
    replace("{post}", AiKindsVector(CMatVector3(30, 0, 25)));
    // The stance at the moment of filling, so fill a text before a test changes the soldier's
    // stance or after it is back.
    replace("{S}", std::to_string(soldier->GetStance()));
    replace("{w}", HasWeaponNow() ? "1" : "0");
    return text;
  }
  // The has-weapon value the reactions pass for this soldier.
  bool HasWeaponNow() {
    CBrainInfo info;
    info.control = control.get();
    // Class 3 counts as having no weapon. Reading it through the same kind of info the brains get
    // keeps the expected flag in step with the soldier's weapon.
    return GetWeaponClass(info) != 3;
  }

  // The order of the members matters: the control and the path object are built on the level, the
  // soldier and the location, and members are destroyed in reverse, so the scene goes after those
  // that refer to it.
  LogicTest::CShootingScene scene;
  CPlayer* soldier = nullptr;
  std::unique_ptr<CPlayerControlAI> control;
  CWorldObject location;
  Logic::CObject marker;
  std::unique_ptr<CPathObject> paths;
  AiKindsRecorder recorder;
  CBehaviourBuilders builders = AiKindsBuilders();
};

// A seed whose first draws pass the test.
uint32_t AiKindsSeedWhere(const std::function<bool(const std::vector<double>&)>& pass, int draws) {
  // Tries seeds upward from 1 and returns the first that passes; a condition no seed can meet
  // would loop on. It expects a world seeded with the same number to give the same draws. The draw
  // count must cover the highest index read: a test of u[3] needs 4. Two conditions at 0.05 and
  // 0.06 take about 1 / 0.003, or some 330 seeds.
  for (uint32_t seed = 1;; ++seed) {
    CBaseRandom random(seed);
    std::vector<double> u;
    for (int i = 0; i < draws; ++i) u.push_back(random.NextUnit());
    if (pass(u)) return seed;
  }
}

// ---- The table -----------------------------------------------------------------------------------------

struct AiKindsTry {
  // Written with placeholders in curly brackets for values that depend on the scene; Fill turns it
  // into the text the recorder would hold.
  const char* call;
  // The priority of the brain's plan when this try alone answers. Zero means that the reaction
  // ends without a plan although the builder gave one.
  int32_t priority;
};

struct AiKindsRow {
  // The order kind, numbered as in AiKindsMakeBrain.
  int32_t kind;
  int32_t level;
  bool group;
  bool enemyAtPost;
  // After the enemy-contact routine (its calls come first and end with the attack or the berserk run).
  bool afterContact;
  // The full list in order, so an empty one states that the reaction calls no recorded builder,
  // not that it is left untested.
  std::vector<AiKindsTry> tries;
};

const std::vector<AiKindsRow>& AiKindsTable() {
  // The rows run with seed 1, so they hold reactions whose calls can be written down in advance.
  // Those that choose by a draw have tests of their own: the attacker at levels 2 and 3, the two
  // defenders and the wanderer at 4, and the building defender at 9.
  static const std::vector<AiKindsRow> rows = {
      // Building attacker.
      {0, 1, true, false, false, {{"move {group} D0 m0 r50 n15 M0 S2", 2}}},
      {0, 1, false, false, false, {}},
      {0, 4, true, false, false, {}},
      {0, 5, true, false, false, {}},
      {0, 6, true, false, false, {}},
      {0,
       7,
       true,
       false,
       false,
       {{"place {own} 50", 2}, {"move {own} D70 m0 r50 n15 M0 S2", 2}, {"look m1 c0 t1 f0 40 100", 3}}},
      {0,
       8,
       true,
       false,
       false,
       {{"place {own} 50", 2},
        {"move {own} D70 m0 r30 n15 M0 S2", 2},
        {"move {group} D0 m0 r30 n15 M3 S2", 2}}},
      {0,
       9,
       true,
       false,
       false,
       {{"place {own} 50", 2}, {"berserk 300", 2}, {"move {group} D0 m0 r30 n15 M3 S2", 2}}},
      {0,
       11,
       true,
       false,
       true,
       {{"place {own} 100", 3},
        {"move {own} D70 m0 r20 n15 M0 S{S}", 2},
        {"move {group} D70 m0 r50 n15 M0 S{S}", 2}}},
      // Without a target group the attacker leaves out the moves on the group.
      {0, 8, false, false, false, {{"place {own} 50", 2}, {"move {own} D70 m0 r30 n15 M0 S2", 2}}},
      {0, 9, false, false, false, {{"place {own} 50", 2}, {"berserk 300", 2}}},
      {0, 11, false, false, true, {{"place {own} 100", 3}, {"move {own} D70 m0 r20 n15 M0 S{S}", 2}}},
      // Area defender.
      {2,
       1,
       true,
       false,
       false,
       {{"defend", 2}, {"wander", 1}, {"guardPos", 1}, {"precomb {post} s20 w{w} p0", 1}}},
      {2,
       2,
       true,
       false,
       false,
       {{"defend", 2},
        {"look m1 c0 t1 f0 40 100", 1},
        {"cover 90 k2 b{w} p0", 2},
        {"look m0 c0.1 t5 f1 40 100", 2}}},
      {2,
       3,
       true,
       false,
       false,
       {{"defend", 2}, {"investigate 0.1 500 6", 2}, {"look m0 c0.1 t3 f1 40 100", 2}}},
      {2, 5, true, false, false, {{"helpDowned", 3}}},
      {2, 6, true, false, false, {}},
      {2,
       7,
       true,
       false,
       false,
       {{"defend", 2}, {"investigate 0.1 300 1", 2}, {"look m1 c0 t4 f1 40 100", 2}}},
      {2,
       7,
       true,
       true,
       false,
       {{"helpContact", 3}, {"defend", 2}, {"investigate 0.1 300 1", 2}, {"look m1 c0 t4 f1 40 100", 2}}},
      {2,
       8,
       true,
       false,
       false,
       {{"cover 90 k3 b0 p0", 2}, {"move {own} D70 m0 r50 n15 M0 S2", 2}, {"look m1 c0 t1 f0 40 100", 3}}},
      {2,
       8,
       true,
       true,
       false,
       {{"helpContact", 3},
        {"cover 90 k3 b0 p0", 2},
        {"move {own} D70 m0 r50 n15 M0 S2", 2},
        {"look m1 c0 t1 f0 40 100", 3}}},
      {2,
       9,
       true,
       false,
       false,
       {{"helpEnemy", 3}, {"cover 90 k2 b0 p1", 2}, {"move {own} D70 m0 r10 n15 M0 S2", 2}}},
      {2,
       9,
       true,
       true,
       false,
       {{"helpContact", 3},
        {"helpEnemy", 3},
        {"cover 90 k2 b0 p1", 2},
        {"move {own} D70 m0 r10 n15 M0 S2", 2}}},
      {2, 11, true, false, true, {{"move {own} D70 m0 r50 n15 M0 S{S}", 2}}},
      // Building defender.
      {1,
       1,
       true,
       false,
       false,
       {{"defend", 2}, {"wander", 1}, {"guardPos", 1}, {"precomb {post} s20 w{w} p0", 1}}},
      {1,
       2,
       true,
       false,
       false,
       {{"defend", 2}, {"cover 90 k2 b{w} p0", 1}, {"look m0 c0.1 t7 f1 40 100", 1}}},
      {1,
       3,
       true,
       false,
       false,
       {{"defend", 2}, {"cover 90 k2 b{w} p0", 1}, {"look m1 c0.1 t3 f1 40 100", 2}}},
      {1, 5, true, false, false, {{"helpDowned", 3}}},
      {1, 6, true, false, false, {}},
      {1, 7, true, false, false, {{"defend", 2}, {"cover 90 k3 b{w} p0", 1}, {"look m1 c0 t5 f1 40 100", 2}}},
      {1,
       7,
       true,
       true,
       false,
       {{"helpContact", 3}, {"defend", 2}, {"cover 90 k3 b{w} p0", 1}, {"look m1 c0 t5 f1 40 100", 2}}},
      {1, 8, true, false, false, {{"cover 90 k2 b{w} p0", 1}, {"look m1 c0 t1 f0 40 100", 2}}},
      {1,
       8,
       true,
       true,
       false,
       {{"helpContact", 3}, {"cover 90 k2 b{w} p0", 1}, {"look m1 c0 t1 f0 40 100", 2}}},
      {1, 11, true, false, true, {{"cover 90 k3 b{w} p0", 3}, {"look m1 c0 t1 f1 40 100", 3}}},
      // Self defender.
      {3, 1, true, false, false, {{"wander", 1}, {"guardPos", 1}, {"look m0 c0.2 t5 f1 40 100", 1}}},
      {3, 2, true, false, false, {{"look m0 c0.2 t5 f1 40 100", 2}}},
      {3, 3, true, false, false, {{"look m1 c0.2 t5 f1 40 100", 2}}},
      {3, 4, true, false, false, {}},
      {3, 5, true, false, false, {}},
      {3, 6, true, false, false, {}},
      {3, 7, true, false, false, {{"look m1 c0.1 t1 f1 40 100", 2}}},
      {3, 8, true, false, false, {{"cover 90 k3 b0 p0", 2}}},
      {3, 9, true, false, false, {{"cover 90 k2 b{w} p1", 2}}},
      {3, 11, true, false, true, {{"place {own} 80", 3}, {"move {own} D70 m0 r10 n15 M0 S{S}", 2}}},
      // Wanderer (its order has no points).
      // Without points it is past its last one: a walk planned first is dropped again before it leaves.
      {4, 1, true, false, false, {{"wander", 0}, {"leave", 1}}},
      {4, 2, true, false, false, {{"look m0 c0.1 t1 f1 40 100", 2}}},
      {4, 3, true, false, false, {{"investigate 0.3 500 4", 2}, {"wander", 2}}},
      {4, 5, true, false, false, {{"helpDowned", 3}}},
      {4, 6, true, false, false, {}},
      {4, 7, true, false, false, {}},
      {4, 8, true, false, false, {{"move {own} D70 m0 r20 n15 M0 S2", 2}}},
      {4, 9, true, false, false, {{"move {own} D70 m0 r20 n15 M0 S2", 2}}},
      {4, 11, true, false, true, {{"move {own} D70 m0 r20 n15 M0 S{S}", 2}}},
      // Civilians, both types.
      {5, 1, true, false, false, {{"wander", 1}, {"beg", 1}, {"stroll 30 0 3 12", 1}}},
      {6, 1, true, false, false, {{"wander", 1}, {"beg", 1}, {"stroll 30 0 3 12", 1}}},
      {6, 2, true, false, false, {{"look m0 c0.1 t5 f0 40 100", 1}}},
      {6, 3, true, false, false, {{"look m0 c0.1 t5 f0 40 100", 2}}},
      {6, 4, true, false, false, {}},
      {6, 5, true, false, false, {}},
      {6, 6, true, false, false, {}},
      {6, 7, true, false, false, {{"cover 90 k3 b1 p0", 3}, {"crouch", 3}}},
      {6, 8, true, false, false, {{"flee", 2}}},
      {5, 9, true, false, false, {{"flee", 4}}},
      {6, 9, true, false, false, {{"flee", 4}}},
      {6, 11, true, false, false, {{"flee", 2}}},
      // Child.
      {7, 1, true, false, false, {{"wander", 1}, {"beg", 1}, {"stroll 30 0.9 3 7", 1}}},
      {7, 2, true, false, false, {{"look m0 c0.1 t7 f0 40 100", 1}}},
      {7, 3, true, false, false, {{"investigate 1 300 5", 1}}},
      {7, 4, true, false, false, {}},
      {7, 5, true, false, false, {}},
      {7, 6, true, false, false, {{"runtofrom 0 50 100", 3}, {"beg", 3}}},
      {7, 7, true, false, false, {{"flee", 5}}},
      {7, 8, true, false, false, {{"flee", 2}}},
      {7, 9, true, false, false, {{"flee", 5}}},
      {7, 11, true, false, false, {{"flee", 2}}},
  };
  return rows;
}

// Where the enemy-contact routine's calls end: after its attack try, or its berserk run without a weapon.
size_t AiKindsContactEnd(const std::vector<std::string>& calls) {
  // Goes from the back, so the last attack or berserk run counts, and returns the index just after
  // it: with the attack at index 1 the result is 2. Zero means neither was found. The decrement
  // inside the condition lets the unsigned index reach 0 without wrapping. Range 250 belongs to
  // the contact routine; the attacker's own berserk try uses 300.
  for (size_t i = calls.size(); i-- > 0;)
    if (calls[i].rfind("attack ", 0) == 0 || calls[i] == "berserk 250") return i + 1;
  return 0;
}

}  // namespace

// Each row gets a fresh scene and two passes. First nothing answers, which brings out the complete
// list of tries; then the reaction is repeated once per try with only that one answering, to read
// the priority it is taken at.
TEST(aiBrainKindsTest, EveryRowTriesItsBehavioursInOrderWithItsArgumentsAndPriorities) {
  for (const AiKindsRow& row : AiKindsTable()) {
    AiKindsScene s;
    if (row.enemyAtPost) s.PutEnemyAtPost();
    const std::string where = "kind " + std::to_string(row.kind) + " level " + std::to_string(row.level) +
                              (row.group ? "" : " without group") + (row.enemyAtPost ? " enemy at post" : "");
    std::vector<std::string> calls = s.Run(row.kind, row.level, -1, nullptr, row.group);
    const size_t start = row.afterContact ? AiKindsContactEnd(calls) : 0;
    if (row.afterContact) {
      // Has to stop the test here, because the lines below read the call at start - 1, which would
      // wrap around for 0.
      ASSERT_GT(start, 0u) << where;
      if (calls[start - 1].rfind("attack ", 0) == 0) {
        // The building defender asks for the attack with a range check of 0, the other kinds in
        // these rows with 1. A contact routine that ended in a berserk run has no such argument
        // and skips this check.
        EXPECT_EQ(calls[start - 1], "attack " + std::string(row.kind == 1 ? "0" : "1")) << where;
      }
    }
    std::vector<std::string> expected;
    for (const AiKindsTry& t : row.tries) expected.push_back(s.Fill(t.call));
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(start), calls.end()), expected)
        << where;
    // Each try alone answering: its plan carries the row's priority and its builder's behaviour.
    for (size_t i = 0; i < row.tries.size() && start + i < calls.size(); ++i) {
      CBrainPlan plan;
      // The index counts from the first call of the reaction, contact routine included. If that
      // routine ends at 3, the second try of the row is call 4.
      s.Run(row.kind, row.level, static_cast<int>(start + i), &plan, row.group);
      EXPECT_EQ(plan.priority, row.tries[i].priority) << where << " try " << i;
      // Priority 0 stands for a plan that was dropped again, as with the wanderer's walk at level
      // 1, and must leave no commands. In the other rows the single wait of the answering builder
      // has to be there.
      EXPECT_EQ(plan.commands.size(), plan.priority ? 1u : 0u) << where << " try " << i;
    }
  }
}

// At levels 2 and 3 one draw decides whether an investigation is tried ahead of the move: below
// 0.2 it is, from 0.2 on only the move remains. Searching a seed for each side makes both cases
// repeatable.
TEST(aiBrainKindsTest, AttackerWithoutGroupStaysAtOneAndMovesAroundItselfAtTwoAndThree) {
  const uint32_t investigates = AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] < 0.2; }, 1);
  const uint32_t moves = AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] >= 0.2; }, 1);
  for (bool group : {true, false}) {
    AiKindsScene s;
    // With a group the move is centred on the group, without one on the soldier itself. Radius and
    // priority stay the same.
    const std::string centre = group ? "{group}" : "{own}";
    // At level 1 the attacker's only try is the move to its group, so without a group there is
    // nothing left to call.
    EXPECT_EQ(s.Run(0, 1, -1, nullptr, group).size(), group ? 1u : 0u);
    for (int32_t level : {2, 3}) {
      const std::string move = s.Fill("move " + centre + " D0 m0 r25 n15 M0 S2");
      EXPECT_EQ(s.Run(0, level, -1, nullptr, group, investigates),
                (std::vector<std::string>{"investigate 0.2 100 1", move}))
          << level << group;
      EXPECT_EQ(s.Run(0, level, -1, nullptr, group, moves), std::vector<std::string>{move}) << level << group;
      CBrainPlan plan;
      s.Run(0, level, 0, &plan, group, investigates);
      EXPECT_EQ(plan.priority, 1);
      EXPECT_EQ(plan.behaviour, BEHAVIOUR_INVESTIGATE);
      // The move alone answering takes the plan at the same priority.
      s.Run(0, level, 1, &plan, group, investigates);
      EXPECT_EQ(plan.behaviour, BEHAVIOUR_TACTICAL_MOVE);
    }
  }
}

TEST(aiBrainKindsTest, CivilianFleesOverAFrightenedCrouchOnlyOutOfRange) {
  for (int32_t level : {8, 9, 11}) {
    AiKindsScene s;
    // Made by hand instead of through Run, because the plan has to be in place before the reaction
    // starts. The planned crouch has priority 3. Fleeing asks for 2 at levels 8 and 11 and is
    // refused, but for 4 at level 9 and so replaces the crouch.
    std::unique_ptr<CBrain> brain = s.Make(6);
    CBrainPlan& plan = brain->GetPlan();
    plan.level = 7;
    plan.behaviour = BEHAVIOUR_CROUCH_FRIGHTENED;
    plan.priority = 3;
    CPlayerCommand wait;
    wait.InitWait(5.0f);
    plan.commands.push_back(wait);
    // The flee builder is told to answer, so a crouch that survives shows a refused try and not an
    // empty plan.
    s.recorder.answering = {"flee"};
    AiKindsReact(*brain, level);
    EXPECT_EQ(brain->GetPlan().behaviour, level == 9 ? BEHAVIOUR_FLEE : BEHAVIOUR_CROUCH_FRIGHTENED) << level;
    EXPECT_EQ(brain->GetPlan().priority, level == 9 ? 4 : 3) << level;
    // Refused tries never reach the builder.
    EXPECT_EQ(s.recorder.calls.size(), level == 9 ? 1u : 0u) << level;
  }
}

TEST(aiBrainKindsTest, ChildThatRunsCannotBeg) {
  AiKindsScene s;
  std::unique_ptr<CBrain> brain = s.Make(7);
  // Both builders would give a plan, and both tries ask for priority 3. The run comes first and
  // gets the plan, and the begging builder is then not called at all.
  s.recorder.answering = {"runtofrom", "beg"};
  AiKindsReact(*brain, 6);
  EXPECT_EQ(s.recorder.calls, std::vector<std::string>{"runtofrom 0 50 100"});
  EXPECT_EQ(brain->GetPlan().behaviour, BEHAVIOUR_RUN_TO_FROM);
  EXPECT_EQ(brain->GetPlan().priority, 3);
}

TEST(aiBrainKindsTest, WandererPastItsLastPointOrWithoutPointsLeaves) {
  AiKindsScene s;
  // Without points: the first level-1 reaction reaches the leave builder.
  std::unique_ptr<CBrain> none = s.Make(4);
  AiKindsReact(*none, 1);
  EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{"wander", "leave"}));

  // Past its last point with a walk still planned: the plan goes and the leave builder runs.
  s.recorder = AiKindsRecorder();
  std::unique_ptr<CBrain> past = s.Make(4);
  past->GetInfo().order.points = {CMatVector3(100, 0, 50), CMatVector3(150, 0, 50)};
  // Two points have indices 0 and 1, so 2 is just past the last one.
  past->GetInfo().waypointIndex = 2;
  CBrainPlan& plan = past->GetPlan();
  plan.behaviour = BEHAVIOUR_WANDER_OVER_MAP;
  plan.priority = 1;
  CPlayerCommand walk;
  walk.InitGoto(CMatVector3(150, 0, 50), 2);
  plan.commands.push_back(walk);
  AiKindsReact(*past, 1);
  // The recorded leave builder returns an empty plan, so what remains here shows that the old walk
  // was dropped and not merely replaced.
  EXPECT_EQ(past->GetPlan().behaviour, BEHAVIOUR_NONE);
  EXPECT_EQ(past->GetPlan().priority, 0);
  ASSERT_FALSE(s.recorder.calls.empty());
  // Only the last call is compared; other tries may come before it without breaking the rule
  // tested here.
  EXPECT_EQ(s.recorder.calls.back(), "leave");

  // Before its last point a planned walk keeps the leave builder from running.
  s.recorder = AiKindsRecorder();
  std::unique_ptr<CBrain> walking = s.Make(4);
  walking->GetInfo().order.points = {CMatVector3(100, 0, 50), CMatVector3(150, 0, 50)};
  // The reference still points into the earlier brain, whose plan was emptied by its reaction.
  // That is why the commands, the priority and the behaviour are filled in again after the copy.
  walking->GetPlan() = plan;
  walking->GetPlan().commands = {walk};
  walking->GetPlan().priority = 1;
  walking->GetPlan().behaviour = BEHAVIOUR_WANDER_OVER_MAP;
  AiKindsReact(*walking, 1);
  EXPECT_TRUE(s.recorder.calls.empty());
  EXPECT_EQ(walking->GetPlan().behaviour, BEHAVIOUR_WANDER_OVER_MAP);
}

TEST(aiBrainKindsTest, ContactRoutinesOfTheDefendersAndTheWanderer) {
  AiKindsScene s;
  const std::string look = "look m1 c0 t3 f1 40 100";
  const std::string own = s.Fill("{own}");
  // Not following a call, no draw below 0.05: defend, then the look at the top threat.
  const uint32_t calm = AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] >= 0.05; }, 1);
  // Both defenders share this quiet form of the routine, in which the cover try is left out.
  for (int32_t kind : {1, 2})
    EXPECT_EQ(s.Run(kind, 4, -1, nullptr, true, calm), (std::vector<std::string>{"defend", look})) << kind;

  // Area defender, not following: cover from its own position facing away from the group, within a
  // quarter turn when u' < 0.5.
  const uint32_t narrow =
      AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] < 0.05 && u[1] < 0.5; }, 2);
  // The second draw only chooses how the facing is turned, and the call text does not show it. The
  // facing is therefore checked below on the recorded request.
  EXPECT_EQ(s.Run(2, 4, -1, nullptr, true, narrow),
            (std::vector<std::string>{"defend", "precomb " + own + " s100 w" + s.Fill("{w}") + " p0", look}));
  ASSERT_EQ(s.recorder.covers.size(), 1u);
  // The direction from the group to the soldier, flattened and brought to length 1, so that its
  // product with the recorded facing is the cosine of the angle between them.
  CMatVector3 away = s.soldier->GetPosition() - s.Group().GetPosition();
  away.y = 0;
  away = away * (1.0f / away.Length());
  const CMatVector3 facing = s.recorder.covers[0].direction;
  EXPECT_NEAR(facing.Length(), 1.0f, 1e-5f);
  // A cosine of 0 is a quarter turn, so a value not below 0 means the facing lies within a quarter
  // turn of straight away. The small negative margin allows for rounding at the limit.
  EXPECT_GE(facing.x * away.x + facing.z * away.z, -1e-5f);

  // Building defender, not following: u' below 0.5 takes cover at its post facing the post's yaw.
  const uint32_t post =
      AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] < 0.05 && u[1] < 0.5; }, 2);
  EXPECT_EQ(s.Run(1, 4, -1, nullptr, true, post),
            (std::vector<std::string>{"defend", s.Fill("precomb {post} s20 w{w} p0"), look}));
  // Yaw 0 at the post is the x axis, so the x part of the unit direction has to be 1.
  EXPECT_NEAR(s.recorder.covers[0].direction.x, 1.0f, 1e-6f);
  const uint32_t around =
      AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] < 0.05 && u[1] >= 0.5; }, 2);
  // With the second draw at 0.5 or more the building defender searches around itself within 100,
  // instead of within 20 around its post.
  EXPECT_EQ(s.Run(1, 4, -1, nullptr, true, around),
            (std::vector<std::string>{"defend", "precomb " + own + " s100 w" + s.Fill("{w}") + " p0", look}));

  // Following a call (upright): cover around the call's target, a settle-down stance, a look away from it.
  for (int32_t kind : {1, 2}) {
    s.recorder = AiKindsRecorder();
    s.scene.world.random.Seed(AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] < 0.05; }, 1));
    std::unique_ptr<CBrain> brain = s.Make(kind);
    // The shared target has to be set between making the brain and its reaction, which Run leaves
    // no room for. Seeding before making the brain follows the same order as Run.
    brain->GetInfo().sharedCommand.targetPosition = CMatVector3(60, 0, 20);
    AiKindsReact(*brain, 4);
    const std::vector<std::string>& calls = s.recorder.calls;
    ASSERT_EQ(calls.size(), 5u) << kind;
    EXPECT_EQ(calls[0], "defend");
    // Only the name and its blank, eight characters for both builders, are compared, because the
    // arguments depend on the kind of brain or on a draw.
    EXPECT_EQ(calls[1].substr(0, 8), "precomb ");
    EXPECT_EQ(calls[2].substr(0, 8), "stances ");
    EXPECT_EQ(calls[3], "look m2 c0.05 t15 f1 40 100");
    EXPECT_EQ(calls[4], look);
    // The look goes away from the call's target, within a quarter turn.
    EXPECT_LE(s.recorder.looks[0].direction.x, 1e-4f) << kind;
    // The area defender searches within 50 around the target itself. The soldier is at x 20 and
    // the target at x 60 on the same z, so facing away from it means an x part that is not
    // positive.
    if (kind == 2) {
      EXPECT_EQ(calls[1], "precomb (60,0,20) s50 w" + s.Fill("{w}") + " p0");
      EXPECT_LE(s.recorder.covers[0].direction.x, 1e-4f);
    } else {
      // The building defender picks a point of its own between 30 and 80 from the target and
      // searches within 100 of it. The position is random, so only its distance can be checked,
      // with a small margin for rounding.
      const CMatVector3 at = s.recorder.covers[0].position - CMatVector3(60, 0, 20);
      EXPECT_GE(at.Length(), 30.0f - 1e-3f);
      EXPECT_LE(at.Length(), 80.0f + 1e-3f);
      EXPECT_NE(calls[1].find(" s100 "), std::string::npos);
    }
  }

  // The wanderer: cover now and then, settle down when standing, a look in a random direction.
  const uint32_t all = AiKindsSeedWhere(
      [](const std::vector<double>& u) { return u[0] < 0.05 && u[3] < 0.06; }, 4);  // u', stance draw between
  // The settling step applies only to a soldier above stance 1, so this makes sure that the second
  // expected call can happen at all.
  ASSERT_GT(s.soldier->GetStance(), 1);
  const std::vector<std::string> wander = s.Run(4, 4, -1, nullptr, true, all);
  ASSERT_EQ(wander.size(), 3u);
  EXPECT_EQ(wander[0], "precomb " + own + " s100 w" + s.Fill("{w}") + " p0");
  ASSERT_EQ(s.recorder.stances.size(), 1u);
  // The stance is drawn at random, so the expected text is built from the recorded list; what is
  // tested is that one stance is passed with a wait of 0.
  EXPECT_EQ(wander[1], "stances {" + std::to_string(s.recorder.stances[0][0]) + "} 0");
  EXPECT_EQ(wander[2], "look m2 c0.1 t3 f1 40 100");
  // The wanderer passes a zero vector, which names no direction, unlike the defenders, who pass
  // one leading away from the call.
  EXPECT_FLOAT_EQ(s.recorder.looks[0].direction.LengthSquared(), 0.0f);
}

TEST(aiBrainKindsTest, BuildingDefenderOutOfRange) {
  AiKindsScene s;
  // No top threat: with a draw below 0.1 lie down at priority 4, else nothing.
  const uint32_t lie =
      AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] >= 0.05 && u[1] < 0.1; }, 2);
  const uint32_t idle =
      AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] >= 0.05 && u[1] >= 0.1; }, 2);
  // The reaction takes two draws: the first below 0.05 would cycle the stances of a lying soldier,
  // the second below 0.1 makes the soldier lie down. The two seeds keep the first out of play and
  // differ in the second.
  EXPECT_EQ(s.Run(1, 9, -1, nullptr, true, lie), std::vector<std::string>{"stances {0} 0"});
  CBrainPlan plan;
  s.Run(1, 9, 0, &plan, true, lie);
  EXPECT_EQ(plan.priority, 4);
  EXPECT_TRUE(s.Run(1, 9, -1, nullptr, true, idle).empty());
  s.PutEnemyAtPost();
  EXPECT_EQ(s.Run(1, 9, -1, nullptr, true, idle), std::vector<std::string>{"helpContact"});

  // A lying soldier with a draw below 0.05 cycles its stances first.
  s.recorder = AiKindsRecorder();
  s.scene.world.random.Seed(
      AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] < 0.05 && u[1] >= 0.1; }, 2));
  // The stance has to be 0 before the reaction, since the cycle applies to a lying soldier. The
  // expected "{10}" is stance 1 and then 0, each list entry one digit, with a wait of 1.5.
  s.soldier->SetStance(0);
  std::unique_ptr<CBrain> brain = s.Make(1);
  AiKindsReact(*brain, 9);
  EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{"helpContact", "stances {10} 1.5"}));

  // A known threat: cover of kind 0 with prone allowed, at priority 3.
  s.recorder = AiKindsRecorder();
  // The scene goes on being used, so the soldier is stood up again after the lying case.
  s.soldier->SetStance(2);
  // Matches the mercenary placed by PutEnemyAtPost in id, side and position. Giving the record to
  // the control is what turns that enemy into a threat this brain knows.
  CKnowledgePlayer threat;
  threat.observedId = 9;
  threat.side = 0;
  threat.age = 1.0f;
  threat.position = CMatVector3(60, 0, 40);
  threat.kind = PERCEIVED_SEEN;
  threat.certainty = 100.0f;
  s.control->GetKnowledge().UpdatePlayer(threat);
  // The idle seed keeps the chance-driven lying down out of the list, so a stance call in the
  // cases below can only come from the lines of fire.
  const std::vector<std::string> calls = s.Run(1, 9, -1, nullptr, true, idle);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "helpContact");
  EXPECT_EQ(calls[1], "cover 90 k0 b0 p1");
  s.Run(1, 9, 1, &plan, true, idle);
  EXPECT_EQ(plan.priority, 3);
  // In the open the threat has a line of fire, lying down or not: call for help and close in.
  const std::vector<std::string> tail = {"helpEnemy", "move (60,0,40) D50 m0 r30 n3 M0 S2"};
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.end()), tail);
  // Calls 2 and 3 are the two of the tail, after the help call at 0 and the cover at 1.
  for (int i : {2, 3}) {
    s.Run(1, 9, i, &plan, true, idle);
    EXPECT_EQ(plan.priority, 3) << i;
  }

  // A low wall covers the soldier only when lying: it lies down first, at priority 4.
  AiKindsScene low;
  // A new scene has a new control with empty knowledge, so both the enemy and its record have to
  // be given again. A scene of its own also keeps the wall out of the open-ground case above.
  low.PutEnemyAtPost();
  low.control->GetKnowledge().UpdatePlayer(threat);
  // Stands at x 25, between the soldier at x 20 and the threat at x 60. The tall wall further down
  // has the same x and z values and differs only in its height values, 15 instead of 3.
  low.scene.Wall(CMatVector3(25, 3, 20), CMatVector3(1, 3, 15), 0);
  EXPECT_EQ(
      low.Run(1, 9, -1, nullptr, true, idle),
      (std::vector<std::string>{"helpContact", "cover 90 k0 b0 p1", "stances {0} 0", tail[0], tail[1]}));
  // Index 2 is the lying down, tried after the cover but before the call for help. Its priority of
  // 4 is above the 3 of the other tries in this reaction.
  low.Run(1, 9, 2, &plan, true, idle);
  EXPECT_EQ(plan.priority, 4);

  // A tall wall takes every line of fire: after the cover try nothing more.
  AiKindsScene tall;
  tall.PutEnemyAtPost();
  tall.control->GetKnowledge().UpdatePlayer(threat);
  tall.scene.Wall(CMatVector3(25, 15, 20), CMatVector3(1, 15, 15), 0);
  EXPECT_EQ(tall.Run(1, 9, -1, nullptr, true, idle),
            (std::vector<std::string>{"helpContact", "cover 90 k0 b0 p1"}));
}

TEST(aiBrainKindsTest, UnarmedDefendersAskForCoverWithoutTheWeaponFlag) {
  AiKindsScene s(-1);
  ASSERT_FALSE(s.HasWeaponNow());
  EXPECT_EQ(s.Run(1, 1, -1),
            (std::vector<std::string>{"defend", "wander", "guardPos", s.Fill("precomb {post} s20 w0 p0")}));
  // The second call, after the defend try. The same request carries the flag {w} in the table, and
  // here it has to be 0.
  EXPECT_EQ(s.Run(1, 2, -1)[1], "cover 90 k2 b0 p0");
}

TEST(aiBrainKindsTest, RequestRecordsAsTheReactionsMakeThem) {
  // The range of 40 to 100 is filled in by the helper and not passed by the caller, which is why
  // it appears in the look calls of the table.
  const CLookRequest look = MakeLookRequest(2, 0.05f, 15.0f, 1, CMatVector3(0, 0, 1));
  EXPECT_EQ(look.shortest, 40.0f);
  EXPECT_EQ(look.longest, 100.0f);
  const CCoverRequest cover = MakeCoverRequest(CMatVector3(1, 2, 3), CMatVector3(0, 0, -4), 50.0f, 1);
  // The given direction has length 4, so a z of -1 shows that the request stores it at unit
  // length.
  EXPECT_FLOAT_EQ(cover.direction.z, -1.0f);
  EXPECT_EQ(cover.allowProne, 0);
  // A zero direction must come back as zero: dividing it by its own length would give no usable
  // number.
  EXPECT_EQ(MakeCoverRequest(CMatVector3(), CMatVector3(), 20.0f, 0).direction.LengthSquared(), 0.0f);
  // A quarter turn takes the x axis to the z axis, as a heading does.
  const CMatVector3 z = TurnAboutUp(CMatVector3(1, 0, 0), 1.5707964f);
  EXPECT_NEAR(z.x, 0.0f, 1e-6f);
  EXPECT_NEAR(z.z, 1.0f, 1e-6f);
}

// ---- Look at noise on a level ----------------------------------------------------------------------------

namespace {

struct AiLookScene : AiKindsScene {
  AiLookScene() {
    // Equal lower and upper limits fix the view distance at 100, so distance alone decides in the
    // tests below: 40 away is within it, 110 is not.
    scene.world.perception.values[PERC_MIN_VIEW_DISTANCE] = 100.0f;
    scene.world.perception.values[PERC_MAX_VIEW_DISTANCE] = 100.0f;
    brain = Make(3);
    brain->SetBuilders(nullptr);  // the real builders
    soldier->SetAlertLevel(2);
  }
  // Only writes a record into the soldier's knowledge. A test that needs a real body to look at
  // also has to put a player with the same id in the level.
  void Know(int32_t id, int32_t side, const CMatVector3& at, float age = 1.0f) {
    CKnowledgePlayer r;
    r.observedId = id;
    r.side = side;
    r.age = age;
    r.position = at;
    r.kind = PERCEIVED_SEEN;
    r.certainty = 100.0f;
    r.aiValue1 = side == 0 ? 0.5f : -1.0f;
    control->GetKnowledge().UpdatePlayer(r);
  }
  // Calls the builder directly, without a reaction or a priority check, so the tests see its plan
  // just as it comes out. The duration is fixed at 2 seconds.
  CBrainPlan Look(int32_t mode, float chance, uint8_t derive, const CMatVector3& direction = CMatVector3()) {
    return PlanLookAtNoise(*brain, MakeLookRequest(mode, chance, 2.0f, derive, direction));
  }
  // Belongs to the derived struct, so it is destroyed before the control and the path group of the
  // base that it points to.
  std::unique_ptr<CBrain> brain;
};

}  // namespace

TEST(aiBrainKindsTest, LookAtNoiseWithNobodyKnownGivesNoPlanInModesZeroAndOne) {
  AiLookScene s;
  // Chance 1 and derived ranges give the builder the most room to act, and with no record it still
  // plans nothing. The behaviour is set even in an empty plan, so a caller has to go by the
  // commands.
  for (int32_t mode : {0, 1, 3}) {
    const CBrainPlan plan = s.Look(mode, 1.0f, 1);
    EXPECT_TRUE(plan.commands.empty()) << mode;
    EXPECT_EQ(plan.behaviour, BEHAVIOUR_LOOK_AT_NOISE);
  }
}

TEST(aiBrainKindsTest, LookAtNoiseTurnsToAVisibleHostileAndTakesOthersByChance) {
  AiLookScene s;
  s.scene.Soldier(9, 0, 60, 20);
  s.Know(9, 0, CMatVector3(60, 0, 20));
  // With chance 0 only the rule for visible hostiles can produce the turn. It yields a single
  // command, without the wait that follows a look around.
  CBrainPlan plan = s.Look(1, 0.0f, 0);
  ASSERT_EQ(plan.commands.size(), 1u);
  EXPECT_EQ(plan.commands[0].type, CMD_ROTATE_TO);
  EXPECT_FLOAT_EQ(plan.commands[0].point0.x, 60.0f);
  EXPECT_FLOAT_EQ(plan.commands[0].point1.LengthSquared(), 0.0f);
  // The plan takes over the alert level the scene gave the soldier.
  EXPECT_EQ(plan.level, 2);

  // Visible but beyond the view distance: no turn, and without derived ranges no plan.
  AiLookScene far;
  // From x 20 to x 130 is 110, just beyond the view distance of 100, with nothing in between.
  far.scene.Soldier(9, 0, 130, 20);
  far.Know(9, 0, CMatVector3(130, 0, 20));
  EXPECT_TRUE(far.Look(1, 0.0f, 0).commands.empty());

  // A friend is looked at only when the draw falls below the chance.
  AiLookScene f;
  f.scene.Soldier(8, 2, 60, 20);
  f.Know(8, 2, CMatVector3(60, 0, 20));
  // No draw is below 0, so chance 0 rules the friend out; chance 1 on the next line lets each draw
  // pass.
  EXPECT_TRUE(f.Look(0, 0.0f, 0).commands.empty());
  EXPECT_EQ(f.Look(0, 1.0f, 0).commands.size(), 1u);
}

TEST(aiBrainKindsTest, LookAtNoiseBehindAWallLooksAroundOnlyWithDerivedRanges) {
  AiLookScene s;
  s.scene.Wall(CMatVector3(40, 10, 20), CMatVector3(1, 20, 30), 0);
  s.scene.Soldier(9, 0, 60, 20);
  s.Know(9, 0, CMatVector3(60, 0, 20));
  EXPECT_TRUE(s.Look(1, 0.0f, 0).commands.empty());
  // Derived ranges: 0.25 to 0.75 of the 40 to the record, so a look ray straight at the wall 20 away is
  // clear when it is drawn short (at 40 to 100 it never would be).
  s.scene.world.random.Seed(AiKindsSeedWhere([](const std::vector<double>& u) { return u[0] < 0.4; }, 1));
  // The record is 40 away, so the look ray is between 0.25 * 40 = 10 and 0.75 * 40 = 30 long. A
  // draw below 0.4 keeps it under 10 + 0.4 * 20 = 18, short of the wall about 20 away. The plan is
  // then a turn followed by a wait.
  const CBrainPlan derived = s.Look(1, 0.0f, 1);
  ASSERT_EQ(derived.commands.size(), 2u);
  EXPECT_EQ(derived.commands[0].type, CMD_ROTATE_TO);
  CPlayerPose own;
  own.InitFromPlayer(*s.soldier);
  // Measured from the soldier's body point, the turn aims 100 along x. The target point is thus
  // set at a fixed distance in the chosen direction, and not where the short ray ended.
  const CMatVector3 looked = derived.commands[0].point0 - own.GetBodyPoint(1, true);
  EXPECT_NEAR(looked.x, 100.0f, 1e-3f);
  EXPECT_NEAR(looked.z, 0.0f, 1e-3f);
  EXPECT_EQ(derived.commands[1].type, CMD_WAIT);
}

TEST(aiBrainKindsTest, LookModeTwoNeverTestsSight) {
  AiLookScene s;
  s.scene.Soldier(9, 0, 60, 20);
  s.Know(9, 0, CMatVector3(60, 0, 20));
  // The cast counters are shared running totals, so only the difference across the call says what
  // this look cost.
  const uint64_t before = CRaycast::GetFilteredCasts() + CRaycast::GetPlainCasts();
  const CBrainPlan plan = s.Look(2, 0.0f, 0, CMatVector3(0, 0, 1));
  const uint64_t casts = CRaycast::GetFilteredCasts() + CRaycast::GetPlainCasts() - before;
  // On the open floor the given direction is clear at once: one look ray, no sight lines to the record.
  ASSERT_EQ(plan.commands.size(), 2u);
  EXPECT_EQ(plan.commands[0].type, CMD_ROTATE_TO);
  // The soldier stands at z 20 and the aim lies 100 further along the given z direction, so it
  // ends up above 100.
  EXPECT_GT(plan.commands[0].point0.z, 100.0f);
  EXPECT_EQ(plan.commands[1].type, CMD_WAIT);
  // The bound leaves room for the look ray itself but would be broken by a set of sight lines to
  // the known enemy.
  EXPECT_LE(casts, 2u);
}
