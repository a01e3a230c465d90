/*
 * Checks how the file system resolves a path, reports failures and guards deletion, mostly through
 * the streams opened on it. Loose files go before mounted archives, and archives are searched in
 * mount order. Reports land in g_fsReports through the callback, and exits land in g_fsExits
 * through the exit hook. The tests that need a real process end remove that hook and run in a
 * child process. Since these globals collect entries, a test has to clear them before it compares
 * a second round.
 */
#include "code_shared/fs/CFsFileSystem.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileOutput.h"
#include "code_shared/fs/tests/FsTestFixture.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {

// A little-endian archive with a single file, returned as bytes for MountFile.
std::string Pak(const std::string& path, const std::string& data) {
  CFmtPakWriter w;
  w.AddFile(path, data);
  return w.Write(false);
}

// Reads with the standard library, past the file system under test, so the path must match the
// case on disk. A missing file gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(FsTest, LooseFileWinsOverTheArchiveUntilRemoved) {
  MountFile("data.pak", Pak("data\\levels\\a.lvl", "from archive"));
  WriteFile("Data/Levels/A.lvl", "loose");
  {
    CFsFileInput in("data\\levels\\a.lvl", 0);
    EXPECT_EQ(ReadAll(in, in.GetWindowSize()), "loose");
    EXPECT_EQ(Fs().GetFileSize("DATA/levels/a.lvl"), 5u);
    // The second argument limits the question to loose files; after the removal below it answers
    // false although the archive still has the entry.
    EXPECT_TRUE(Fs().FileExists("data\\levels\\a.lvl", true));
  }
  // The exact case is needed because the C library looks the name up directly.
  ASSERT_EQ(std::remove("Data/Levels/A.lvl"), 0);
  CFsFileInput in("data\\levels\\a.lvl", 0);
  EXPECT_EQ(ReadAll(in, in.GetWindowSize()), "from archive");
  EXPECT_FALSE(Fs().FileExists("data\\levels\\a.lvl", true));
  EXPECT_TRUE(Fs().FileExists("data\\levels\\a.lvl"));
}

TEST_F(FsTest, FirstMountedArchiveWins) {
  CFsPak* first = MountFile("one.pak", Pak("a.txt", "one"));
  CFsPak* second = MountFile("two.pak", Pak("a.txt", "two"));
  {
    CFsFileInput in("a.txt", 0);
    EXPECT_EQ(ReadAll(in, 3), "one");
  }
  EXPECT_TRUE(Fs().MountPak(first));  // a second occurrence; unmounting removes both
  EXPECT_TRUE(Fs().UnmountPak(first));
  EXPECT_FALSE(Fs().UnmountPak(first));
  EXPECT_FALSE(Fs().UnmountPak(nullptr));
  CFsPak* found = nullptr;
  // The lookup accepts a leading slash and also tells which archive holds the entry, here the one
  // left after the first was unmounted.
  EXPECT_NE(Fs().FindPakEntry("\\a.txt", &found), nullptr);
  EXPECT_EQ(found, second);
  CFsFileInput in("a.txt", 0);
  EXPECT_EQ(ReadAll(in, 3), "two");
}

TEST_F(FsTest, MissingFiles) {
  // Severity 1 with no callback: a closed stream and no exit.
  Fs().SetErrorCallback(nullptr, nullptr);
  CFsFileInput in("no\\such.file", 1);
  // A stream that did not open answers queries with fixed values: at its end, position 0xFFFFFFFF,
  // nothing remaining, no sub-streams.
  EXPECT_FALSE(in.IsOpen());
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(in.Tell(), 0xFFFFFFFFu);
  EXPECT_EQ(in.Remaining(), 0u);
  char c;
  EXPECT_FALSE(in.Read(&c, 1));
  EXPECT_EQ(in.CreateSubStream(0, 1), nullptr);
  EXPECT_TRUE(g_fsExits.empty());
  EXPECT_FALSE(Fs().FileExists("no\\such.file"));

  g_fsExits.clear();
  Fs().SetErrorCallback(nullptr, [](void*, uint32_t code, uint32_t severity, const std::string& path) {
    g_fsReports.push_back({code, severity, path});
  });
  CFsFileInput fatal("no\\such.file", 0);
  EXPECT_EQ(Fs().GetFileSize("no/size"), 0u);
  // The stream reports code 0 with the severity it was given; the size query reports code 5 with
  // severity 0 and returns 0.
  EXPECT_EQ(g_fsReports, (std::vector<FsReport>{{0, 0, "no\\such.file"}, {5, 0, "no/size"}}));
  // A registered callback decides about the exit itself.
  EXPECT_TRUE(g_fsExits.empty());

  // Without one, both reports end the process.
  Fs().SetErrorCallback(nullptr, nullptr);
  CFsFileInput fatalAlone("no\\such.file", 0);
  EXPECT_EQ(Fs().GetFileSize("no/size"), 0u);
  // The hook of the fixture records the exit codes and returns, which is why the test can go on
  // after two fatal errors.
  EXPECT_EQ(g_fsExits, (std::vector<int>{1, 1}));
}

