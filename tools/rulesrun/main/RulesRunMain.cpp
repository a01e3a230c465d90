// rulesrun: plays a scenario headless and prints its event log and final state hash.
//
//   rulesrun [--check] [--seed n] [--sample folder] [--random-orders seed] [--minutes m] [--mouse]
//            [--frames-at T1,T2,...] [--pause-frames N1,N2,...] [--out folder] [--saves folder] [--window]
//            [--audio-capture file] scenario.txt
//
// Every level frame is drawn: in the window with --window and a display, else on the recording device,
// and on the GL face only the frames saved (--frames-at at level clock times, which stand while paused;
// --pause-frames the N-th frame presented in each pause) and the one before each.
// The game's sound runs on the headless mixer at the frames' pace (aloud through OpenAL in a window);
// --audio-capture keeps it on the mixer and writes all it mixed. --saves copies the savegame folder (its
// register and savegames) into the folder at the end, where the game program can load them.
// The scenario syntax is described in tools/rulesrun/CRulesRun.h. Exit status 0 when the run ended and
// no invariant broke (and, with Expect, the location is held by the side expected), 1 otherwise, 2 for
// bad arguments or a scenario that does not read.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/rulesrun/CRulesRun.h"

int main(int argc, char** argv) {
  RulesRun::SRunOptions options;
  options.present = true;
  options.audio.on = true;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--check") {
      options.check = true;
    } else if (arg == "--seed" && more) {
      options.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--sample" && more) {
      options.sampleFolder = argv[++i];
    } else if (arg == "--random-orders" && more) {
      options.randomOrders = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--mouse") {
      options.mouse = true;
    } else if (arg == "--minutes" && more) {
      options.levelTimeLimit = 60.0f * std::strtof(argv[++i], nullptr);
    } else if (arg == "--frames-at" && more) {
      std::string error;
      if (!RulesRun::ParseFrameTimes(argv[++i], options.framesAt, error)) {
        std::cerr << "rulesrun: --frames-at: " << error << "\n";
        return 2;
      }
    } else if (arg == "--pause-frames" && more) {
      std::string error;
      if (!RulesRun::ParsePauseFrames(argv[++i], options.pauseFrames, error)) {
        std::cerr << "rulesrun: --pause-frames: " << error << "\n";
        return 2;
      }
    } else if (arg == "--window") {
      options.window = true;
    } else if (arg == "--audio-capture" && more) {
      options.audio.capturePath = argv[++i];
      if (options.audio.capturePath.empty()) {
        std::cerr << "rulesrun: --audio-capture needs a file\n";
        return 2;
      }
    } else if (arg == "--out" && more) {
      options.outFolder = argv[++i];
    } else if (arg == "--saves" && more) {
      options.savesFolder = argv[++i];
    } else if (path.empty() && !arg.empty() && arg[0] != '-') {
      path = arg;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    std::cerr
        << "usage: rulesrun [--check] [--seed n] [--sample folder] [--random-orders seed] [--minutes m] "
           "[--mouse] [--frames-at T1,T2,...] [--pause-frames N1,N2,...] [--out folder] [--saves folder] "
           "[--window] [--audio-capture file] scenario.txt\n";
    return 2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "rulesrun: cannot read " << path << "\n";
    return 2;
  }
  std::stringstream text;
  text << file.rdbuf();
  RulesRun::SScenario scenario;
  std::string error;
  if (!RulesRun::ParseScenario(text.str(), scenario, error)) {
    std::cerr << "rulesrun: " << path << ": " << error << "\n";
    return 2;
  }
  if (!options.audio.capturePath.empty() && !std::ofstream(options.audio.capturePath, std::ios::binary)) {
    std::cerr << "rulesrun: cannot write " << options.audio.capturePath << "\n";
    return 2;
  }
  // In a window the fight is heard aloud, as the game is; a capture keeps to the headless mixer.
  options.audio.aloud = options.window;
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  for (const std::string& line : result.log) std::cout << line << "\n";
  if (!result.ok) {
    std::cerr << "rulesrun: " << result.error << "\n";
    return 1;
  }
  if (!result.brokenInvariants.empty()) return 1;
  if (scenario.expectSide >= 0 && result.holder != scenario.expectSide) {
    std::cerr << "rulesrun: location " << scenario.expectLocation << " is held by side " << result.holder
              << ", not " << scenario.expectSide << "\n";
    return 1;
  }
  return 0;
}
