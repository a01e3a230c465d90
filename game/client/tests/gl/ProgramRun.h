// Runs the game program on the built sample in a 1280 x 720 window under an X server, with settings,
// documents and home folders of its own, and reads back what the run left: the frames it saved, its log,
// its checkpoint log and state dumps, its settings files and its sound capture.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace ProgramRun {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;
// A run whose checks read the world and the frames it saves draws one frame in this many besides those (and
// the one before each): the world is the same however many are drawn, and drawing the others on a software
// rasteriser was most of a run's time.
constexpr int kDrawStride = 600;
// The pumps a script waits after a state dump's key before its next input: the dump's picture is taken a few
// presents after the dump, and shows what the dump saw.
constexpr int kDumpPictureWait = 5;

struct SPicture {
  int number = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
  }
};

inline bool LoadPicture(const fs::path& path, int number, SPicture* out) {
  int channels = 0;
  unsigned char* data = stbi_load(path.string().c_str(), &out->width, &out->height, &channels, 3);
  if (!data) return false;
  out->number = number;
  out->rgb.assign(data, data + size_t(out->width) * out->height * 3);
  stbi_image_free(data);
  return true;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text's lines, without their line breaks.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Starts the program (args[0]) with home, settings and documents in the folders home, config and data under
// root and the given further environment, its output into the log; its process id, or -1.
inline pid_t StartProgram(const std::vector<std::string>& args, const fs::path& root, const fs::path& logPath,
                          const std::vector<std::string>& moreEnv = {}) {
  const char* display = std::getenv("DISPLAY");
  std::vector<std::string> env = {
      "HOME=" + (root / "home").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
      "XDG_DATA_HOME=" + (root / "data").string(),
      // The GL drivers' own allocations are not the program's leaks.
      "ASAN_OPTIONS=detect_leaks=0", "DISPLAY=" + std::string(display ? display : ""), "PATH=/usr/bin:/bin"};
  // The GL driver's shader cache is the test's own, as the GL tests in one process use it: with the fresh
  // home alone every start would compile each of the program's shaders anew, which costs more than most
  // runs' frames.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
    env.push_back("XDG_CACHE_HOME=" + std::string(cache));
  else if (const char* home = std::getenv("HOME"); home && *home)
    env.push_back("XDG_CACHE_HOME=" + std::string(home) + "/.cache");
  // The software rasteriser's threads as the test run has them (scripts/test runs it in the drawing thread).
  if (const char* threads = std::getenv("LP_NUM_THREADS"); threads && *threads)
    env.push_back("LP_NUM_THREADS=" + std::string(threads));
  env.insert(env.end(), moreEnv.begin(), moreEnv.end());
  const std::string log = logPath.string();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (FILE* out = std::freopen(log.c_str(), "w", stderr)) (void)out;
    if (FILE* out = std::freopen(log.c_str(), "a", stdout)) (void)out;
    execve(args[0].c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Waits for the started program; its exit code (128 + the signal that ended it), or -1 when it did not end
// within the seconds (it is killed then) or cannot be waited for. With usage, what the program used (its
// peak resident memory in ru_maxrss).
inline int WaitProgram(pid_t pid, int seconds, struct rusage* usage = nullptr) {
  if (pid < 0) return -1;
  int status = 0;
  for (int waited = 0;; ++waited) {
    const pid_t done = wait4(pid, &status, WNOHANG, usage);
    if (done == pid) break;
    if (done < 0) return -1;
    if (waited >= seconds * 10) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, usage);
      return -1;
    }
    usleep(100000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The program a run plays and its sample data. A run that checks what the play comes to, not memory, is
// given the optimised build's by its test entry (EF_PLAYED_PROGRAM, EF_PLAYED_DATA); else this build's own,
// under the sanitizers.
inline std::string PlayedProgram() {
  const char* given = std::getenv("EF_PLAYED_PROGRAM");
  return given && *given ? given : EF_GAME_PROGRAM;
}
inline fs::path PlayedData() {
  const char* given = std::getenv("EF_PLAYED_DATA");
  return given && *given ? fs::path(given) : fs::absolute(EF_SAMPLE_DATA_DIR);
}
// Why the played program or its data cannot be played, or empty.
inline std::string PlayedMissing() {
  if (!fs::is_regular_file(PlayedProgram()) || !fs::is_directory(PlayedData()))
    return "the program " + PlayedProgram() + " or its data " + PlayedData().string() +
           " is not built (scripts/build optimised)";
  return {};
}

// Runs the program to its end: its exit code, or -1 when it could not start or did not end within the
// time limit (a click that missed its button leaves a run going).
constexpr int kTimeoutSeconds = 300;
inline int RunProgram(const std::vector<std::string>& args, const fs::path& root, const fs::path& logPath) {
  return WaitProgram(StartProgram(args, root, logPath), kTimeoutSeconds);
}

// An input script written pump by pump; the pump count is where the script stands.
class CScript {
 public:
  void Idle(int pumps) {
    for (int i = 0; i < pumps; ++i) m_text += "PUMP\n";
    m_pumps += pumps;
  }
  void Move(int x, int y) {
    m_text += "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
    Idle(1);
  }
  // Onto the point, press and release the button ("L", "R"), and let three pumps pass.
  void Click(int x, int y, const std::string& button = "L") {
    Move(x, y);
    m_text += "down " + button + "\n";
    Idle(1);
    m_text += "up " + button + "\n";
    Idle(3);
  }
  // A button ("L", "R", "M") pressed or released where the cursor is, and one pump.
  void Down(const std::string& button) {
    m_text += "down " + button + "\n";
    Idle(1);
  }
  void Up(const std::string& button) {
    m_text += "up " + button + "\n";
    Idle(1);
  }
  // Notches of the wheel (negative: towards the player), read in the next pump.
  void Wheel(int notches) {
    m_text += "wheel " + std::to_string(notches) + "\n";
    Idle(1);
  }
  // The key's window message is taken in a pump of its own: the key stays down through two pumps, or with
  // held 1 is released in the frame that takes its message, as a quick tap in a slow frame is.
  void Key(const std::string& name, int held = 2) {
    m_text += "key " + name + " down\n";
    Idle(held);
    m_text += "key " + name + " up\n";
    Idle(1);
  }
  // The state dump's key, then the pumps the dump's picture is taken in (a run with DumpPictures).
  void DumpWithPicture() {
    Key("F12");
    Idle(kDumpPictureWait);
  }
  int Pumps() const { return m_pumps; }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
  int m_pumps = 0;
};

// The state dumps of a state file, each its lines after the "dump N frame F" header; with frames, each
// one's F, the frames presented before it (-1 where a header has none, so that both stay in step).
inline std::vector<std::vector<std::string>> ReadDumps(const fs::path& stateFile,
                                                       std::vector<int>* frames = nullptr) {
  std::vector<std::vector<std::string>> dumps;
  for (const std::string& line : Lines(ReadFile(stateFile))) {
    if (line.rfind("dump ", 0) == 0) {
      dumps.emplace_back();
      const size_t at = line.find(" frame ");
      if (frames) frames->push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 7)));
    } else if (!line.empty() && !dumps.empty()) {
      dumps.back().push_back(line);
    }
  }
  return dumps;
}

// A folder with config, data and home for one run; the window is 1280 x 720 and the intro is off, so that
// the start-up shows only the loading screen before the menu.
class CRunFolder {
 public:
  explicit CRunFolder(const std::string& name) {
    m_root = fs::temp_directory_path() / ("ef-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(m_root);
    for (const char* folder : {"config", "data", "home", "shots"}) fs::create_directories(m_root / folder);
    fs::create_directories(SettingsFolder());
    std::ofstream(SettingsFolder() / "display.reg") << "resolution_w=4:00050000\nresolution_h=4:d0020000\n";
    std::ofstream(SettingsFolder() / "gamesettings.reg") << "disable_intro=4:01000000\n";
  }
  ~CRunFolder() { fs::remove_all(m_root); }

  fs::path Root() const { return m_root; }
  fs::path SettingsFolder() const { return m_root / "config/software/tessmark/brennockef"; }
  fs::path DocumentsFolder() const { return m_root / "data/Brennock - Emberfall"; }
  fs::path Shot(int frame) const { return m_root / "shots" / ("frame-" + std::to_string(frame) + ".png"); }
  fs::path Capture() const { return m_root / "capture.wav"; }
  std::string Log() const { return ReadFile(m_root / "run.log"); }
  // The checkpoint log's lines ("module main menu", "options page load", "loaded day 2 03:00", ...).
  std::vector<std::string> Events() const { return Lines(ReadFile(m_root / "events.txt")); }
  // The state dumps of the run (F12, then the one at exit); DumpFrames gives each one's frame.
  std::vector<std::vector<std::string>> Dumps() const { return ReadDumps(m_root / "state.txt"); }
  std::vector<int> DumpFrames() const {
    std::vector<int> frames;
    ReadDumps(m_root / "state.txt", &frames);
    return frames;
  }
  // Copies the files of a folder (a savegame register and its savegames) into the documents folder.
  void PutSavegames(const fs::path& from) const {
    fs::create_directories(DocumentsFolder());
    for (const auto& entry : fs::directory_iterator(from))
      fs::copy_file(entry.path(), DocumentsFolder() / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  }

  // Runs the program with the script (the frame bound, counted in pumps, far beyond it unless given),
  // saving the listed presented frames and capturing its sound; its exit code.
  int Run(const CScript& script, const std::vector<int>& frames, const fs::path& dataFolder,
          long frameBound = 1000000) const {
    const fs::path scriptPath = m_root / "input.txt";
    std::ofstream(scriptPath) << script.Text();
    std::string list;
    for (int frame : frames) list += (list.empty() ? "" : ",") + std::to_string(frame);
    std::vector<std::string> args = {PlayedProgram(),
                                     "--frames",
                                     std::to_string(frameBound),
                                     "--data",
                                     dataFolder.string(),
                                     "--input-script",
                                     scriptPath.string(),
                                     "--audio-capture",
                                     Capture().string(),
                                     "--log-events",
                                     (m_root / "events.txt").string(),
                                     "--dump-state",
                                     (m_root / "state.txt").string()};
    if (!list.empty())
      args.insert(args.end(), {"--screenshot", (m_root / "shots").string(), "--screenshot-frames", list});
    if (m_drawStride > 0) args.insert(args.end(), {"--draw-stride", std::to_string(m_drawStride)});
    if (!m_frameEvents.empty()) {
      if (list.empty()) args.insert(args.end(), {"--screenshot", (m_root / "shots").string()});
      args.insert(args.end(), {"--screenshot-at-events", m_frameEvents});
    }
    return RunProgram(args, m_root, m_root / "run.log");
  }
  // Runs the played program (PlayedProgram) on its data and the script file, headless or in a window,
  // writing its checkpoint log and state dumps into this folder, with the given arguments after the rest;
  // its exit code.
  int RunCampaign(const fs::path& script, bool headless, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args = {PlayedProgram(),
                                     "--data",
                                     PlayedData().string(),
                                     "--input-script",
                                     script.string(),
                                     "--log-events",
                                     (m_root / "events.txt").string(),
                                     "--dump-state",
                                     (m_root / "state.txt").string()};
    if (headless) args.insert(args.begin() + 1, "--headless");
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram(args, m_root, m_root / "run.log");
  }
  // The runs after it draw one frame in n besides the saved ones (the game's own default without it): a run
  // whose checks read the world and no picture but the saved ones spends its time on the game, not drawing.
  void DrawStride(int n) { m_drawStride = n; }
  // The runs after it also save a frame at each of the named checkpoints ("module,level entered"), as
  // "NAME-K.png" (spaces as '-') for the K-th: EventShot finds it.
  void FrameEvents(const std::string& names) { m_frameEvents = names; }
  fs::path EventShot(const std::string& name, int k) const {
    std::string file = name;
    std::replace(file.begin(), file.end(), ' ', '-');
    return m_root / "shots" / (file + "-" + std::to_string(k) + ".png");
  }
  // The runs after it save the frame of each state dump; DumpShot finds the K-th (from 1).
  void DumpPictures() { FrameEvents("state dump"); }
  fs::path DumpShot(int k) const { return EventShot("state dump", k); }

 private:
  fs::path m_root;
  int m_drawStride = 0;
  std::string m_frameEvents;
};

// The samples of a 16-bit stereo capture as values in -1 .. 1, left and right interleaved; empty when the
// file is not such a capture.
inline std::vector<float> ReadCapture(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  std::vector<float> samples;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0)
    return samples;
  uint16_t channels = 0, bits = 0;
  std::memcpy(&channels, bytes.data() + 22, 2);
  std::memcpy(&bits, bytes.data() + 34, 2);
  if (channels != 2 || bits != 16) return samples;
  samples.resize((bytes.size() - 44) / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    int16_t v = 0;
    std::memcpy(&v, bytes.data() + 44 + 2 * i, 2);
    samples[i] = float(v) / 32767.0f;
  }
  return samples;
}

}  // namespace ProgramRun
