#include "platform/win32/WinEntry.h"

#include <cstdlib>
#include <memory>

namespace Win32 {

LaunchOptions ParseLaunchOptions(int argc, const char* const* argv) {
  LaunchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--frames" || argument == "--data" || argument == "--audio-capture" ||
               argument == "--script" || argument == "--input-script" || argument == "--steam-port") {
      if (i + 1 >= argc) {
        options.valid = false;
        options.error = argument + " needs a value";
        return options;
      }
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
      if (argument == "--audio-capture") {
        options.audioCapture = value;
        continue;
      }
      if (argument == "--steam-port") {
        char* end = nullptr;
        const long port = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || port < 1 || port > 65535) {
          options.valid = false;
          options.error = "--steam-port needs a port, not '" + value + "'";
          return options;
        }
        options.steamPort = port;
        continue;
      }
      char* end = nullptr;
      const long frames = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || frames < 0) {
        options.valid = false;
        options.error = "--frames needs a count, not '" + value + "'";
        return options;
      }
      options.frames = frames;
    } else {
      if (!options.commandLine.empty()) options.commandLine += ' ';
      options.commandLine += argument;
    }
  }
  return options;
}

namespace {
std::string& DialogScriptPath() {
  static std::string path;
  return path;
}
}  // namespace

void SetDialogScriptPath(const std::string& path) { DialogScriptPath() = path; }
const std::string& GetDialogScriptPath() { return DialogScriptPath(); }

namespace {
bool g_windowedRun = false;
bool g_waitingPump = false;
}  // namespace

void SetWaitingPump(bool waiting) { g_waitingPump = waiting; }
bool IsWaitingPump() { return g_waitingPump; }

void SetWindowedRun(bool windowed) { g_windowedRun = windowed; }
bool IsWindowedRun() { return g_windowedRun; }

void InstallFrameLimit(long frames, std::function<void()> eachPump) {
  if (frames < 0 && !eachPump) return;
  auto count = std::make_shared<long>(0);
  auto posted = std::make_shared<bool>(false);
  WindowScript::SetIdleHook([count, posted, frames, eachPump] {
    if (eachPump) eachPump();
    if (frames < 0 || *posted || ++*count <= frames) return;
    HWND window = WindowScript::GetFirstWindow();
    if (window != nullptr) *posted = PostMessageA(window, WM_CLOSE, 0, 0);
  });
}

}  // namespace Win32
