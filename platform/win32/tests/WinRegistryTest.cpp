/*
 * Tests the registry calls on top of two interchangeable stores, one in memory and one that keeps
 * each key in a text file. The parameterised fixture installs one store before each test, so the
 * same expectations hold for both. The last test talks to the file store directly and covers what
 * the calls cannot show: file names, damaged lines and failed saves.
 */
#include "platform/win32/WinRegistry.h"

#include "platform/win32/WinFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Returns the fallback on every failure, including a value too big for 4 bytes, because size goes
// in as the room available. The type is fetched but not checked.
uint32_t ReadDword(Win32::HKEY key, const char* name, uint32_t fallback) {
  uint32_t value = 0, size = sizeof value, type = 0;
  if (Win32::RegQueryValueExA(key, name, &type, &value, &size) != Win32::ERROR_SUCCESS) return fallback;
  return value;
}

// The parameter picks the store: true for files under a fresh folder, false for the memory
// registry.
class RegistryTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      char pattern[] = "/tmp/ef_registry_XXXXXX";
      ASSERT_NE(::mkdtemp(pattern), nullptr);
      root_ = pattern;
      file_ = std::make_unique<Win32::CRegistryFileStore>(root_);
      Win32::SetRegistryStore(file_.get());
    } else {
      // The memory registry outlives a test, so values of an earlier one must be cleared. A null
      // store then selects it.
      Win32::GetMemoryRegistry().Clear();
      Win32::SetRegistryStore(nullptr);
    }
  }
  void TearDown() override {
    // The installed store is a raw pointer into file_, so it is taken out before the fixture
    // destroys the object.
    Win32::SetRegistryStore(nullptr);
    if (!root_.empty()) std::system(("rm -rf " + root_).c_str());
  }
  std::string root_;
  std::unique_ptr<Win32::CRegistryFileStore> file_;
};

TEST_P(RegistryTest, DwordsRoundTripAndMissingValuesFail) {
  Win32::HKEY key = nullptr;
  ASSERT_EQ(Win32::RegCreateKeyExA(Win32::HKeyCurrentUser(), "Software\\Tessmark\\Test\\display",
                                   Win32::KEY_READ | Win32::KEY_SET_VALUE, &key),
            Win32::ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(key, "vsynch", 77), 77u);
  uint32_t one = 1, big = 0xDEADBEEF;
  EXPECT_EQ(Win32::RegSetValueExA(key, "vsynch", Win32::REG_DWORD, &one, 4), Win32::ERROR_SUCCESS);
  EXPECT_EQ(Win32::RegSetValueExA(key, "Resolution_W", Win32::REG_DWORD, &big, 4), Win32::ERROR_SUCCESS);
  uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Win32::RegSetValueExA(key, "wide", Win32::REG_BINARY, eight, 8), Win32::ERROR_SUCCESS);
  // The equals sign separates name and data in the file format, so a name containing it is
  // refused, by the memory store as well.
  EXPECT_NE(Win32::RegSetValueExA(key, "bad=name", Win32::REG_DWORD, &one, 4), Win32::ERROR_SUCCESS);
  EXPECT_EQ(Win32::RegCloseKey(key), Win32::ERROR_SUCCESS);

  // Key and value names are found again in another case, after the first handle has been closed.
  ASSERT_EQ(Win32::RegCreateKeyExA(Win32::HKeyCurrentUser(), "software\\tessmark\\test\\DISPLAY",
                                   Win32::KEY_READ, &key),
            Win32::ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(key, "VSYNCH", 0), 1u);
  EXPECT_EQ(ReadDword(key, "resolution_w", 0), 0xDEADBEEFu);
  uint32_t small = 0, size = 4;
  // The value has 8 bytes and the buffer 4: the call fails and reports the needed size in size.
  // ReadDword therefore gives its fallback of 5 for the same value.
  EXPECT_EQ(Win32::RegQueryValueExA(key, "wide", nullptr, &small, &size), Win32::ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(ReadDword(key, "wide", 5), 5u);
  Win32::RegCloseKey(key);
  EXPECT_NE(Win32::RegQueryValueExA(nullptr, "x", nullptr, &small, &size), Win32::ERROR_SUCCESS);
}

