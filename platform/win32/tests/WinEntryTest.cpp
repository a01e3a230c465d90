// The layer's own options are taken out of the command line; the rest goes to the program.
#include "platform/win32/WinEntry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WinEntryTest, LayerOptionsAreTakenOut) {
  // The rows fill these fields by position, and the defaults let a row stop after rest. A new
  // field therefore belongs at the end; put in the middle, it would shift the values of the longer
  // rows.
  struct Case {
    std::vector<const char*> argv;
    bool valid;
    bool headless;
    // -1 is what the parser is expected to give when --frames is absent, as with steamPort and
    // drawStride below.
    long frames;
    const char* data;
    const char* capture;
    // The arguments the layer does not take, joined by single spaces: "a" and "b" become "a b".
    // The program name is not part of it.
    const char* rest;
    const char* script = "";
    // The rows refuse 0 and 65536, the values on either side of the 16-bit port range.
    long steamPort = -1;
    const char* input = "";
    const char* shots = "";
    // Expected in the order given, not sorted: "40,3,3000" stays 40, 3, 3000.
    std::vector<int64_t> frameList = {};
    const char* events = "";
    const char* dump = "";
    long drawStride = -1;
  };
  const Case cases[] = {
      {{"game", "--headless", "-x", "--frames", "5"}, true, true, 5, "", "", "-x"},
      {{"game", "--audio-capture", "out.wav", "--data", "d", "a", "b"},
       true,
       false,
       -1,
       "d",
       "out.wav",
       "a b"},
      {{"game", "--audio-capture"}, false, false, -1, "", "", ""},
      {{"game", "--frames", "-1"}, false, false, -1, "", "", ""},
      {{"launcher", "--headless", "--script", "steps.txt", "x"}, true, true, -1, "", "", "x", "steps.txt"},
      {{"launcher", "--script"}, false, false, -1, "", "", ""},
      {{"game", "--steam-port", "40000", "x"}, true, false, -1, "", "", "x", "", 40000},
      {{"game", "--steam-port", "0"}, false, false, -1, "", "", ""},
      {{"game", "--steam-port", "65536"}, false, false, -1, "", "", ""},
      {{"game", "--steam-port"}, false, false, -1, "", "", ""},
      {{"game", "--input-script", "tour.txt", "--frames", "9"},
       true,
       false,
       9,
       "",
       "",
       "",
       "",
       -1,
       "tour.txt"},
      {{"game", "--input-script"}, false, false, -1, "", "", ""},
      {{"game", "--screenshot", "out", "--screenshot-frames", "40,3,3000"},
       true,
       false,
       -1,
       "",
       "",
       "",
       "",
       -1,
       "",
       "out",
       {40, 3, 3000}},
      {{"game", "--screenshot-frames", "7", "--screenshot", "o", "x"},
       true,
       false,
       -1,
       "",
       "",
       "x",
       "",
       -1,
       "",
       "o",
       {7}},
      // Each one alone, an empty folder, and lists that are not numbers from 1 separated by commas.
      {{"game", "--screenshot", "out"}, false, false, -1, "", "", ""},
      {{"game", "--screenshot-frames", "5"}, false, false, -1, "", "", ""},
      {{"game", "--screenshot", "", "--screenshot-frames", "5"}, false, false, -1, "", "", ""},
      {{"game", "--screenshot", "o", "--screenshot-frames"}, false, false, -1, "", "", ""},
      // The checkpoint log and the state dump each need a file.
      {{"game", "--log-events", "ev.txt", "--dump-state", "st.txt", "x"},
       true,
       false,
       -1,
       "",
       "",
       "x",
       "",
       -1,
       "",
       "",
       {},
       "ev.txt",
       "st.txt"},
      {{"game", "--log-events"}, false, false, -1, "", "", ""},
      {{"game", "--dump-state", ""}, false, false, -1, "", "", ""},
      // A scripted window's drawing stride: a count from 1.
      {{"game", "--draw-stride", "600", "x"}, true, false, -1, "", "", "x", "", -1, "", "", {}, "", "", 600},
      {{"game", "--draw-stride", "0"}, false, false, -1, "", "", ""},
      {{"game", "--draw-stride", "6x"}, false, false, -1, "", "", ""},
      {{"game", "--draw-stride"}, false, false, -1, "", "", ""},
  };
  for (const Case& c : cases) {
    const Win32::LaunchOptions options = Win32::ParseLaunchOptions(int(c.argv.size()), c.argv.data());
    // The message names the failing row by its first option, so every row needs at least one
    // argument after the program name.
    EXPECT_EQ(options.valid, c.valid) << c.argv[1];
    // For a refused command line only the refusal is checked; the other values in such a row are
    // fillers.
    if (!c.valid) continue;
    EXPECT_EQ(options.headless, c.headless);
    EXPECT_EQ(options.frames, c.frames);
    EXPECT_EQ(options.dataFolder, c.data);
    EXPECT_EQ(options.audioCapture, c.capture);
    EXPECT_EQ(options.commandLine, c.rest);
    EXPECT_EQ(options.dialogScript, c.script);
    EXPECT_EQ(options.steamPort, c.steamPort);
    EXPECT_EQ(options.inputScript, c.input);
    EXPECT_EQ(options.screenshotFolder, c.shots);
    EXPECT_EQ(options.screenshotFrames, c.frameList);
    EXPECT_EQ(options.eventLog, c.events);
    EXPECT_EQ(options.stateDump, c.dump);
    EXPECT_EQ(options.drawStride, c.drawStride);
  }
}

