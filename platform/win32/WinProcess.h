// Starting another program. Only the running program's own folder is searched for the module, and its
// arguments go to it as a list, never through a shell: a program planted in the working folder or on the
// path can never be started in its place. Two faces: the real one spawns the process (without waiting);
// the headless one only records what would have been started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Win32 {

struct STARTUPINFOA {
  uint32_t cb = 0;
  uint8_t reserved[64] = {};
};
struct PROCESS_INFORMATION {
  void* process = nullptr;
  void* thread = nullptr;
  uint32_t processId = 0;
  uint32_t threadId = 0;
};

// The running program's full path ("/folder/BrennockEF"), or the path a test set.
std::string GetModuleFileNameA();
// Test hook: the program path to report; empty restores the real one.
void SetModuleFileNameForTest(const std::string& path);

// Splits a command line into arguments as the Windows runtime does (blanks separate, quotes group,
// backslashes escape only before a quote).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// applicationName must be null: the module is the command line's first argument (".exe" dropped), sought
// only in the running program's folder. The new process inherits the environment and, with a null
// currentDirectory, the working folder. False when the module is missing or the start is refused.
bool CreateProcessA(const char* applicationName, const char* commandLine, void* processAttributes,
                    void* threadAttributes, bool inheritHandles, uint32_t creationFlags, void* environment,
                    const char* currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* information);

enum class ProcessFace { kHeadless, kReal };
void SetProcessFace(ProcessFace face);

struct ProcessStartRecord {
  std::string path;               // the module's full path
  std::vector<std::string> argv;  // argv[0] is the path
};
// The starts so far, oldest first (both faces record; the real one only those that started).
const std::vector<ProcessStartRecord>& GetProcessStarts();
void ClearProcessStarts();

}  // namespace Win32
