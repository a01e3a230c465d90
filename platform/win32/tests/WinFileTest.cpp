/*
 * Runs the Win32-style file calls against a real folder tree on a POSIX disk. The fixture makes a
 * fresh temporary root holding Data/Levels/A.lvl for each test and deletes it afterwards, so the
 * tests share no files. Setup and most checks go around the layer with plain streams and stat,
 * which lets a test compare what the layer reports with what is on disk. The later tests inject
 * write, move and folder flush faults; these are process-wide switches, so they have to be set
 * just before the call they are meant for.
 */
#include "platform/win32/WinFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class WinFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is appended without a separator, so this relies on GetTempPath ending in one.
    // mkdtemp overwrites the six X characters in place, which is why templ is a writable string
    // and m_root is copied only afterwards.
    std::string templ = Win32::GetTempPath() + "winfile_XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    m_root = templ;
    ASSERT_EQ(::mkdir((m_root + "/Data").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((m_root + "/Data/Levels").c_str(), 0755), 0);
    Write("Data/Levels/A.lvl", "level");
  }
  void TearDown() override { std::system(("rm -rf '" + m_root + "'").c_str()); }

  // Bypasses the layer under test, so rel must be spelled in the real case and its folder must
  // exist. The stream is a temporary: it is flushed and closed at the end of the statement, and
  // the next line can already see the bytes. An existing file is truncated.
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(m_root + "/" + rel, std::ios::binary) << text;
  }

  std::string m_root;
};

TEST_F(WinFileTest, WindowsNamesFindLooseFilesInAnyCase) {
  const std::string expected = m_root + "/Data/Levels/A.lvl";
  // Three spellings of one file: all backslashes in lower case, forward slashes with a changed
  // extension, and mixed separators with one of them doubled. MapPath has to turn each into the
  // single on-disk spelling.
  for (const std::string name : {"\\data\\levels\\a.lvl", "/DATA/Levels/A.LVL", "\\Data/levels\\\\A.lvl"}) {
    EXPECT_EQ(Win32::MapPath(m_root + name), expected) << name;
    EXPECT_TRUE(Win32::FileExists(m_root + name)) << name;
  }
  FILE* f = Win32::OpenFile(m_root + "\\DATA\\LEVELS\\a.lvl", "rb");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  // The buffer is larger than the file, so the count of 5 is the length of "level" and not a full
  // buffer.
  EXPECT_EQ(std::fread(buf, 1, sizeof(buf), f), 5u);
  std::fclose(f);
  EXPECT_FALSE(Win32::FileExists(m_root + "\\data\\levels"));  // a folder is not a file
  EXPECT_EQ(Win32::OpenFile(m_root + "\\data\\levels", "rb"), nullptr);
  EXPECT_FALSE(Win32::FileExists(m_root + "\\data\\levels\\b.lvl"));
  // Missing components are kept as given.
  EXPECT_EQ(Win32::MapPath(m_root + "\\data\\New\\x.txt"), m_root + "/Data/New/x.txt");
}

// The first lookup misses on purpose: it gives the layer a chance to remember the folder without
// B.lvl. The file is then written behind the layer's back, and the next lookup must still find it.
// Deleting through the layer has to be noticed in the same way.
TEST_F(WinFileTest, CachedScansFollowChangesOnDisk) {
  const std::string name = m_root + "\\data\\levels\\b.LVL";
  EXPECT_FALSE(Win32::FileExists(name));
  Write("Data/Levels/B.lvl", "b");
  EXPECT_TRUE(Win32::FileExists(name));
  EXPECT_TRUE(Win32::DeleteFile(name));
  EXPECT_FALSE(Win32::FileExists(name));
  // Deleting a file that is already gone reports failure.
  EXPECT_FALSE(Win32::DeleteFile(name));
}

