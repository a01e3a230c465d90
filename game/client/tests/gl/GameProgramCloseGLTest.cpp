// The game program in a window under an X server, closed as a player closes it: after its 300th presented
// frame the window gets the window manager's delete request. The program ends cleanly (exit code 0, no
// sanitizer report) and leaves nothing in its temporary folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "platform/d3d9/gl/D3D9GL.h"
// Last: Xlib's macros (None, Status, Success) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

// The top-level windows of the X server whose _NET_WM_PID is the process.
void FindProcessWindows(Display* display, Window window, unsigned long pid, std::vector<Window>* out) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      if (format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == pid)
        out->push_back(window);
      XFree(data);
    }
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &n) == 0) return;
  for (unsigned int i = 0; i < n; ++i) FindProcessWindows(display, children[i], pid, out);
  if (children != nullptr) XFree(children);
}

// What a window manager sends when the window's close button is pressed.
bool SendDeleteRequest(Display* display, Window window) {
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom remove = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(remove);
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XFlush(display);
  return sent;
}

class GameProgramCloseGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
    folder = std::make_unique<ProgramRun::CRunFolder>("program-close-gl");
    for (const char* sub : {"tmp", "run"}) fs::create_directories(folder->Root() / sub);
  }
  void TearDown() override {
    if (child > 0) ProgramRun::WaitProgram(child, 0);
    folder.reset();
  }

  std::unique_ptr<ProgramRun::CRunFolder> folder;
  pid_t child = -1;
};

TEST_F(GameProgramCloseGL, ThreeHundredFramesThenTheWindowsCloseButtonEndsTheProgramCleanly) {
  const fs::path root = folder->Root();
  // No frame limit: only the close request ends the run. The 300th frame saved tells that it was reached.
  const std::vector<std::string> args = {ProgramRun::PlayedProgram(),
                                         "--data",
                                         ProgramRun::PlayedData().string(),
                                         "--screenshot",
                                         (root / "shots").string(),
                                         "--screenshot-frames",
                                         "300"};
  child = ProgramRun::StartProgram(args, root, root / "run.log",
                                   {"TMPDIR=" + (root / "tmp").string(),
                                    // A login session's runtime folder: without one the sound server's
                                    // client library makes its own in the temporary folder and keeps it.
                                    "XDG_RUNTIME_DIR=" + (root / "run").string()});
  ASSERT_GT(child, 0);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(ProgramRun::kTimeoutSeconds);
  const fs::path frame = folder->Shot(300);
  while (!fs::exists(frame) && Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      child = -1;
      FAIL() << "the program ended by itself before its 300th frame\n" << folder->Log();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(frame)) << "no 300th frame in time\n" << folder->Log();

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  std::vector<Window> windows;
  FindProcessWindows(display, DefaultRootWindow(display), static_cast<unsigned long>(child), &windows);
  ASSERT_FALSE(windows.empty()) << "no window of the program";
  for (Window w : windows) EXPECT_TRUE(SendDeleteRequest(display, w));
  XCloseDisplay(display);

  const int code = ProgramRun::WaitProgram(child, 120);
  child = -1;
  const std::string log = folder->Log();
  ASSERT_NE(code, -1) << "the program did not end after its window was closed\n" << log;
  EXPECT_EQ(code, 0) << log;
  EXPECT_NE(log.find("platform: window"), std::string::npos) << log;
  for (const char* report :
       {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
    EXPECT_EQ(log.find(report), std::string::npos) << log;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root / "tmp"))
    left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << "left in the temporary folder: " << (left.empty() ? "" : left.front());
}

}  // namespace
