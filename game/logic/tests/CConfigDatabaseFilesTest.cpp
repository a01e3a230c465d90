// The configuration database reading a content set's files through the file system.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/tests/LogicTestItems.h"
#include "platform/win32/WinKernel.h"
#include "tools/configwriter/CConfigBlockWriter.h"
#include "tools/navbuild/CNavBuild.h"

using namespace Logic::BK;

namespace {

// Held at file scope because the error callback is a plain function. Each entry is the code, a
// space and the path, and it is cleared in SetUp so that a test sees its own reports.
std::vector<std::string> g_reported;

void RecordError(void*, uint32_t code, uint32_t, const std::string& path) {
  g_reported.push_back(std::to_string(code) + " " + path);
}
// Takes the place of the process exit, so a test can go on after a fatal report and look at what
// was recorded.
void IgnoreExit(int) {}

// A configuration folder in the working folder with one set of files per content prefix; each file names
// its prefix, so a test sees which one was read.
class CConfigDatabaseFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A run that was broken off may have left its folder behind, and stale files would hide a
    // missing one.
    std::filesystem::remove_all(kRoot);
    std::filesystem::create_directories(std::string(kRoot) + "/configs");
    for (const char* prefix : {"main_", "ao_", "dlc_"}) {
      // Drops the trailing underscore: "ao_" gives the tag "ao", which becomes the name in each
      // block written below.
      const std::string tag(prefix, std::strlen(prefix) - 1);
      CConfigBlockWriter quests;
      quests.Block("Quest").Arg(1).Arg(tag).Body().Line("MainQuest").End();
      Write(prefix, "quests.txt", quests.GetText());
      CConfigBlockWriter sectors;
      sectors.Block("Sector")
          .Arg(2)
          .WordArg("S")
          .Arg(tag)
          .Body()
          .Line("Area")
          .Value(0)
          .Value(0)
          .Value(9)
          .Value(9);
      Write(prefix, "sectors.txt", sectors.End().GetText());
      CConfigBlockWriter locations;
      locations.Block("Location").Arg(tag).Arg(3).Arg(2).Body().Line("City").End();
      Write(prefix, "locations.txt", locations.GetText());
      CConfigBlockWriter characters;
      characters.Block("Character").Arg(tag).Arg(0).Body();
      characters.Line("HiringFee").Value(1000).Line("AddItem").Value(LogicTest::kRifle);
      characters.Line("AddItem").Value(LogicTest::kRation);
      Write(prefix, "characters.txt", characters.End().GetText());
    }
    // Two maps of different width, so a test can tell which one was loaded.
    Write("main_", "worldnavmesh.nav", NavFile(200.0f));
    // At 100 wide this is half the width of the other map, far beyond the tolerance used when the
    // width is checked.
    Write("ao_", "worldnavmesh.nav", NavFile(100.0f));
    g_reported.clear();
    // The file system object is shared by the whole process, so the callback set here has to be
    // taken off again in TearDown, as does the exit hook.
    CFsFileSystem::Instance().SetErrorCallback(nullptr, RecordError);
    m_previousHook = Win32::SetExitProcessHook(IgnoreExit);
  }

  void TearDown() override {
    Win32::SetExitProcessHook(m_previousHook);
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    std::filesystem::remove_all(kRoot);
  }

  void Write(const std::string& prefix, const std::string& name, const std::string& text) {
    // Binary mode matters for the navigation file, whose bytes would be changed by newline
    // translation on Windows.
    std::ofstream(std::string(kRoot) + "/configs/" + prefix + name, std::ios::binary) << text;
  }

  // Builds the mesh of one flat box, 50 deep and as wide as asked, and returns the file's bytes in
  // a string so that Write can serve texts and maps alike. The cells are 2 units wide, so the
  // finished mesh may differ a little from the box.
  static std::string NavFile(float width) {
    CNavBuild build;
    CNavBuildBox ground;
    ground.max[0] = width;
    ground.max[1] = 1.0f;
    ground.max[2] = 50.0f;
    build.AddBox(ground);
    CNavBuildSettings settings;
    settings.cellSize = 2.0f;
    const std::vector<uint8_t> file = build.BuildNavigationFile(settings);
    return std::string(file.begin(), file.end());
  }

  // Without a mesh the result is -1, which lies outside the tolerance around both expected widths
  // and so fails the check.
  static float MeshWidth(const CConfigDatabase& db) {
    Navigation::CNavMesh* mesh = db.GetWorldNavMesh();
    if (!mesh) return -1.0f;
    // The bounds start inverted, so they are right whether the mesh overwrites them or widens
    // them.
    CMatVector3 min(1e9f, 1e9f, 1e9f), max(-1e9f, -1e9f, -1e9f);
    mesh->GetBounds(min, max);
    return max.x - min.x;
  }

  // One folder per test, so tests run side by side do not share it.
  const std::string kRoot =
      std::string("configs_fixture_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The hook that was in place before SetUp, put back by TearDown for the tests that follow.
  Win32::ExitProcessHook m_previousHook = nullptr;
};

}  // namespace

