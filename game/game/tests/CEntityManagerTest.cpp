// The configuration's descriptions and a level's entities on real templates: what a ".dsc" file holds, the
// entities made from it in the static list with their visual entities' flags, finding and removing them,
// and a cut or lying ".dsc" refused without reading past its end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CEntityManager.h"
#include "game/game/tests/GameEntityFixture.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CStaticEntity.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"

namespace {

class GameEntities : public GameCrateTest {
 protected:
  void TearDown() override {
    registry.reset();
    GameCrateTest::TearDown();
  }
  static CFmtEntityDescription Kind(uint32_t id, const char* name) {
    CFmtEntityDescription d;
    d.id = id;
    d.name = name;
    d.templates[0] = 1;
    return d;
  }
  bool LoadDescriptions(const std::vector<uint8_t>& dsc) {
    registry = std::make_unique<Game::CDescriptionRegistry>(*templates);
    CBaseMemoryStreamIn in(dsc.data(), uint32_t(dsc.size()), false, false);
    return registry->Load(in);
  }
  static CMatMatrix43 At(float x) {
    CMatMatrix43 m;
    m.translation = {x, 0, 0};
    return m;
  }

  std::unique_ptr<Game::CDescriptionRegistry> registry;
};

}  // namespace

TEST_F(GameEntities, AFileWithBothCountsZeroMakesNoEntity) {
  ASSERT_TRUE(LoadDescriptions(CFmtEntityFileWriter::WriteDescriptions({})));
  EXPECT_EQ(registry->GetCount(), 0u);
  EXPECT_TRUE(registry->GetNames().empty());
  Visual::CEntityScene scene;
  Game::CEntityManager entities(*registry, scene);
  for (uint32_t id : {0u, 1u, 7u, 0xFFFFFFFFu})
    EXPECT_EQ(entities.CreateEntity(id, At(0), 100 + id, 0, 1), nullptr);
  EXPECT_EQ(entities.GetStaticCount() + entities.GetUpdatedCount(), 0u);
  EXPECT_EQ(scene.GetEntityCount(), 0u);
}

// The later of two records with one id is the one found (the earlier one is freed: the leak check sees it).
TEST_F(GameEntities, ARepeatedIdKeepsTheLaterDescription) {
  ASSERT_TRUE(LoadDescriptions(
      CFmtEntityFileWriter::WriteDescriptions({Kind(7, "first"), Kind(8, "other"), Kind(7, "second")})));
  EXPECT_EQ(registry->GetCount(), 2u);
  ASSERT_NE(registry->FindStatic(7), nullptr);
  EXPECT_EQ(registry->FindStatic(7)->name, "second");
  EXPECT_EQ(registry->GetNames().at(7).name, "second");
  Visual::CEntityScene scene;
  Game::CEntityManager entities(*registry, scene);
  Game::CStaticEntity* e = entities.CreateEntity(7, At(0), 101, 0, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetDescription().name, "second");
}

