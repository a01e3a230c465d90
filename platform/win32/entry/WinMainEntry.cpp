// main() of the programs: takes the platform layer's options, picks the faces (headless whenever no
// display is present or --headless is given) and calls the program's WinMain with the rest. The programs
// ask it which face they run on (Win32::IsWindowedRun) and choose none themselves.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/CBaseCheckpointLog.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9RecScreenshots.h"
#include "platform/dinput/DInput.h"
#include "platform/dinput/DInputScript.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/sdl/WinSdl.h"

// The faces only one program has, as its build says: the game's videos, the launcher's dialog window.
#if EF_ENTRY_VIDEO
#include "platform/dshow/DShowVideo.h"
#endif
#if EF_ENTRY_DIALOG
#include "platform/mfc/gtk/MfcGtk.h"
#endif

// Every program on this entry keeps its settings in files under $XDG_CONFIG_HOME, the same files for the
// game and the launcher; made on the first registry access, which may come from an object built before main.
namespace {

// The checkpoints after which a frame is saved, and how many each has had.
std::vector<std::pair<std::string, int>> g_frameEvents;
// How long a headless scripted run without --frames goes on after its script: the last screen settles.
constexpr long kPumpsAfterScript = 300;
// A checkpoint's picture is the frame this many presents after it: the screen it opened has faded in.
constexpr int kSettleFrames = 40;
// The name that asks for a picture of each state dump, and how many presents after the dump it is: the
// first whose drawing, and the drawing of the one before it, the face can still choose.
const char* const kStateDumpEvent = "state dump";
constexpr int kStateDumpFrames = 3;
// The seed of the draws a scripted run would take from the clock.
constexpr uint32_t kScriptedSeed = 41;
// A scripted run's clock moves this many steps a second, one a pump: the frame limiter's rate.
constexpr int64_t kScriptedStepsPerSecond = 60;
// While a script plays in a window, one frame in this many is drawn (besides the saved ones): its clock
// does not wait for the window, and drawing the frames nobody keeps is most of such a run's cost on a
// software rasteriser. The window still shows the play, at ten frames a second of the game's clock.
constexpr int kScriptedDrawStride = 6;

// Seconds of the platform clock, for the faces that keep time of their own.
double PlatformSeconds() {
  return static_cast<double>(Win32::QueryPerformanceCounter()) /
         static_cast<double>(Win32::QueryPerformanceFrequency());
}

void SaveFrameAfterCheckpoint(const std::string& line) {
  for (auto& [name, count] : g_frameEvents)
    if (Win32::IsNamedCheckpoint(line, name))
      D3D9Rec::SaveFrameAs(Win32::CheckpointFrameName(name, ++count), kSettleFrames);
}

void SaveFrameOfStateDump(int number) {
  D3D9Rec::SaveFrameAs(Win32::CheckpointFrameName(kStateDumpEvent, number), kStateDumpFrames);
}

}  // namespace

extern "C" Win32::CRegistryStore* Win32ProgramRegistryStore() {
  static Win32::CRegistryFileStore store;
  return &store;
}

