// The process entry of the platform layer: main() takes the layer's own options, picks the faces and
// calls the program's WinMain with the rest of the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/WinWindow.h"

// Defined by the program.
int WinMain(Win32::HINSTANCE instance, Win32::HINSTANCE previous, const char* commandLine, int show);

namespace Win32 {

struct LaunchOptions {
  bool headless = false;   // no window on screen, even with a display
  long frames = -1;        // with a value >= 0: close the window after that many pumps that found no message
  std::string dataFolder;  // the working folder to run in
  std::string audioCapture;  // a WAVE file that receives the headless mixer's output
  std::string dialogScript;  // --script: the steps that drive a headless dialog
  std::string inputScript;   // --input-script: keyboard, mouse and cursor steps, one pump at a time
  long steamPort = -1;       // --steam-port: the first of the loopback ports the platform client tries
  long drawStride =
      -1;  // --draw-stride: a script played in a window draws one frame in this many (and those it saves)
  std::string screenshotFolder;           // --screenshot: where the chosen frames go as frame-N.png
  std::vector<int64_t> screenshotFrames;  // --screenshot-frames: presented frames to save, counted from 1
  // --screenshot-at-events: checkpoints after which a frame is saved ("state dump": each state dump, as
  // state-dump-N.png)
  std::vector<std::string> screenshotEvents;
  std::string eventLog;     // --log-events: the file the program's checkpoint lines go to
  std::string stateDump;    // --dump-state: the file the program writes its state to (at exit and on a key)
  std::string commandLine;  // what is left for the program
  bool valid = true;
  std::string error;
};

// The frame numbers of a list such as "1,40,300": one or more whole numbers from 1 to kMaxFrame, separated
// by commas, without blanks. False with a message for anything else (the list is then left empty).
constexpr int64_t kMaxFrame = 1000000000;
bool ParseFrameList(const std::string& text, std::vector<int64_t>* frames, std::string* error);
// The checkpoint names of a list such as "module,level entered,saved": one or more names of small letters,
// digits and single blanks, separated by commas. False with a message for anything else (the list is then
// left empty).
bool ParseEventList(const std::string& text, std::vector<std::string>* names, std::string* error);
// Whether a checkpoint line is one of the named ones: it starts with the name (after the level clock's
// reading, on a line of the level), followed by a blank or its end.
bool IsNamedCheckpoint(const std::string& line, const std::string& name);
// The file name (without ".png") of the count-th frame saved after a named checkpoint: "level-entered-2".
std::string CheckpointFrameName(const std::string& name, int count);
// Parses the layer's options out of argv (argv[0] is skipped).
LaunchOptions ParseLaunchOptions(int argc, const char* const* argv);
// Installs the idle hook that posts WM_CLOSE to the program's window once frames pumps found no message
// (never with frames < 0); eachPump, when given, runs first on every such pump.
void InstallFrameLimit(long frames, std::function<void()> eachPump = nullptr);
// Set while a start-up or loading screen pumps outside the main loop. How many pumps those take follows the
// machine's speed, so the input script holds its place through them and meets the same frames everywhere.
void SetWaitingPump(bool waiting);
bool IsWaitingPump();
// The --script file the entry was given (empty when none); dialogs of the headless face follow it.
void SetDialogScriptPath(const std::string& path);
const std::string& GetDialogScriptPath();
// The --log-events and --dump-state files the entry was given, absolute (empty when none): the program opens
// and writes them.
void SetEventLogPath(const std::string& path);
const std::string& GetEventLogPath();
void SetStateDumpPath(const std::string& path);
const std::string& GetStateDumpPath();
// Told the number of each state dump the program has written (nullptr: nobody): a run that saves the
// frame each dump describes.
using StateDumpListener = void (*)(int number);
void SetStateDumpListener(StateDumpListener listener);
void NoteStateDump(int number);
// Each frame the program says whether the pointer is over something that takes a click: a window of its
// interface or a target in its world. A scripted run names the press that found neither.
void ReportPointerTarget(bool found);
// Whether a frame has reported since the last call, with what it reported.
bool TakePointerReport(bool* found);
// Whether the entry chose the windowed faces (a display is present and --headless was not given).
void SetWindowedRun(bool windowed);
bool IsWindowedRun();

}  // namespace Win32
