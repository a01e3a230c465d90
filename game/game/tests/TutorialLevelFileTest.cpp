// The tutorial's level file on the built sample archive, loaded as a tutorial game loads it: the flat
// training ground of its visual section without placed objects, and its logic section, from which the
// tutorial script finds its doors, dummies and areas.
#include <gtest/gtest.h>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/client/CNetwork.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/game/tests/HarbourSample.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/visual/CLevel.h"
#include "game/visual/bk/CSystem.h"

// Takes the built sample archive through the order a tutorial game needs: file system, network,
// system, configuration, content choice, new game, level, then logic level. After that it checks
// both halves of the one level file, the ground on the visual side and the soldiers, door and area
// on the logic side. Unloading the level must also drop the tutorial script.
TEST(TutorialLevelFile, ATutorialGameLoadsTheFlatGroundAndItsScriptFindsTheLevelsObjects) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  // The level is a single .lvl file that holds the logic section too, so no .logic file may stand
  // beside it.
  EXPECT_TRUE(CFsFileSystem::Instance().FileExists("bin_win32\\levels\\tutorial.lvl"));
  EXPECT_FALSE(CFsFileSystem::Instance().FileExists("bin_win32\\levels\\tutorial.logic"));
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  CBaseProgress progress;
  ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
  game.GetRules()->SelectContent(nullptr, true, false);
  game.GetRules()->NewGame();
  ASSERT_TRUE(game.LoadLevel("tutorial.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
  // Comes after LoadLevel and before the checks on the level instance and the script below.
  game.InitLogicLevel();

  Visual::CLevel* level = game.GetVisual()->GetLevel();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->GetHeightfield(), nullptr);
  EXPECT_FLOAT_EQ(level->GetHeightfield()->extent[0], 300.0f);
  EXPECT_FLOAT_EQ(level->GetHeightfield()->extent[1], 200.0f);
  // Samples near both edges and in the middle of the 300 wide ground, at half its depth of 200.
  for (const float x : {5.0f, 150.0f, 295.0f})
    EXPECT_FLOAT_EQ(level->GetHeightfield()->GetHeight(x, 100.0f), 0.0f) << x;
  EXPECT_EQ(level->GetEntityScene().GetEntityCount(), 0u);

  Logic::BK::CSystemLevelInstance* instance = game.GetRules()->GetLevelInstance();
  ASSERT_NE(instance, nullptr);
  for (const char* name : {"npc_patient_01", "npc_patient_02"})
    EXPECT_NE(instance->GetCombat().GetPlayerByName(name), nullptr) << name;
  Game::BK::CTutorialScript* script = game.GetTutorial();
  ASSERT_NE(script, nullptr);
  // One door and one area are enough to show that the script was tied to the objects of the loaded
  // file.
  EXPECT_NE(script->GetIndex().FindDoor(104), nullptr);
  EXPECT_NE(script->FindArea("hut_1"), nullptr);
  game.UnloadLevel();
  EXPECT_EQ(game.GetTutorial(), nullptr);
}
