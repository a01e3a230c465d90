// The harbour's placed objects through the game system's level load on the built sample archive,
// headless: every solid box of the level stops the rays of every kind, the open quay stops none, and the
// level's end releases every body. The broken cable's sparks are an effect alone: no mesh, no body.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspMain.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CScnNode.h"
#include "game/client/CNetwork.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CLevel.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/HarbourSample.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CLevel.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CResource.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

namespace {

// Corners of an axis-aligned box in level units. Each component of min must not exceed the one in
// max, because Inside and the ray lengths both rely on that order.
struct Box {
  CMatVector3 min, max;
};

// The solid boxes of harbour.txt and the crane platform.
const Box kBoxes[] = {
    {{40, 0, 120}, {65, 30, 122}},   {{75, 0, 120}, {100, 30, 122}},  {{40, 0, 178}, {100, 30, 180}},
    {{40, 0, 120}, {42, 30, 180}},   {{98, 0, 120}, {100, 30, 180}},  {{160, 0, 120}, {185, 30, 122}},
    {{195, 0, 120}, {220, 30, 122}}, {{160, 0, 178}, {220, 30, 180}}, {{160, 0, 120}, {162, 30, 180}},
    {{218, 0, 120}, {220, 30, 180}}, {{60, 0, 8}, {64, 6, 12}},       {{140, 0, 8}, {144, 6, 12}},
    {{220, 0, 8}, {224, 6, 12}},     {{110, 0, 92}, {118, 8, 100}},   {{122, 0, 92}, {128, 6, 98}},
    {{130, 0, 99}, {160, 30, 101}},  {{250, -1, 40}, {290, 40, 80}},
};

// The broken cable's sparks over the crane platform.
constexpr uint32_t kSparksId = 1018;

// Faces count as inside, with a slack of 0.01, since a ray's hit lies on the surface and rounding
// may put it just outside: for a face at x 40, a hit at 39.995 still passes.
bool Inside(const CMatVector3& p, const Box& b) {
  const float e = 0.01f;
  return p.x >= b.min.x - e && p.x <= b.max.x + e && p.y >= b.min.y - e && p.y <= b.max.y + e &&
         p.z >= b.min.z - e && p.z <= b.max.z + e;
}

// Table slots can be null, so the table's size is no count of bodies; each occupied slot adds 1.
size_t LiveActors(const CPskMainNX& physics) {
  size_t n = 0;
  for (uint32_t i = 0; i < physics.GetActorTableSize(); ++i) n += physics.GetActorEntry(i) != nullptr;
  return n;
}

}  // namespace

