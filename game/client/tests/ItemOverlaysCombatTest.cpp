// The item overlays reached from the combat screen over the sample interface and a small rules level: a
// click on a quickbar's portrait opens that soldier's character sheet, and a container a soldier opens
// comes up in the looting overlay.
#include <gtest/gtest.h>

#include <memory>

#include "engine/display/CDspMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CPlayerQuickbar.h"
#include "game/client/interface/elements/CPortraitImageButton.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerLooting.h"
#include "game/client/interface/inventory/ItemOverlayEvents.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/tactical/CCombatItemContainer.h"

namespace {

class ItemOverlaysCombatTest : public ::testing::Test, public CombatHUDTesting::CCombatHUDLevel {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, 1280, 800},
                                                            &cursor, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    hud = &desktop->GetCombatHUD();
    hud->SetSources(Sources());
  }
  void TearDown() override {
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }
  void Frame() {
    CUIControls input(&device);
    input.Update();
    desktop->Update(input, 1.0f / 60.0f);
    for (int32_t& button : device.m_buttons) button = CCntrlMain::AdvanceCounter(button, button > 0);
  }
  void Click(int x, int y) {
    device.m_cursorX = x;
    device.m_cursorY = y;
    Frame();
    device.m_buttons[0] = 1;
    Frame();
    device.m_buttons[0] = -1;
    Frame();
    device.m_buttons[0] = 0;
  }

  SampleArchivesTesting::CSampleArchives archives;
  CScriptedInput device;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  Client::Interface::CCombatHUD* hud = nullptr;
};

TEST_F(ItemOverlaysCombatTest, AClickOnAPortraitOpensThatSoldiersSheet) {
  Frame();
  Client::Interface::CPlayerQuickbar* bar = hud->GetQuickbar(1);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetPortraitButton(), nullptr);
  const CUIRect r = bar->GetPortraitButton()->GetRect();
  Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayCharacter);
  EXPECT_EQ(desktop->GetCharacterOverlay()->GetCharacter(), &Soldier(1).GetCharacter());
}

TEST_F(ItemOverlaysCombatTest, AContainerASoldierOpensComesUpInTheLootingOverlay) {
  Logic::BK::CCombatItemContainer* box =
      Logic::BK::CCombatItemContainer::Create(*scene.level, CMatVector3(50, 0, 40), nullptr, 1, -1, false, 0);
  ASSERT_NE(box, nullptr);
  Logic::BK::CItemStack knife;
  Logic::BK::InitItemStack(knife, *scene.world.database.FindItemDescription(CombatHUDTesting::kKnife), 1);
  box->GetContainer().SetSlot(0, knife);
  Logic::BK::CCharacterEvent other;
  other.type = 13;
  other.value = box->GetId();
  EXPECT_FALSE(Client::Interface::OpenItemOverlayForEvent(*desktop, *scene.level, Soldier(0), other));
  Logic::BK::CCharacterEvent opened;
  opened.type = 21;
  opened.value = box->GetId();
  ASSERT_TRUE(Client::Interface::OpenItemOverlayForEvent(*desktop, *scene.level, Soldier(0), opened));
  EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayLooting);
  // One overlay at a time.
  EXPECT_FALSE(Client::Interface::OpenItemOverlayForEvent(*desktop, *scene.level, Soldier(1), opened));
  auto& looting =
      *static_cast<Client::Interface::CPlayerLooting*>(desktop->GetOverlayWindow(Client::Interface::kOverlayLooting));
  looting.OnCommand(false, Client::Interface::CPlayerLooting::kTakeAllCommand, 0);
  desktop->CloseOverlay();
  EXPECT_TRUE(box->GetContainer().IsEmpty());
  EXPECT_EQ(Soldier(0).GetCharacter().inventory.CountItem(CombatHUDTesting::kKnife), 1);
}

}  // namespace
