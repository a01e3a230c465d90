#include "game/logic/ai/CPerceptionConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "code_shared/fs/CFsFileSystem.h"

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
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, 12), 0.25f);
  EXPECT_FLOAT_EQ(GetPerceptionSetting(&config, 13), 0.0f);
  EXPECT_FLOAT_EQ(GetPerceptionSetting(nullptr, 0), 0.0f);
}

TEST(PerceptionConfigTest, NoiseLinesFillTheLevelsInOrder) {
  CPerceptionConfig config;
  std::string text = "Noise (40)\nNoise\nNoise ( 300 )\nUnknownKey 5 6 7\nNoise(20)\n";
  for (int i = 0; i < 20; ++i) text += "Noise (1)\n";
  config.Parse(text);
  EXPECT_FLOAT_EQ(config.noise[0], 0.4f);
  EXPECT_FLOAT_EQ(config.noise[1], 3.0f);  // a "Noise" without "(" stores nothing and uses no level
  EXPECT_FLOAT_EQ(config.noise[2], 0.2f);
  EXPECT_FLOAT_EQ(config.noise[17], 0.01f);  // levels beyond the eighteenth are dropped
}

TEST(PerceptionConfigTest, ReadingStopsAtALineWithoutAnIdentifier) {
  CPerceptionConfig config;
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
  std::ofstream(root + "/configs/perception.txt", std::ios::binary) << text.str();

  CPerceptionConfig config;
  config.dataRoot = root + "\\";
  config.Load();
  EXPECT_GT(config.values[PERC_MAX_VIEW_DISTANCE], config.values[PERC_MIN_VIEW_DISTANCE]);
  EXPECT_GT(config.noise[1], 0.0f);

  static int reports = 0;
  reports = 0;
  CFsFileSystem::Instance().SetErrorCallback(nullptr, [](void*, uint32_t code, uint32_t severity,
                                                         const std::string&) {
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
