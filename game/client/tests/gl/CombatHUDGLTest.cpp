// The combat screen's pictures on the GL face at 1280 x 800, over the sample interface and a small rules
// level: the screen over the harbour's picture, a quickbar's health bar at health 150, 40 and 0 (the dead
// cover), and the disabled look of a fire-mode button the weapon has no use for.
#include <gtest/gtest.h>

#include <memory>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CPlayer.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;
using namespace ProgramRun::Templates;

class CombatHUDGL : public ::testing::Test, public CombatHUDTesting::CCombatHUDLevel {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    desktop = std::make_unique<Client::Interface::CDesktop>(
        "", nullptr, "bin_win32\\", Client::Interface::CDesktopRect{0, 0, kWidth, kHeight}, &cursor, nullptr,
        nullptr);
    desktop->CreateScreens(nullptr);
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    hud = &desktop->GetCombatHUD();
    hud->SetSources(Sources());
    device.m_cursorX = kWidth / 2;
    device.m_cursorY = kHeight / 2;
  }
  void TearDown() override {
    desktop.reset();
    if (display) StopDisplayOnGLFace();
    archives.Unmount();
  }
  void Frame() {
    CUIControls input(&device);
    input.Update();
    hud->Update(input, 1.0f / 60.0f);
  }
  // The screen over the harbour's picture; its pixels.
  std::vector<uint32_t> Picture() {
    CDspView* view = InterfacePixels::BeginInterfacePicture(display);
    CUIDisplay& ui = desktop->GetDisplay();
    ui.BeginFrame();
    InterfacePixels::DrawBackdrop(ui, *desktop->GetTemplates(), kHarbourPicture, kWidth, kHeight);
    hud->Render(ui, 0);
    return InterfacePixels::FinishInterfacePicture(ui, display, view, kWidth, kHeight);
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return InterfacePixels::At(pixels, kWidth, x, y);
  }
  static int Red(uint32_t rgb) { return int(rgb >> 16 & 0xFF); }
  static int Green(uint32_t rgb) { return int(rgb >> 8 & 0xFF); }
  static int Blue(uint32_t rgb) { return int(rgb & 0xFF); }

  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  CScriptedInput device;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  Client::Interface::CCombatHUD* hud = nullptr;
};

// The first quickbar's health bar: 54 pixels from y 66 up, its fill between x 89 and 97.
constexpr int kBarX = 93, kBarBottom = 119;

TEST_F(CombatHUDGL, TheScreenOverTheHarbourShowsTheSquadAndTheActionButtons) {
  mouse.SelectPlayer(0, false, false);
  Soldier(0).GetCharacter().health = 150.0f;
  Soldier(0).SetStance(Logic::BK::STANCE_UPRIGHT);
  Frame();
  const std::vector<uint32_t> pixels = Picture();
  // The left column's panel is dark over the picture, and so is the right strip.
  const int picture = Red(At(pixels, 640, 300));
  EXPECT_GT(picture, 0x80);
  EXPECT_LT(Red(At(pixels, 40, 590)), picture / 2);
  EXPECT_LT(Red(At(pixels, 1240, 700)), picture / 2);
  // Health 150 fills the bar to its top in the health colour.
  for (int y : {kBarBottom, kBarBottom - 27, kBarBottom - 52}) {
    SCOPED_TRACE(y);
    const uint32_t p = At(pixels, kBarX, y);
    EXPECT_GT(Red(p), 0xC0);
    EXPECT_LT(Green(p), 0xB0);
  }
  // Four quickbars, the fifth slot empty: the fourth soldier's bar (health 40) against the panel's face.
  EXPECT_GT(Red(At(pixels, kBarX, kBarBottom + 86 * 3 - 5)), 0xC0);
  EXPECT_LT(Red(At(pixels, kBarX, kBarBottom + 86 * 4 - 5)), 0x50);
  // The chosen stance button (standing) wears its amber frame.
  const uint32_t frame = At(pixels, 1237, 441);
  EXPECT_GT(Red(frame), 0xC0);
  EXPECT_GT(Green(frame), 0x90);
  EXPECT_LT(Blue(frame), Green(frame));
}

TEST_F(CombatHUDGL, TheHealthBarFallsWithHealthAndTheDeadAreCovered) {
  mouse.SelectPlayer(0, false, false);
  Soldier(0).GetCharacter().health = 40.0f;  // 21 of 54 pixels; the strength of 50 marks 27
  Frame();
  std::vector<uint32_t> pixels = Picture();
  const uint32_t full = At(pixels, kBarX, kBarBottom - 5), dark = At(pixels, kBarX, kBarBottom - 24),
                 empty = At(pixels, kBarX, kBarBottom - 40);
  EXPECT_GT(Red(full), 0xC0);
  EXPECT_LT(Green(dark), Green(full) * 3 / 4);  // the darker bar up to the strength
  EXPECT_GT(Red(dark), Green(dark));
  EXPECT_LT(Red(empty), 0x50);
  // Dead: the bar empties, the rest of it and the face go dim.
  Soldier(0).GetCharacter().health = 0.0f;
  Soldier(0).GetCharacter().flags |= Logic::BK::CHARFLAG_DEAD;
  Frame();
  pixels = Picture();
  const uint32_t gone = At(pixels, kBarX, kBarBottom - 5);
  EXPECT_LT(Red(gone), Red(full) / 2);
  // The portrait under its grey cover.
  const uint32_t cover = At(pixels, 44, 80);
  EXPECT_NEAR(Red(cover), 0x80, 0x18);
  EXPECT_NEAR(Green(cover), Red(cover), 8);
  EXPECT_NEAR(Blue(cover), Red(cover), 8);
}

TEST_F(CombatHUDGL, AFireModeTheWeaponLacksIsDrawnDimmed) {
  mouse.SelectPlayer(0, false, false);
  Frame();  // a rifle without bursts: single shots chosen, bursts disabled
  const std::vector<uint32_t> pixels = Picture();
  const uint32_t single = At(pixels, 1256, 328), burst = At(pixels, 1257, 372);
  EXPECT_GT(Red(single), 0xF0);
  EXPECT_GT(Green(single), 0xC0);
  EXPECT_LT(Red(burst), 0xC0);
  EXPECT_LT(Green(burst), Green(single) * 3 / 4);
}

}  // namespace
