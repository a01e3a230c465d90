// The broken cable's sparks through the game system's level load on the built sample archive, on the
// recording device: the visual system hands template sets their effect maker, so the sparks entity gets
// its effect, whose file comes out of the data archive, and the game's frame collects and draws its element.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectElementRenderNode.h"
#include "engine/scene/CEftMesh.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"
#include "game/client/CNetwork.h"
#include "game/game/CWorldView.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CLevel.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/bk/CSystem.h"
#include "glowcraft/fake/GcxFake.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace {

constexpr uint32_t kSparksEntity = 1018;
// A bolt of 3 triangles, so that its draw stands out among the level's.
constexpr uint32_t kBoltTriangles = 3;

size_t HarbourSparkDraws() {
  return size_t(
      std::count_if(D3D9Rec::CurrentLog()->draws.begin(), D3D9Rec::CurrentLog()->draws.end(),
                    [](const D3D9Rec::DrawRecord& d) { return d.primitiveCount == kBoltTriangles; }));
}

}  // namespace

TEST(HarbourSparks, TheCablesSparksLoadFromTheArchiveAndDrawInTheGamesFrame) {
  GcxFake::Reset();
  GcxFake::ElementScript bolt;
  bolt.kind = GcxFake::Kind::kLightning;
  bolt.primitiveCount = int32_t(kBoltTriangles);
  bolt.vertices = {-1, -1, 0, 1, -1, 1, 0, 1, 0, 2, 0, 1, 1, 1, 0, 1, 1, -1, 0, 1};
  bolt.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4};
  GcxFake::CurrentScript().elements = {bolt};
  {
    HarbourSampleWorld world;
    ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
    const std::string file = "bin_win32\\effects\\sparks.eff";
    // The effect file is an archive entry, not a loose file.
    ASSERT_TRUE(CFsFileSystem::Instance().FileExists(file));
    EXPECT_FALSE(CFsFileSystem::Instance().FileExists(file, true));
    const uint64_t fileBytes = CFsFileInput(file, 0).GetWindowSize();
    ASSERT_GT(fileBytes, 0u);

    Client::CNetwork network("bin_win32\\", "", false);
    Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
    ASSERT_TRUE(game.Init(0));
    CBaseProgress progress;
    ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
    ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
    const auto loaded = std::find(GcxFake::Log().begin(), GcxFake::Log().end(),
                                  "LoadFile effects\\sparks.eff -> " + std::to_string(fileBytes));
    EXPECT_NE(loaded, GcxFake::Log().end()) << "the sparks' file read whole from the archive";

    Visual::CStaticEntity* sparks = nullptr;
    game.GetVisual()->GetLevel()->GetEntityScene().ForEachEntity([&](Visual::CStaticEntity& e) {
      if (e.GetId() == kSparksEntity) sparks = &e;
    });
    ASSERT_NE(sparks, nullptr);
    EXPECT_TRUE(sparks->GetFlags() & Visual::CEntity::kReady);
    auto* effect = dynamic_cast<Visual::CEffect*>(sparks->GetEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsPlaying());
    // One effect node in "default", placed at the entity, with the bolt's element node.
    ASSERT_EQ(effect->GetPartNodes().size(), 1u);
    const std::vector<CScnEffectNode*>& nodes = effect->GetPartNodes().begin()->second;
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->GetTransform().translation, CMatVector3(270, 40, 60));
    ASSERT_NE(nodes[0]->GetEffect(), nullptr);
    ASSERT_EQ(nodes[0]->GetEffect()->GetElementNodes().size(), 1u);
    auto* element = dynamic_cast<CEftEffectElementRenderNode*>(nodes[0]->GetEffect()->GetElementNodes()[0]);
    ASSERT_NE(element, nullptr);
    // The stand-in library leaves its elements where they are: put the bolt and the effect's box where the
    // library would, above the platform's deck.
    auto* played = static_cast<GcxFake::Effect*>(nodes[0]->GetEffect()->GetEffect());
    const float box[6] = {265, 40, 55, 275, 50, 65};
    std::copy(box, box + 6, played->box);
    auto* boltElement = dynamic_cast<GcxFake::RenderElement*>(played->elements.at(0).get());
    ASSERT_NE(boltElement, nullptr);
    const float at[3] = {270, 45, 60};
    std::copy(at, at + 3, boltElement->state.position);
    std::copy(box, box + 6, boltElement->state.box);
    nodes[0]->SetTransform(nodes[0]->GetTransform(), true);
    sparks->RecomputeBounds();
    // Moved, so that the scene's tree places it anew at the next update.
    sparks->SetFlag(Visual::CEntity::kMoved, true);
    // The entity's box is the library's, placed once.
    EXPECT_EQ(sparks->GetWorldBounds(), CMatBox(CMatVector3(265, 40, 55), CMatVector3(275, 50, 65)));

    // Frames as the client's loop runs them, the game's camera (looking down towards +z) above the quay in
    // front of the platform's deck: the update finds what the main view of the frame before sees.
    Game::CWorldView* view = game.GetWorldView();
    ASSERT_NE(view, nullptr);
    auto frame = [&](const CMatVector3& eye, uint32_t number) {
      game.SetCameraPosition(eye);
      for (uint32_t i = 0; i < 2; ++i) {
        game.Update(0.016f, 1000.0f, 2 * number + i, 0);
        D3D9Rec::CurrentLog()->Clear();
        ASSERT_TRUE(CDspMain::Get()->BeginFrame());
        game.Render(nullptr, 2 * number + i);
        CDspMain::Get()->EndFrame();
      }
    };
    auto listed = [&]() {
      bool found = false;
      for (int i = 0; i < 5; ++i)
        for (const CScnRenderItem& item : view->GetMainList().GetList(i))
          found |= item.mesh == static_cast<CDspMesh*>(element->GetMesh());
      return found;
    };
    frame({270, 100, 0}, 1);
    ASSERT_NE(element->GetMesh(), nullptr);
    EXPECT_TRUE(sparks->GetFlags() & Visual::CEntity::kVisible);
    EXPECT_TRUE(listed()) << "the bolt reaches the main render list";
    EXPECT_EQ(HarbourSparkDraws(), 1u);
    // Past the platform, with the deck behind it, the frame neither lists nor draws it.
    frame({270, 100, 120}, 2);
    EXPECT_FALSE(listed());
    EXPECT_EQ(HarbourSparkDraws(), 0u);
    game.UnloadLevel();
  }
  GcxFake::Reset();
}