TEST_F(WinFileTest, HandlesReadShortAndAtOffsets) {
  const int h = Win32::OpenFileShared(m_root + "\\data\\levels\\a.lvl");
  ASSERT_GE(h, 0);
  EXPECT_EQ(Win32::GetFileSize(h), 5);
  char buf[8] = {};
  // "level" is 5 bytes long, so from offset 3 a request for 8 bytes yields only the 2 bytes "el".
  // The next read stands at the end and gives 0, which is distinct from the -1 of a bad handle.
  EXPECT_TRUE(Win32::SetFilePointer(h, 3));
  EXPECT_EQ(Win32::ReadFile(h, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "el");
  EXPECT_EQ(Win32::ReadFile(h, buf, 8), 0);
  // Takes its own offset, so it works although the handle stands at the end of the file: 3 bytes
  // from offset 1 of "level" are "eve".
  EXPECT_EQ(Win32::ReadFileAt(h, 1, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "eve");
  Win32::CloseFile(h);
  EXPECT_EQ(Win32::OpenFileShared(m_root + "\\missing"), -1);
  // A folder cannot be opened as a file, although its name resolves.
  EXPECT_EQ(Win32::OpenFileShared(m_root + "\\data"), -1);
  EXPECT_EQ(Win32::ReadFile(-1, buf, 1), -1);
}

TEST_F(WinFileTest, SearchTemporaryFilesAndFolders) {
  Write("Data/Levels/b.LVL", "b");
  Write("Data/Levels/notes.txt", "n");
  // The pattern ignores case but the names come back as they are on disk, in the order compared
  // here. The last argument chooses between files (false) and folders (true), which the two
  // searches of Data below rely on.
  EXPECT_EQ(Win32::FindFiles(m_root + "\\data\\levels", "*.lvl", false),
            (std::vector<std::string>{"A.lvl", "b.LVL"}));
  EXPECT_EQ(Win32::FindFiles(m_root + "\\data", "*", true), (std::vector<std::string>{"Levels"}));
  EXPECT_EQ(Win32::FindFiles(m_root + "\\data", "*", false), (std::vector<std::string>{}));
  EXPECT_EQ(Win32::FindFiles(m_root + "\\data\\levels", "?.lvl", false).size(), 2u);

  const std::string temp = Win32::CreateTempFile(m_root, "sav");
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(Win32::FileExists(temp));
  // The first file still exists at this point, so a second call with the same folder and prefix
  // must pick another name.
  EXPECT_NE(temp, Win32::CreateTempFile(m_root, "sav"));

  EXPECT_TRUE(Win32::CreateDirectory(m_root + "\\data\\Saves"));
  EXPECT_TRUE(Win32::CreateDirectory(m_root + "\\DATA\\saves"));  // exists already, in another case
  // Only the last component is made; missing parents are a failure.
  EXPECT_FALSE(Win32::CreateDirectory(m_root + "\\no\\such\\parent"));
}

TEST_F(WinFileTest, CommonDocumentsFolderIsCreatedWhenMissing) {
  const char* oldData = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied into strings because the pointers from getenv may no longer be valid once setenv
  // changes the environment.
  const std::string savedData = oldData ? oldData : "", savedHome = oldHome ? oldHome : "";

  ::setenv("XDG_DATA_HOME", (m_root + "/xdg/data").c_str(), 1);
  // The result carries a trailing slash, and both missing levels, xdg and data, have been created
  // by the time it returns.
  EXPECT_EQ(Win32::GetCommonDocumentsPath(), m_root + "/xdg/data/");
  struct stat st {};
  EXPECT_EQ(::stat((m_root + "/xdg/data").c_str(), &st), 0);

  ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  ::setenv("HOME", m_root.c_str(), 1);
  // A relative XDG_DATA_HOME counts as unset, so the path falls back to .local/share under HOME,
  // the same result as with the variable removed below.
  EXPECT_EQ(Win32::GetCommonDocumentsPath(), m_root + "/.local/share/");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Win32::GetCommonDocumentsPath(), m_root + "/.local/share/");

  if (oldData) ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

// A replacing write either puts the new bytes in place or leaves the old file; never a temporary file.
TEST_F(WinFileTest, ReplacingWritesAreAllOrNothing) {
  // One round of faults and its expected outcome. The flag written is both the expected return
  // value and the choice between "newer" and "old" as the file's content afterwards.
  struct SCase {
    int failWrite;
    int failMove;
    bool written;
    int failSync = 0;  // a folder flush failing after the move: the new file stands, and says so
  };
  for (const SCase c : {SCase{0, 0, true}, SCase{1, 0, false}, SCase{0, 1, false}, SCase{0, 0, true, 1}}) {
    // Puts the old content back each round, since a successful round leaves "newer" behind.
    Write("Data/save.dat", "old");
    Win32::SetFileFaultsForTest(c.failWrite, c.failMove);
    Win32::SetFolderSyncFaultForTest(c.failSync);
    EXPECT_EQ(Win32::WriteFileReplacing(m_root + "\\data\\SAVE.DAT", "newer", 5), c.written);
    Win32::SetFileFaultsForTest(0, 0);
    std::ifstream in(m_root + "/Data/save.dat", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, c.written ? "newer" : "old") << c.failWrite << c.failMove;
    // The exact list proves that no temporary file stays behind, after a failure as after a
    // success. The Levels folder is not listed because only files are asked for.
    EXPECT_EQ(Win32::FindFiles(m_root + "/Data", "*", false), (std::vector<std::string>{"save.dat"}));
  }
  // A new file is made; a missing folder is a failure, not a write into nowhere.
  EXPECT_TRUE(Win32::WriteFileReplacing(m_root + "/Data/fresh.dat", "x", 1));
  EXPECT_TRUE(Win32::FileExists(m_root + "/Data/fresh.dat"));
  EXPECT_FALSE(Win32::WriteFileReplacing(m_root + "/Missing/fresh.dat", "x", 1));
}

// What writes killed inside a replacing write leave is removed, and nothing else.
TEST_F(WinFileTest, LeftoversOfKilledReplacingWritesAreRemoved) {
  // A leftover is a tilde, a name, a dot and six characters. The first two names fit;
  // "~short.dat.abc" has only three characters at the end, and "notes~.dat.abcdef" does not start
  // with the tilde, so both must survive.
  for (const char* name : {"Data/~save.dat.a1B2c3", "Data/~other.dat.XXXXXX", "Data/~short.dat.abc",
                           "Data/save.dat", "Data/notes~.dat.abcdef"})
    Write(name, "x");
  EXPECT_EQ(Win32::RemoveReplacementLeftovers(m_root + "\\data"), 2);
  EXPECT_EQ(Win32::FindFiles(m_root + "/Data", "*", false),
            (std::vector<std::string>{"notes~.dat.abcdef", "save.dat", "~short.dat.abc"}));
}

TEST_F(WinFileTest, MoveReplacesOnlyWhenAsked) {
  Write("Data/a.tmp", "a");
  Write("Data/b.dat", "b");
  // Without the replace flag an existing target is a refusal, and the source has to stay where it
  // was.
  EXPECT_FALSE(Win32::MoveFileEx(m_root + "/Data/a.tmp", m_root + "/Data/b.dat", 0));
  EXPECT_TRUE(Win32::FileExists(m_root + "/Data/a.tmp"));
  EXPECT_TRUE(Win32::MoveFileEx(m_root + "/Data/a.tmp", m_root + "/Data/c.dat", 0));
  EXPECT_FALSE(Win32::FileExists(m_root + "/Data/a.tmp"));
  EXPECT_TRUE(Win32::MoveFileEx(m_root + "/Data/c.dat", m_root + "/Data/b.dat",
                                Win32::MOVEFILE_REPLACE_EXISTING | Win32::MOVEFILE_WRITE_THROUGH));
  std::ifstream in(m_root + "/Data/b.dat", std::ios::binary);
  // The first byte tells whose content won: 'a' came through c.dat, 'b' was the old content.
  EXPECT_EQ(in.get(), 'a');
  EXPECT_FALSE(
      Win32::MoveFileEx(m_root + "/Data/none", m_root + "/Data/b.dat", Win32::MOVEFILE_REPLACE_EXISTING));
  // The replace flag covers files only; a folder as target is still refused.
  EXPECT_FALSE(
      Win32::MoveFileEx(m_root + "/Data/b.dat", m_root + "/Data/Levels", Win32::MOVEFILE_REPLACE_EXISTING));
}

}  // namespace