TEST(WinEntryTest, FrameListsAreNumbersFromOneSeparatedByCommas) {
  // Covers empty entries at the start, middle and end, zero, signs, spaces, fractions and ranges.
  // 1000000001 is one above the largest number accepted below, and the last but one is too long
  // for 64 bits, so it must be refused and not wrap round to some valid frame.
  const char* const refused[] = {"",
                                 ",",
                                 "1,",
                                 ",1",
                                 "1,,2",
                                 "0",
                                 "-1",
                                 "1 2",
                                 " 1",
                                 "1.5",
                                 "x",
                                 "1000000001",
                                 "99999999999999999999999",
                                 "3-5"};
  for (const char* text : refused) {
    // Starts with an entry so that the emptiness check proves a refusal clears the list, instead
    // of leaving old or half-read frames behind.
    std::vector<int64_t> frames = {9};
    std::string error;
    EXPECT_FALSE(Win32::ParseFrameList(text, &frames, &error)) << text;
    EXPECT_TRUE(frames.empty()) << text;
    // The error has to name the option, so that a user can tell which argument was refused.
    EXPECT_NE(error.find("--screenshot-frames"), std::string::npos) << text;
  }
  std::vector<int64_t> frames;
  std::string error;
  // Takes in both ends of the range, 1 and 1000000000. Leading zeros do not mean octal: 0012 is
  // 12, not 10.
  ASSERT_TRUE(Win32::ParseFrameList("1,1000000000,0012", &frames, &error));
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 1000000000, 12}));
}

TEST(WinEntryTest, FramesAfterNamedCheckpoints) {
  // Besides empty entries, this refuses capitals, doubled or outer spaces, and the slashes and
  // dots that would make a name look like a path or a file name. A single space inside a name is
  // allowed, as the accepted list below shows.
  const char* const refused[] = {"",        ",",       "module,", "Module", "level  entered",
                                 " module", "module ", "../x",    "a/b",    "saved.png"};
  for (const char* text : refused) {
    // As with frame lists, the old entry must be gone after a refusal.
    std::vector<std::string> names = {"x"};
    std::string error;
    EXPECT_FALSE(Win32::ParseEventList(text, &names, &error)) << text;
    EXPECT_TRUE(names.empty()) << text;
    EXPECT_NE(error.find("--screenshot-at-events"), std::string::npos) << text;
  }
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(Win32::ParseEventList("module,level entered,saved", &names, &error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{"module", "level entered", "saved"}));

  // The name has to match the start of the line, and whatever follows it is ignored.
  EXPECT_TRUE(Win32::IsNamedCheckpoint("level entered harbour soldiers 4", "level entered"));
  EXPECT_TRUE(Win32::IsNamedCheckpoint("saved", "saved"));
  // A match must end at the end of a word: "savedgame" begins with "saved" but is a different
  // checkpoint.
  EXPECT_FALSE(Win32::IsNamedCheckpoint("savedgame 1", "saved"));
  EXPECT_FALSE(Win32::IsNamedCheckpoint("level left day 1", "level entered"));
  // The level's lines carry its clock first.
  EXPECT_TRUE(Win32::IsNamedCheckpoint("t 12.5 link Wren Calloway + Ansel Brook", "link"));
  EXPECT_TRUE(Win32::IsNamedCheckpoint("t 4.6 paused", "paused"));
  // The leading "t" and its number are skipped as the clock, so "t" itself does not count as the
  // checkpoint's name.
  EXPECT_FALSE(Win32::IsNamedCheckpoint("t 4.6 paused", "t"));
  // Every word of the name counts: "loot taken" agrees, but "from" is not "to".
  EXPECT_FALSE(Win32::IsNamedCheckpoint("t 4.6 loot taken from Garrison Soldier", "loot taken to"));
  // Spaces become hyphens and the number is added at the end, so repeated checkpoints of one name
  // get different frame names.
  EXPECT_EQ(Win32::CheckpointFrameName("level entered", 2), "level-entered-2");

  // A folder goes with frames or checkpoints, and neither goes without one.
  const char* withEvents[] = {"game", "--screenshot", "shots", "--screenshot-at-events", "module"};
  // The count is written by hand and has to match the array above; the same goes for the two calls
  // below.
  const Win32::LaunchOptions options = Win32::ParseLaunchOptions(5, withEvents);
  EXPECT_TRUE(options.valid) << options.error;
  // The checkpoint list alone is enough to go with the folder; no --screenshot-frames is needed.
  EXPECT_EQ(options.screenshotEvents, std::vector<std::string>{"module"});
  const char* withoutFolder[] = {"game", "--screenshot-at-events", "module"};
  EXPECT_FALSE(Win32::ParseLaunchOptions(3, withoutFolder).valid);
  const char* folderAlone[] = {"game", "--screenshot", "shots"};
  EXPECT_FALSE(Win32::ParseLaunchOptions(3, folderAlone).valid);
}

}  // namespace
