// The game part of a level file on real templates and the recording display: records become entities,
// their state chunks fill the resources' layer records, the other variant goes, and a file cut anywhere or
// a chunk that lies about its size stops cleanly with what was whole.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/CDspLayerRecordArray.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnStaticMeshNode.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CLevel.h"
#include "game/game/tests/GameEntityFixture.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CResource.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"

namespace {

class GameLevel : public GameCrateTest {
 protected:
  void SetUp() override {
    GameCrateTest::SetUp();
    CFmtEntityDescription crate;
    crate.id = 7;
    crate.name = "crate";
    crate.templates[0] = 1;
    const std::vector<uint8_t> dsc = CFmtEntityFileWriter::WriteDescriptions({crate});
    registry = std::make_unique<Game::CDescriptionRegistry>(*templates);
    CBaseMemoryStreamIn in(dsc.data(), uint32_t(dsc.size()), false, false);
    ASSERT_TRUE(registry->Load(in));
    // Three crates with their states; the third stands only at night.
    for (uint32_t i = 0; i < 3; ++i) {
      CFmtEntityRecord r;
      r.description = 7;
      r.id = 101 + i;
      r.position[0] = float(i) * 4.0f;
      r.variants = i == 2 ? 2 : 3;
      file.records.push_back(r);
      file.states.push_back(EntityKeyChunk(10 * int32_t(i + 1)));
    }
  }
  void TearDown() override {
    registry.reset();
    GameCrateTest::TearDown();
  }
  // The level read from the bytes, its templates loaded and its entities shown, then its states applied.
  std::unique_ptr<Game::CLevel> Read(Visual::CEntityScene& scene, const std::vector<uint8_t>& bytes) {
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    auto level = std::make_unique<Game::CLevel>(*registry, scene, in, 0);
    ResolveAndLoad();
    scene.Update(0.0f, 1, {}, true);
    level->ApplyEntityStates();
    return level;
  }
  std::unique_ptr<Game::CDescriptionRegistry> registry;
  CFmtLevelEntities file;
};

}  // namespace

// A record placed at a non-finite point (a damaged file) is read and makes nothing; like any record that
// makes no entity it has no chunk, so the states after it stay in step.
TEST_F(GameLevel, RecordsBecomeEntitiesWithTheirStatesAndTheOtherVariantGoes) {
  CFmtEntityRecord broken = file.records[0];
  broken.id = 150;
  broken.position[1] = std::numeric_limits<float>::quiet_NaN();
  file.records.insert(file.records.begin() + 1, broken);
  broken.id = 151;
  broken.position[1] = 0.0f;
  broken.rotation[4] = std::numeric_limits<float>::infinity();
  file.records.insert(file.records.begin() + 1, broken);
  Visual::CEntityScene scene;
  const std::unique_ptr<Game::CLevel> level = Read(scene, CFmtEntityFileWriter::WriteLevelEntities(file));
  EXPECT_TRUE(level->IsComplete());
  EXPECT_EQ(level->GetVersion(), 2);
  EXPECT_EQ(scene.GetEntityCount(), 2u);
  EXPECT_EQ(scene.FindStaticEntity(150), nullptr);
  EXPECT_EQ(scene.FindStaticEntity(151), nullptr);
  EXPECT_EQ(EntityKeyA(scene, 101), 10);
  EXPECT_EQ(EntityKeyA(scene, 102), 20);
  EXPECT_EQ(scene.FindStaticEntity(103), nullptr);
  EXPECT_EQ(level->FindEntity(103), nullptr);
}

// Cut after every byte: never more than the whole file's entities, never a state from past the cut, and
// the file is reported incomplete. Records are all-or-nothing (their count is checked against what is
// left before any is made); a cut in the state block keeps the entities without their states.
TEST_F(GameLevel, EveryTruncationStopsCleanly) {
  const std::vector<uint8_t> whole = CFmtEntityFileWriter::WriteLevelEntities(file);
  const size_t recordsEnd = 1 + 4 + file.records.size() * (4 + 12 * 4 + 3 * 4 + 1);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    Visual::CEntityScene scene;
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
    const std::unique_ptr<Game::CLevel> level = Read(scene, part);
    EXPECT_FALSE(level->IsComplete()) << cut;
    EXPECT_EQ(scene.GetEntityCount(), cut >= recordsEnd ? 2u : 0u) << cut;
    if (cut >= recordsEnd) {
      EXPECT_NE(EntityKeyA(scene, 101), 10) << cut;
      EXPECT_NE(EntityKeyA(scene, 102), 20) << cut;
    }
  }
}

// The block is whole but its chunks are not: a chunk shorter than its content fails alone and the next
// entity reads its own chunk; a size past the block's end stops the reading there.
TEST_F(GameLevel, ChunksStayInsideTheStateBlock) {
  struct SCase {
    const char* what;
    size_t chunk;
    int bytes;      // the chunk's content is cut to this many bytes; -1 leaves it whole
    bool sizeLies;  // the size word claims more than the block holds
    int32_t first, second;
  };
  const SCase cases[] = {
      {"first chunk short", 0, 9, false, -2, 20},
      {"first chunk empty", 0, 0, false, -2, 20},
      {"second size past the end", 1, -1, true, 10, -2},
      {"first size past the end", 0, -1, true, -2, -2},
  };
  for (const SCase& c : cases) {
    const std::vector<uint8_t> chunk = file.states[c.chunk];
    if (c.bytes >= 0) file.states[c.chunk].resize(size_t(c.bytes));
    std::vector<uint8_t> bytes = CFmtEntityFileWriter::WriteLevelEntities(file);
    if (c.sizeLies) {
      // The size word of the chunk: after the records, the block size and the chunks before it.
      size_t at = 1 + 4 + file.records.size() * (4 + 12 * 4 + 3 * 4 + 1) + 4;
      for (size_t i = 0; i < c.chunk; ++i) at += 2 + file.states[i].size();
      bytes[at] = 0xFF;
      bytes[at + 1] = 0xFF;
    }
    file.states[c.chunk] = chunk;
    Visual::CEntityScene scene;
    const std::unique_ptr<Game::CLevel> level = Read(scene, bytes);
    EXPECT_TRUE(level->IsComplete()) << c.what;
    ASSERT_EQ(scene.GetEntityCount(), 2u) << c.what;
    // -2: the record keeps what the mesh gave it (no record, or keys other than the chunk's).
    const int32_t first = EntityKeyA(scene, 101), second = EntityKeyA(scene, 102);
    if (c.first == -2)
      EXPECT_NE(first, 10) << c.what;
    else
      EXPECT_EQ(first, c.first) << c.what;
    if (c.second == -2)
      EXPECT_NE(second, 20) << c.what;
    else
      EXPECT_EQ(second, c.second) << c.what;
  }
}
