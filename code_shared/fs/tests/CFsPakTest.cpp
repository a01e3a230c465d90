/*
 * Checks the archive reader from directory parsing to concurrent reads. Archives are written by
 * the format writer, in some tests patched at known offsets, and then opened from memory or from a
 * file. Most reads go through the mounted file system, while some tests call the directory lookup
 * and ReadEntry directly. A bad directory in memory fails silently, but the same damage in an
 * archive file is a fatal report. An archive without a source cannot be mounted.
 */
#include "code_shared/fs/CFsPak.h"

#include <cstring>
#include <memory>
#include <thread>

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/tests/FsTestFixture.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {

// Names mix slashes and case on purpose: the first two must end up in one folder, which makes two
// folders for three files.
std::string ThreeEntries(bool bigEndian) {
  CFmtPakWriter w;
  w.AddFile("Data\\Levels\\A.lvl", "level a");
  w.AddFile("data/levels/b.lvl", "level bb");
  w.AddFile("configs\\items.txt", "Item (1) {}");
  return w.Write(bigEndian);
}

// Offsets inside a one-file archive "\x\" + "f": header 24, directory record 16 + 4, file record.
constexpr size_t kFileRecord = 24 + 16 + 4;
// The small fixed layout keeps the offsets of the patches constant; only the data after the
// directory varies.
std::string OneFile(const std::string& data) {
  CFmtPakWriter w;
  w.AddFile("x\\f", data);
  return w.Write(false);
}
// Writes in the byte order of the machine, which has to be little-endian to match OneFile. The
// string is taken by value, so the original stays usable for the next case.
std::string Patch32(std::string s, size_t at, uint32_t v) {
  std::memcpy(s.data() + at, &v, 4);
  return s;
}
std::string Patch64(std::string s, size_t at, uint64_t v) {
  std::memcpy(s.data() + at, &v, 8);
  return s;
}

class CFsPakByteOrderTest : public FsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CFsPakByteOrderTest, ThreeEntriesInTwoFoldersReadThroughTheFileSystem) {
  const std::string bytes = ThreeEntries(GetParam());
  // The folder count 2 at offset 16 in the archive's byte order.
  const char le[4] = {2, 0, 0, 0}, be[4] = {0, 0, 0, 2};
  EXPECT_EQ(std::memcmp(bytes.data() + 16, GetParam() ? be : le, 4), 0);
  // The mark "PKBE" stands only in the big-endian form; the reader needs no hint about the order
  // from its caller.
  EXPECT_EQ(bytes.compare(0, 4, "PKBE") == 0, GetParam());

  CFsPak* pak = MountFile("data_win32.pak", bytes);
  std::vector<std::string> folders;
  pak->ListDirectories(folders);
  EXPECT_EQ(folders.size(), 2u);
  struct Case {
    const char* path;
    std::string content;
  } cases[] = {{"data\\levels\\a.lvl", "level a"},
               {"Data/Levels/B.LVL", "level bb"},
               {"configs\\items.txt", "Item (1) {}"}};
  for (const Case& c : cases) {
    CFsFileInput in(c.path, 0);
    ASSERT_TRUE(in.IsOpen()) << c.path;
    // The window of a freshly opened stream is the whole entry, so its size gives the length to
    // read.
    EXPECT_EQ(in.GetWindowSize(), c.content.size());
    EXPECT_EQ(ReadAll(in, in.GetWindowSize()), c.content) << c.path;
    EXPECT_TRUE(in.IsEnd());
  }
  EXPECT_TRUE(g_fsReports.empty());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CFsPakByteOrderTest, ::testing::Values(false, true));

