// rulesrun: plays a scripted campaign headless on the sample content, through the client system's own
// transitions (new game, the map step, the pending entry, the level, saves and loads) with the headless
// platform faces, and prints one line per rules event and a state hash over an in-memory savegame.
//
// A scenario is a text in the configuration files' script syntax: one statement per line, a keyword with
// its arguments in parentheses, names in double quotes, lines starting with '/' are comments. Statements
// run in order.
//
//   Seed(n)                     the rules' generator, a whole number (before the new game)
//   Difficulty(n)               0 normal, 1 hard (before the new game)
//   NewGame()                   the main menu's new game: content, generator, world; the map is shown
//   Hire("name")                hires a mercenary of the opening for his fee
//   EndOpening()                ends the opening: the hired squad stands on the map
//   Travel(squad, location)     a squad's travel order to a location (by id)
//   Advance(minutes)            runs the map until the minutes of game time passed or a level is entered
//   Pause() / Resume()          the player's pause in the level
//   AutoPause(n)                switches the automatic pause of kind n on (0 spotted by the enemy, 1 enemy
//                               spotted, ... 10 order needed)
//   Plan("name", on)            a soldier's planning mode (queued orders are appended)
//   Goto("name", x, z)          a soldier's orders as the player gives them; up to 8 queue
//   Door("name", door, op)        op 0 open, 1 close, 2 key, 3 force, 4 pick the lock
//   Ladder("name", n)             the level's n-th ladder
//   Grenade("name", x, z)
//   Attack("name", "target")      a repeated attack on the named soldier, or on the "nearest" living enemy
//   that
//                                 no attack of the player's aims at yet, nearest to where the soldier's
//                                 queued orders leave it (close by, the soldier fights hand to hand)
//   Approach("name", "target")    a Goto to four steps short of the target ("nearest" as for Attack)
//   Wait("name", seconds)
//   Link("a", "b")              links the last queued orders of two soldiers: they start together
//   At(seconds)                 runs the level until its clock (seconds since entry) reaches the time
//   Fight(seconds)              runs the level until no enemy of the player's stands in it (beaten or
//                               fled) or the seconds have passed; it resumes a paused game
//   Leave()                     leaves the level for the world map (the survivors rejoin their squads)
//   Save()                      a save through the client (its first one is the one tests reload)
//   Report()                    prints each soldier's place, health and orders, and who holds the ground
//   Days(n)                     runs the map n days (the strategic AI moves; a battle enters its level)
//   Expect(location, side)      the location's holder at the end (checked by the tests, printed always)
//   Picture("file", x, y, z, tx, ty, tz)
//                               the world view's camera at (x, y, z) looking at (tx, ty, tz): one frame
//                               drawn and the main view saved as a PNG; without a display (no X server for
//                               the GL face) the run logs "picture skipped: no display"
//
// Beside what the statements print, the log tells where each shot lands ("t 4.1 shot by NAME lands at X
// Z"), each bullet a wall stopped ("t 4.1 shot by NAME stopped by wall ID NAME", the wall the entity the
// impact's surface belongs to) and each explosion ("t 9.3 explosion at X Z").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "tools/rulesrun/CRulesRunAudio.h"

namespace Logic::BK {
class CSystem;
}
namespace Client {
class CSystem;
}

