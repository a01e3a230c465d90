// The game program in a window under an X server, closed as a player closes it: after its 300th presented
// frame the window gets the window manager's delete request. The program ends cleanly (exit code 0, no
// sanitizer report) and leaves nothing in its temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cmake/GLTestHarness.h"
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
      if (format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == pid) out->push_back(window);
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
    work = fs::temp_directory_path() / ("ef-program-close-gl-" + std::to_string(::getpid()));
    fs::remove_all(work);
    for (const char* folder : {"config", "data", "home", "tmp", "run", "shots"}) fs::create_directories(work / folder);
    const fs::path display = work / "config/software/tessmark/brennockef/display.reg";
    fs::create_directories(display.parent_path());
    std::ofstream(display) << "resolution_w=4:00050000\nresolution_h=4:d0020000\n";
  }
  void TearDown() override {
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    if (!work.empty()) fs::remove_all(work);
  }

  std::string RunLog() const {
    std::ifstream in(work / "run.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path work;
  pid_t child = -1;
};

TEST_F(GameProgramCloseGL, ThreeHundredFramesThenTheWindowsCloseButtonEndsTheProgramCleanly) {
  const std::string program = EF_GAME_PROGRAM;
  const std::string data = fs::absolute(EF_SAMPLE_DATA_DIR).string();
  // No frame limit: only the close request ends the run. The 300th frame saved tells that it was reached.
  const std::vector<std::string> args = {program, "--data", data, "--screenshot", (work / "shots").string(),
                                         "--screenshot-frames", "300"};
  const std::vector<std::string> env = {"HOME=" + (work / "home").string(),
                                        "XDG_CONFIG_HOME=" + (work / "config").string(),
                                        "XDG_DATA_HOME=" + (work / "data").string(),
                                        "TMPDIR=" + (work / "tmp").string(),
                                        // A login session's runtime folder: without one the sound server's
                                        // client library makes its own in the temporary folder and keeps it.
                                        "XDG_RUNTIME_DIR=" + (work / "run").string(),
                                        // The GL drivers' own allocations are not the program's leaks.
                                        "ASAN_OPTIONS=detect_leaks=0",
                                        "DISPLAY=" + std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""),
                                        "PATH=/usr/bin:/bin"};
  const std::string log = (work / "run.log").string();
  child = fork();
  if (child == 0) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (FILE* out = std::freopen(log.c_str(), "w", stderr)) (void)out;
    if (FILE* out = std::freopen(log.c_str(), "a", stdout)) (void)out;
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ASSERT_GT(child, 0);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
  const fs::path frame = work / "shots" / "frame-300.png";
  int status = 0;
  bool ended = false;
  while (!fs::exists(frame) && Clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(ended) << "the program ended by itself before its 300th frame\n" << RunLog();
  ASSERT_TRUE(fs::exists(frame)) << "no 300th frame in time\n" << RunLog();

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  std::vector<Window> windows;
  FindProcessWindows(display, DefaultRootWindow(display), static_cast<unsigned long>(child), &windows);
  ASSERT_FALSE(windows.empty()) << "no window of the program";
  for (Window w : windows) EXPECT_TRUE(SendDeleteRequest(display, w));
  XCloseDisplay(display);

  while (!ended && Clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(ended) << "the program did not end after its window was closed\n" << RunLog();
  child = -1;
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << RunLog();
  EXPECT_EQ(WEXITSTATUS(status), 0) << RunLog();
  const std::string text = RunLog();
  EXPECT_NE(text.find("platform: window"), std::string::npos) << text;
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
    EXPECT_EQ(text.find(report), std::string::npos) << text;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(work / "tmp")) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << "left in the temporary folder: " << (left.empty() ? "" : left.front());
}

}  // namespace
