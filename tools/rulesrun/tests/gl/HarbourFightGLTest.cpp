// The harbour assault on the GL face: the fight drawn in a window (with frames saved through the game
// camera) ends as the one drawn on the recording device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cmake/GLTestHarness.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"

namespace {

std::string FightFolder(const char* name) {
  std::string folder = TestPicturePath("HarbourFightGLTest", name);
  folder.resize(folder.size() - 4);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  return folder;
}

// The window draws each level frame on the GL face as the recording device draws it headless: the
// presentation is the same code, and the rules end alike, also with frames saved on the way.
TEST(HarbourFightGLTest, TheWindowAndTheRecordingDeviceEndTheFightAlike) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/harbour-assault.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(RulesRun::ParseScenario(text.str(), scenario, error)) << error;
  // Without figures and with them: the soldiers' bodies follow their poses more often in view, so who is in
  // view must not depend on the window's shape against the recording device's.
  for (const bool characters : {false, true}) {
    SCOPED_TRACE(characters ? "with figures" : "without figures");
    RulesRun::SRunOptions options;
    options.characters = characters;
    options.present = true;
    // The window draws on the software GL face: the first 32 level seconds, past the last saved frame, hold
    // the entry, the first sightings and shots, and keep the test within minutes on a loaded machine.
    options.levelTimeLimit = 32.0f;
    const RulesRun::SRunResult recorded = RulesRun::RunScenario(scenario, options);
    options.window = true;
    options.paced = false;
    options.framesAt = {2.0f, 10.0f, 30.0f};
    options.outFolder = FightFolder(characters ? "window-figures" : "window");
    const RulesRun::SRunResult windowed = RulesRun::RunScenario(scenario, options);
    ASSERT_TRUE(recorded.ok && windowed.ok) << recorded.error << windowed.error;
    EXPECT_EQ(windowed.presentedFrames, recorded.presentedFrames);
    EXPECT_GT(windowed.presentedFrames, 30u * 60u);
    EXPECT_EQ(windowed.hash, recorded.hash);
    for (float at : options.framesAt)
      EXPECT_TRUE(std::filesystem::exists(options.outFolder + "/" + RulesRun::FrameFileName(at))) << at;
  }
}

}  // namespace
