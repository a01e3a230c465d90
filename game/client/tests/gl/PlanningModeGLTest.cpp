// Planning mode's pictures on the GL face at 1280 x 800, over the harbour's picture and a small rules level
// seen from above: two soldiers' orders (a stance, a move, an attack) in their stacks over the ground, each
// icon cell told apart by the colour of the number drawn in it, the command lines' rows, and the tint of a
// linked column.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CPlayerCommandLines.h"
#include "game/client/interface/combat/CPlayerCommandPreviews.h"
#include "game/client/interface/combat/CPlayerCommandStack.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "game/game/tactical/CPlayerPathPreview.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CPathPreviewPoints.h"
#include "game/logic/tactical/CPlayer.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;
using namespace ProgramRun::Templates;
// Inside an icon, a texel of the top bar of the digit "2" its cell shows (the stance cells), and of the
// stem of the "1" of "19" (the attack's cell).
constexpr int kDigitX = 15, kDigitY = 10, kOneX = 9;
// The plate around the digit.
constexpr int kPlateX = 4, kPlateY = 26;

class PlanningModeGL : public ::testing::Test, public CombatHUDTesting::CCombatHUDLevel {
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
    // The floor from straight above: x 0..200 across the screen, z 0..100 down it.
    Client::Interface::CViewSnapshot view;
    view.viewProjection.m[0][0] = 0.01f;
    view.viewProjection.m[3][0] = -1.0f;
    view.viewProjection.m[1][1] = 0.0f;
    view.viewProjection.m[2][1] = -0.02f;
    view.viewProjection.m[3][1] = 1.0f;
    desktop->SetViewSnapshot(view);
    device.m_cursorX = 1100;
    device.m_cursorY = 200;
    mouse.SetPauseSource([] { return true; });
    mouse.SelectPlayer(0, false, false);
    for (int n = 0; n < 4; ++n) {
      Equip(n, Logic::BK::SLOT_AMMUNITION, LogicTest::kCharRounds, 30);
      Control(n).SetPlanning(true);
    }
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
  uint32_t TextColour(int32_t id) {
    return Client::Interface::CUITemplatesLookup::GetTextColor(id, *desktop->GetTemplates()).first;
  }
  // The digit's colour of a cell as the sample draws it, times a tint (which the interface counts 0x80 as
  // one).
  static void ExpectDigit(uint32_t pixel, const int cell[3], uint32_t tint) {
    const int shifts[3] = {16, 8, 0};
    for (int c = 0; c < 3; ++c) {
      const int expected = std::min(255, 2 * cell[c] * int((tint >> shifts[c]) & 0xFF) / 255);
      EXPECT_NEAR(int((pixel >> shifts[c]) & 0xFF), expected, 12) << "channel " << c;
    }
  }

  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  CScriptedInput device;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  Client::Interface::CCombatHUD* hud = nullptr;
};

TEST_F(PlanningModeGL, TheOrdersStandInTheirStacksAndRowsInTheirCellsColours) {
  // Soldier 1 (selected) at x 60: crouch, move to (60, 60), fire at soldier 4. Soldier 2 at x 80: lie down,
  // move to (80, 60).
  Control(0).QueueTakeStance(1);
  Control(0).QueueGoto(CMatVector3(60, 0, 60));
  Control(0).QueueAttackPlayer(4, 1);
  Control(1).QueueTakeStance(0);
  Control(1).QueueGoto(CMatVector3(80, 0, 60));
  Frame();
  Frame();
  const std::vector<uint32_t> pixels = Picture();
  const uint32_t current = TextColour(16);
  // The sample's number colours of the cells used: crouch (4, 0) and fire (1, 5).
  const int crouch[3] = {255, 127, 239}, fire[3] = {255, 127, 212};
  // The first stack stands on the soldier (screen 384, 320): its icon's top-left 16 left and 32 up.
  ExpectDigit(At(pixels, 368 + kDigitX, 288 + kDigitY), crouch, current);
  // The second one at the move's end (384, 480): the move lowest, the attack above it.
  ExpectDigit(At(pixels, 368 + kOneX, 416 + kDigitY), fire, current);
  // The other soldier's stance, translucent in his colour over the harbour.
  const uint32_t otherDigit = At(pixels, 496 + kDigitX, 288 + kDigitY);
  EXPECT_GT(int(otherDigit & 0xFF), int(otherDigit >> 8 & 0xFF) / 2);  // his colour is blue
  // A plate's texel is dark: the digit stands out from it.
  const uint32_t plate = At(pixels, 368 + kPlateX, 288 + kPlateY);
  EXPECT_LT(int(plate >> 8 & 0xFF), int(At(pixels, 368 + kDigitX, 288 + kDigitY) >> 8 & 0xFF) / 2);
  // The command lines: row 0 from y 584, its first order at x 336 in the selected colour.
  ExpectDigit(At(pixels, 336 + kDigitX, 586 + kDigitY), crouch, current);
  // Four rows of the squad, the fifth empty over the lines' face.
  const uint32_t fifth = At(pixels, 336 + 16, 584 + 36 * 4 + 18);
  EXPECT_LT(int(fifth >> 16 & 0xFF), 0x50);
}