namespace RulesRun {

struct SStatement {
  std::string keyword;
  std::vector<std::string> words;  // the quoted arguments
  std::vector<float> numbers;      // the numeric arguments, in order
  uint32_t line = 0;
};

struct SScenario {
  uint32_t seed = 1;
  int32_t difficulty = 1;
  std::vector<SStatement> statements;
  // From Expect: the location and the side that must hold it (-1: none given).
  int32_t expectLocation = -1;
  int32_t expectSide = -1;
};

// False with a message naming the line for an unknown keyword or missing arguments.
bool ParseScenario(const std::string& text, SScenario& out, std::string& error);

// What the savegame design keeps only while running: set alike in two systems, they continue alike.
struct SUnsavedState {
  uint32_t compression = 0;
  uint32_t savedCompression = 0;
  float fraction = 0.0f;
  uint32_t moveCounter = 0;
  uint32_t crtSeed = 0;  // the C runtime generator is seeded with this at the capture
  // The driver's level clock and the player's pause, which the client does not save either.
  float levelClock = 0.0f;
  bool paused = false;
  // The headless performance counter and the rules' own tick clock, which a shot's deviation reads.
  int64_t counter = 0;
  int64_t ticks = 0;
  // Each character's running timers (stamina rest, bleeding, dying, stun, gas) and flags, by character id.
  struct SCharacterTimers {
    int32_t id = 0;
    float timers[7] = {};
    uint32_t flags = 0;
  };
  std::vector<SCharacterTimers> characters;
};

struct SRunOptions {
  std::string sampleFolder;  // the sample content's sources ("sample/")
  bool check = false;        // the invariant check after every step
  // Replaces the scenario's seed when not zero.
  uint32_t seed = 0;
  // Taken in memory at the first Save() of the scenario; the run then goes on.
  std::vector<uint8_t>* savedBytes = nullptr;
  SUnsavedState* savedUnsaved = nullptr;
  // Given: the run loads these bytes in place of everything before the first Save() and continues from
  // the statement after it, with the unsaved state set as given.
  const std::vector<uint8_t>* loadBytes = nullptr;
  // At the first Save(): the player's soldiers drop their running and queued orders, as a loaded level
  // state has none (its local entries store no control).
  bool dropOrdersAtSave = false;
  const SUnsavedState* loadUnsaved = nullptr;
  // Random valid orders for the soldiers, drawn from this seed, every second of level time (0: none).
  uint32_t randomOrders = 0;
  // Stops the whole run once the level clock passes this (0: no limit).
  float levelTimeLimit = 0.0f;
  // Each Goto reaches the soldier as input frames of the mouse control: his digit key, the cursor over the
  // point, a right press and release.
  bool mouse = false;
  // Called after every level step with the rules root (benchmarks and tests).
  std::function<void(Logic::BK::CSystem&)> afterStep;
  // Given: set to the level clock after every step, before afterStep (what a test's callbacks time by).
  float* levelClock = nullptr;
  // Called once each time a level has been entered, before the scenario's next statement.
  std::function<void(Logic::BK::CSystem&)> onLevelEntered;
  // Called right after the first Save() wrote its file, and right after loadBytes were loaded.
  std::function<void(Logic::BK::CSystem&)> atFirstSave;
  std::function<void(Logic::BK::CSystem&)> afterLoad;
  // Level clock times (seconds since the level's entry, ascending; the clock stands while the game is
  // paused): at each the frame through the game's own camera is saved as
  // "frame-T.png" in outFolder (empty: the current folder), as Picture saves its frame.
  std::vector<float> framesAt;
  std::string outFolder;
  // Given: at the end of the run the savegame folder (the register and every savegame the run wrote) is
  // copied into this folder, for a game program to load.
  std::string savesFolder;
  // Frame numbers (from 1, ascending): in each pause of the level (the player's or an automatic one), the
  // N-th frame presented while paused is saved as "pause-K-N.png" in outFolder, K the pause's number. The
  // level clock stands while paused, so these are what frame times cannot reach: the planning pause's cones
  // and highlights. A Resume() of the scenario first presents the pause's frames up to the last asked for,
  // as a player who plans looks at them; the run's clocks move by them as by a player's pause.
  std::vector<uint32_t> pauseFrames;
  // Each of those frames is drawn once more with the soldiers left out, into "frame-T-empty.png": what the
  // same camera shows of the level alone (tests).
  bool emptyFrames = false;
  // Called right after each of those frames is saved, with its time and the eye it was drawn from, while
  // the level stands as drawn (tests).
  std::function<void(float at, const CMatVector3& eye, Logic::BK::CSystem&)> onFrame;
  // Each level frame is drawn and presented in a window at the level's pace; without a display the run
  // says so and goes on headless.
  bool window = false;
  // Without a window each level frame is drawn all the same, on the recording device (the command always
  // draws; tests that only want the rules leave it off).
  bool present = false;
  // The window waits for the level's pace; off, it draws as fast as it can (tests).
  bool paced = true;
  // Off, the frames show no effects (a test hook: the effects still run, the rules are the same).
  bool effects = true;
  // The game's sound on the mixer, its clock on the frames run, the sample's sounds in the data root (the
  // command always has it; tests that only want the rules leave it off).
  SAudioOptions audio;
  // The soldiers' figures, clips and ragdolls built into the data root, so that they see and are hit with
  // their bodies; off, the body points stand at fixed offsets from each soldier's place (tests).
  bool characters = true;
  // What the fight makes heard besides its impacts and blasts: each footstep the level's move effects play
  // ("t 3.25 step at X Y Z from D", D its distance from the listener when there is a sound system) and each
  // shot fired ("t 3.2 fired by NAME").
  bool soundLog = false;
};

// "T1,T2,..." as level clock times: each a number of seconds, not negative; false with the reason for an
// empty list, an empty or malformed time. The times come back ascending, each once.
bool ParseFrameTimes(const std::string& text, std::vector<float>& out, std::string& error);

// "N1,N2,..." as pause frame numbers: each a whole number from 1; false with the reason otherwise. They come
// back ascending, each once.
bool ParsePauseFrames(const std::string& text, std::vector<uint32_t>& out, std::string& error);
// The file the N-th frame of the K-th pause goes to: "pause-1-3.png".
std::string PauseFrameFileName(uint32_t pause, uint32_t frame);

// The file a frame at that time goes to: "frame-2.png", "frame-2.5.png".
std::string FrameFileName(float seconds);
// Its twin without the soldiers: "frame-2-empty.png".
std::string EmptyFrameFileName(float seconds);

struct SRunResult {
  bool ok = false;
  std::string error;
  std::vector<std::string> log;
  std::vector<std::string> brokenInvariants;
  uint64_t hash = 0;
  int32_t holder = -1;  // the expected location's side at the end
  uint32_t levelSteps = 0;
  // The level frames drawn (window or present), their draws and a digest of every call they made in order
  // with its arguments and constants (no object addresses): two runs that drew alike have the same digest.
  // A window keeps no log of its calls: its draws and digest stay 0.
  uint32_t presentedFrames = 0;
  uint64_t draws = 0;
  uint64_t drawDigest = 0;
  // The thread's processor time over those frames: the client's update (rules and presentation) and the
  // drawing (scene collection, shadows, draw submission).
  double updateSeconds = 0.0;
  double renderSeconds = 0.0;
  // Each of those frames' processor time on the thread (update and drawing), in order.
  std::vector<float> frameSeconds;
  // What the GL face sent over those frames: draws, state changes and uploads (none without the GL face).
  uint64_t glDraws = 0, glStateChanges = 0, glUploads = 0;
  // The wall time from the first of those frames to the last.
  double presentWallSeconds = 0.0;
  // The soldier the camera follows at the end ("": none) and how far its goal is from him on the ground
  // (-1: no soldier followed).
  std::string cameraSoldier;
  float cameraSoldierOffset = -1.0f;
  // With audio: the level clock against the mixer's position.
  AudioClockPoints audioClock;
};

SRunResult RunScenario(const SScenario& scenario, const SRunOptions& options);

// What the check carries from one step to the next.
struct SInvariantState {
  int32_t openingMoney = 0;  // the money before the first booking
  // Characters below zero health that were not yet dying: the next step must make them so.
  std::set<int32_t> fallen;
};

// The invariant check over the rules root: each broken rule as "what: where".
std::vector<std::string> CheckInvariants(Logic::BK::CSystem& rules, SInvariantState& state);

// FNV-1a over bytes.
uint64_t HashBytes(const uint8_t* data, size_t size);

// The sample folder compiled in, or EF_SOURCE_DIR's.
std::string DefaultSampleFolder();

}  // namespace RulesRun
