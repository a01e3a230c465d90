// The soldiers' portraits on the GL face: putting a cap on re-dresses the character sheet's talking head,
// and the cap is drawn over the head where the bare head showed the background; the militia and trade
// overlays draw the mercenary's head in their panel's portrait place.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/interface/inventory/CInventoryPanel.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerMilitia.h"
#include "game/client/interface/inventory/CPlayerTrade.h"
#include "game/client/tests/ItemAccessSample.h"
#include "game/client/tests/ItemOverlaysWorld.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/game/tactical/CCharacterResources.h"

namespace {

constexpr int kSize = 168;

std::string SheetSampleBodies() {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/configs/playerbodies.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The render target's pixels as 0xAARRGGBB, row by row from the top.
std::vector<uint32_t> ReadPortrait(CDspTexture* target) {
  std::vector<uint32_t> pixels;
  CDspTextures* textures = CDspTextures::Get();
  int copy = -1;
  if (target == nullptr || !textures->Create(0, kSize, kSize, 0x04, &copy, 0, 1)) return pixels;
  if (textures->Copy(target->GetHandle(), copy, 0, 0, 0)) {
    CDspTextureLock lock;
    if (textures->Lock(copy, &lock, true)) {
      pixels.resize(size_t(kSize) * kSize);
      for (int y = 0; y < kSize; ++y)
        std::memcpy(&pixels[size_t(y) * kSize], lock.bits + size_t(y) * lock.pitch, kSize * 4);
      textures->Unlock(copy);
    }
  }
  textures->Release(copy);
  return pixels;
}

// The first covered row from the top in the column; -1 for none.
int CoveredFrom(const std::vector<uint32_t>& pixels, int column) {
  for (int y = 0; y < kSize; ++y)
    if ((pixels[size_t(y) * kSize + size_t(column)] >> 24) != 0) return y;
  return -1;
}

class ItemOverlaysPortraitGL : public ::testing::Test, public ItemOverlaysTesting::CItemOverlaysWorld {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kSize, kSize);
    ASSERT_NE(display, nullptr);
    pak = std::make_unique<CFsPak>(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
    ASSERT_TRUE(pak->HasSource()) << "the sample archive is built with the tests";
    ASSERT_TRUE(CFsFileSystem::Instance().MountPak(pak.get()));
    Game::BK::CCharacterResources::CLoaders loaders;
    loaders.text = [](const std::string&) { return SheetSampleBodies(); };
    loaders.ragdoll = [](const std::string&, const std::string&) {
      return std::unique_ptr<Game::BK::CRagdollResource>();
    };
    resources = std::make_unique<Game::BK::CCharacterResources>("bin_win32\\", nullptr, nullptr, loaders);
  }
  void TearDown() override {
    sheet.reset();
    resources.reset();
    if (pak) CFsFileSystem::Instance().UnmountPak(pak.get());
    if (display) StopDisplayOnGLFace();
  }
  std::vector<uint32_t> Portrait() {
    EXPECT_TRUE(display->BeginFrame());
    sheet->RenderOffscreen(0.0f);
    display->EndFrame();
    return ReadPortrait(sheet->GetPortrait() ? sheet->GetPortrait()->GetTexture() : nullptr);
  }

  CDspMainDX9* display = nullptr;
  std::unique_ptr<CFsPak> pak;
  std::unique_ptr<Game::BK::CCharacterResources> resources;
  std::unique_ptr<Client::Interface::CPlayerCharacter> sheet;
};

TEST_F(ItemOverlaysPortraitGL, ACapPutOnIsDrawnOverTheHead) {
  ASSERT_NE(ansel, nullptr);
  Clear(ansel->inventory);
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 3) = Stack(ItemOverlaysTesting::kOverlayCap);
  sheet = std::make_unique<Client::Interface::CPlayerCharacter>(nullptr, CUIRect{0, 0, 1280, 720}, nullptr);
  Client::Interface::SCharacterSheetSources sources;
  sources.world = world.get();
  sources.resources = resources.get();
  sheet->SetSources(sources);
  sheet->Show(ansel, {});
  ASSERT_NE(sheet->GetPortrait(), nullptr);
  EXPECT_EQ(sheet->GetPortrait()->GetCapModel(), nullptr);
  const std::vector<uint32_t> bare = Portrait();
  ASSERT_EQ(bare.size(), size_t(kSize) * kSize);

  sheet->Click(Logic::BK::CWorldCharacterInventory::kSlotCount +
               3);  // the cap from the backpack onto the head
  ASSERT_EQ(ansel->inventory.GetSlotStack(Logic::BK::SLOT_CAP, 0).id, ItemOverlaysTesting::kOverlayCap);
  EXPECT_NE(sheet->GetPortrait()->GetCapModel(), nullptr);
  const std::vector<uint32_t> dressed = Portrait();
  ASSERT_EQ(dressed.size(), bare.size());
  // Down the middle of the head the cap starts higher than the bare head did, and over the head's top
  // the picture changed.
  const int middle = kSize / 2;
  const int head = CoveredFrom(bare, middle), cap = CoveredFrom(dressed, middle);
  ASSERT_GE(head, 0);
  ASSERT_GE(cap, 0);
  EXPECT_LT(cap, head);
  int changed = 0;
  for (int y = 0; y < head + 6 && y < kSize; ++y)
    for (int x = middle - 20; x < middle + 20; ++x)
      changed += bare[size_t(y) * kSize + size_t(x)] != dressed[size_t(y) * kSize + size_t(x)];
  EXPECT_GT(changed, 40);
}

}  // namespace

