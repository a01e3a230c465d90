// scenebuild's descriptions: the sample crate builds to a resource whose variants, shadow mesh and
// collision shape load; descriptions that cannot be built say why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowEdgeList.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CScnResource.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace {

class SceneBuildTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
};

TEST_F(SceneBuildTest, SampleCrateLoadsByQuality) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  std::ifstream in(std::string(root) + "/sample/meshes/crate.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SceneBuildDescription d;
  std::string error;
  ASSERT_TRUE(ParseSceneDescription(text, d, error)) << error;
  const std::vector<uint8_t> bytes = BuildSceneResource(d);
  std::ofstream("scene_build_crate.crf", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  CScnResource low("scene_build_crate.crf", 0);
  ASSERT_NE(low.GetMeshFile(), nullptr);
  EXPECT_EQ(low.GetMeshFile()->GetSubMeshCount(), 1u);
  EXPECT_EQ(low.GetMeshFile()->GetShadowMesh(), nullptr);
  EXPECT_EQ(low.GetGeometryCount(), 2);
  EXPECT_EQ(low.GetCollisionIndex(), 1);

  CScnResource full("scene_build_crate.crf", 3);
  const CDspMeshFile* file = full.GetMeshFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetVersion(), 6u);
  EXPECT_EQ(file->GetSubMeshCount(), 2u);
  EXPECT_EQ(file->GetBox().max.y, 1.0f);
  ASSERT_NE(file->GetShadowMesh(), nullptr);
  ASSERT_NE(file->GetShadowEdges(), nullptr);
  EXPECT_EQ(file->GetShadowEdges()->edges.GetCount(), 18u);  // a closed box of 12 triangles
  ASSERT_NE(file->GetShadowTriangles(), nullptr);
  EXPECT_EQ(file->GetShadowTriangles()->triangleCount, 12u);
  ASSERT_EQ(file->GetMaterialGroupCount(), 1u);
  EXPECT_STREQ(file->GetMaterialGroup(0).name, "m_crate_wood");
  ASSERT_NE(full.GetShadowMeshes(), nullptr);
  EXPECT_EQ(full.GetShadowMeshes()->GetTriangleCount(), 12u);
}

TEST(SceneBuild, DescriptionsThatCannotBeBuilt) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "nothing to build"},
      {"submesh 1 1 1\n", "line 1: submesh outside a meshfile"},
      {"meshfile 2\nsubmesh 1 1 1\nv 0 0 0\nt 0 0 1\n", "submesh: triangle index 1 beyond its 1 vertices"},
      {"meshfile 9\n", "line 1: meshfile needs a quality of 0 to 7"},
      {"meshfile 1\n", "a meshfile without sub-meshes"},
      {"geomesh collisionShape\n", "line 1: the first geomesh has no name, the others one"},
      {"geomesh\nv 0 0 0\n", "geomesh: no triangles"},
      {"meshfile 1\nbox 1\n", "line 2: unknown word 'box'"},
      {"t 0 1 2\n", "line 1: triangle outside a mesh"},
  };
  for (const Case& c : cases) {
    SceneBuildDescription d;
    std::string error;
    EXPECT_FALSE(ParseSceneDescription(c.text, d, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
