// The harbour's one level file on the built sample archive: no part of it lies beside it any more, its
// building groups get their bases and collision group, and a copy cut anywhere ends in the fatal data
// error (severity 0) instead of reading on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskActor.h"
#include "game/client/CNetwork.h"
#include "game/game/CEquipmentBase.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tactical/CWeapon.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CGroups.h"
#include "game/visual/CLevel.h"
#include "game/visual/CResource.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"

namespace {

// Filled by the callback below and read by the cut-file test. It is at file scope because the
// callback is a plain function and ignores its context pointer.
std::vector<std::pair<std::string, uint32_t>> g_levelReports;
// Keeps the path first and the severity second, the reverse of the parameter order; the pair
// searched for in the cut-file test must be built the same way.
void RecordLevelReport(void*, uint32_t, uint32_t severity, const std::string& path) {
  g_levelReports.push_back({path, severity});
}

}  // namespace

TEST(HarbourLevelFile, OneFileCarriesTheLevelAndItsBuildingsStandOnSolidBases) {
  // Declared before the network and the game, so it is destroyed after them: the archives stay
  // mounted and the physics stays alive while the game shuts down.
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  CFsFileSystem& files = CFsFileSystem::Instance();
  EXPECT_TRUE(files.FileExists("bin_win32\\levels\\harbour.lvl"));
  // The suffixes replace the level's own extension, so the first path tried is harbour.visual
  // beside harbour.lvl.
  for (const char* side : {".visual", ".ambient", ".terrain", ".volumefx", ".entities", ".logic"})
    EXPECT_FALSE(files.FileExists(std::string("bin_win32\\levels\\harbour") + side)) << side;
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  CBaseProgress progress;
  ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
  ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
  // The weapons' models load with the level: the rifle's prototype shows its part over the sample gun.
  ASSERT_NE(game.GetEquipment(), nullptr);
  const Game::BK::CWeapon* rifle = game.GetEquipment()->weapons.FindWeaponPrototype(202);
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(rifle->GetMainMesh(), nullptr);
  EXPECT_GT(rifle->GetMainMesh()->CountPartNodes("default"), 0);
  const auto* gun = game.GetVisual()->GetAssetManager().GetResourceCache().Find("meshes\\weapon_gun.crf");
  ASSERT_NE(gun, nullptr);
  EXPECT_NE(gun->asset, nullptr);
  Visual::CLevel* level = game.GetVisual()->GetLevel();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->GetGroups(), nullptr);
  ASSERT_TRUE(level->GetGroups()->IsResolved());
  std::vector<Visual::CGroup*> buildings, roofs;
  level->GetGroups()->FindGroupsByPrefix("building", buildings);
  level->GetGroups()->FindGroups({"roof_customs"}, roofs);
  // The count has to be asserted before the loop, which would pass without checking anything on an
  // empty list.
  ASSERT_EQ(buildings.size(), 2u);
  EXPECT_EQ(roofs.size(), 1u);
  for (Visual::CGroup* b : buildings) {
    EXPECT_EQ(b->GetEntities().size(), 5u) << b->GetName();
    for (PatchGround::CPatch* p : b->GetPatches()) {
      EXPECT_FLOAT_EQ(p->GetCollisionThickness(), 6.15f) << b->GetName();
      EXPECT_TRUE(p->GetFlags() & PatchGround::CPatch::kSolidBase);
      ASSERT_NE(p->GetActor(), nullptr);
      EXPECT_EQ(p->GetActor()->GetGroup(), 8);
    }
  }
  // The quay in front of the sheds keeps its plain body.
  const PatchGround::CPatch* quay = game.GetVisual()->GetTerrain().GetWorld()->FindPatchById(5);
  ASSERT_NE(quay, nullptr);
  // Shows that group 8 comes with being part of a building and is not given to every patch of the
  // terrain.
  EXPECT_NE(quay->GetActor()->GetGroup(), 8);
  game.UnloadLevel();
}

