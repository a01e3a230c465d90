/*
 * Turns the command line into a LaunchOptions and keeps a few process-wide settings for the rest
 * of the platform layer. Parsing touches no shared state: the list and number parsers fill the
 * struct they are handed, and a refused value comes back as valid set to false with a message. The
 * paths, flags and listener below it are plain statics behind setters and getters, without locks.
 * The frame limit hangs on WindowScript's idle hook and ends a run by posting a close message, not
 * by leaving the loop itself.
 */
#include "platform/win32/WinEntry.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

namespace Win32 {

namespace {
// A whole number in [lowest, highest] and nothing else, as the numeric options take it.
bool ParseWholeNumber(const std::string& value, long lowest, long highest, long* out) {
  char* end = nullptr;
  const long number = std::strtol(value.c_str(), &end, 10);
  // An empty value needs its own test: strtol reads it as 0 and stops at the terminator, which
  // would pass where lowest is 0. The *end test refuses a tail, as in "12x". On refusal out stays
  // unwritten, so the option keeps its default.
  if (value.empty() || *end != '\0' || number < lowest || number > highest) return false;
  *out = number;
  return true;
}
}  // namespace

bool ParseFrameList(const std::string& text, std::vector<int64_t>* frames, std::string* error) {
  frames->clear();
  // Clears the list again because entries before the bad one are already in it: "1,40,x" must not
  // leave 1 and 40 behind.
  auto refuse = [&](const std::string& why) {
    frames->clear();
    if (error)
      *error =
          "--screenshot-frames needs frame numbers from 1 separated by commas (" + why + "): '" + text + "'";
    return false;
  };
  if (text.empty()) return refuse("the list is empty");
  size_t at = 0;
  while (true) {
    // The last entry has no comma, so find gives npos and min turns it into the text's end. For
    // "1,40" the entries are [0,1) and [2,4).
    const size_t end = std::min(text.find(',', at), text.size());
    if (end == at) return refuse("an empty entry");
    int64_t value = 0;
    for (size_t i = at; i < end; ++i) {
      const char c = text[i];
      if (c < '0' || c > '9') return refuse(std::string("'") + c + "' is not a digit");
      value = value * 10 + (c - '0');
      // Checked after every digit, so value is at most kMaxFrame before the next multiplication
      // and a long run of digits cannot overflow.
      if (value > kMaxFrame) return refuse("a number above " + std::to_string(kMaxFrame));
    }
    if (value < 1) return refuse("frames count from 1");
    frames->push_back(value);
    if (end == text.size()) break;
    at = end + 1;
    if (at == text.size()) return refuse("an empty entry");
  }
  return true;
}

// Here error must not be null, unlike in ParseFrameList. Duplicate names are kept.
bool ParseEventList(const std::string& text, std::vector<std::string>* names, std::string* error) {
  names->clear();
  auto refuse = [&](const std::string& why) {
    names->clear();
    *error = "--screenshot-at-events needs names such as module,level entered: " + why;
    return false;
  };
  if (text.empty()) return refuse("an empty list");
  size_t at = 0;
  // The test is <= so that a trailing comma gets one more pass: "module," leaves at equal to the
  // size, and the empty name found there is refused.
  while (at <= text.size()) {
    const size_t end = std::min(text.find(',', at), text.size());
    const std::string name = text.substr(at, end - at);
    if (name.empty() || name.size() > 64) return refuse("'" + name + "' is empty or too long");
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      // i > 0 comes before name[i - 1] is read. Leading, trailing and doubled blanks fail.
      const bool blank = c == ' ' && i > 0 && i + 1 < name.size() && name[i - 1] != ' ';
      if (!letter && !blank) return refuse("'" + name + "' is not a checkpoint name");
    }
    if (names->size() >= 32) return refuse("more than 32 names");
    names->push_back(name);
    if (end == text.size()) break;
    at = end + 1;
  }
  return true;
}

bool IsNamedCheckpoint(const std::string& line, const std::string& name) {
  // A line of the level begins with its clock ("t 12.5 order ..."): the name follows the reading.
  size_t at = 0;
  // The digit test keeps a line that merely starts with "t " from losing its first word. In "t
  // 12.5 order" the blank after the reading is at 6, so the name is compared from 7.
  if (line.compare(0, 2, "t ") == 0 && line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[2]))) {
    const size_t blank = line.find(' ', 2);
    if (blank != std::string::npos) at = blank + 1;
  }
  // The end test makes the match stop at a word: "level" fits "level entered" but not "levels".
  return line.compare(at, name.size(), name) == 0 &&
         (line.size() == at + name.size() || line[at + name.size()] == ' ');
}

// Names that ParseEventList accepts hold no hyphen, so two different names cannot become the same
// file name here.
std::string CheckpointFrameName(const std::string& name, int count) {
  std::string file = name;
  for (char& c : file)
    if (c == ' ') c = '-';
  return file + "-" + std::to_string(count);
}

