// What the action modes do once a hand slot arms them: the slot's key sets the mouse control's mode, a right
// click on the target through the mouse control queues the order of the mode on the soldier, over the rules'
// level with its physics (a floor the pointer may designate, the soldiers' bodies, a door, a charge's spot).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/display/CCamTarget.h"
#include "engine/display/CDspMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"
#include "game/game/tactical/CPlayerTargetContext.h"
#include "game/game/tactical/EMouseAction.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tests/ItemsScene.h"

namespace {

using namespace CombatHUDTesting;

class CombatHUDModesTest : public ::testing::Test, public CCombatHUDLevel {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, 1280, 720},
                                                            &cursor, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    hud = &desktop->GetCombatHUD();
    hud->SetSources(Sources());
    // The floor, and the eye above the squad looking down onto it.
    scene.Wall(CMatVector3(100, -1, 50), CMatVector3(100, 1, 50),
               Game::BK::CPlayerTargetContext::kDesignatedSurface);
    view.SetEyeTarget(CMatVector3(100, 150, -60), CMatVector3(100, 0, 50));
    mouse.SetInput(&device);
    for (auto& c : controls) shown[c->GetPlayer().GetId()] = true;
    finder = [this](int32_t id) -> Logic::BK::CPlayerControl* {
      for (auto& c : controls)
        if (c->GetPlayer().GetId() == id) return c.get();
      return nullptr;
    };
  }
  void TearDown() override {
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }
  // A frame of the mouse control with the pointer over the world point.
  void Frame(const CMatVector3& at) {
    float x = 0, y = 0;
    mouse.GetProjection().ScreenPoint(view, at, x, y);
    device.m_cursorX = int32_t(x);
    device.m_cursorY = int32_t(y);
    mouse.UpdateLevel(shown, 1.0f / 60.0f, &view, scene.level.get(), finder, true, true);
  }
  void RightClick(const CMatVector3& at) {
    device.m_buttons[1] = 1;
    Frame(at);
    device.m_buttons[1] = -1;
    Frame(at);
    device.m_buttons[1] = 0;
  }
  // A hinged door of the level the player's side knows of, with its body where the pointer finds items.
  int32_t Door(const CMatVector3& centre) {
    doorMarker = LogicTest::ItemsMarker(77, centre - CMatVector3(0, 10, 0), CMatVector3(5, 10, 1));
    Logic::BK::CCombatItemDoor* door = Logic::BK::CCombatItemDoor::Create(
        *scene.level, Logic::BK::DOOR_HINGED, doorMarker.get(), 3, false, 30, 610);
    if (door == nullptr) return -1;
    if (!door->IsSpawned()) door->Spawn();
    CPskActorLayout* layout = scene.physics->CreateActorLayout("door", true, false, 6);
    layout->AddBox(scene.Surface(0), CMatVector3(5, 10, 1), CMatMatrix43());
    CPskActor* body = scene.physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), centre));
    layout->Release();
    body->m_userId = door->GetId();
    Logic::BK::CKnowledgeItem record;
    record.itemId = door->GetId();
    record.kind = Logic::BK::ITEMKIND_DOOR;
    scene.level->GetHumanKnowledge().UpdateItem(record);
    return door->GetId();
  }

  // A spot of the level where a charge may be planted, known to the player's side, with its body.
  int32_t ChargeSpot(const CMatVector3& centre) {
    spotMarker = LogicTest::ItemsMarker(31, centre - CMatVector3(5, 5, 1), CMatVector3(5, 10, 1));
    Logic::BK::CCombatItemExplosivesSpot* spot =
        Logic::BK::CCombatItemExplosivesSpot::Create(*scene.level, centre, 1, spotMarker.get());
    if (spot == nullptr) return -1;
    if (!spot->IsSpawned()) spot->Spawn();
    CPskActorLayout* layout = scene.physics->CreateActorLayout("spot", true, false, 6);
    layout->AddBox(scene.Surface(0), CMatVector3(5, 5, 1), CMatMatrix43());
    CPskActor* body = scene.physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), centre));
    layout->Release();
    body->m_userId = spot->GetId();
    Logic::BK::CKnowledgeItem record;
    record.itemId = spot->GetId();
    record.kind = Logic::BK::ITEMKIND_EXPLOSIVES_SPOT;
    scene.level->GetHumanKnowledge().UpdateItem(record);
    return spot->GetId();
  }

  SampleArchivesTesting::CSampleArchives archives;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  Client::Interface::CCombatHUD* hud = nullptr;
  CScriptedInput device;
  CCamTarget view;
  Game::BK::CShownSoldiers shown;
  Game::BK::CPlayerControlMouse::ControlFinder finder;
  std::unique_ptr<Logic::CObject> doorMarker, spotMarker;
};

TEST_F(CombatHUDModesTest, EachArmedItemsClickQueuesItsOrder) {
  const int32_t door = Door(CMatVector3(60, 10, 70));
  ASSERT_GE(door, 0);
  const int32_t spot = ChargeSpot(CMatVector3(110, 5, 70));
  ASSERT_GE(spot, 0);
  struct Case {
    const char* what;
    int16_t item;
    int32_t mode;
    CMatVector3 target;
    int32_t type;
    int32_t first;  // -1: not checked
  } cases[] = {
      {"grenade on the ground", kGrenade + 2, Game::BK::Throw1, CMatVector3(90, 0, 70),
       Logic::BK::CMD_THROW_GRENADE, -1},
      {"mine on the ground", kMine, Game::BK::PlantMine, CMatVector3(80, 0, 60), Logic::BK::CMD_PLANT_MINE,
       -1},
      {"medical kit on a squad mate", kBandage, Game::BK::Heal, CMatVector3(80, 10, 40), Logic::BK::CMD_HEAL,
       2},
      {"charge on its spot", kCharge, Game::BK::PlantExplosives1, CMatVector3(110, 5, 69),
       Logic::BK::CMD_PLANT_EXPLOSIVES, -1},
      {"lock pick on the door", kLockPick, Game::BK::UnlockDoor1, CMatVector3(60, 10, 69),
       Logic::BK::CMD_HANDLE_DOOR, -1},
  };
  mouse.SelectPlayer(0, false, false);
  CUIControls none(nullptr);
  hud->Update(none, 0.0f);  // the quickbars take their soldiers
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Control(0).GetQueue().clear();
    Equip(0, Logic::BK::SLOT_ITEM, c.item);
    // The item slot's key arms it.
    ASSERT_TRUE(hud->OnCommand(false, 133, 0));
    EXPECT_EQ(mouse.GetActionMode(), c.mode);
    Frame(c.target);
    RightClick(c.target);
    ASSERT_EQ(Control(0).GetQueue().size(), 1u);
    EXPECT_EQ(Control(0).GetQueue().front().type, c.type);
    if (c.first >= 0) EXPECT_EQ(Control(0).GetQueue().front().first, c.first);
    // The order given, the mode is over.
    EXPECT_EQ(mouse.GetActionMode(), 0);
    hud->OnCommand(false, 133, 0);  // let the slot go for the next item
  }
}

}  // namespace