TEST_F(FsTest, MissingFileAtSeverityZeroEndsTheProcess) {
  // Without the hook the exit is real, so the statement runs in the child process of a death test.
  Win32::SetExitProcessHook(nullptr);
  EXPECT_EXIT(
      {
        Fs().SetErrorCallback(nullptr, nullptr);
        CFsFileInput in("missing.txt", 0);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(FsTest, ArchiveStreamSeekSkipAndWindow) {
  MountFile("data.pak", Pak("ten.bin", "0123456789"));
  CFsFileInput in("ten.bin", 1);
  // Seeking past the end stops at the size: 12 becomes 10 in an entry of ten bytes.
  in.Seek(12);
  EXPECT_EQ(in.Tell(), 10u);
  EXPECT_TRUE(in.IsEnd());
  in.Seek(2);
  in.Skip(3);
  // Skip counts from the current position: 2 + 3 = 5, which leaves five bytes.
  EXPECT_EQ(in.Tell(), 5u);
  EXPECT_EQ(in.Remaining(), 5u);
  EXPECT_EQ(ReadAll(in, 2), "56");
  std::unique_ptr<CFsFileInput> sub(in.CreateSubStream(4, 3));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Tell(), 0u);
  EXPECT_EQ(ReadAll(*sub, 3), "456");  // offset counted from the entry, not from the parent's window
  std::unique_ptr<CFsFileInput> clamped(in.CreateSubStream(8, 100));
  // The window is cut to what the entry holds: 10 - 8 = 2 bytes of the 100 asked for.
  EXPECT_EQ(clamped->GetWindowSize(), 2u);
  in.Seek(12);
  char c;
  EXPECT_FALSE(in.Read(&c, 1));
  EXPECT_EQ(g_fsReports, (std::vector<FsReport>{{2, 1, "ten.bin"}}));
  // Even a read of zero bytes fails now, which tells a closed stream from one that is merely at
  // its end.
  EXPECT_FALSE(in.Read(&c, 0));  // closed by the failure
}

TEST_F(FsTest, LooseSubStream) {
  std::string bytes(200, '\0');
  for (int i = 0; i < 200; ++i) bytes[i] = static_cast<char>(i);
  WriteFile("blob.bin", bytes);
  CFsFileInput in("blob.bin", 0);
  std::unique_ptr<CFsFileInput> sub(in.CreateSubStream(100, 20));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Tell(), 0u);
  EXPECT_EQ(ReadAll(*sub, 20), bytes.substr(100, 20));
  sub->Seek(0);
  // The file has bytes beyond the window, but the sub-stream must not reach them: 21 of 20 fails
  // as a whole.
  EXPECT_EQ(ReadAll(*sub, 21), "<failed>");
  // The sub-stream has the severity of its parent but no path, so the report carries an empty
  // name.
  EXPECT_EQ(g_fsReports, (std::vector<FsReport>{{2, 0, ""}}));
  EXPECT_TRUE(g_fsExits.empty());  // the registered callback decides
  // An offset past the end gives an open stream with an empty window instead of a null pointer.
  std::unique_ptr<CFsFileInput> clamped(in.CreateSubStream(500, 20));
  EXPECT_EQ(clamped->GetWindowSize(), 0u);
}

TEST_F(FsTest, LooseSubStreamReadPastItsWindowEndsTheProcess) {
  WriteFile("blob.bin", std::string(200, 'b'));
  Win32::SetExitProcessHook(nullptr);
  EXPECT_EXIT(
      {
        Fs().SetErrorCallback(nullptr, nullptr);
        CFsFileInput in("blob.bin", 0);
        std::unique_ptr<CFsFileInput> sub(in.CreateSubStream(100, 20));
        char buffer[21];
        sub->Read(buffer, 21);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(FsTest, ReadFileToStringStopsAtAZeroByte) {
  // The explicit length keeps the bytes after the zero in the file; a plain literal would end at
  // "ab".
  WriteFile("Configs/Text.txt", std::string("ab\0cd", 5));
  EXPECT_EQ(ReadFileToString("configs\\text.txt"), "ab");
  MountFile("c.pak", Pak("configs\\other.txt", "whole text"));
  EXPECT_EQ(ReadFileToString("configs/other.txt"), "whole text");
}

TEST_F(FsTest, JournalListsEveryOpenedPath) {
  WriteFile("a.txt", "a");
  Fs().SetJournal(true);
  { CFsFileInput in("a.txt", 1); }
  { CFsFileInput in("Missing/B.txt", 1); }
  // The third open must not be listed, which shows that the journal can be stopped.
  Fs().SetJournal(false);
  { CFsFileInput in("a.txt", 1); }
  // Failed opens are listed too. Slashes become backslashes, the case stays as given, and lines
  // end in CR LF.
  EXPECT_EQ(Slurp("journal.txt"), "a.txt\r\nMissing\\B.txt\r\n");
}

TEST_F(FsTest, DeleteFileOnlyTouchesSavegamesWhileArchivesAreMounted) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv; later the pointer
  // is only tested for null.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", (m_root + "/docs").c_str(), 1);
  WriteFile("docs/Game/save0001.dat", "s");
  WriteFile("data.txt", "d");
  MountFile("data.pak", Pak("x.txt", "x"));
  EXPECT_FALSE(Fs().DeleteFile("data.txt"));
  // The path begins in the savegame folder but climbs out to the same data.txt, so a comparison of
  // the prefix alone would let it through.
  EXPECT_FALSE(Fs().DeleteFile(m_root + "/docs/Game/../../data.txt"));
  // The deletion follows the same case-insensitive lookup as opening: this resolves to
  // docs/Game/save0001.dat.
  EXPECT_TRUE(Fs().DeleteFile(CFsFileSystem::GetCommonDocumentsPath() + "game\\SAVE0001.dat"));
  EXPECT_FALSE(Fs().FileExists(m_root + "/docs/Game/save0001.dat"));
  for (CFsPak* pak : m_paks) Fs().UnmountPak(pak);
  // With no archive mounted the restriction is lifted. The second call fails because the file is
  // gone.
  EXPECT_TRUE(Fs().DeleteFile("data.txt"));
  EXPECT_FALSE(Fs().DeleteFile("data.txt"));
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST_F(FsTest, FileOutputWritesInItsByteOrder) {
  {
    CFsFileOutput out("Out.bin");
    ASSERT_TRUE(out.IsOpen());
    const uint32_t v = 0x11223344;
    // The default order is little-endian, giving 44 33 22 11; after SetSwap(true) the same value
    // is written as 11 22 33 44.
    out.WriteSwapped(&v, 4);
    out.SetSwap(true);
    out.WriteSwapped(&v, 4);
    out.Write("xyz", 3);  // never swapped
    // Skipping forward writes a zero byte, so the total is 4 + 4 + 3 + 1 + 1 = 13.
    out.Skip(1);
    out.Write("!", 1);
    EXPECT_EQ(out.Tell(), 13u);
    EXPECT_FALSE(out.HasFailed());
  }
  // The stream's scope has ended by now, so the file is closed and complete when it is read back.
  EXPECT_EQ(Slurp("Out.bin"), std::string("\x44\x33\x22\x11\x11\x22\x33\x44xyz\0!", 13));
  CFsFileOutput nowhere("no/such/folder/out.bin");
  EXPECT_FALSE(nowhere.IsOpen());
  // Writing to a stream that did not open does nothing but set the failure flag.
  nowhere.Write("x", 1);
  EXPECT_TRUE(nowhere.HasFailed());
}

}  // namespace
