// The layer's own options are taken out of the command line; the rest goes to the program.
#include "platform/win32/WinEntry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WinEntryTest, LayerOptionsAreTakenOut) {
  struct Case {
    std::vector<const char*> argv;
    bool valid;
    bool headless;
    long frames;
    const char* data;
    const char* capture;
    const char* rest;
    const char* script = "";
    long steamPort = -1;
    const char* input = "";
  };
  const Case cases[] = {
      {{"game", "--headless", "-x", "--frames", "5"}, true, true, 5, "", "", "-x"},
      {{"game", "--audio-capture", "out.wav", "--data", "d", "a", "b"}, true, false, -1, "d", "out.wav", "a b"},
      {{"game", "--audio-capture"}, false, false, -1, "", "", ""},
      {{"game", "--frames", "-1"}, false, false, -1, "", "", ""},
      {{"launcher", "--headless", "--script", "steps.txt", "x"}, true, true, -1, "", "", "x", "steps.txt"},
      {{"launcher", "--script"}, false, false, -1, "", "", ""},
      {{"game", "--steam-port", "40000", "x"}, true, false, -1, "", "", "x", "", 40000},
      {{"game", "--steam-port", "0"}, false, false, -1, "", "", ""},
      {{"game", "--steam-port", "65536"}, false, false, -1, "", "", ""},
      {{"game", "--steam-port"}, false, false, -1, "", "", ""},
      {{"game", "--input-script", "tour.txt", "--frames", "9"}, true, false, 9, "", "", "", "", -1, "tour.txt"},
      {{"game", "--input-script"}, false, false, -1, "", "", ""},
  };
  for (const Case& c : cases) {
    const Win32::LaunchOptions options = Win32::ParseLaunchOptions(int(c.argv.size()), c.argv.data());
    EXPECT_EQ(options.valid, c.valid) << c.argv[1];
    if (!c.valid) continue;
    EXPECT_EQ(options.headless, c.headless);
    EXPECT_EQ(options.frames, c.frames);
    EXPECT_EQ(options.dataFolder, c.data);
    EXPECT_EQ(options.audioCapture, c.capture);
    EXPECT_EQ(options.commandLine, c.rest);
    EXPECT_EQ(options.dialogScript, c.script);
    EXPECT_EQ(options.steamPort, c.steamPort);
    EXPECT_EQ(options.inputScript, c.input);
  }
}

}  // namespace