TEST(HarbourLevelFile, ASoldierInsideTheCustomsShedMakesItsRoofSeeThrough) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  CBaseProgress progress;
  ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
  const Visual::CGroups& groups = *game.GetVisual()->GetLevel()->GetGroups();
  std::vector<Visual::CGroup*> roof;
  groups.FindGroups({"roof_customs"}, roof);
  ASSERT_EQ(roof.size(), 1u);
  // The corner lies 10 units from the customs point on both axes and still counts as inside that
  // shed.
  const CMatVector3 customs(70, 0, 150), customsCorner(60, 0, 140), netShed(190, 0, 150), quay(150, 0, 50);
  // One row gives the soldiers' positions and the exact list of groups expected from them, order
  // and duplicates included.
  struct Case {
    const char* what;
    std::vector<CMatVector3> feet;
    std::vector<Visual::CGroup*> groups;
  };
  // The rows run in turn on one mouse control, so each update must replace the last result: the
  // roof found for the second row has to be gone for the third. In that second row two soldiers
  // share the shed, and a list holding the roof twice would fail the comparison.
  const Case cases[] = {
      {"inside the customs shed", {customs}, roof},
      {"two inside it: the roof once", {customs, customsCorner}, roof},
      {"inside the net shed, which has no roof group", {netShed}, {}},
      {"out on the quay", {quay}, {}},
      {"nobody", {}, {}},
  };
  // The game's own mouse control, as each presentation step runs it.
  Game::BK::CPlayerControlMouse& mouse = *game.GetMouseControl();
  for (const Case& c : cases) {
    // Must come before the queries below, which depend on the groups this update selects. The
    // point asked about need not be one of the feet: the first row passes only the shed's middle,
    // yet its corner counts as inside.
    mouse.UpdateSeeThroughGroups(&groups, c.feet);
    EXPECT_EQ(mouse.GetSeeThroughGroups(), c.groups) << c.what;
    // Who counts as inside a see-through building: anyone in the customs shed while its roof is see-through.
    EXPECT_EQ(mouse.IsInsideSeeThrough(customsCorner), !c.groups.empty()) << c.what;
    EXPECT_FALSE(mouse.IsInsideSeeThrough(quay)) << c.what;
    // Holds even in the row where a soldier stands there, since being in a building is not enough
    // without a see-through roof.
    EXPECT_FALSE(mouse.IsInsideSeeThrough(netShed)) << c.what;
  }
  // Switched off, nothing is see-through.
  mouse.SetSeeThroughSwitch(false);
  // The same position turned the roof see-through in the first row, so an empty result here can
  // only come from the switch.
  mouse.UpdateSeeThroughGroups(&groups, {customs});
  EXPECT_TRUE(mouse.GetSeeThroughGroups().empty());
  EXPECT_FALSE(mouse.IsInsideSeeThrough(customs));
  mouse.SetSeeThroughSwitch(true);
  // Uses the overload that takes the visual system instead of the groups. The switch is on again,
  // so it is the lack of soldiers that leaves the list empty.
  mouse.UpdateSeeThroughGroups(game.GetVisual(), {});
  EXPECT_TRUE(mouse.GetSeeThroughGroups().empty());
  game.UnloadLevel();
}

TEST(HarbourLevelFile, ACutCopyEndsInTheFatalDataError) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  const std::vector<uint8_t> bytes = ReadSampleFile("bin_win32\\levels\\harbour.lvl");
  // Keeps the five cuts below distinct and rising: at 1001 bytes they would be 1, 200, 333, 667
  // and 1000.
  ASSERT_GT(bytes.size(), 1000u);
  // Loose files are found before the archive's.
  std::filesystem::create_directories("bin_win32/levels");
  CFsFileSystem& files = CFsFileSystem::Instance();
  // The file system is one shared instance, so this callback stays installed beyond this test
  // unless it is taken out at the end.
  files.SetErrorCallback(nullptr, RecordLevelReport);
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  CBaseProgress progress;
  ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
  // In the visual section, at its end, in the entities, in the logic section.
  for (size_t cut : {size_t(1), size_t(200), bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 1}) {
    // Every cut reports the same path and severity, so a report left from the previous round would
    // satisfy this one's search.
    g_levelReports.clear();
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before the load opens it.
    std::ofstream("bin_win32/levels/cut.lvl", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(cut));
    EXPECT_FALSE(game.LoadLevel("cut.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress)) << cut;
    const std::pair<std::string, uint32_t> fatal{"bin_win32\\levels\\cut.lvl", 0};
    EXPECT_NE(std::find(g_levelReports.begin(), g_levelReports.end(), fatal), g_levelReports.end()) << cut;
    // Called although the load failed, because the same game system goes on to load the next cut.
    game.UnloadLevel();
  }
  files.SetErrorCallback(nullptr, nullptr);
  std::error_code ec;
  // The file goes first and then the directories from the inside out, as remove only deletes empty
  // ones. A directory that still holds something else stays, and the error code keeps that from
  // throwing.
  for (const char* made : {"bin_win32/levels/cut.lvl", "bin_win32/levels", "bin_win32"})
    std::filesystem::remove(made, ec);
}
