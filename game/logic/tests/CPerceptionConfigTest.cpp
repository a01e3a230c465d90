/*
 * Feeds perception settings text to the parser, from strings in the tests and from a file on disk,
 * and checks the numbers that come out. Parse fills two stores: one value for each named key, and
 * the noise levels in the order their lines appear; GetPerceptionSetting reads the named values by
 * index. Unknown keys are passed over and a number too large for a float is refused with a report,
 * but a line that does not start with an identifier ends the reading. Reports go through
 * process-wide sinks and callbacks, so the tests that count them clear or reset these themselves.
 */
#include "game/logic/ai/CPerceptionConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "code_shared/fs/CFsFileSystem.h"
#include "platform/win32/WinMessageBox.h"

namespace Logic::BK {
namespace {

TEST(PerceptionConfigTest, KeysSetTheirValuesIgnoringCase) {
  CPerceptionConfig config;
  config.Parse(
      "// distances\n"
      "MinHearDistance 150\n"
      "maxheardistance\n  450.5\n"  // the number may stand on the next line
      "MINVIEWDISTANCE 3e2 /* block */ MaxViewDistance -.5\n"
      "SilencerFactor\n"
      "OccludedHearability 0.25\n");
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, PERC_MIN_HEAR_DISTANCE), 150.0f);
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, PERC_MAX_HEAR_DISTANCE), 450.5f);
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, PERC_MIN_VIEW_DISTANCE), 300.0f);
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, PERC_MAX_VIEW_DISTANCE), -0.5f);
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, PERC_SILENCER_FACTOR), 0.0f);  // value text empty
  // Index 12 is where the value of OccludedHearability comes back; the next index and a null
  // config both read as zero.
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, 12), 0.25f);
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, 13), 0.0f);
  EXPECT_FLOAT_EQ(GetPerceptionSetting(nullptr, 0), 0.0f);
}

TEST(PerceptionConfigTest, NoiseLinesFillTheLevelsInOrder) {
  CPerceptionConfig config;
  // The lines with 40, 300 and 20 take the first three levels, and twenty more follow: 23 entries
  // for 18 levels.
  std::string text = "Noise (40)\nNoise\nNoise ( 300 )\nUnknownKey 5 6 7\nNoise(20)\n";
  for (int i = 0; i < 20; ++i) text += "Noise (1)\n";
  config.Parse(text);
  // The number in brackets is divided by 100, so 40 becomes 0.4.
  EXPECT_FLOAT_EQ(config.noise[0], 0.4f);
  EXPECT_FLOAT_EQ(config.noise[1], 3.0f);  // a "Noise" without "(" stores nothing and uses no level
  EXPECT_FLOAT_EQ(config.noise[2], 0.2f);
  EXPECT_FLOAT_EQ(config.noise[17], 0.01f);  // levels beyond the eighteenth are dropped
}

TEST(PerceptionConfigTest, ANoiseLineWithoutItsCloseEndsAtItsLineEnd) {
  struct Case {
    const char* text;
    float levels[3];
  };
  // A missing bracket must not swallow the next entry. An opened entry with no number before the
  // next "Noise" still takes its level, with 0.
  const Case cases[] = {
      {"Noise (40\nNoise (50)\nNoise (60)", {0.4f, 0.5f, 0.6f}},
      {"Noise (40 junk ) more\nNoise (50)\nNoise (60)", {0.4f, 0.5f, 0.6f}},
      {"Noise (\nNoise (50)\nNoise (60)", {0.0f, 0.5f, 0.6f}},
      {"Noise (\n 40)\nNoise (50)\nNoise (60)", {0.4f, 0.5f, 0.6f}},  // the value may stand on the next line
      {"Noise (40\r\nNoise (50)\r\nNoise (60", {0.4f, 0.5f, 0.6f}},
      {"Noise ( 40 ) Noise (50) Noise (60)", {0.4f, 0.5f, 0.6f}},
  };
  for (const Case& c : cases) {
    CPerceptionConfig config;
    config.Parse(c.text);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(config.noise[i], c.levels[i]) << c.text << " " << i;
    EXPECT_FLOAT_EQ(config.noise[3], 0.0f) << c.text;
  }
}

TEST(PerceptionConfigTest, ANumberOutOfFloatRangeIsRefusedWithItsLine) {
  // The debug output is shared by the process, so older messages could upset the count of reports
  // below.
  Win32::ClearMessageSinks();
  CPerceptionConfig config;
  config.Parse(
      "MaxViewDistance 300\n// far\nMaxViewDistance 1e39\nMinViewDistance -1e39\nMinHearDistance 1e38\n",
      "configs\\perception.txt");
  EXPECT_FLOAT_EQ(config.values[PERC_MAX_VIEW_DISTANCE], 300.0f);  // the earlier value stays
  EXPECT_FLOAT_EQ(config.values[PERC_MIN_VIEW_DISTANCE], 0.0f);
  EXPECT_FLOAT_EQ(config.values[PERC_MIN_HEAR_DISTANCE], 1e38f);
  std::vector<std::string> reports;
  for (const std::string& text : Win32::GetDebugOutput())
    if (text.find("perception.txt") != std::string::npos) reports.push_back(text);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0],
            "configs\\perception.txt(3): MaxViewDistance is not a finite number; the line is ignored\n");
  EXPECT_EQ(reports[1].rfind("configs\\perception.txt(4): MinViewDistance", 0), 0u);
}

TEST(PerceptionConfigTest, ReadingStopsAtALineWithoutAnIdentifier) {
  CPerceptionConfig config;
  // The 42 stands where a key is expected, so neither the rest of its line nor the line after it
  // is read.
  config.Parse("MinHearDistance 10\n42 MaxHearDistance 20\nMinViewDistance 30\n");
  EXPECT_FLOAT_EQ(config.values[PERC_MIN_HEAR_DISTANCE], 10.0f);
  EXPECT_FLOAT_EQ(config.values[PERC_MAX_HEAR_DISTANCE], 0.0f);
  EXPECT_FLOAT_EQ(config.values[PERC_MIN_VIEW_DISTANCE], 0.0f);
}

TEST(PerceptionConfigTest, SampleFileLoadsAndAMissingFileIsReported) {
  const std::string root = "perception_fixture";
  std::filesystem::create_directories(root + "/configs");
  const char* source = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/sample/configs/perception.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before Load opens it.
  std::ofstream(root + "/configs/perception.txt", std::ios::binary) << text.str();

  CPerceptionConfig config;
  config.dataRoot = root + "\\";
  config.Load();
  EXPECT_GT(config.values[PERC_MAX_VIEW_DISTANCE], config.values[PERC_MIN_VIEW_DISTANCE]);
  EXPECT_GT(config.noise[1], 0.0f);

  // The callback captures nothing and so counts in a static, set back to zero here in case the
  // test runs again in the same process.
  static int reports = 0;
  reports = 0;
  CFsFileSystem::Instance().SetErrorCallback(nullptr,
                                             [](void*, uint32_t code, uint32_t severity, const std::string&) {
                                               if (code == 0 && severity == 0) ++reports;
                                             });
  CPerceptionConfig missing;
  missing.dataRoot = "no_such_folder\\";
  missing.Load();
  CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
  EXPECT_EQ(reports, 1);
  EXPECT_FLOAT_EQ(missing.values[PERC_MIN_HEAR_DISTANCE], 0.0f);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace Logic::BK
