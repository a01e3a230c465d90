// The character sheet's portrait on the GL face: putting a cap on re-dresses the soldier's talking head,
// and the cap is drawn over the head where the bare head showed the background.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/tests/ItemOverlaysWorld.h"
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
