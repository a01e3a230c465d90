// Effect files that play: a file written into a test archive is found by the bridge, read by the library's
// test build (whose kind table holds the test element kind, a point light whose box drifts on every step),
// and played in an effect node whose box follows the moving element and the moved node.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectElementNode.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "tools/effectwriter/CFmtEffectWriter.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {

// One element of the test kind: repeating, its box in world coordinates, drifting by drift along x per step.
std::string DriftingEffect(float drift) {
  CFmtEffectFile file;
  file.version = 8;
  file.duration = 10.0f;
  CFmtEffectRecord& record = file.records.emplace_back();
  record.name = "spark";
  record.code = CFmtEffectWriter::Code("tstk");
  CFmtEffectCommonBlock common;
  common.flags = 0x1;
  record.body = std::string("\x02\x00", 2) + CFmtEffectWriter::CommonBlock(common);
  CFmtEffectWriter::Float(record.body, 2.0f);
  CFmtEffectWriter::Float(record.body, drift);
  return CFmtEffectWriter::Write(file);
}

class EftLibraryPlaysTest : public DisplayTest {
 protected:
  void TearDown() override {
    CEftManager::Destroy();
    if (pak) CFsFileSystem::Instance().UnmountPak(pak.get());
    DisplayTest::TearDown();
  }
  void MountEffects(const std::string& name, const std::string& bytes) {
    CFmtPakWriter writer;
    writer.AddFile("effects\\" + name, bytes);
    archive = writer.Write(false);
    pak = std::make_unique<CFsPak>(archive.data(), archive.size(), false);
    ASSERT_TRUE(CFsFileSystem::Instance().MountPak(pak.get()));
  }
  std::string archive;
  std::unique_ptr<CFsPak> pak;
};

TEST_F(EftLibraryPlaysTest, AFileFromAnArchivePlaysAndTheNodesBoxFollowsItsMovingElement) {
  ASSERT_NO_FATAL_FAILURE(MountEffects("drift.eff", DriftingEffect(0.5f)));
  ASSERT_TRUE(MakeDisplay());
  CEftManager::Create(false, 10.0f);
  CEftManager* bridge = CEftManager::Get();
  ASSERT_NE(bridge, nullptr);
  bridge->AddSearchPath("effects");
  std::unique_ptr<CEftEffectTemplate> drift(bridge->LoadEffectTemplate("Drift.eff"));
  ASSERT_NE(drift, nullptr);
  ASSERT_NE(drift->GetLibraryTemplate(), nullptr);
  EXPECT_EQ(drift->GetLibraryTemplate()->GetElementCount(), 1);

  CMatMatrix43 at;
  at.translation = CMatVector3(100, 0, 0);
  CScnEffectNode node(drift.get(), at);
  ASSERT_EQ(node.GetEffect()->GetElementNodes().size(), 1u);
  GcxEffect* effect = node.GetEffect()->GetEffect();
  ASSERT_NE(effect, nullptr);
  effect->Start(true, 0.0f);
  node.Update(1.0f / 30);  // the bridge's first step runs 0 seconds
  float lastMin = node.GetWorldBox().min.x;
  for (int step = 0; step < 10; ++step) {
    node.Update(1.0f / 30);
    ASSERT_TRUE(effect->IsPlaying(true));
    EXPECT_TRUE(node.GetEffect()->GetElementNodes()[0]->GetElement()->IsActive());
    // The element's box is one unit about its drifting centre; the node's box is the effect's.
    const CMatBox& box = node.GetWorldBox();
    EXPECT_FLOAT_EQ(box.min.x, lastMin + 0.5f) << step;
    EXPECT_FLOAT_EQ(box.max.x - box.min.x, 2.0f);
    EXPECT_FLOAT_EQ(box.min.y, -1.0f);
    lastMin = box.min.x;
  }
  EXPECT_FLOAT_EQ(lastMin, 100.0f - 1.0f + 5.5f);

  // Moving the node carries the effect, its element and the node's box along at once.
  CMatMatrix43 moved;
  moved.translation = CMatVector3(0, 0, 50);
  node.SetTransform(moved, true);
  EXPECT_FLOAT_EQ(node.GetWorldBox().min.z, 49.0f);
  node.Update(1.0f / 30);
  EXPECT_FLOAT_EQ(node.GetWorldBox().min.z, 49.0f);
  EXPECT_FLOAT_EQ(node.GetWorldBox().min.x, 5.5f + 0.5f - 1.0f);
}

TEST_F(EftLibraryPlaysTest, AFileOfAnotherKindOrMissingPlaysNothing) {
  CFmtEffectFile file;
  file.version = 8;
  file.records.emplace_back().code = CFmtEffectWriter::Code("zzzz");
  ASSERT_NO_FATAL_FAILURE(MountEffects("unknown.eff", CFmtEffectWriter::Write(file)));
  ASSERT_TRUE(MakeDisplay());
  CEftManager::Create(false, 10.0f);
  CEftManager::Get()->AddSearchPath("effects");
  EXPECT_EQ(CEftManager::Get()->LoadEffectTemplate("missing.eff"), nullptr);
  std::unique_ptr<CEftEffectTemplate> unknown(CEftManager::Get()->LoadEffectTemplate("unknown.eff"));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->GetLibraryTemplate()->GetElementCount(), 0);
}

}  // namespace
