// The harbour assault on the GL face: the fight drawn in a window (with frames saved through the game
// camera) ends as the one drawn on the recording device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/rulesrun/tests/gl/WindowFrameRun.h"

// The window draws on the software GL face: the first 21 level seconds, past the last saved frame, hold the
// entry, the first sightings, shots and blast, a fall and the order at 20 s. Without figures and with them;
// the recording device's runs are BodilessDrawn21 and FiguresDrawn21 of the driver's tests.
SHARED_RUN_IF(WindowBodiless21, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                 play.options.characters = false;
                 play.options.present = true;
                 play.options.levelTimeLimit = 21.0f;
                 SmallWindow(play);
                 return WindowFrameRun(play, {2.0f, 10.0f, 20.0f});
               }})
// In seed 4242, as FiguresDrawn21.
SHARED_RUN_IF(WindowFigures21, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                 play.options.seed = 4242;
                 play.options.present = true;
                 play.options.levelTimeLimit = 21.0f;
                 SmallWindow(play);
                 return WindowFrameRun(play, {2.0f, 10.0f, 20.0f});
               }})

namespace {

// The window draws each level frame on the GL face as the recording device draws it headless: the
// presentation is the same code, and the rules end alike, also with frames saved on the way. Without figures
// and with them: the soldiers' bodies follow their poses more often in view, so who is in view must not
// depend on the window's shape against the recording device's.
TEST(WindowRunTest, TheWindowAndTheRecordingDeviceEndTheFightAlike) {
  EF_REQUIRE_GL_RUN();
  for (const auto& [windowKey, recordedKey] :
       {std::pair{"WindowBodiless21", "BodilessDrawn21"}, std::pair{"WindowFigures21", "FiguresDrawn21"}}) {
    SCOPED_TRACE(windowKey);
    READ_SHARED_RUN(window, windowKey);
    READ_SHARED_RUN(recorded, recordedKey);
    EXPECT_EQ(window.result.presentedFrames, recorded.result.presentedFrames);
    EXPECT_GT(window.result.presentedFrames, 20u * 60u);
    EXPECT_EQ(window.result.hash, recorded.result.hash);
    for (float at : {2.0f, 10.0f, 20.0f})
      EXPECT_TRUE(std::filesystem::exists(window.folder + "/" + RulesRun::FrameFileName(at))) << at;
  }
}

}  // namespace
