/*
 * Checks how a Windows command line is split and how CreateProcessA turns it into a POSIX process
 * start. The tests of the real face plant small shell scripts that record how they were run, then
 * look at the record or at its absence. The headless face only lists the start it would have made.
 * Face, module file name and list of starts are process-wide, so the tests set them first and put
 * them back at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win32/WinProcess.h"

namespace {

namespace fs = std::filesystem;

// Backslashes are special only before a quote: two of them and a quote give one backslash and open
// a quoted part, so a\\"b c" becomes a\b c, while a\"b becomes a"b. Elsewhere they stay as they
// are. An empty pair of quotes is one empty argument, and an open quote runs to the end of the
// line.
TEST(WinProcess, CommandLinesSplitAsTheWindowsRuntimeDoes) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"GameBKEmberfall.exe", {"GameBKEmberfall.exe"}},
      {"  a   b\tc ", {"a", "b", "c"}},
      {"\"dir with space\\x\" y", {"dir with space\\x", "y"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\b", {"a\\b"}},
      {"\"\"", {""}},
      {"\"unterminated", {"unterminated"}},
      {"", {}},
  };
  for (const auto& [line, args] : cases) EXPECT_EQ(Win32::SplitCommandLine(line), args) << line;
}

// The script writes its argument count, its own path and its working folder, one per line. The
// stream is closed before the script can be run, because Linux refuses to execute a file that is
// still open for writing.
void WriteStub(const fs::path& path, const fs::path& record) {
  std::ofstream out(path);
  out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$0\" \"$(pwd)\" > '" << record.string() << "'\n";
  out.close();
  fs::permissions(path, fs::perms::owner_all);
}

// Polls for at most 500 times 10 ms, about 5 seconds. The extra 50 ms are needed because the shell
// creates the file on redirection, before printf has filled it.
bool WaitForFile(const fs::path& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

class WinProcessReal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/winprocess-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    Win32::SetProcessFace(Win32::ProcessFace::kReal);
    Win32::ClearProcessStarts();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
  }
  // The working folder goes back first, since a test may be standing inside root_, which is
  // removed last. The waitpid loop collects children that have ended, without blocking on one that
  // still runs.
  void TearDown() override {
    Win32::SetProcessFace(Win32::ProcessFace::kHeadless);
    Win32::SetModuleFileNameForTest("");
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    fs::remove_all(root_);
  }
  fs::path root_;
  std::string previous_;
};

TEST_F(WinProcessReal, StartsOnlyFromTheProgramsFolderWithoutAShell) {
  // A shell would expand this folder name and run touch, leaving a file called pwned. The search
  // at the end of the test looks for that file.
  const fs::path folder = root_ / "dir with space/$(touch pwned);&";
  const fs::path work = root_ / "work";
  fs::create_directories(folder);
  fs::create_directories(work);
  const fs::path record = root_ / "record.txt";
  WriteStub(folder / "GameBKEmberfall", record);
  ASSERT_EQ(chdir(work.c_str()), 0);
  // Only the folder part matters here: no BrennockEF file is made, yet the program is looked up
  // beside it. The ".exe" of the command line is dropped to find the stub.
  Win32::SetModuleFileNameForTest((folder / "BrennockEF").string());
  Win32::STARTUPINFOA startup;
  startup.cb = 68;
  Win32::PROCESS_INFORMATION info;
  ASSERT_TRUE(Win32::CreateProcessA(nullptr, "GameBKEmberfall.exe", nullptr, nullptr, false, 0, nullptr,
                                    nullptr, &startup, &info));
  ASSERT_TRUE(WaitForFile(record));
  std::ifstream in(record);
  std::string count, program, cwd;
  std::getline(in, count);
  std::getline(in, program);
  std::getline(in, cwd);
  EXPECT_EQ(count, "0");  // its path is its only argument
  EXPECT_EQ(program, (folder / "GameBKEmberfall").string());
  // Both sides are resolved, as pwd may spell the folder differently when the path goes through a
  // symbolic link.
  EXPECT_EQ(fs::canonical(cwd), fs::canonical(work));  // the working folder is inherited
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    EXPECT_NE(entry.path().filename(), "pwned");
}

TEST_F(WinProcessReal, AProgramInTheWorkingFolderOrOnThePathIsNeverStarted) {
  const fs::path own = root_ / "own";
  const fs::path work = root_ / "work";
  const fs::path bin = root_ / "bin";
  for (const fs::path& p : {own, work, bin}) fs::create_directories(p);
  // Stubs go into the working folder and a PATH folder, while the program's own folder stays
  // empty. With bin placed first in PATH, a PATH search would certainly hit the planted one.
  WriteStub(work / "GameBKEmberfall", root_ / "planted-work");
  WriteStub(bin / "GameBKEmberfall", root_ / "planted-path");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  ASSERT_EQ(chdir(work.c_str()), 0);
  Win32::SetModuleFileNameForTest((own / "BrennockEF").string());
  const char* lines[] = {"GameBKEmberfall.exe", "GameBKEmberfall", "./GameBKEmberfall",
                         "../work/GameBKEmberfall", "/bin/true"};
  for (const char* line : lines) {
    EXPECT_FALSE(
        Win32::CreateProcessA(nullptr, line, nullptr, nullptr, false, 0, nullptr, nullptr, nullptr, nullptr))
        << line;
  }
  setenv("PATH", oldPath.c_str(), 1);
  // A child started by mistake would run in the background, so it gets time to leave its record
  // before the absence is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(root_ / "planted-work"));
  EXPECT_FALSE(fs::exists(root_ / "planted-path"));
  EXPECT_TRUE(Win32::GetProcessStarts().empty());
}

TEST(WinProcess, TheHeadlessFaceRecordsOnly) {
  Win32::SetProcessFace(Win32::ProcessFace::kHeadless);
  Win32::ClearProcessStarts();
  // This folder does not exist, yet the start succeeds: the headless face records the resolved
  // path and arguments without looking at the disk.
  Win32::SetModuleFileNameForTest("/nowhere/BrennockEF");
  EXPECT_TRUE(Win32::CreateProcessA(nullptr, "GameBKEmberfall.exe", nullptr, nullptr, false, 0, nullptr,
                                    nullptr, nullptr, nullptr));
  ASSERT_EQ(Win32::GetProcessStarts().size(), 1u);
  EXPECT_EQ(Win32::GetProcessStarts()[0].path, "/nowhere/GameBKEmberfall");
  EXPECT_EQ(Win32::GetProcessStarts()[0].argv, std::vector<std::string>{"/nowhere/GameBKEmberfall"});
  Win32::SetModuleFileNameForTest("");
  Win32::ClearProcessStarts();
}

}  // namespace
