// The sample harbour entered from the sample world with a hired squad there: its logic section written from
// the level description, its cover grid beside it, and the items, paths, grid and squad the population
// leaves in the level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CLevelAreas.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/TacticalHarbour.h"
#include "platform/win32/WinKernel.h"
#include "tools/gridbuild/CGridWriter.h"
#include "tools/levelwriter/CLevelDescription.h"
#include "tools/navbuild/CNavBuild.h"

using namespace Logic::BK;

namespace {

void PopulationHarbourIgnoreExit(int) {}

std::vector<uint8_t> PopulationBuildScene(const std::string& relative) {
  std::istringstream scene(LogicTest::ReadSampleText(relative));
  CNavBuild build;
  CNavBuildSettings settings;
  std::string error;
  if (!ReadNavBuildScene(scene, build, settings, error)) return {};
  return build.BuildNavigationFile(settings);
}

class populationHarbour : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    std::filesystem::create_directories(m_root + "/levels");
    for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"})
      std::ofstream(m_root + "/configs/main_" + file, std::ios::binary)
          << LogicTest::ReadSampleText(std::string("configs/main_") + file);
    const std::vector<uint8_t> world = PopulationBuildScene("world/main_worldnavmesh.txt");
    ASSERT_FALSE(world.empty());
    std::ofstream(m_root + "/configs/main_worldnavmesh.nav", std::ios::binary)
        .write(reinterpret_cast<const char*>(world.data()), static_cast<std::streamsize>(world.size()));
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(m_root + "/" + file, std::ios::binary) << LogicTest::ReadSampleText(file);
    CFsFileSystem::Instance().SetErrorCallback(this, RecordError);
    m_previousHook = Win32::SetExitProcessHook(PopulationHarbourIgnoreExit);
  }
  void TearDown() override {
    for (const std::string& report : m_fatal) ADD_FAILURE() << "fatal file report: " << report;
    Win32::SetExitProcessHook(m_previousHook);
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    std::filesystem::remove_all(m_root);
  }
  static void RecordError(void* context, uint32_t code, uint32_t severity, const std::string& path) {
    if (severity == 0)
      static_cast<populationHarbour*>(context)->m_fatal.push_back(std::to_string(code) + " " + path);
  }

  std::string m_root = std::filesystem::temp_directory_path().string() + "/ef_population_harbour";
  std::vector<std::string> m_fatal;
  Win32::ExitProcessHook m_previousHook = nullptr;
  LogicTest::CRecordingNetwork network;
};

}  // namespace

TEST_F(populationHarbour, TheHarbourEnteredFromTheWorldHoldsItsItemsPathsGridAndSquad) {
  CLevelDescription description;
  std::string error;
  ASSERT_TRUE(ReadLevelDescription(LogicTest::ReadSampleText("levels/harbour/harbour_logic.txt"), description, error))
      << error;
  EXPECT_EQ(description.navigationFile, "harbour.nav");
  description.section.navigation = PopulationBuildScene("levels/harbour/harbour.txt");
  ASSERT_FALSE(description.section.navigation.empty());
  const std::vector<uint8_t> section = CLevelSectionWriter::Write(description.section);

  CSystem root(m_root + "\\", m_root + "\\saves\\", network);
  root.SelectContent(nullptr, false, false);
  root.NewGame();
  CWorld& world = *root.GetWorld();
  CWorldCharacter* ansel = world.FindCharacter("Ansel Brook");
  ASSERT_NE(ansel, nullptr);
  int32_t squadIndex = -1;
  ASSERT_TRUE(world.HireCharacter(*ansel, squadIndex));
  CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(squadIndex);
  ASSERT_NE(squad, nullptr);
  squad->position = CMatVector2(1440, 1800);  // the sector's centre
  world.SetPendingEntry(CMatVector2(1440, 1800));

  root.NewLevel(nullptr);
  CBaseMemoryStreamIn in(section.data(), static_cast<uint32_t>(section.size()), false, false);
  ASSERT_TRUE(root.GetLevel()->Read(in, m_root + "\\levels\\harbour.lvl", nullptr));
  // The visual level's bounds are not loaded headless: the mesh's stand in.
  CMatVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  root.GetNavMesh()->GetBounds(lo, hi);
  root.GetLevel()->SetBounds(lo, hi);
  root.CreateMoveEntities();
  // The grid of this mesh, beside the level, with cover wherever a probe faces north-east.
  {
    CGrid grid(root.GetNavMesh());
    grid.SetCoverProbe([](int, float angle) { return angle > 0.0f && angle < 1.6f; });
    grid.Build();
    CBaseMemoryStreamOut out;
    WriteGridFile(out, grid);
    std::ofstream(m_root + "/levels/harbour.ngrid", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  }

  root.EnterLevel("harbour.lvl");
  root.InitLevelFromWorld();
  CSystemLevelInstance& instance = *root.GetLevelInstance();
  CCombat& level = instance.GetCombat();
  EXPECT_EQ(instance.GetSector().GetLocation(), 1);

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
  const CPathObject& saltmere = *level.GetPathManager().GetGroups()[0];
  EXPECT_EQ(saltmere.GetId(), 1);
  ASSERT_EQ(saltmere.GetGroups().size(), 1u);
  size_t paths = 0;
  for (int32_t c = 0; c < CGroupPath::kCategoryCount; ++c) paths += saltmere.GetGroups()[0]->GetPaths(c).size();
  EXPECT_EQ(paths, 8u);

  ASSERT_NE(instance.GetGrid(), nullptr);
  EXPECT_FALSE(instance.GetGrid()->GetCells().empty());
  std::vector<CGridPoint*> near;
  instance.GetGrid()->GetPointsNear(CMatVector3(30, 0, 60), 50.0f, near, 2);
  EXPECT_FALSE(near.empty());

  CPlayer* merc = level.GetPlayerByName("Ansel Brook");
  ASSERT_NE(merc, nullptr);
  EXPECT_EQ(merc->GetSide(), 0);
  ASSERT_NE(root.GetArmy().FindLocalControl(merc->GetId()), nullptr);
  EXPECT_EQ(root.GetArmy().FindLocalControl(merc->GetId())->GetSquadIndex(), squadIndex);
  ASSERT_NE(instance.GetWorldSync(), nullptr);
  EXPECT_EQ(root.GetArmy().GetWorldSync(), instance.GetWorldSync());
  EXPECT_EQ(instance.GetWorldSync()->GetGroups().count(squadIndex), 1u);
  // A killed mercenary leaves the world in the next unpaused step, not while paused.
  merc->GetCharacter().flags |= CHARFLAG_DEAD;
  root.Update(0.1f, true, 0);
  EXPECT_NE(world.GetTroops().FindPlayerObject("Ansel Brook"), nullptr);
  root.Update(0.1f, false, 0);
  EXPECT_EQ(world.GetTroops().FindPlayerObject("Ansel Brook"), nullptr);
  root.LeaveLevel();
  EXPECT_EQ(root.GetLevelInstance(), nullptr);
}
