/*
 * Turns a Windows command line into a program start from the running program's own folder.
 * CreateProcessA splits the line, reduces the first argument to a bare name, joins it to the
 * folder of the current module and then either records the start or spawns it, depending on the
 * face. The module path, the face and the list of starts live in one shared state, which has no
 * lock of its own.
 */
#include "platform/win32/WinProcess.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace Win32 {

namespace {

struct ProcessState {
  std::string modulePath;
  ProcessFace face = ProcessFace::kHeadless;
  std::vector<ProcessStartRecord> starts;
};

ProcessState& Processes() {
  static ProcessState state;
  return state;
}

// "/a/b" gives "/a", "/b" gives "/", and a path without a slash gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

}  // namespace

std::string GetModuleFileNameA() {
  ProcessState& s = Processes();
  if (!s.modulePath.empty()) return s.modulePath;
  char buffer[4096];
  // readlink writes no terminator, so the returned count is what marks the end of the path.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

void SetModuleFileNameForTest(const std::string& path) { Processes().modulePath = path; }

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    // Quotes only switch the meaning of blanks and do not end an argument: a"b c"d is the single
    // argument ab cd. An unclosed quote runs to the end of the line.
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == '"') {
          // Before a quote, each pair of backslashes yields one. Two leave the quote to the next
          // turn, where it opens or closes quoting; three yield one backslash and a literal quote.
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        // Inside quotes, a doubled quote stands for one.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += line[i++];
    }
    // Pushed even when empty, so that "" on the line still counts as an argument.
    args.push_back(arg);
  }
  return args;
}

bool CreateProcessA(const char* applicationName, const char* commandLine, void*, void*, bool, uint32_t,
                    void* environment, const char* currentDirectory, STARTUPINFOA*,
                    PROCESS_INFORMATION* information) {
  // Only the simple form the callers use: no separate module name, no own environment or folder.
  if (applicationName != nullptr || commandLine == nullptr || environment != nullptr ||
      currentDirectory != nullptr)
    return false;
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty()) return false;
  std::string name = args[0];
  // Only the suffix goes and the rest keeps its case: "Tool.EXE" becomes "Tool". A name of just
  // ".exe" ends up empty and is refused below.
  if (EndsWithExe(name)) name.resize(name.size() - 4);
  // A bare name only: a path would let the caller's text leave the program's folder.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name == "." || name == "..")
    return false;
  const std::string module = GetModuleFileNameA();
  if (module.empty()) return false;
  const std::string path = FolderOf(module) + "/" + name;
  args[0] = path;
  ProcessState& s = Processes();
  if (information) *information = PROCESS_INFORMATION();
  // The headless face answers before the file is looked at, so it succeeds for a module that does
  // not exist and leaves the process id at 0.
  if (s.face == ProcessFace::kHeadless) {
    s.starts.push_back({path, args});
    std::fprintf(stderr, "process: recorded start of %s\n", path.c_str());
    return true;
  }
  struct stat info;
  // A folder can also pass the execute check, hence the test for a regular file.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0)
    return false;
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not be changed or moved until the
  // spawn has returned. The closing null ends the list.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn takes the path as it is, without a PATH search, and reports failure through a
  // nonzero return value. Only the process id is filled in; both handles stay null.
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  if (information) information->processId = static_cast<uint32_t>(pid);
  s.starts.push_back({path, args});
  return true;
}

void SetProcessFace(ProcessFace face) { Processes().face = face; }

const std::vector<ProcessStartRecord>& GetProcessStarts() { return Processes().starts; }

void ClearProcessStarts() { Processes().starts.clear(); }

}  // namespace Win32
