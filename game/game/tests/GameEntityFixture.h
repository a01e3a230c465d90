// What the tests of the game's entities share: a state chunk that marks a resource's first record, the
// key it left there, and real templates of one "crate" kind (template 1) on the recording display.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/CDspLayerRecordArray.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnStaticMeshNode.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CResource.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/tests/VisualFixture.h"

// A state chunk that sets the first sub-mesh record of the resource's first "default" node to keys (a, a +
// 1).
inline std::vector<uint8_t> EntityKeyChunk(int32_t a) {
  CBaseMemoryStreamOut out;
  out << uint8_t(1) << uint8_t(1) << uint8_t(1) << uint8_t(1) << a << int32_t(a + 1);
  for (int i = 0; i < 8; ++i) out << float(i);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// The first key of the entity's first node's first record; -2 without one.
inline int32_t EntityKeyA(Visual::CEntityScene& scene, uint32_t id) {
  Visual::CStaticEntity* e = scene.FindStaticEntity(id);
  if (!e || !e->GetResource() || e->GetResource()->GetAllNodes().empty()) return -2;
  auto* mesh = dynamic_cast<CScnStaticMeshNode*>(e->GetResource()->GetAllNodes()[0]);
  if (!mesh || !mesh->GetSubMeshParameters() || !mesh->GetSubMeshParameters()->Get(0)) return -2;
  return mesh->GetSubMeshParameters()->Get(0)->keyA;
}

// The display, a tetrahedron mesh and a package whose template 1 "crate" shows it as its "default" part.
class GameCrateTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    WriteFile("tetra.crf", TetrahedronFile());
    CFmtTemplatePackage package;
    package.groups = {CFmtTemplateGroup{0, {Record(1, "crate", {{"default", 0, {"tetra.crf"}}})}}};
    ASSERT_TRUE(Load(package));
  }
};