TEST_F(FsTest, PakLookupsNormaliseFolderAndFileKeys) {
  CFmtPakWriter w;
  w.AddFile("data\\levels\\a.lvl", "a");
  w.AddFolder("data\\empty");
  std::string bytes = w.Write(false);
  // The archive keeps a copy here, so the later change to the string does not reach the mounted
  // one.
  CFsPak* pak = Keep(new CFsPak(bytes.data(), bytes.size(), true));
  ASSERT_TRUE(Fs().MountPak(pak));

  CFsPak::CFile* expected = pak->FindDirectory("\\DATA\\Levels\\")->FindFile("A.LVL");
  ASSERT_NE(expected, nullptr);
  // All spellings lead to the same entry: case, the kind of slash and repeated slashes make no
  // difference.
  for (const char* path : {"Data/Levels/a.lvl", "data\\levels\\A.LVL", "\\\\data\\\\\\\\levels\\\\a.lvl"}) {
    CFsPak* found = nullptr;
    EXPECT_EQ(Fs().FindPakEntry(path, &found), expected) << path;
    EXPECT_EQ(found, pak) << path;
  }
  // A folder without files has a directory record of its own, so it is found and lists nothing.
  CFsPak::CDirectory* empty = pak->FindDirectory("/data/empty/");
  ASSERT_NE(empty, nullptr);
  std::vector<std::string> files;
  empty->ListFiles(files);
  EXPECT_TRUE(files.empty());

  // A folder stored in upper case can never be found.
  const size_t at = bytes.find("\\data\\levels\\");
  // Both names have 13 characters, so the replacement leaves the lengths and offsets in the
  // directory valid.
  bytes.replace(at, 13, "\\DATA\\LEVELS\\");
  CFsPak upper(bytes.data(), bytes.size(), false);
  // The key is lowered before the comparison and the stored name is not, so the two can never be
  // equal.
  EXPECT_EQ(upper.FindDirectory("\\DATA\\LEVELS\\"), nullptr);
  EXPECT_NE(upper.FindDirectory("\\data\\empty\\"), nullptr);
}

TEST_F(FsTest, MemoryArchiveWithCopyOutlivesItsSource) {
  auto source = std::make_unique<std::string>(ThreeEntries(false));
  CFsPak* pak = Keep(new CFsPak(source->data(), source->size(), true));
  source.reset();
  ASSERT_TRUE(Fs().MountPak(pak));
  // Mode 1 marks an archive that is read from memory.
  EXPECT_EQ(pak->GetSourceMode(), 1u);
  CFsFileInput in("configs\\items.txt", 0);
  EXPECT_EQ(ReadAll(in, 11), "Item (1) {}");
}

TEST_F(FsTest, ShortEntryReadAnswersTheCountAndFailsTheStream) {
  // The entry claims 14 bytes, but only 4 lie in the archive.
  const std::string bytes = Patch64(OneFile("abcd"), kFileRecord + 4, 14);
  CFsPak* pak = Keep(new CFsPak(bytes.data(), bytes.size(), false));
  CFsPak::CFile* file = pak->FindDirectory("\\x\\")->FindFile("f");
  ASSERT_NE(file, nullptr);
  CFsPak::SEntryReference ref{file, 0};
  char buffer[10];
  // ReadEntry itself accepts a short read and moves the position by the 4 bytes it got; with
  // nothing left it answers -1.
  EXPECT_EQ(pak->ReadEntry(ref, buffer, 10), 4);
  EXPECT_EQ(ref.position, 4u);
  EXPECT_EQ(pak->ReadEntry(ref, buffer, 10), -1);

  ASSERT_TRUE(Fs().MountPak(pak));
  CFsFileInput in("x\\f", 1);
  ASSERT_TRUE(in.IsOpen());
  EXPECT_FALSE(in.Read(buffer, 10));  // 4 of 10 bytes is no read
  // The stream is stricter than ReadEntry: a short read is a failure that closes it and sends one
  // report.
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(g_fsReports, (std::vector<FsReport>{{2, 1, "x\\f"}}));
}

