// A scripted click that finds nothing under it: the program's log names the script's line and the point,
// once, and says nothing of the clicks that found a window.
#include <gtest/gtest.h>

#include <regex>

#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::Layout;

TEST(ScriptedClickGL, AClickOnNothingIsNamedByItsLineAndPoint) {
  ASSERT_TRUE(Layout().Loaded()) << "the sample's template library is built with the tests";
  const auto [x, y] = Layout().Centre(186, "MAIN_Options");
  // Line 4 presses on the empty right of the main menu; line 10 on its Options button.
  const std::string script = "wait 300\nmove 1100 120\nPUMP\ndown L\nPUMP\nup L\nwait 5\nmove " +
                             std::to_string(x) + " " + std::to_string(y) +
                             "\nPUMP\ndown L\nPUMP\nup L\nwait 20\n";
  CRunFolder run("scripted-click");
  std::ofstream(run.Root() / "input.txt") << script;
  const int exit = ProgramRun::RunProgram(
      {ProgramRun::PlayedProgram(), "--headless", "--data", ProgramRun::PlayedData().string(),
       "--input-script", (run.Root() / "input.txt").string(), "--log-events",
       (run.Root() / "events.txt").string()},
      run.Root(), run.Root() / "run.log");
  const std::string log = run.Log();
  ASSERT_EQ(exit, 0) << log;
  const std::regex missed(
      "input script line ([0-9]+): the click at ([0-9]+) ([0-9]+) found no window and no "
      "world target");
  std::vector<std::string> named;
  for (const std::string& line : ProgramRun::Lines(log)) {
    std::smatch match;
    if (std::regex_match(line, match, missed))
      named.push_back(match[1].str() + " " + match[2].str() + " " + match[3].str());
  }
  EXPECT_EQ(named, std::vector<std::string>{"4 1100 120"}) << log;
  // The second click was taken: the options page opened.
  const std::string events = ProgramRun::ReadFile(run.Root() / "events.txt");
  EXPECT_NE(events.find("options page options"), std::string::npos) << events;
}

}  // namespace
