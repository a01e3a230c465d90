// The combat markers over the sample interface: the presentation's soldiers off screen get markers in the
// order of their ids up to 70, faded by their ground distance from the camera's point and cut off at 1500;
// a soldier just inside the grown rectangle gets none.
#include <gtest/gtest.h>

#include <memory>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspMain.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/combat/CCombatMarkerWindow.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"

namespace {

using Client::Interface::CCombatMarkerWindow;

// The markers' area while not planning on a 1280 x 800 screen.
constexpr CUIRect kArea{262, 0, 1232, 800};

class WorldMapViewMarkersTest : public ::testing::Test, public CombatHUDTesting::CCombatHUDLevel {
 protected:
  WorldMapViewMarkersTest() : CCombatHUDLevel(75) {}
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, 1280, 800},
                                                            nullptr, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    // A camera that puts world x straight onto the screen: x = 640 + 0.64 x, the ground on the middle row.
    Client::Interface::CViewSnapshot view;
    view.viewProjection.m[0][0] = 0.001f;
    view.viewProjection.m[1][1] = 0.001f;
    desktop->SetViewSnapshot(view);
    markers = std::make_unique<CCombatMarkerWindow>(desktop.get(), kArea);
  }
  void TearDown() override {
    markers.reset();
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }
  // Shows soldier id (1..75) at world x on the ground, the camera's point at the origin.
  void Place(int32_t id, float x) {
    Game::BK::CPlayer* soldier = presentation.FindParticipant(id);
    ASSERT_NE(soldier, nullptr);
    soldier->OnMove(CMatVector3(x, 0.0f, 0.0f), CMatVector3(), 0.0f, 0.0f, 6);
    soldier->SetShown(true);
  }

  SampleArchivesTesting::CSampleArchives archives;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  std::unique_ptr<CCombatMarkerWindow> markers;
};

TEST_F(WorldMapViewMarkersTest, TheFirstSeventyOffScreenInIdOrderFadedByDistance) {
  ASSERT_EQ(camera.GetViewCamera().target.x, 0.0f);
  // All 75 off the right edge, from 1000 to 1370 units away; ids in their map's order.
  for (int32_t id = 1; id <= 75; ++id) Place(id, 1000.0f + 5.0f * float(id - 1));
  markers->Update(&presentation, &camera, &mouse);
  ASSERT_EQ(markers->GetUsedCount(), 70);
  for (int n = 0; n < 70; ++n) {
    CMatVector3 at;
    ASSERT_TRUE(markers->GetMarkerPosition(n, at));
    EXPECT_FLOAT_EQ(at.x, 1000.0f + 5.0f * float(n)) << n;
    EXPECT_TRUE(markers->GetMarker(n)->IsVisible());
    EXPECT_NEAR(markers->GetMarker(n)->GetAlpha(), 1.0f - at.x / 1500.0f, 1e-5f);
    // On the inner rectangle's right edge, pointing right.
    EXPECT_EQ((markers->GetMarker(n)->GetRect().left + markers->GetMarker(n)->GetRect().right) / 2,
              1232 - 16);
    EXPECT_NEAR(markers->GetMarker(n)->m_angle, 0.0f, 1e-4f);
  }

  // 1499 units: nearly transparent; 1500: none; on screen 1255 (inside the grown rectangle): none; 1256: one.
  const struct {
    float x;
    bool marked;
  } cases[] = {{1499.0f, true},
               {1500.0f, false},
               {(1255.0f - 640.0f) / 0.64f, false},
               {(1256.5f - 640.0f) / 0.64f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    for (int32_t id = 1; id <= 75; ++id) presentation.FindParticipant(id)->SetShown(false);
    Place(7, c.x);
    markers->Update(&presentation, &camera, &mouse);
    EXPECT_EQ(markers->GetUsedCount(), c.marked ? 1 : 0);
    if (c.marked) EXPECT_LT(markers->GetMarker(0)->GetAlpha(), 1.0f - 800.0f / 1500.0f);
    for (int n = markers->GetUsedCount(); n < 70; ++n) EXPECT_FALSE(markers->GetMarker(n)->IsVisible());
  }
}

}  // namespace
