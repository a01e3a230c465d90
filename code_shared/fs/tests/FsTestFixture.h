// The fixture of the file-system tests: a fresh working folder per test, the error reports recorded,
// and the process exit hooked so the fatal path can be observed without ending the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"

struct FsReport {
  uint32_t code;
  uint32_t severity;
  std::string path;
  bool operator==(const FsReport&) const = default;
};

inline std::vector<FsReport> g_fsReports;
inline std::vector<int> g_fsExits;

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    m_oldCwd = cwd;
    std::string templ = Win32::GetTempPath() + "fs_XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    m_root = templ;
    ASSERT_EQ(::chdir(m_root.c_str()), 0);
    g_fsReports.clear();
    g_fsExits.clear();
    m_oldExit = Win32::SetExitProcessHook([](int code) { g_fsExits.push_back(code); });
    Fs().SetErrorCallback(nullptr, [](void*, uint32_t code, uint32_t severity, const std::string& path) {
      g_fsReports.push_back({code, severity, path});
    });
  }
  void TearDown() override {
    for (CFsPak* pak : m_paks) {
      while (Fs().UnmountPak(pak)) {
      }
      delete pak;
    }
    Fs().SetErrorCallback(nullptr, nullptr);
    Fs().SetJournal(false);
    Win32::SetExitProcessHook(m_oldExit);
    ASSERT_EQ(::chdir(m_oldCwd.c_str()), 0);
    std::system(("rm -rf '" + m_root + "'").c_str());
  }

  static CFsFileSystem& Fs() { return CFsFileSystem::Instance(); }

  // Writes a file under the working folder, making its folders ('/' separated).
  void WriteFile(const std::string& rel, const std::string& bytes) {
    for (size_t p = rel.find('/'); p != std::string::npos; p = rel.find('/', p + 1))
      ::mkdir(rel.substr(0, p).c_str(), 0755);
    std::ofstream(rel, std::ios::binary) << bytes;
  }
  // Opens an archive written to a file and mounts it; the fixture deletes it.
  CFsPak* MountFile(const std::string& rel, const std::string& bytes) {
    WriteFile(rel, bytes);
    CFsPak* pak = new CFsPak(rel);
    m_paks.push_back(pak);
    EXPECT_TRUE(Fs().MountPak(pak));
    return pak;
  }
  CFsPak* Keep(CFsPak* pak) {
    m_paks.push_back(pak);
    return pak;
  }

  std::string m_root;
  std::string m_oldCwd;
  std::vector<CFsPak*> m_paks;
  Win32::ExitProcessHook m_oldExit = nullptr;
};

inline std::string ReadAll(CBaseStreamIn& in, uint32_t size) {
  std::string s(size, '\0');
  if (!in.Read(s.data(), size)) return "<failed>";
  return s;
}
