// The logic system base: the physics materials file and the order of the level operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/CSystem.h"
#include "game/logic/level/CLevel.h"
#include "tools/levelwriter/CLevelSectionWriter.h"
#include "tools/navbuild/CNavBuild.h"

namespace {

// Holds what the file system reports, as "code/severity path". SetUp empties it, so a test sees
// its own reports alone.
std::vector<std::string> g_reports;
void RecordReport(void*, uint32_t code, uint32_t severity, const std::string& path) {
  g_reports.push_back(std::to_string(code) + "/" + std::to_string(severity) + " " + path);
}

class LogicSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    CFsFileSystem::Instance().SetErrorCallback(nullptr, RecordReport);
    m_physics = CPskMain::Create(CMatVector3(0, -92, 0));
    ASSERT_TRUE(m_physics->IsInitialized());
    // CSystem reaches the physics through this global. With it null, no materials are created.
    g_pPskMain = m_physics;
    std::filesystem::create_directories(m_root + "/configs");
  }
  void TearDown() override {
    // The global is cleared before the release so that it never points at a released instance.
    // m_physics keeps its own pointer, so the release still happens when a test has set the global
    // to null.
    g_pPskMain = nullptr;
    if (m_physics) m_physics->Release();
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    std::filesystem::remove_all(m_root);
  }
  void WriteMaterials(const std::string& text) {
    // Binary mode keeps the line ends as written. The temporary stream closes at the end of the
    // statement, so the text is on disk before a system reads it.
    std::ofstream(m_root + "/configs/physic_materials.txt", std::ios::binary) << text;
  }
  std::string BasePath() const { return m_root + "\\"; }

  // One folder per test, so tests run side by side do not share it.
  const std::string m_root =
      std::string("logic_system_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  CPskMain* m_physics = nullptr;
};

// A materials file and the names expected from it, in file order.
struct MaterialCase {
  const char* what;
  const char* text;
  std::vector<std::string> names;
};

