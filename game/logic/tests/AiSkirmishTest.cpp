// A headless skirmish on the sample harbour, entered through the rules root with its grid and routes: four
// scripted mercenaries against six AI soldiers of mixed brain kinds placed through the population's soldier
// factory. The garrison's brains give commands, and the same seed gives the same command log twice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/SampleHarbourEntry.h"
#include "game/logic/tests/TacticalHarbour.h"
#include "platform/win32/WinKernel.h"
#include "tools/gridbuild/CGridWriter.h"
#include "tools/levelwriter/CLevelDescription.h"
#include "tools/navbuild/CNavBuild.h"

using namespace Logic::BK;

namespace {

// The step is fixed rather than measured from a clock, so both runs advance the game by identical
// amounts.
constexpr float kSkirmishStep = 1.0f / 60.0f;
constexpr int kSkirmishSteps = 900;  // 15 s of game time
const char* const kSkirmishMercenaries[] = {"Ansel Brook", "Corra Fenn", "Dorran Pike", "Wenna Harrow"};

// The log is compared as text, so this format sets how fine the comparison is: points are rounded
// to three decimals, while the value is printed in hexadecimal. A line too long for the buffer
// would be cut to 255 characters, not overrun it.
std::string SkirmishCommandLine(int step, int32_t id, const CPlayerCommand& c) {
  char line[256];
  std::snprintf(line, sizeof line, "%d %d: type %d first %d second %d value %08x point %.3f %.3f %.3f", step,
                id, c.type, c.first, c.second, c.value0, c.point0.x, c.point0.y, c.point0.z);
  return line;
}

// Records the soldier's state beside the commands, so two runs that give equal commands but end in
// different places or with different health still differ in the log. A soldier without an action
// is written as -1.
std::string SkirmishSoldierLine(int step, const CPlayer& p) {
  char line[256];
  std::snprintf(line, sizeof line, "%d %d: at %.3f %.3f %.3f health %.3f stance %d alert %d action %d", step,
                p.GetId(), p.GetPosition().x, p.GetPosition().y, p.GetPosition().z, p.GetCharacter().health,
                p.GetStance(), p.GetAlertLevel(), p.GetAction() ? p.GetAction()->GetType() : -1);
  return line;
}

// What one run leaves behind.
struct SSkirmishRun {
  // Command lines and soldier lines share this one list in the order they arose, so a change of
  // order between runs also counts as a difference.
  std::vector<std::string> log;
  int mercenaries = 0;
  int aiSoldiers = 0;
  // Filled in the order of the garrison table, which the test compares element by element.
  std::vector<int32_t> brainKinds;
  // Both totals count the command changes seen after an update, not the calls that queued them.
  int mercenaryCommands = 0;
  int aiCommands = 0;
};

// The sample's weapons and their rounds (the item files are the presentation's to read); they outlive the
// rules root that refers to them.
struct SSkirmishItems {
  // The caliber has to equal that of the rounds meant for the weapon: 3 pairs the pistol with item
  // 301, and 11 pairs the rifle and the shotgun with item 302.
  static SWeaponData Weapon(int32_t weaponClass, int32_t caliber, int32_t quality, int32_t clip) {
    SWeaponData w;
    w.weaponClass = weaponClass;
    w.gunType = 2;
    w.caliber = caliber;
    w.quality = quality;
    w.clipSize = clip;
    w.bestRange = 10.0f;
    return w;
  }
  static SAmmunitionData Rounds(int32_t caliber) {
    SAmmunitionData a;
    a.caliber = caliber;
    return a;
  }
  CItemDescription pistol{201, 0, Weapon(1, 3, 50, 15)};
  CItemDescription rifle{202, 0, Weapon(0, 11, 100, 30)};
  CItemDescription shotgun{203, 0, Weapon(0, 11, 80, 8)};
  CItemDescription nines{301, Rounds(3)};
  CItemDescription rounds{302, Rounds(11)};
  // These point at the members of this same object, so a copied SSkirmishItems would still refer
  // to the items of the original.
  const CItemDescription* all[5] = {&pistol, &rifle, &shotgun, &nines, &rounds};
};

class aiSkirmishTest : public LogicTest::CSampleHarbourTest {
 protected:
  aiSkirmishTest() : CSampleHarbourTest("ef_ai_skirmish") {}

  void SetUp() override {
    CSampleHarbourTest::SetUp();
    // A fatal assertion in the base only returns from the base's own SetUp, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    CLevelDescription description;
    std::string error;
    ASSERT_TRUE(ReadLevelDescription(LogicTest::ReadSampleText("levels/harbour/harbour_logic.txt"),
                                     description, error))
        << error;
    // The navigation is put into the description before the section is written, since the bytes
    // made below are what both runs enter the level with.
    description.section.navigation = LogicTest::BuildSampleNavigation("levels/harbour/harbour.txt");
    ASSERT_FALSE(description.section.navigation.empty());
    m_section = CLevelSectionWriter::Write(description.section);
  }