int main(int argc, char** argv) {
  Win32::LaunchOptions options = Win32::ParseLaunchOptions(argc, argv);
  if (!options.valid) {
    std::fprintf(stderr,
                 "%s\nusage: %s [--headless] [--frames N] [--data DIR] [--audio-capture FILE] [--script "
                 "FILE] [--input-script FILE] [--steam-port N] [--screenshot FOLDER --screenshot-frames "
                 "N,N... | --screenshot-at-events NAME,NAME...] [--log-events FILE] [--dump-state FILE] "
                 "[--draw-stride N] [program options]\n",
                 options.error.c_str(), argv[0]);
    return 2;
  }
  // Read before entering the data folder, so that a relative path means what the caller meant.
  static DInput::CInputScript inputScript;
  if (!options.inputScript.empty()) {
    std::string error;
    if (!inputScript.Load(options.inputScript, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    // A scripted play repeats: the same clicks on the same world, in a window and headless alike. Its
    // clock moves a fixed step a pump, however long the machine takes to draw the frame.
    Win32::SetRepeatableSeed(kScriptedSeed);
    Win32::UseFixedClock(Win32::QueryPerformanceFrequency() / kScriptedStepsPerSecond);
  }
  if (!options.screenshotFrames.empty()) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::absolute(options.screenshotFolder, ignored);
    D3D9Rec::SaveFramesAt(folder.empty() ? options.screenshotFolder : folder.string(),
                          options.screenshotFrames);
  }
  if (!options.screenshotEvents.empty()) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::absolute(options.screenshotFolder, ignored);
    D3D9Rec::SaveNamedFramesIn(folder.empty() ? options.screenshotFolder : folder.string());
    for (const std::string& name : options.screenshotEvents) {
      if (name == kStateDumpEvent)
        Win32::SetStateDumpListener(&SaveFrameOfStateDump);
      else
        g_frameEvents.emplace_back(name, 0);
    }
    CBaseCheckpointLog::SetListener(&SaveFrameAfterCheckpoint);
  }
  // The program's checkpoint log and state dump, named as the caller meant them before the data folder.
  for (auto [given, set] : {std::pair{&options.eventLog, &Win32::SetEventLogPath},
                            std::pair{&options.stateDump, &Win32::SetStateDumpPath}}) {
    if (given->empty()) continue;
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(*given, ignored);
    set(absolute.empty() ? *given : absolute.string());
  }
  if (!options.dataFolder.empty() && ::chdir(options.dataFolder.c_str()) != 0) {
    std::fprintf(stderr, "cannot enter the data folder %s\n", options.dataFolder.c_str());
    return 2;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasDisplay =
      (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
  bool windowed = !options.headless && hasDisplay && Win32Sdl::Install();
  if (windowed) {
    // The display draws into the window system's own SDL window.
    D3D9GL::SetWindowResolver(
        [](void* window) { return Win32::GetNativeWindow(static_cast<Win32::HWND>(window)); });
    // The adapters and their modes are the displays SDL sees, so the launcher offers what the game can set.
    D3D9GL::Options gl;
    gl.adaptersFromDisplays = true;
    if (!D3D9GL::Install(gl)) {
      Win32Sdl::Uninstall();
      windowed = false;
    }
  }
  // In a window the platform client meets other game processes over loopback UDP: the port is bound now.
  uint16_t steamPort = 0;
  if (windowed) {
    const long base = options.steamPort > 0 ? options.steamPort : Steam::kDefaultLoopbackPort;
    steamPort = Steam::OpenLoopback(static_cast<uint16_t>(base));
  }
  if (steamPort != 0) {
    std::fprintf(stderr, "platform: window, user %llu, port %u\n",
                 static_cast<unsigned long long>(Steam::GetLoopbackUserId()),
                 static_cast<unsigned>(steamPort));
  } else {
    std::fprintf(stderr, "platform: %s\n", windowed ? "window" : "headless");
  }
#if EF_ENTRY_VIDEO
  // With a display the videos are decoded; headless they are generated. A scripted run plays them on its
  // own clock either way.
  DShow::UseRealFace(windowed);
  if (Win32::IsFixedClock()) DShow::SetClock(&PlatformSeconds);
#endif
#if EF_ENTRY_DIALOG
  // The dialog is a window on screen; headless, or given a dialog script, the script drives it.
  if (windowed && options.dialogScript.empty() && !MfcGtk::Install())
    std::fprintf(stderr, "the dialog cannot open a window here; it runs headless\n");
#endif
  // Sound follows the display: aloud through OpenAL in a window, the silent mixer headless.
  FmodStandIn::SetFace(windowed ? FmodStandIn::Face::kOpenAL : FmodStandIn::Face::kHeadless);
  if (!options.audioCapture.empty()) {
    FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
    FmodStandIn::SetCapturePath(options.audioCapture);
  }
  // The sound card plays in real time, which a scripted run's clock does not follow: its sounds would end
  // at other frames than headless. Its mixer keeps pace with the scripted clock, silently.
  if (Win32::IsFixedClock()) FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
  // The platform client follows the display too: a file store in a window, memory headless.
  Steam::SetFace(windowed ? Steam::EFace::kFile : Steam::EFace::kHeadless);
  if (!options.inputScript.empty()) {
    // The script is the only input: the headless devices and a cursor it places, also in a window.
    DInput::SetInputFactory(nullptr);
    Win32::WindowScript::SetScriptedCursor(true);
    // Nobody is there to close a box: a scripted run's boxes go to stderr only.
    Win32::SetMessageBoxPresenter(nullptr);
    // Headless and without a frame bound, the run ends a little after its script: nobody is there to close
    // it. In a window the player plays on from where the script left.
    const bool closeAfterScript = options.frames < 0 && !windowed;
    // A player who plays on after the script sees every frame again; a run with a frame bound ends by it.
    const bool playOnAfterScript = options.frames < 0 && windowed;
    if (windowed)
      D3D9GL::DrawEveryNthFrame(options.drawStride > 0 ? int(options.drawStride) : kScriptedDrawStride);
    Win32::InstallFrameLimit(options.frames, [closeAfterScript, playOnAfterScript] {
      // Every pump moves the clock, those of the loading screens too: a fade waits on it.
      Win32::AdvanceFixedClock();
      if (!Win32::IsWaitingPump()) {
        // The frame after a scripted press has said whether a window or the world was under it.
        static bool pending = false;
        static DInput::CInputScript::Press press;
        bool found = true;
        if (Win32::TakePointerReport(&found) && pending) {
          pending = false;
          if (!found)
            std::fprintf(stderr,
                         "input script line %d: the click at %d %d found no window and no world target\n",
                         press.line, press.x, press.y);
        }
        inputScript.OnIdlePump();
        if (inputScript.TakePress(&press)) pending = true;
      }
      static bool drawingAll = false;
      if (playOnAfterScript && !drawingAll && inputScript.Finished()) {
        D3D9GL::DrawEveryNthFrame(1);
        drawingAll = true;
      }
      static long pumpsAfter = 0;
      if (closeAfterScript && inputScript.Finished() && ++pumpsAfter == kPumpsAfterScript) {
        Win32::HWND window = Win32::WindowScript::GetFirstWindow();
        if (window != nullptr) Win32::PostMessageA(window, Win32::WM_CLOSE, 0, 0);
      }
    });
  } else {
    Win32::InstallFrameLimit(options.frames);
  }
  Win32::SetDialogScriptPath(options.dialogScript);
  // Headless, other programs are only recorded; in a window they really start.
  Win32::SetProcessFace(windowed ? Win32::ProcessFace::kReal : Win32::ProcessFace::kHeadless);
  Win32::SetWindowedRun(windowed);
  static int instance;
  const int result = WinMain(&instance, nullptr, options.commandLine.c_str(), 10);
  if (windowed) {
    D3D9GL::Uninstall();
    Win32Sdl::Uninstall();
  }
  return result;
}