namespace {

constexpr int kWidth = 1280, kHeight = 800;

// The militia and trade overlays over the game system, whose soldiers' resources dress the mercenary's
// talking head on the overlay's panel as the looting overlay's does.
class ItemOverlaysPanelPortraitGL : public ::testing::Test, public ItemOverlaysTesting::CItemOverlaysWorld {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    rules = std::make_unique<ItemAccessTesting::CSampleRules>(false);
    ASSERT_TRUE(rules->Ready());
    ASSERT_NE(rules->Game().GetCharacterResources(), nullptr);
    desktop = std::make_unique<Client::Interface::CDesktop>(
        "", &rules->Game(), "bin_win32\\", Client::Interface::CDesktopRect{0, 0, kWidth, kHeight}, nullptr,
        nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    ASSERT_NE(ansel, nullptr);
  }
  void TearDown() override {
    desktop.reset();
    rules.reset();
    if (display) StopDisplayOnGLFace();
    archives.Unmount();
  }
  // Frames of the desktop as the program runs them: the portraits drawn off screen, then the interface.
  void Frames(int count, bool offscreen) {
    for (int frame = 0; frame < count; ++frame) {
      if (offscreen) {
        EXPECT_TRUE(display->BeginFrame());
        desktop->RenderOffscreen();
        display->EndFrame();
      }
      CUIControls input(&device);
      input.Update();
      desktop->Update(input, 1.0f / 60.0f);
    }
  }
  std::vector<uint32_t> Picture() {
    return InterfacePixels::DesktopPicture(display, *desktop, kWidth, kHeight);
  }
  // The panel's portrait place shows the talking head: once the overlay has faded in, drawing the head
  // changes a good part of the place and nothing around it, and the head's texture is the place's image.
  void ExpectPortraitDrawn(Client::Interface::CInventoryPanel& panel, int overlay) {
    Frames(40, false);
    const std::vector<uint32_t> bare = Picture();
    ASSERT_FALSE(bare.empty());
    Frames(40, true);
    const std::vector<uint32_t> drawn = Picture();
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(desktop->GetOverlayNumber(), overlay);
    ASSERT_NE(panel.GetPortrait(), nullptr);
    const CUIWindowElement* face =
        panel.GetElements().GetWindow(Client::Interface::CInventoryPanel::kPortrait);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->m_image, panel.GetPortrait()->GetTexture());
    const CUIRect r = face->GetRect();
    ASSERT_GT(r.right - r.left, 50);
    int changed = 0, outside = 0;
    for (int y = r.top - 4; y < r.bottom + 4; ++y)
      for (int x = r.left - 4; x < r.right + 4; ++x) {
        const bool differs =
            InterfacePixels::At(bare, kWidth, x, y) != InterfacePixels::At(drawn, kWidth, x, y);
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        (in ? changed : outside) += differs;
      }
    EXPECT_GT(changed, (r.right - r.left) * (r.bottom - r.top) / 10) << "the head is drawn in its place";
    EXPECT_EQ(outside, 0) << "and nothing of it around the place";
  }

  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  CScriptedInput device;
  std::unique_ptr<ItemAccessTesting::CSampleRules> rules;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
};

TEST_F(ItemOverlaysPanelPortraitGL, TheMilitiaOverlayShowsTheMercenarysHead) {
  auto& militia = *static_cast<Client::Interface::CPlayerMilitia*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayMilitia));
  Logic::BK::CWorldCharacter& volunteer = *world->CreateGenericCharacter("Militia Volunteer");
  militia.Show({}, ansel, &volunteer, database.get(), nullptr, nullptr);
  desktop->OpenOverlay(Client::Interface::kOverlayMilitia);
  ExpectPortraitDrawn(militia.GetPanel(), Client::Interface::kOverlayMilitia);
  militia.Close();
}

TEST_F(ItemOverlaysPanelPortraitGL, TheTradeOverlayShowsTheMercenarysHead) {
  ASSERT_NE(trader, nullptr);
  auto& trade = *static_cast<Client::Interface::CPlayerTrade*>(
      desktop->GetOverlayWindow(Client::Interface::kOverlayTrade));
  trade.Show(ansel, tamsin, trader, &Finances(), nullptr, nullptr);
  desktop->OpenOverlay(Client::Interface::kOverlayTrade);
  ExpectPortraitDrawn(trade.GetPanel(), Client::Interface::kOverlayTrade);
  trade.Close();
}

}  // namespace