// A file's description is never changeable: its entity lands in the static list, its visual entity carries
// bit 0x10 and the frame's update leaves it alone. Finding searches only the lists asked for; removing
// marks the visual entity for removal (bit 8) and takes it out of the scene.
TEST_F(GameEntities, StaticEntitiesAreFoundInTheListsAskedForAndRemovedWithTheirVisuals) {
  ASSERT_TRUE(LoadDescriptions(CFmtEntityFileWriter::WriteDescriptions({Kind(7, "crate")})));
  Visual::CEntityScene scene;
  auto entities = std::make_unique<Game::CEntityManager>(*registry, scene);
  Game::CStaticEntity* a = entities->CreateEntity(7, At(0), 101, 5, 1);
  Game::CStaticEntity* b = entities->CreateEntity(7, At(4), 102, 6, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Visual::CStaticEntity* visual = a->GetVisualEntity();
  ASSERT_NE(visual, nullptr);
  EXPECT_EQ(visual->GetId(), 101u);
  EXPECT_TRUE(visual->GetFlags() & Visual::CEntity::kInTrie);
  EXPECT_FALSE(visual->GetFlags() & Visual::CEntity::kRemove);
  EXPECT_EQ(entities->GetStaticCount(), 2u);
  EXPECT_EQ(entities->GetUpdatedCount(), 0u);
  EXPECT_EQ(scene.GetEntityCount(), 2u);
  entities->Update(1.0f);
  EXPECT_EQ(entities->GetStaticCount(), 2u);

  EXPECT_EQ(entities->FindEntity(101, false, false), nullptr);
  EXPECT_EQ(entities->FindEntity(101, true, false), nullptr);
  EXPECT_EQ(entities->FindEntity(101, false, true), a);
  EXPECT_EQ(entities->FindEntity(102, true, true), b);
  EXPECT_EQ(entities->FindEntity(103, true, true), nullptr);

  visual->AddRef();  // kept to look at after the entity lets go
  entities->RemoveEntity(a);
  EXPECT_TRUE(visual->GetFlags() & Visual::CEntity::kRemove);
  EXPECT_EQ(scene.FindStaticEntity(101), nullptr);
  EXPECT_EQ(scene.GetEntityCount(), 1u);
  EXPECT_EQ(entities->GetStaticCount(), 1u);
  EXPECT_EQ(entities->FindEntity(101, true, true), nullptr);
  visual->Release();

  // An entity that already let its visual go leaves the scene alone when it is removed.
  b->ReleaseVisual();
  EXPECT_EQ(b->GetVisualEntity(), nullptr);
  entities->RemoveEntity(b);
  EXPECT_EQ(entities->GetStaticCount(), 0u);
  entities->RemoveEntity(nullptr);
  entities.reset();
}

// Cut after every byte, or with a count or a name length past the end: refused, with only whole records
// kept; nothing is made from a count the bytes cannot hold.
TEST_F(GameEntities, ACutOrLyingDescriptionFileIsRefused) {
  const std::vector<uint8_t> whole =
      CFmtEntityFileWriter::WriteDescriptions({Kind(7, "crate"), Kind(9, "wall")});
  ASSERT_TRUE(LoadDescriptions(whole));
  EXPECT_EQ(registry->GetCount(), 2u);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_FALSE(LoadDescriptions(std::vector<uint8_t>(whole.begin(), whole.begin() + cut))) << cut;
    EXPECT_LE(registry->GetCount(), 1u) << cut;
  }
  // Offsets: the name count at 1, the first name's length at 1 + 4 + 5; the description count after the
  // names and the second header byte, the first description's name length 11 bytes into its record.
  const size_t names = 1 + 4 + 2 * (4 + 1 + 4) + 5 + 4;
  for (size_t at : {size_t(1), size_t(10), names + 1, names + 12}) {
    std::vector<uint8_t> lying = whole;
    for (size_t i = 0; i < 4; ++i) lying[at + i] = 0xFF;
    EXPECT_FALSE(LoadDescriptions(lying)) << at;
    EXPECT_LE(registry->GetCount(), 1u) << at;
  }
}

// The readable list the sample's ".dsc" is written from: ids, names and the five template ids (-1 none)
// reach the registry; a line that does not read says which one it is.
TEST_F(GameEntities, TheReadableListBecomesTheDescriptionFile) {
  std::vector<CFmtEntityDescription> list;
  std::string error;
  ASSERT_TRUE(CFmtEntityFileWriter::ParseDescriptions(
      "# kinds\ndescription 7 crate 1 -1 -1 -1 -1\n\ndescription 9 sparks -1 -1 -1 -1 -1  # effect alone\n",
      list, error))
      << error;
  ASSERT_TRUE(LoadDescriptions(CFmtEntityFileWriter::WriteDescriptions(list)));
  EXPECT_EQ(registry->GetCount(), 2u);
  ASSERT_NE(registry->FindStatic(9), nullptr);
  EXPECT_EQ(registry->FindStatic(9)->name, "sparks");
  EXPECT_EQ(registry->GetNames().at(7).name, "crate");
  Visual::CEntityScene scene;
  Game::CEntityManager entities(*registry, scene);
  ASSERT_NE(entities.CreateEntity(7, At(0), 101, 0, 1), nullptr);
  ResolveAndLoad();
  ASSERT_NE(scene.FindStaticEntity(101), nullptr);
  EXPECT_NE(scene.FindStaticEntity(101)->GetResource(), nullptr);
  for (const char* bad : {"description 7 crate 1 -1 -1 -1\n", "kind 7 crate 1 -1 -1 -1 -1\n",
                          "description x crate 1 -1 -1 -1 -1\n"}) {
    list.clear();
    error.clear();
    EXPECT_FALSE(CFmtEntityFileWriter::ParseDescriptions(std::string("# first\n") + bad, list, error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}
