// The sample's scenario files as the driver's tests read them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/rulesrun/CRulesRun.h"

// The named file of the sample's scenarios folder, parsed; one that does not parse fails the asking test.
inline RulesRun::SScenario LoadRulesRunScenario(const std::string& name) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  RulesRun::SScenario scenario;
  std::string error;
  EXPECT_TRUE(RulesRun::ParseScenario(text.str(), scenario, error)) << name << ": " << error;
  return scenario;
}