  // Enters the harbour with the four mercenaries in one squad, adds the six AI soldiers and runs the fight.
  void Run(uint32_t seed, SSkirmishRun& run) {
    // Declared before the root that is given it, so it is destroyed after the root.
    LogicTest::CRecordingNetwork network;
    CSystem root(m_root + "\\", m_root + "\\saves\\", network);
    for (const CItemDescription* d : m_items.all) root.GetConfig().RegisterItem(d->GetId(), d);
    root.SelectContent(nullptr, false, false);
    root.NewGame();
    CWorld& world = *root.GetWorld();
    // Nothing else in this function sets the index. The hire calls have to turn it from -1 into
    // the squad's index, which the lookup below then uses.
    int32_t squadIndex = -1;
    for (const char* name : kSkirmishMercenaries) {
      CWorldCharacter* c = world.FindCharacter(name);
      if (!c) c = world.GetOrCreateCharacter(name, 6, false);  // one not yet met in the world
      ASSERT_NE(c, nullptr) << name;
      ASSERT_TRUE(world.HireCharacter(*c, squadIndex)) << name;
    }
    world.FindCharacter("Dorran Pike")->inventory.AddItemById(302, false);  // rounds for the shotgun
    CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(squadIndex);
    ASSERT_NE(squad, nullptr);
    squad->position = CMatVector2(1440, 1800);  // the sector's centre
    world.SetPendingEntry(CMatVector2(1440, 1800));
    // Seeding comes after the new game and the hiring, so random numbers drawn there do not shift
    // the sequence. It comes before the entry, so the entry, the spawning and the fight all start
    // from the same state.
    root.GetRandom().Seed(seed);

    EnterHarbour(root, m_section);
    // EnterHarbour may have stopped at a fatal assertion, and the level instance must not be
    // dereferenced then.
    if (HasFatalFailure()) return;
    CSystemLevelInstance& instance = *root.GetLevelInstance();
    CCombat& level = instance.GetCombat();
    ASSERT_NE(instance.GetGrid(), nullptr);
    ASSERT_FALSE(level.GetPathManager().GetGroups().empty());
    // The assertion above makes index 0 valid. All six orders get this first route as their second
    // target, whatever their kind.
    const int32_t pathId = level.GetPathManager().GetGroups()[0]->GetId();

    // The garrison on the east quay and by the net shed: attackers, defenders of the building and of the
    // area, a self defender and a wanderer.
    const struct {
      const char* name;
      int32_t kind;
      float x, z;
    } garrison[] = {
        {"Garrison Soldier", 0, 250, 30},  {"Garrison Corporal", 1, 200, 100},
        {"Garrison Sergeant", 2, 230, 60}, {"Garrison Veteran", 3, 270, 90},
        {"Garrison Captain", 4, 180, 40},  {"Garrison Soldier", 2, 140, 70},
    };
    // Ids, not pointers: a wanderer that walks off the map is taken out of the level.
    std::vector<int32_t> ai;
    for (const auto& g : garrison) {
      CAIOrder order;
      order.kind = g.kind;
      order.first.id = instance.GetSector().GetLocation();
      order.second.id = pathId;
      CSpawnRecord record;
      record.placement.position = CMatVector3(g.x, 0, g.z);
      // Half a turn in radians, the same for the whole garrison.
      record.placement.heading = 3.14159265f;
      CPlayer* p = root.SpawnPlayer(2, g.name, order, record);
      ASSERT_NE(p, nullptr) << g.name;
      ASSERT_NE(root.GetArmy().GetController().GetControl(p->GetId()), nullptr) << g.name;
      ai.push_back(p->GetId());
      // The kind is read back from the control the controller holds, not copied from the table, so
      // the later comparison shows that the order reached the soldier's brain.
      run.brainKinds.push_back(
          root.GetArmy().GetController().GetControl(p->GetId())->GetOrder().GetBrainType());
    }
    root.GetArmy().RebuildIndex();

    // Ids are kept here too, and the script looks each one up again at every step.
    std::vector<int32_t> mercs;
    for (const char* name : kSkirmishMercenaries) {
      CPlayer* p = level.GetPlayerByName(name);
      ASSERT_NE(p, nullptr) << name;
      ASSERT_NE(root.GetArmy().FindLocalControl(p->GetId()), nullptr) << name;
      mercs.push_back(p->GetId());
    }
    run.mercenaries = static_cast<int>(mercs.size());
    // This counts all the controls the controller holds, not just the six placed above, which is
    // why the test asks for at least six.
    run.aiSoldiers = static_cast<int>(root.GetArmy().GetController().GetControls().size());

    // The mercenaries' script: advance along the quay in two pairs, then fire on the nearest garrison soldier
    // each can reach, then fall back behind the crates.
    const auto script = [&](int step) {
      for (size_t i = 0; i < mercs.size(); ++i) {
        CPlayerControlLocal* control = root.GetArmy().FindLocalControl(mercs[i]);
        CPlayer* merc = level.GetPlayer(mercs[i]);
        // A mercenary that has left the level or is no longer active gets no further orders, and
        // the rest of the squad goes on.
        if (!control || !merc || !merc->IsActive()) continue;
        if (step == 0) control->QueueChangeArmament();  // weapons in hand
        // Indices 0 to 3 go to (110, 70), (110, 40), (95, 70) and (95, 40): the first pair leads
        // by 15 units and each pair is spread over z.
        if (step == 0) control->QueueGoto(CMatVector3(i < 2 ? 110.0f : 95.0f, 0, i % 2 ? 40.0f : 70.0f));
        // Step 300 is 5 s into the run, and the withdrawal at step 720 comes at 12 s.
        if (step == 300) {
          CPlayer* target = nullptr;
          // Nearest means straight-line distance. The comparison is strict, so of two soldiers
          // equally far away the earlier in the garrison order is kept, and the choice is the same
          // in both runs.
          float best = 1e30f;
          for (int32_t id : ai) {
            CPlayer* a = level.GetPlayer(id);
            if (!a) continue;
            const float d = CMatVector3::Distance(a->GetPosition(), merc->GetPosition());
            if (a->IsActive() && d < best) {
              best = d;
              target = a;
            }
          }
          // With no active garrison soldier left there is no target, and the mercenary keeps the
          // orders it has.
          if (target) control->QueueAttackRepeated(target->GetId(), 0);
        }
        if (step == 720) control->QueueGoto(CMatVector3(105, 0, 75));
      }
    };

    // A missing id reads as 0 in both maps, so a soldier's first command is logged once its
    // counter or its type differs from 0.
    std::map<int32_t, uint32_t> counters;
    std::map<int32_t, int32_t> types;
    for (int step = 0; step < kSkirmishSteps; ++step) {
      // The script runs before the update, so its orders are already queued when this step is
      // simulated.
      script(step);
      root.Update(kSkirmishStep, false, 0);
      for (const auto& [id, p] : level.GetPlayers()) {
        const CPlayerControl* control = root.GetArmy().FindLocalControl(id);
        const bool local = control != nullptr;
        // The mercenaries have local controls and the garrison's are held by the controller. The
        // local lookup comes first and also decides which total is raised below.
        if (!control) control = root.GetArmy().GetController().GetControl(id);
        if (!control) continue;
        const CPlayerCommand& c = control->GetCurrent();
        // The counter tells a new command from an old one of the same type. The look is taken once
        // per step, so of several commands given within one update the last is logged.
        if (counters[id] != control->GetCounter() || types[id] != c.type) {
          counters[id] = control->GetCounter();
          types[id] = c.type;
          run.log.push_back(SkirmishCommandLine(step, id, c));
          // The conditional yields the member itself, not a copy, so the increment lands in the
          // chosen total.
          ++(local ? run.mercenaryCommands : run.aiCommands);
        }
        // Steps 59, 119 and so on up to 899 give one state line per soldier at the end of each
        // second, 15 in all for one that stays throughout.
        if (step % 60 == 59) run.log.push_back(SkirmishSoldierLine(step, *p));
      }
    }
    root.LeaveLevel();
  }