TEST_F(LogicSystemTest, MaterialsFileRecords) {
  const MaterialCase cases[] = {
      {"comments only", "// nothing here\n/* nor\nhere */\n", {}},
      {"empty file", "", {}},
      {"records in file order, comments between, rest of line ignored",
       "// id name sf df rest flags\n3 \"wood\" 0.5 0.4 0.1 1 0 0 1 0 0 1 trailing words\n"
       "/* block */ 4 \"stone\" 0.9 0.8 0.0 0 0 0 0 0 0 0\n\n  5 \"mud\" 1 1 0 0 1 0 0 0 0 0",
       {"wood", "stone", "mud"}},
      {"an empty name ends the file",
       "1 \"glass\" 0 0 0 0 0 0 0 0 0 0\n2 \"\" 0 0 0 0 0 0 0 0 0 0\n"
       "3 \"iron\" 0 0 0 0 0 0 0 0 0 0\n",
       {"glass"}},
      {"a record without id ends the file", "1 \"sand\" 0 0 0 0 0 0 0 0 0 0\n\"snow\" 0 0 0\n", {"sand"}},
  };
  // The cases share one physics instance, and a material it already knows is left out of a new
  // system's list. No expected name is therefore used in two cases.
  for (const MaterialCase& c : cases) {
    WriteMaterials(c.text);
    Logic::CSystem system(BasePath());
    std::vector<std::string> names;
    for (CPskMaterial* m : system.GetPhysicsMaterials()) names.push_back(m->GetName());
    EXPECT_EQ(names, c.names) << c.what;
    for (const std::string& n : c.names) EXPECT_NE(m_physics->GetMaterial(n), nullptr) << c.what;
  }
  // Files that end early, at an empty name or a missing id, count as normal input and report
  // nothing.
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(LogicSystemTest, WoodRecordSetsValuesAndFlags) {
  WriteMaterials("3 \"wood\" 0.5 0.4 0.1 1 0 0 1 0 0 1\n");
  Logic::CSystem system(BasePath());
  ASSERT_EQ(system.GetPhysicsMaterials().size(), 1u);
  CPskMaterial* wood = m_physics->GetMaterial("wood");
  ASSERT_EQ(wood, system.GetPhysicsMaterials()[0]);
  EXPECT_EQ(wood->m_userId, 3);
  // The seven flags fill the bits from the lowest up: 1 0 0 1 0 0 1 sets bits 0, 3 and 6, which is
  // 1 + 8 + 64 = 0x49.
  EXPECT_EQ(wood->m_surfaceFlags, 0x49u);
  // The record has one static and one dynamic friction value, and each is set for both of its
  // getters.
  EXPECT_FLOAT_EQ(wood->GetStaticFriction(), 0.5f);
  EXPECT_FLOAT_EQ(wood->GetStaticFrictionV(), 0.5f);
  EXPECT_FLOAT_EQ(wood->GetDynamicFriction(), 0.4f);
  EXPECT_FLOAT_EQ(wood->GetDynamicFrictionV(), 0.4f);
  EXPECT_FLOAT_EQ(wood->GetRestitution(), 0.1f);
}

TEST_F(LogicSystemTest, KnownMaterialKeepsItsValues) {
  CPskMaterial* known = m_physics->CreateMaterial("metal");
  known->SetStaticFriction(0.25f, -1);
  known->m_userId = 9;
  known->m_surfaceFlags = 2;
  WriteMaterials("7 \"metal\" 0.9 0.9 0.9 1 1 1 1 1 1 1\n8 \"rubber\" 1 1 1 0 0 0 0 0 0 0\n");
  Logic::CSystem system(BasePath());
  // The metal record is skipped whole, since the physics already has that name, but reading goes
  // on to rubber. The list holds what this system created.
  ASSERT_EQ(system.GetPhysicsMaterials().size(), 1u);
  EXPECT_EQ(system.GetPhysicsMaterials()[0]->GetName(), "rubber");
  EXPECT_EQ(known->m_userId, 9);
  EXPECT_EQ(known->m_surfaceFlags, 2u);
  EXPECT_FLOAT_EQ(known->GetStaticFriction(), 0.25f);
}

TEST_F(LogicSystemTest, MissingFileOrNoPhysicsCreatesNothing) {
  {
    Logic::CSystem system(BasePath());
    EXPECT_TRUE(system.GetPhysicsMaterials().empty());
    // The mesh object exists from construction on, while the level and the crowd appear with
    // NewLevel and CreateMoveEntities.
    EXPECT_NE(system.GetNavMesh(), nullptr);
    EXPECT_EQ(system.GetLevel(), nullptr);
    EXPECT_EQ(system.GetMoveEntities(), nullptr);
  }
  EXPECT_TRUE(g_reports.empty()) << "a missing materials file is no error";
  // The file exists from here on, so the empty list below can come from the missing physics alone.
  WriteMaterials("3 \"wood\" 0.5 0.4 0.1 1 0 0 1 0 0 1\n");
  g_pPskMain = nullptr;
  Logic::CSystem system(BasePath());
  EXPECT_TRUE(system.GetPhysicsMaterials().empty());
  EXPECT_EQ(m_physics->GetMaterial("wood"), nullptr);
}

// Records the order of the overridable level operations.
class CTracingSystem : public Logic::CSystem {
 public:
  using Logic::CSystem::CSystem;
  Logic::CLevel* CreateLevel(CBaseProgress* progress) override {
    trace.push_back("create");
    return Logic::CSystem::CreateLevel(progress);
  }
  // Notes whether the level can still be reached at this moment: "leave" shows that the call comes
  // before the level is deleted. The base version is not run.
  void LeaveLevel() override { trace.push_back(GetLevel() ? "leave" : "leave without level"); }
  std::vector<std::string> trace;
};

// Builds a level section in memory that carries navigation data for a 60 x 60 floor and otherwise
// keeps the record's defaults.
std::vector<uint8_t> LevelWithNavigation() {
  CNavBuild build;
  CNavBuildBox floor;
  floor.min[1] = -1;
  floor.max[0] = 60, floor.max[2] = 60;
  build.AddBox(floor);
  CLevelSectionRecord s;
  s.version = 5;
  s.navigation = build.BuildNavigationFile(CNavBuildSettings());
  return CLevelSectionWriter::Write(s);
}

TEST_F(LogicSystemTest, LoadAndUnloadALevel) {
  CTracingSystem system(BasePath());
  auto* mesh = dynamic_cast<Navigation::CNavMeshRECAST*>(system.GetNavMesh());
  ASSERT_NE(mesh, nullptr);

  system.UnloadLevel();  // nothing loaded: no LeaveLevel, still safe
  EXPECT_TRUE(system.trace.empty());

  system.NewLevel(nullptr);
  ASSERT_NE(system.GetLevel(), nullptr);
  EXPECT_EQ(system.GetLevel()->GetTypeCount(), 0);
  // The level works on the system's own mesh, so reading its section below puts tiles into the
  // mesh that the system holds.
  EXPECT_EQ(system.GetLevel()->GetNavMesh(), mesh);
  const std::vector<uint8_t> bytes = LevelWithNavigation();
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(system.GetLevel()->Read(in, "levels\\a.lvl", nullptr));
  EXPECT_GT(mesh->GetTileCount(), 0);
  system.CreateMoveEntities();
  ASSERT_NE(system.GetMoveEntities(), nullptr);
  system.CreateMoveEntities();  // replaces the crowd
  EXPECT_NE(system.GetMoveEntities(), nullptr);
  system.Update(0.1f, false, 0);

  system.NewLevel(nullptr);  // the old level leaves before the new one is made
  // The second NewLevel unloads first, so "leave" stands between the two creations. The crowd and
  // the tiles of the old level go with it, as the next two checks show.
  EXPECT_EQ(system.trace, (std::vector<std::string>{"create", "leave", "create"}));
  EXPECT_EQ(system.GetMoveEntities(), nullptr);
  EXPECT_EQ(mesh->GetTileCount(), 0);

  system.UnloadLevel();
  EXPECT_EQ(system.GetLevel(), nullptr);
  EXPECT_EQ(system.trace.back(), "leave");

  // With no level the crowd still goes and the mesh data is unloaded.
  CBaseMemoryStreamIn again(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  // This level is not the system's but fills the same mesh. The system then has tiles and a crowd
  // to drop while its own level is null.
  Logic::CLevel loose(mesh, 0);
  ASSERT_TRUE(loose.Read(again, "", nullptr));
  system.CreateMoveEntities();
  system.trace.clear();
  system.UnloadLevel();
  // LeaveLevel is tied to a level of the system's own, so the cleanup runs without it.
  EXPECT_TRUE(system.trace.empty());
  EXPECT_EQ(system.GetMoveEntities(), nullptr);
  EXPECT_EQ(mesh->GetTileCount(), 0);

  system.NewLevel(nullptr);  // a level left loaded is deleted with the system
}

}  // namespace