TEST_P(RegistryTest, OpeningFindsOnlyKeysThatExist) {
  const char* path = "Software\\Tessmark\\Test\\opened";
  // Starts as a non-null value, so the check below proves that a failed open clears the handle.
  Win32::HKEY key = reinterpret_cast<Win32::HKEY>(1);
  EXPECT_EQ(Win32::RegOpenKeyExA(Win32::HKeyCurrentUser(), path, Win32::KEY_READ, &key),
            Win32::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // Opening did not make it: it is still missing, and no file was written for it.
  EXPECT_EQ(Win32::RegOpenKeyExA(Win32::HKeyCurrentUser(), path, Win32::KEY_READ, &key),
            Win32::ERROR_FILE_NOT_FOUND);
  if (file_) {
    struct stat info;
    EXPECT_NE(::stat(file_->FileOf(path).c_str(), &info), 0);
  }
  // A key created without a single value must already count as existing when it is opened next.
  ASSERT_EQ(Win32::RegCreateKeyExA(Win32::HKeyCurrentUser(), path, Win32::KEY_SET_VALUE, &key),
            Win32::ERROR_SUCCESS);
  Win32::RegCloseKey(key);
  ASSERT_EQ(Win32::RegOpenKeyExA(Win32::HKeyCurrentUser(), path, Win32::KEY_READ, &key),
            Win32::ERROR_SUCCESS);
  EXPECT_NE(key, nullptr);
  Win32::RegCloseKey(key);
  EXPECT_EQ(Win32::RegOpenKeyExA(nullptr, path, Win32::KEY_READ, &key), Win32::ERROR_INVALID_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(Stores, RegistryTest, ::testing::Bool());

TEST(RegistryFileStoreTest, KeepsFilesUnderItsRootAndSkipsBadLines) {
  Win32::CRegistryFileStore store("/tmp/ef_root");
  // The path is lowered in case, each backslash becomes a folder level and ".reg" is added. Parts
  // that are empty, "." or "..", or that contain a slash, give an empty name, which keeps files
  // under the root.
  EXPECT_EQ(store.FileOf("Software\\A\\b"), "/tmp/ef_root/software/a/b.reg");
  for (const char* bad : {"Software\\..\\x", "a\\\\b", "", "a/b", ".\\x"})
    EXPECT_EQ(store.FileOf(bad), "") << bad;

  char pattern[] = "/tmp/ef_registry_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string root = pattern;
  Win32::CRegistryFileStore files(root);
  Win32::RegistryValues values;
  // Type 4 with the bytes of 1, lowest byte first.
  values["good"] = Win32::RegistryValue{4, {1, 0, 0, 0}};
  ASSERT_TRUE(files.Save("K", values));
  struct stat info;
  EXPECT_NE(::stat((root + "/k.reg.tmp").c_str(), &info), 0);  // renamed into place
  {
    // Four lines that each break one rule: no equals sign, an odd number of hex digits, digits
    // that are not hex, and a type that is not a number. Loading must skip them and keep "good".
    std::ofstream out(root + "/k.reg", std::ios::app);
    out << "broken line\nodd=4:abc\nnothex=4:zz\ntype=x:00\n";
  }
  Win32::RegistryValues loaded;
  ASSERT_TRUE(files.Load("k", &loaded));
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded["good"].data, (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_FALSE(files.Load("missing", &loaded));

  // A failed write or rename keeps the key's old file as it was.
  for (const auto& [failWrite, failMove] : {std::pair{1, 0}, std::pair{0, 1}}) {
    // The first round fails the write, the second the rename. Both must leave "good" loadable and
    // k.reg as the only file, so the temporary file is removed too.
    Win32::SetFileFaultsForTest(failWrite, failMove);
    Win32::RegistryValues other;
    other["other"] = Win32::RegistryValue{4, {2, 0, 0, 0}};
    EXPECT_FALSE(files.Save("K", other));
    Win32::SetFileFaultsForTest(0, 0);
    ASSERT_TRUE(files.Load("k", &loaded));
    EXPECT_EQ(loaded.count("good"), 1u);
    EXPECT_EQ(Win32::FindFiles(root, "*", false), (std::vector<std::string>{"k.reg"}));
  }
  std::system(("rm -rf " + root).c_str());
}

}  // namespace