TEST_F(FsTest, MalformedMemoryDirectoriesFailCleanly) {
  const std::string good = OneFile("data");
  // With the header of 24 bytes, the folder name starts at 40 and the file name at 44 + 28 = 72.
  // Their closing zeros are at 43 and 73, the bytes overwritten in two of the cases.
  const size_t folderName = 24 + 16, fileName = kFileRecord + 28;
  // Each case breaks one rule of the directory. Lengths such as 0xFFFFFFF0 also test the
  // arithmetic: added to offset 40 in 32 bits they wrap to 24, which would look like a place
  // inside the block.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short header", good.substr(0, 23)},
      {"short directory block", good.substr(0, 30)},
      {"directory end before the header", Patch64(good, 8, 10)},
      {"directory end past the archive", Patch64(good, 8, good.size() + 1)},
      {"folder count past the block", Patch32(good, 16, 0x10000000)},
      {"folder count one too many", Patch32(good, 16, 2)},
      {"folder name length zero", Patch32(good, 24 + 4, 0)},
      {"folder name past the block", Patch32(good, 24 + 4, 0xFFFFFFF0u)},
      {"folder name without its zero",
       [&] {
         std::string s = good;
         s[folderName + 3] = 'x';
         return s;
       }()},
      {"file count past the block", Patch32(good, 24 + 8, 0x7FFFFFFF)},
      {"file name length past the block", Patch32(good, kFileRecord, 1000)},
      {"file name without its zero",
       [&] {
         std::string s = good;
         s[fileName + 1] = 'x';
         return s;
       }()},
  };
  for (const Case& c : cases) {
    CFsPak pak(c.bytes.data(), c.bytes.size(), true);
    // A failed parse drops the source and leaves no folder to find, so callers need to test only
    // HasSource.
    EXPECT_FALSE(pak.HasSource()) << c.what;
    EXPECT_EQ(pak.FindDirectory("\\x\\"), nullptr) << c.what;
    // The refusal also matters for this test, as the archive is a local object that ends with the
    // loop pass.
    EXPECT_FALSE(Fs().MountPak(&pak)) << c.what;
  }
  EXPECT_TRUE(g_fsReports.empty());
  EXPECT_TRUE(g_fsExits.empty());
  // The unpatched bytes load, so the failures above come from the patches and not from the layout.
  CFsPak pak(good.data(), good.size(), false);
  EXPECT_TRUE(pak.HasSource());
  EXPECT_NE(pak.FindDirectory("\\x\\"), nullptr);
  EXPECT_FALSE(Fs().MountPak(nullptr));
}

TEST_F(FsTest, BadDirectoryOfAGameArchiveIsFatal) {
  const std::string good = OneFile("data");
  // A directory block cut short, a folder name longer than the block and a header cut short.
  const std::string variants[] = {good.substr(0, 30), Patch32(good, 24 + 4, 0xFFFFFFF0u), good.substr(0, 10)};
  for (const std::string& bytes : variants) {
    // Both lists are cleared for each variant, because the comparisons below expect exactly one
    // report and one exit.
    g_fsReports.clear();
    g_fsExits.clear();
    WriteFile("broken.pak", bytes);
    CFsPak pak("broken.pak");
    EXPECT_EQ(g_fsReports, (std::vector<FsReport>{{2, 0, "broken.pak"}}));
    EXPECT_FALSE(pak.HasSource());
    Fs().SetErrorCallback(nullptr, nullptr);
    // Without a callback the same damage asks for one exit with code 1; the hook returns, so the
    // empty archive can still be examined.
    CFsPak alone("broken.pak");
    EXPECT_EQ(g_fsExits, (std::vector<int>{1}));
    EXPECT_FALSE(alone.HasSource());
    // The recording callback is put back for the next variant, which expects its report there.
    Fs().SetErrorCallback(nullptr, [](void*, uint32_t code, uint32_t severity, const std::string& path) {
      g_fsReports.push_back({code, severity, path});
    });
  }
  // A missing archive file is no error: the archive is just empty.
  g_fsReports.clear();
  CFsPak missing("missing.pak");
  EXPECT_FALSE(missing.HasSource());
  EXPECT_TRUE(g_fsReports.empty());
}