  std::vector<uint8_t> m_section;
  SSkirmishItems m_items;
};

}  // namespace

// Each run builds its own root, so the seed, the section bytes and the item objects are what they
// share. The checks on the first run make sure that the logs compared are not two equally empty
// ones.
TEST_F(aiSkirmishTest, TheSameSeedGivesTheSameCommandLogTwice) {
  SSkirmishRun first, second;
  Run(20261217, first);
  // Run reports its failures through fatal assertions, which return from Run but not from this
  // test.
  if (HasFatalFailure()) return;
  Run(20261217, second);
  if (HasFatalFailure()) return;
  EXPECT_EQ(first.mercenaries, 4);
  EXPECT_GE(first.aiSoldiers, 6);
  EXPECT_EQ(first.brainKinds, (std::vector<int32_t>{0, 1, 2, 3, 4, 2}));
  EXPECT_GT(first.mercenaryCommands, 0);
  EXPECT_GT(first.aiCommands, 0) << "the garrison's brains give their soldiers commands";
  EXPECT_EQ(first.aiCommands, second.aiCommands);
  // Equal sizes have to be asserted first, because the loop indexes both logs by the length of the
  // first. It stops at the first differing line, since those after it would mostly differ as a
  // consequence.
  ASSERT_EQ(first.log.size(), second.log.size());
  for (size_t i = 0; i < first.log.size(); ++i) ASSERT_EQ(first.log[i], second.log[i]) << "line " << i;
}