// The first refused value ends the parse, with the options before it already filled in. A repeated
// option takes its last value.
LaunchOptions ParseLaunchOptions(int argc, const char* const* argv) {
  LaunchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--frames" || argument == "--data" || argument == "--audio-capture" ||
               argument == "--script" || argument == "--input-script" || argument == "--steam-port" ||
               argument == "--draw-stride" || argument == "--screenshot" ||
               argument == "--screenshot-frames" || argument == "--screenshot-at-events" ||
               argument == "--log-events" || argument == "--dump-state") {
      if (i + 1 >= argc) {
        options.valid = false;
        options.error = argument + " needs a value";
        return options;
      }
      // The next argument is taken whatever it looks like: "--data --headless" names a folder
      // "--headless".
      const std::string value = argv[++i];
      if (argument == "--data") {
        options.dataFolder = value;
        continue;
      }
      if (argument == "--script") {
        options.dialogScript = value;
        continue;
      }
      if (argument == "--input-script") {
        options.inputScript = value;
        continue;
      }
      if (argument == "--log-events" || argument == "--dump-state") {
        if (value.empty()) {
          options.valid = false;
          options.error = argument + " needs a file";
          return options;
        }
        (argument == "--log-events" ? options.eventLog : options.stateDump) = value;
        continue;
      }
      if (argument == "--screenshot") {
        if (value.empty()) {
          options.valid = false;
          options.error = "--screenshot needs a folder";
          return options;
        }
        options.screenshotFolder = value;
        continue;
      }
      if (argument == "--screenshot-frames") {
        if (!ParseFrameList(value, &options.screenshotFrames, &options.error)) {
          options.valid = false;
          return options;
        }
        continue;
      }
      if (argument == "--screenshot-at-events") {
        if (!ParseEventList(value, &options.screenshotEvents, &options.error)) {
          options.valid = false;
          return options;
        }
        continue;
      }
      if (argument == "--audio-capture") {
        options.audioCapture = value;
        continue;
      }
      if (argument == "--steam-port") {
        if (!ParseWholeNumber(value, 1, 65535, &options.steamPort)) {
          options.valid = false;
          options.error = "--steam-port needs a port, not '" + value + "'";
          return options;
        }
        continue;
      }
      if (argument == "--draw-stride") {
        if (!ParseWholeNumber(value, 1, 1000000, &options.drawStride)) {
          options.valid = false;
          options.error = "--draw-stride needs a count of frames from 1, not '" + value + "'";
          return options;
        }
        continue;
      }
      // Only --frames reaches this point. An option added to the list above without its own branch
      // would be read as a frame count.
      if (!ParseWholeNumber(value, 0, LONG_MAX, &options.frames)) {
        options.valid = false;
        options.error = "--frames needs a count, not '" + value + "'";
        return options;
      }
    } else {
      // Unknown arguments are not refused; they go to the program in their order, joined by single
      // blanks.
      if (!options.commandLine.empty()) options.commandLine += ' ';
      options.commandLine += argument;
    }
  }
  // Checked after the loop because the options may come in any order. The two sides differ when a
  // folder has no frames or events to save, or the reverse.
  if (options.screenshotFolder.empty() !=
      (options.screenshotFrames.empty() && options.screenshotEvents.empty())) {
    options.valid = false;
    options.error = "--screenshot goes with --screenshot-frames or --screenshot-at-events";
  }
  return options;
}

namespace {
// A static inside a function is built on first use, so a constructor running before main can
// already set it. The getters return references to these strings, which show later changes.
std::string& DialogScriptPath() {
  static std::string path;
  return path;
}
std::string& EventLogPath() {
  static std::string path;
  return path;
}
std::string& StateDumpPath() {
  static std::string path;
  return path;
}
}  // namespace

void SetDialogScriptPath(const std::string& path) { DialogScriptPath() = path; }
void SetEventLogPath(const std::string& path) { EventLogPath() = path; }
const std::string& GetEventLogPath() { return EventLogPath(); }
void SetStateDumpPath(const std::string& path) { StateDumpPath() = path; }
const std::string& GetStateDumpPath() { return StateDumpPath(); }
namespace {
StateDumpListener g_stateDumpListener = nullptr;
}  // namespace
void SetStateDumpListener(StateDumpListener listener) { g_stateDumpListener = listener; }
void NoteStateDump(int number) {
  if (g_stateDumpListener != nullptr) g_stateDumpListener(number);
}
const std::string& GetDialogScriptPath() { return DialogScriptPath(); }

namespace {
bool g_windowedRun = false;
bool g_waitingPump = false;
}  // namespace

void SetWaitingPump(bool waiting) { g_waitingPump = waiting; }
bool IsWaitingPump() { return g_waitingPump; }

namespace {
// Two flags, so that "no report yet" stays distinct from "reported, nothing found".
bool g_pointerReported = false;
bool g_pointerTarget = false;
}  // namespace

void ReportPointerTarget(bool found) {
  g_pointerReported = true;
  g_pointerTarget = found;
}
// Taking a report uses it up. Several reports between two calls leave just the last, and found is
// untouched when there is none.
bool TakePointerReport(bool* found) {
  if (!g_pointerReported) return false;
  g_pointerReported = false;
  *found = g_pointerTarget;
  return true;
}

void SetWindowedRun(bool windowed) { g_windowedRun = windowed; }
bool IsWindowedRun() { return g_windowedRun; }

void InstallFrameLimit(long frames, std::function<void()> eachPump) {
  if (frames < 0 && !eachPump) return;
  // Shared pointers, because std::function may copy the lambda and the copies must go on with one
  // count.
  auto count = std::make_shared<long>(0);
  auto posted = std::make_shared<bool>(false);
  WindowScript::SetIdleHook([count, posted, frames, eachPump] {
    if (eachPump) eachPump();
    // With frames 2, the first two idle pumps return here and the third posts the close. eachPump
    // has run before this test, so it continues after the close is posted.
    if (frames < 0 || *posted || ++*count <= frames) return;
    HWND window = WindowScript::GetFirstWindow();
    // Without a window, or when the post fails, posted stays false and the next idle pump tries
    // again.
    if (window != nullptr) *posted = PostMessageA(window, WM_CLOSE, 0, 0);
  });
}

}  // namespace Win32