TEST_F(CConfigDatabaseFilesTest, EachPrefixReadsItsOwnFiles) {
  // No "dlc_" map exists: the downloadable content pair must take the "main_" one without a report.
  CConfigDatabase db(std::string(kRoot) + "\\configs\\");
  // One database goes through all three prefixes, so this also shows that a reload replaces what
  // was there: with leftovers, the character count would rise to 2 at "ao_".
  for (const char* prefix : {"main_", "ao_", "dlc_"}) {
    const std::string tag(prefix, std::strlen(prefix) - 1);
    db.Reload(prefix);
    EXPECT_TRUE(g_reported.empty()) << prefix << ": " << (g_reported.empty() ? "" : g_reported[0]);
    EXPECT_EQ(db.GetPath(), std::string(kRoot) + "\\configs\\" + prefix);
    ASSERT_EQ(db.GetQuests().size(), 1u) << prefix;
    EXPECT_EQ(db.FindQuestDefinition(1)->name, tag);
    EXPECT_EQ(db.GetSectors().at(2)->name, tag);
    EXPECT_EQ(db.GetLocations().at(3)->name, tag);
    ASSERT_EQ(db.GetCharacters().size(), 1u) << prefix;
    EXPECT_NE(db.FindCharacterDefinition(tag), nullptr);
    // The tolerance of 4 is two cells of the built mesh, and the two possible widths are 100
    // apart.
    EXPECT_NEAR(MeshWidth(db), std::string(prefix) == "ao_" ? 100.0f : 200.0f, 4.0f) << prefix;
  }
}

TEST_F(CConfigDatabaseFilesTest, ReloadResolvesEquipmentAndKeepsTheItems) {
  // Declared before the database that is handed pointers to these items, so the items outlive it.
  LogicTest::CTestItems items;
  CConfigDatabase fresh(std::string(kRoot) + "\\configs\\");
  // Items must be registered before the reload, because the characters' equipment is priced from
  // them while their file is read.
  for (const auto& [id, d] : items.database.GetItems()) fresh.RegisterItem(int16_t(id), d);
  fresh.Reload("main_");
  // The second reload must neither double the characters nor drop the registered items, which come
  // from outside the files.
  fresh.Reload("main_");
  EXPECT_EQ(fresh.GetItems().size(), items.database.GetItems().size());
  EXPECT_EQ(fresh.GetCharacters().size(), 1u);
  const CCharacterDefinition* main = fresh.FindCharacterDefinition("main");
  ASSERT_NE(main, nullptr);
  // The rifle is worth 1000 at full condition, the ration has no price.
  EXPECT_EQ(main->values[CHARVAL_EQUIPMENT_VALUE], 1000);
  // The hiring fee of 1000 from the file plus the equipment's 1000.
  EXPECT_EQ(main->values[CHARVAL_TOTAL_FEE], 2000);
}

// Exactly one report shows that the other files of the set were still found. The recorded text
// starts with code 0 and contains the missing file's name.
TEST_F(CConfigDatabaseFilesTest, MissingFileIsReportedAsFatal) {
  std::filesystem::remove(std::string(kRoot) + "/configs/ao_locations.txt");
  CConfigDatabase db(std::string(kRoot) + "\\configs\\");
  db.Reload("ao_");
  ASSERT_EQ(g_reported.size(), 1u);
  EXPECT_NE(g_reported[0].find("ao_locations.txt"), std::string::npos);
  EXPECT_EQ(g_reported[0].substr(0, 2), "0 ");
}
