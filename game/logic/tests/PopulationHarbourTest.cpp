// The sample harbour entered from the sample world with a hired squad there: its logic section written from
// the level description, its cover grid beside it, and the items, paths, grid and squad the population
// leaves in the level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldMapSetting.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CLevelAreas.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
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

// The tests enter the sample harbour through the whole game root and check what its population
// leaves in the level and in the world. HarbourSection turns the level description into section
// bytes, EnterWithAnsel starts a game, hires a mercenary, puts his squad at the entry point and
// enters with those bytes, and the tests then read the level instance. The order is fixed:
// content, new game, hire, squad position, pending entry, entry. What must outlast a visit is read
// from the world after LeaveLevel, since the level instance is gone by then.
class populationHarbour : public LogicTest::CSampleHarbourTest {
 protected:
  // A folder per test: CTest runs the tests of one fixture side by side.
  populationHarbour()
      : CSampleHarbourTest(std::string("ef_population_harbour_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  // The harbour's logic section, written from the level description with its navigation.
  static std::vector<uint8_t> HarbourSection() {
    // EXPECT is used here rather than ASSERT because a fatal gtest assertion needs a function that
    // returns void. A failed read is therefore reported, and the section is still written from
    // whatever was parsed.
    CLevelDescription description;
    std::string error;
    EXPECT_TRUE(ReadLevelDescription(LogicTest::ReadSampleText("levels/harbour/harbour_logic.txt"),
                                     description, error))
        << error;
    EXPECT_EQ(description.navigationFile, "harbour.nav");
    // The description only names its navigation file. The navigation bytes are built here from the
    // harbour's text source and put into the section before it is written, so the test needs no
    // baked file on disk.
    description.section.navigation = LogicTest::BuildSampleNavigation("levels/harbour/harbour.txt");
    EXPECT_FALSE(description.section.navigation.empty());
    return CLevelSectionWriter::Write(description.section);
  }
  // A new game whose hired Ansel Brook stands at the sector's centre, entering the harbour; his squad index.
  int32_t EnterWithAnsel(CSystem& root, const std::vector<uint8_t>& section) {
    // Content must be selected before NewGame, and the world is fetched only after NewGame, so the
    // reference below belongs to the game just started.
    root.SelectContent(nullptr, false, false);
    root.NewGame();
    CWorld& world = *root.GetWorld();
    CWorldCharacter* ansel = world.FindCharacter("Ansel Brook");
    int32_t squadIndex = -1;
    // The checks run left to right: the character is tested before it is dereferenced, and
    // HireCharacter fills squadIndex before the squad is looked up by it. The dereference of the
    // squad further down relies on the last check.
    if (!ansel || !world.HireCharacter(*ansel, squadIndex) || !world.GetTroops().GetPlayerSquad(squadIndex)) {
      ADD_FAILURE() << "Ansel Brook is not hired";
      return -1;
    }
    world.GetTroops().GetPlayerSquad(squadIndex)->position = CMatVector2(1440, 1800);  // the sector's centre
    // The pending entry is the same point as the squad's position, and it is set before the entry.
    // A second visit has to set it again.
    world.SetPendingEntry(CMatVector2(1440, 1800));
    EnterHarbour(root, section);
    return squadIndex;
  }

  // Each test hands this to a CSystem that is local to the test body, so the system is destroyed
  // before the network it refers to.
  LogicTest::CRecordingNetwork network;
};

}  // namespace

TEST_F(populationHarbour, TheHarbourEnteredFromTheWorldHoldsItsItemsPathsGridAndSquad) {
  const std::vector<uint8_t> section = HarbourSection();
  CSystem root(m_root + "\\", m_root + "\\saves\\", network);
  const int32_t squadIndex = EnterWithAnsel(root, section);
  // ADD_FAILURE in EnterWithAnsel is not fatal, so HasFatalFailure alone would miss a failed hire;
  // the index of -1 reports that. HasFatalFailure covers an ASSERT inside a helper, which ends
  // only the helper and not this test.
  if (HasFatalFailure() || squadIndex < 0) return;
  CWorld& world = *root.GetWorld();
  CSystemLevelInstance& instance = *root.GetLevelInstance();
  CCombat& level = instance.GetCombat();
  EXPECT_EQ(instance.GetSector().GetLocation(), 1);

  // The vector is reused for one kind after another and cleared in between, so that each count
  // below stands for a single kind. The door and container numbers are compared as lists, which
  // pins their order too.
  std::vector<CCombatItem*> items;
  level.GetDoors(items);
  std::vector<int32_t> doors;
  for (CCombatItem* d : items) doors.push_back(static_cast<CCombatItemDoor*>(d)->GetNumber());
  EXPECT_EQ(doors, (std::vector<int32_t>{1, 2}));
  items.clear();
  level.GetCombatItemsOfKind(items, ITEMKIND_CONTAINER);
  std::vector<int32_t> containers;
  for (CCombatItem* c : items) containers.push_back(static_cast<CCombatItemContainer*>(c)->GetNumber());
  EXPECT_EQ(containers, (std::vector<int32_t>{1, 2, 12345}));
  EXPECT_EQ(static_cast<CCombatItemContainer*>(items[0])->GetLock(), 3);  // the customs chest's short value
  for (int32_t kind : {ITEMKIND_LADDER, ITEMKIND_MINE}) {
    items.clear();
    level.GetCombatItemsOfKind(items, kind);
    EXPECT_EQ(items.size(), 1u) << kind;
  }
  items.clear();
  level.GetCombatItemsOfKind(items, ITEMKIND_EXPLOSIVES_SPOT);
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(level.GetAreas().GetAreas().size(), 2u);

  // Saltmere's path object with the quay as its area and the markers and routes filed under it.
  ASSERT_EQ(level.GetPathManager().GetGroups().size(), 1u);
  // The ASSERT on the size comes first because the index would be invalid in an empty list. The
  // same holds for the path group taken from this object further down.
  const CPathObject& saltmere = *level.GetPathManager().GetGroups()[0];
  EXPECT_EQ(saltmere.GetId(), 1);
  ASSERT_EQ(saltmere.GetGroups().size(), 1u);
  // The paths are filed by category, so the total is summed over the categories; the test pins the
  // sum of 8, not how it is divided.
  size_t paths = 0;
  for (int32_t c = 0; c < CGroupPath::kCategoryCount; ++c)
    paths += saltmere.GetGroups()[0]->GetPaths(c).size();
  EXPECT_EQ(paths, 8u);

  ASSERT_NE(instance.GetGrid(), nullptr);
  EXPECT_FALSE(instance.GetGrid()->GetCells().empty());
  std::vector<CGridPoint*> near;
  instance.GetGrid()->GetPointsNear(CMatVector3(30, 0, 60), 50.0f, near, 2);
  EXPECT_FALSE(near.empty());

  // Each garrison soldier holds the one path it was spawned on, and its brain knows it.
  const CPathGroup& quay = *saltmere.GetGroups()[0];
  // The owned paths are summed over the categories and must equal the number of AI controls. As
  // the loop below also finds an owned path for each control's id, no path is left held by an id
  // without a control.
  int32_t owned = 0;
  for (int32_t c = 0; c < CGroupPath::kCategoryCount; ++c) owned += quay.GetOwnedCount(c);
  const auto& controls = root.GetArmy().GetController().GetControls();
  ASSERT_FALSE(controls.empty());
  EXPECT_EQ(static_cast<size_t>(owned), controls.size());
  for (const auto& [id, control] : controls) {
    // The group is compared by address: the soldier's order must point at the very group object in
    // the path manager, not at an equal one.
    const CAIOrderTarget& target = control->GetBrainInfo().target;
    EXPECT_EQ(target.group, &quay) << id;
    EXPECT_NE(quay.FindOwnedPath(target.kind, id), nullptr) << id;
    EXPECT_EQ(target.routeGroupId, saltmere.GetId()) << id;
  }

  CPlayer* merc = level.GetPlayerByName("Ansel Brook");
  ASSERT_NE(merc, nullptr);
  EXPECT_EQ(merc->GetSide(), 0);
  // The mercenary is looked up among the army's local controls, apart from the AI controls walked
  // above, and must carry the index of the squad that was hired in the world.
  ASSERT_NE(root.GetArmy().FindLocalControl(merc->GetId()), nullptr);
  EXPECT_EQ(root.GetArmy().FindLocalControl(merc->GetId())->GetSquadIndex(), squadIndex);
  ASSERT_NE(instance.GetWorldSync(), nullptr);
  EXPECT_EQ(root.GetArmy().GetWorldSync(), instance.GetWorldSync());
  EXPECT_EQ(instance.GetWorldSync()->GetGroups().count(squadIndex), 1u);
  // A killed mercenary leaves the world in the next unpaused step, not while paused.
  merc->GetCharacter().flags |= CHARFLAG_DEAD;
  // The paused step has to come first. After an unpaused step the object is gone, and the paused
  // case could no longer be told apart.
  root.Update(0.1f, true, 0);
  EXPECT_NE(world.GetTroops().FindPlayerObject("Ansel Brook"), nullptr);
  root.Update(0.1f, false, 0);
  EXPECT_EQ(world.GetTroops().FindPlayerObject("Ansel Brook"), nullptr);
  root.LeaveLevel();
  EXPECT_EQ(root.GetLevelInstance(), nullptr);
}

TEST_F(populationHarbour, LocksLaddersAndBlownWallsOfTheHarbourOutlastAVisit) {
  const std::vector<uint8_t> section = HarbourSection();
  CSystem root(m_root + "\\", m_root + "\\saves\\", network);
  // EnterWithAnsel must run before HasFatalFailure is asked, and the order of the two operands
  // ensures it.
  if (EnterWithAnsel(root, section) < 0 || HasFatalFailure()) return;
  CWorld& world = *root.GetWorld();
  CCombat& level = root.GetLevelInstance()->GetCombat();
  ASSERT_NE(root.GetLevelInfo(), nullptr);
  // The setting belongs to the world map, so the pointer is used after the level is left. It is
  // fetched while the level is loaded because the level info serves as its key.
  CWorldMapSetting* setting = world.GetWorldMap().GetMapSetting(*root.GetLevelInfo());
  ASSERT_NE(setting, nullptr);

  // The customs shed: locked with difficulty 2, opened with the harbour key (item 610).
  std::vector<CCombatItem*> items;
  level.GetDoors(items);
  CCombatItemDoor* shed = nullptr;
  for (CCombatItem* d : items)
    if (static_cast<CCombatItemDoor*>(d)->GetNumber() == 1) shed = static_cast<CCombatItemDoor*>(d);
  ASSERT_NE(shed, nullptr);
  EXPECT_EQ(shed->GetDifficulty(), 2);
  EXPECT_EQ(shed->GetExtraValue(), 610);

  // The ladder faces across its placement.
  items.clear();
  level.GetCombatItemsOfKind(items, ITEMKIND_LADDER);
  ASSERT_EQ(items.size(), 1u);
  auto* ladder = static_cast<CCombatItemLadder*>(items[0]);
  ASSERT_NE(ladder->GetLayout(), nullptr);
  EXPECT_FLOAT_EQ(ladder->GetYaw(), CCombatItemLadder::YawFromPlacement(ladder->GetLayout()->GetYaw()));

  // One face of the wall is blown.
  items.clear();
  level.GetCombatItemsOfKind(items, ITEMKIND_EXPLOSIVES_SPOT);
  ASSERT_EQ(items.size(), 2u);
  // The pair number is copied out now because the spots belong to the level that is left below,
  // while the number is still needed as an index into the setting.
  const int32_t pair = static_cast<CCombatItemExplosivesSpot*>(items[0])->GetPairNumber();
  // The spot is taken through planted before blown, and only this one of the two spots is changed.
  items[0]->SetState(SPOT_PLANTED, -1);
  items[0]->SetState(SPOT_BLOWN, -1);
  root.LeaveLevel();
  // FindOrCreateDoor makes an entry when there is none, so the proof lies in the lock level of 2
  // and not in getting an entry back.
  EXPECT_EQ(setting->FindOrCreateDoor(1).lockLevel, 2) << "the lock is kept";
  EXPECT_EQ(setting->explosivesSpots[pair], 1) << "the wall is remembered as blown";

  // This is the same game entered again with the same section bytes, so a blown wall can only come
  // from the world's stored setting.
  world.SetPendingEntry(CMatVector2(1440, 1800));
  EnterHarbour(root, section);
  if (HasFatalFailure()) return;
  items.clear();
  root.GetLevelInstance()->GetCombat().GetCombatItemsOfKind(items, ITEMKIND_EXPLOSIVES_SPOT);
  // Each comparison adds 0 or 1. The pair has two spots, and the stored mark brings back one of
  // them as blown, just as it was left.
  int blown = 0;
  for (CCombatItem* spot : items) blown += spot->GetState() == SPOT_BLOWN;
  EXPECT_EQ(blown, 1) << "the next visit finds the wall blown";
  root.LeaveLevel();
  EXPECT_EQ(setting->explosivesSpots[pair], 1) << "and so does the one after it";
}