TEST(HarbourWalls, TheHarbourEntitiesStopSightAndFireAtTheirBoxes) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  // The block below destroys the game, then the network, while world still stands.
  CPskMainNX* physics = world.physics;
  {
    Client::CNetwork network("bin_win32\\", "", false);
    Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
    ASSERT_TRUE(game.Init(0));
    CBaseProgress progress;
    ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
    ASSERT_NE(game.GetDescriptions(), nullptr);
    // The placeable kinds and the night-only lamp post, which a day load leaves out.
    EXPECT_EQ(game.GetDescriptions()->GetCount(), 9u);
    // Taken after the configuration and before the level, so that bodies already present drop out
    // of both later comparisons.
    const size_t before = LiveActors(*physics);
    ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
    ASSERT_NE(game.GetGameLevel(), nullptr);
    ASSERT_NE(game.GetVisual()->GetLevel(), nullptr);
    Visual::CEntityScene& scene = game.GetVisual()->GetLevel()->GetEntityScene();
    // 17 boxes and the sparks make 18 entities.
    EXPECT_EQ(scene.GetEntityCount(), std::size(kBoxes) + 1);
    EXPECT_TRUE(scene.GetPendingStatic().empty());
    EXPECT_NE(scene.GetTrie(), nullptr);
    int sparks = 0;
    // A failed ASSERT leaves only this call of the lambda, and the walk goes on to the next
    // entity. The counter shows afterwards that the sparks were met exactly once.
    scene.ForEachEntity([&sparks](Visual::CStaticEntity& e) {
      if (e.GetId() == kSparksId) {
        ++sparks;
        EXPECT_EQ(e.GetResource(), nullptr);
        EXPECT_EQ(e.GetPhysic(), nullptr);
        EXPECT_NE(e.GetEffect(), nullptr);
        return;
      }
      ASSERT_NE(e.GetResource(), nullptr);
      EXPECT_EQ(e.GetResource()->CountPartNodes("default"), 1) << e.GetId();
      EXPECT_FALSE(e.GetResource()->GetAllNodes()[0]->GetFlags() & 0x8000) << e.GetId();
      ASSERT_NE(e.GetPhysic(), nullptr);
      EXPECT_EQ(e.GetPhysic()->GetActors().size(), 1u) << e.GetId();
    });
    EXPECT_EQ(sparks, 1);
    // One body per box and one per ground patch.
    ASSERT_NE(game.GetVisual()->GetTerrain().GetWorld(), nullptr);
    // The sparks add nothing here. With 12 patches the level brings 17 + 12 = 29 bodies.
    EXPECT_EQ(LiveActors(*physics),
              before + std::size(kBoxes) + game.GetVisual()->GetTerrain().GetWorld()->GetPatches().size());

    for (int32_t kind = 0; kind < Logic::BK::CRaycast::RAY_KIND_COUNT; ++kind) {
      for (size_t i = 0; i < std::size(kBoxes); ++i) {
        const Box& b = kBoxes[i];
        const CMatVector3 centre = (b.min + b.max) * 0.5f;
        // Two units above the bottom stays within even the lowest boxes, which are 6 high.
        const float y = b.min.y + 2.0f;
        // Each ray starts 5 units before a face and ends 5 beyond the opposite one; the first
        // box's x ray runs from 35 to 70. The crate at x 122 has its ray start at 117, inside the
        // neighbour that ends at 118, so a hit is expected past the box the ray starts in.
        const struct {
          CMatVector3 from, direction;
          float length;
        } rays[] = {{{b.min.x - 5, y, centre.z}, {1, 0, 0}, b.max.x - b.min.x + 10},
                    {{centre.x, y, b.min.z - 5}, {0, 0, 1}, b.max.z - b.min.z + 10}};
        for (const auto& r : rays) {
          const CPskRaycastHit hit = Logic::BK::CRaycast::TypedRaycast(
              kind, -1, Logic::BK::CRaycast::kSenderNone, r.from, r.direction, r.length);
          // Must stop here on a miss, as the position below means something only with a hit.
          ASSERT_TRUE(hit.m_hit) << "kind " << kind << " box " << i;
          // A hit alone could come from another body, so the point is checked against this box.
          EXPECT_TRUE(Inside(hit.m_position, b))
              << "kind " << kind << " box " << i << " at " << hit.m_position.x << " " << hit.m_position.z;
        }
      }
      // Along the open quay between the bollards and the crates.
      const CPskRaycastHit open = Logic::BK::CRaycast::TypedRaycast(
          kind, -1, Logic::BK::CRaycast::kSenderNone, {-10, 2, 50}, {1, 0, 0}, 240);
      // The ray runs from x -10 to 230 at z 50, between bollards ending at z 12 and crates
      // starting at z 92. It stops 20 short of the crane platform at x 250, which does span z 50,
      // so a longer ray would hit it.
      EXPECT_FALSE(open.m_hit) << kind;
    }
    game.Update(0.016f, 1000.0f, 1, 0);
    game.UnloadLevel();
    EXPECT_EQ(game.GetGameLevel(), nullptr);
    EXPECT_EQ(game.GetVisual()->GetLevel(), nullptr);
    // The game is still alive here, so the unload itself must have released the bodies of boxes
    // and patches alike.
    EXPECT_EQ(LiveActors(*physics), before);
  }
}