TEST_F(FsTest, TruncatedDirectoryReachesTheCallbackAndEndsTheProcess) {
  // 40 bytes hold the header and 16 bytes of the directory, so the block ends before the first
  // folder name.
  WriteFile("data_win32.pak", ThreeEntries(false).substr(0, 40));
  Win32::SetExitProcessHook(nullptr);
  EXPECT_EXIT(
      {
        Fs().SetErrorCallback(nullptr, [](void*, uint32_t code, uint32_t severity, const std::string& path) {
          std::fprintf(stderr, "report %u %u %s\n", code, severity, path.c_str());
          if (severity == 0) Win32::ExitProcess(1);
        });
        CFsPak pak("data_win32.pak");
      },
      ::testing::ExitedWithCode(1), "report 2 0 data_win32.pak");
  // Without a callback the file system ends the process itself.
  EXPECT_EXIT(
      {
        Fs().SetErrorCallback(nullptr, nullptr);
        CFsPak pak("data_win32.pak");
      },
      ::testing::ExitedWithCode(1), "");
}

// A callback that returns (a worker thread's report) leaves the exit to the application: the caller
// goes on with its failure instead of ending the process from that thread.
TEST_F(FsTest, ReturningCallbackLeavesTheExitToTheApplication) {
  Win32::SetExitProcessHook(nullptr);
  EXPECT_EXIT(
      {
        Fs().SetErrorCallback(nullptr, [](void*, uint32_t, uint32_t, const std::string&) {});
        CFsFileInput in("no\\such\\file.txt", 0);
        std::fprintf(stderr, "open %d\n", in.IsOpen() ? 1 : 0);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "open 0");
}

TEST_F(FsTest, EntriesOf4GiBAndMoreAreRefusedClearly) {
  // 5 GiB does not fit in 32 bits; cut to them it would be 1 GiB and pass for an ordinary size.
  const uint64_t huge = 5ull << 30;
  const std::string bytes = Patch64(OneFile("abcd"), kFileRecord + 4, huge);
  CFsPak* pak = Keep(new CFsPak(bytes.data(), bytes.size(), false));
  ASSERT_TRUE(Fs().MountPak(pak));
  // The size query works in 64 bits and gives the true value, while a stream counts in 32 bits and
  // therefore refuses to open the entry.
  EXPECT_EQ(Fs().GetFileSize("x\\f"), huge);
  CFsFileInput in("x\\f", 1);
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(in.GetWindowSize(), 0u);
  EXPECT_EQ(g_fsReports, (std::vector<FsReport>{{2, 1, "x\\f"}}));
}

// The archive lock keeps each seek-and-read pair together while two threads read one archive file.
TEST_F(FsTest, TwoThreadsReadOneArchive) {
  CFmtPakWriter w;
  // Different letters and lengths make a read from the wrong place visible. Both lengths are
  // multiples of 100, the step used by the readers.
  const std::string a(5000, 'a'), b(7000, 'b');
  w.AddFile("a.bin", a);
  w.AddFile("b.bin", b);
  MountFile("two.pak", w.Write(false));
  // Each thread counts into its own variable, and the counts are read only after both joins, so
  // they need no lock.
  auto reader = [](const char* path, const std::string* expected, int* bad) {
    for (int i = 0; i < 200; ++i) {
      CFsFileInput in(path, 1);
      std::string got(expected->size(), '\0');
      for (size_t at = 0; at < got.size(); at += 100) {
        // After a failed read the rest of the string stays zero, so the comparison below counts
        // the pass as bad.
        if (!in.Read(got.data() + at, 100)) break;
      }
      if (got != *expected) ++*bad;
    }
  };
  int badA = 0, badB = 0;
  std::thread ta(reader, "a.bin", &a, &badA), tb(reader, "b.bin", &b, &badB);
  ta.join();
  tb.join();
  EXPECT_EQ(badA, 0);
  EXPECT_EQ(badB, 0);
  EXPECT_TRUE(g_fsReports.empty());
}

}  // namespace
