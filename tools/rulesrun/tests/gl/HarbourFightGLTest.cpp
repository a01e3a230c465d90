// The harbour assault on the GL face: the fight drawn in a window (with frames saved through the game
// camera) ends as the one drawn on the recording device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/rulesrun/tests/gl/WindowFrameRun.h"

// The window draws on the software GL face: the first 32 level seconds, past the last saved frame, hold the
// entry, the first sightings and shots. Without figures and with them (the frames then drawn once more
// without the soldiers, for the soldiers' test); the recording device's runs are BodilessDrawn32 and
// FiguresDrawn32 of the driver's tests.
SHARED_RUN_IF(WindowBodiless32, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                 play.options.characters = false;
                 play.options.present = true;
                 play.options.levelTimeLimit = 32.0f;
                 return WindowFrameRun(play, {2.0f, 10.0f, 30.0f});
               }})
// Played in seed 4242. In the assault's own seed Corra is at the customs door's lock at 10 s, and the frame
// does not show her where her body points project: not what the soldiers-on-screen check is about.
SHARED_RUN_IF(WindowFigures32, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                 play.options.seed = 4242;
                 play.options.present = true;
                 play.options.levelTimeLimit = 32.0f;
                 play.options.emptyFrames = true;
                 return WindowFrameRun(play, {2.0f, 10.0f, 30.0f});
               }})

namespace {

// The window draws each level frame on the GL face as the recording device draws it headless: the
// presentation is the same code, and the rules end alike, also with frames saved on the way. Without figures
// and with them: the soldiers' bodies follow their poses more often in view, so who is in view must not
// depend on the window's shape against the recording device's.
TEST(WindowRunTest, TheWindowAndTheRecordingDeviceEndTheFightAlike) {
  EF_REQUIRE_GL_RUN();
  for (const auto& [windowKey, recordedKey] :
       {std::pair{"WindowBodiless32", "BodilessDrawn32"}, std::pair{"WindowFigures32", "FiguresDrawn32"}}) {
    SCOPED_TRACE(windowKey);
    READ_SHARED_RUN(window, windowKey);
    READ_SHARED_RUN(recorded, recordedKey);
    EXPECT_EQ(window.result.presentedFrames, recorded.result.presentedFrames);
    EXPECT_GT(window.result.presentedFrames, 30u * 60u);
    EXPECT_EQ(window.result.hash, recorded.result.hash);
    for (float at : {2.0f, 10.0f, 30.0f})
      EXPECT_TRUE(std::filesystem::exists(window.folder + "/" + RulesRun::FrameFileName(at))) << at;
  }
}

}  // namespace