TEST_F(PlanningModeGL, ALinkedColumnWearsItsLinesTint) {
  Control(0).QueueTakeStance(1);
  Control(0).QueueGoto(CMatVector3(60, 0, 60));
  Control(1).QueueTakeStance(0);
  Control(1).QueueGoto(CMatVector3(80, 0, 60));
  links.LinkPair(Soldier(1).GetId(), Control(1).GetQueue()[1].id, Soldier(0).GetId(),
                 Control(0).GetQueue()[1].id);
  Frame();
  const std::vector<uint32_t> pixels = Picture();
  // The bar of the link line, two pixels above the linked order, against the same place of the unlinked one.
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const int y = 584 + 36 * row + 1;
    const uint32_t linked = At(pixels, 336 + 36 + 16, y), plain = At(pixels, 336 + 16, y);
    EXPECT_GT(int(linked >> 16 & 0xFF), int(plain >> 16 & 0xFF) + 40);
    EXPECT_GT(int(linked >> 16 & 0xFF), int(linked & 0xFF));  // amber: more red than blue
  }
}

// The selected soldier's move over the floor's navigation mesh: the path preview the walk made, drawn by the
// world view's overlay pass from straight above one of its markers, shows the highlight colour (text colour
// 16) pulsed at alpha 190; the other soldier's path the normal colour at 100.
TEST_F(PlanningModeGL, ThePathPreviewsShowTheSoldiersColoursAlongTheirPaths) {
  Control(0).QueueGoto(CMatVector3(60, 0, 80));
  Control(1).QueueGoto(CMatVector3(80, 0, 80));
  Frame();
  Client::Interface::CPlayerCommandPreviews& previews = hud->GetCommandStack()->GetPreviews();
  const std::vector<const Game::BK::CPlayerPathPreview*> paths = previews.GetPaths();
  const std::vector<const Logic::BK::CPathPreviewPoints*> records = previews.GetPathRecords();
  ASSERT_EQ(paths.size(), 2u);
  for (size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    ASSERT_GT(records[n]->points.size(), 3u);
    const CMatVector3 marker = records[n]->points[2].position;
    EXPECT_NEAR(marker.x, n == 0 ? 60.0f : 80.0f, 1.0f);  // along the straight walk
    ASSERT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000);
    CMatMatrix43 camera;
    camera.SetLookAt(marker, marker + CMatVector3(0, 20, 0), CMatVector3(0, 0, 1));
    view->SetCamera(camera, 0.5f);
    view->SetPass(Game::BK::CPlayerPreview::kOverlayPass, true);
    const_cast<Game::BK::CPlayerPathPreview*>(paths[n])->Render(*view, nullptr);
    const std::vector<uint32_t> pixels = FinishTestPicture(display, view, kWidth, kHeight);
    view->Release();
    display->EndFrame();
    const uint32_t p = At(pixels, kWidth / 2, kHeight / 2);
    const CMatVector3 colour = n == 0 ? previews.GetHighlightColour() : previews.GetNormalColour();
    const float alpha = (n == 0 ? 190.0f : 100.0f) / 255.0f;
    // The pulse brightens the colour by 0.8 to 1.1: each channel lies in that band times the alpha.
    const int shifts[3] = {16, 8, 0};
    const float channels[3] = {colour.x, colour.y, colour.z};
    for (int c = 0; c < 3; ++c) {
      const float v = float((p >> shifts[c]) & 0xFF) / 255.0f;
      EXPECT_GE(v + 0.02f, std::min(1.0f, channels[c] * 0.8f) * alpha) << std::hex << p << " channel " << c;
      EXPECT_LE(v - 0.02f, std::min(1.0f, channels[c] * 1.1f) * alpha) << std::hex << p << " channel " << c;
    }
  }
}

}  // namespace
