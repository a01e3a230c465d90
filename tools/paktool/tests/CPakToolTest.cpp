/*
 * Exercises the pak tool through CPakTool's static calls and, in one test, through the built
 * program run by a shell. The fixture gives each test a fresh temporary folder and removes it
 * afterwards, so inputs, archives and extracted files of different tests never meet. The tests
 * pack small generated trees, then compare listings, extracted contents and exit codes, or read
 * the archive back with CFsPak to look at the words stored for an entry. An archive with names
 * that climb out of the output folder is built directly with CFmtPakWriter.
 */
#include "tools/paktool/CPakTool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "code_shared/fs/CFsPak.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {

namespace fsys = std::filesystem;

class CPakToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fsys::temp_directory_path() / "paktool_XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the buffer it is given, so templ has to be a writable
    // string and is copied to m_root only afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    m_root = templ;
  }
  void TearDown() override { fsys::remove_all(m_root); }
  void Write(const fsys::path& p, const std::string& text) {
    // An ofstream does not create missing folders, so the parents come first. The unnamed stream
    // closes at the end of its statement, so the data is written before the next step reads it.
    fsys::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  fsys::path m_root;
};

TEST_F(CPakToolTest, PacksAThousandFilesListsAndExtractsThem) {
  for (int i = 0; i < 1000; ++i) {
    // File i holds i % 50 copies of one letter, so File0 is empty and File10, in Folder3, holds
    // ten times 'k' ('a' + 10).
    Write(m_root / "in" / ("Folder" + std::to_string(i % 7)) / ("File" + std::to_string(i) + ".txt"),
          std::string(static_cast<size_t>(i % 50), static_cast<char>('a' + i % 26)));
  }
  const std::string archive = (m_root / "sample_win32.pak").string();
  // Both passes write to the same path, so the extraction after the loop reads the archive made
  // last, with big true.
  for (bool big : {false, true}) {
    std::ostringstream out, err;
    ASSERT_TRUE(CPakTool::Create(archive, (m_root / "in").string(), big, err)) << err.str();
    ASSERT_TRUE(CPakTool::List(archive, out, err)) << err.str();
    std::istringstream lines(out.str());
    int count = 0;
    std::string first;
    for (std::string line; std::getline(lines, line); ++count) {
      if (count == 0) first = line;
    }
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(first, "\\folder0\\file0.txt 0");
  }
  std::ostringstream err;
  ASSERT_TRUE(CPakTool::Extract(archive, (m_root / "out").string(), err)) << err.str();
  // Entries are extracted under their lower-case names, so Folder3/File10.txt has to be looked up
  // as folder3/file10.txt on a case-sensitive file system.
  std::ifstream f(m_root / "out" / "folder3" / "file10.txt", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str(), std::string(10, 'k'));
}

TEST_F(CPakToolTest, RefusesNamesThatLeaveTheOutputFolder) {
  CFmtPakWriter w;
  // Two steps up from out/deep is m_root itself, which is where the check below looks for the
  // file.
  w.AddFile("..\\..\\escape.txt", "x");
  w.AddFile("ok\\fine.txt", "y");
  const std::string bytes = w.Write(false);
  Write(m_root / "evil.pak", bytes);
  std::ostringstream err;
  // One refused name makes the whole call return false, yet the other entry is still extracted.
  EXPECT_FALSE(CPakTool::Extract((m_root / "evil.pak").string(), (m_root / "out" / "deep").string(), err));
  EXPECT_FALSE(fsys::exists(m_root / "escape.txt"));
  EXPECT_TRUE(fsys::exists(m_root / "out" / "deep" / "ok" / "fine.txt"));
}

TEST_F(CPakToolTest, CommandLine) {
  Write(m_root / "in" / "a.txt", "a");
  // The cases keep only c_str() pointers into these two strings, so neither may change or go away
  // before the loop ends.
  const std::string archive = (m_root / "a.pak").string(), in = (m_root / "in").string();
  struct Case {
    std::vector<const char*> args;
    int code;
  } cases[] = {
      {{"paktool", "create", archive.c_str(), in.c_str()}, 0},
      {{"paktool", "list", archive.c_str()}, 0},
      {{"paktool", "list", in.c_str()}, 1},
      {{"paktool", "create", archive.c_str(), "/no/such/folder"}, 1},
      {{"paktool", "pack"}, 2},
      {{"paktool", "create", archive.c_str(), in.c_str(), "--bogus"}, 2},
      {{"paktool", "create", archive.c_str(), in.c_str(), "--checksums", "--checksums"}, 2},
      {{"paktool", "create", archive.c_str(), in.c_str(), "--checksums", "--big-endian"}, 0},
  };
  // The order matters: the first case makes the archive the second one lists, and the last
  // rewrites it for the shell command below. Code 1 is a failed operation, 2 a command line that
  // is not understood.
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(CPakTool::Run(static_cast<int>(c.args.size()), c.args.data(), out, err), c.code) << c.args[1];
  }
  // The program itself.
  const std::string cmd =
      std::string(EF_PAKTOOL_PATH) + " list '" + archive + "' > '" + (m_root / "l.txt").string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(m_root / "l.txt");
  std::string line;
  std::getline(f, line);
  EXPECT_EQ(line, "\\a.txt 1");
}

// With --checksums every entry records the CRC-32 of its data (from 0, not inverted) after its size and
// offset; without it the word stays 0.
TEST_F(CPakToolTest, ChecksumsAreRecordedOnlyWhenAsked) {
  Write(m_root / "in" / "abc.txt", "abc");
  Write(m_root / "in" / "sub" / "empty.txt", "");
  const std::string archive = (m_root / "c.pak").string(), in = (m_root / "in").string();
  struct Case {
    bool checksums;
    uint32_t abc;
  } cases[] = {{true, 0xCA6598D0u}, {false, 0u}};
  for (const Case& c : cases) {
    std::vector<const char*> args = {"paktool", "create", archive.c_str(), in.c_str()};
    if (c.checksums) args.push_back("--checksums");
    std::ostringstream out, err;
    ASSERT_EQ(CPakTool::Run(static_cast<int>(args.size()), args.data(), out, err), 0) << err.str();
    std::ifstream f(archive, std::ios::binary);
    std::stringstream bytes;
    bytes << f.rdbuf();
    const std::string data = bytes.str();
    CFsPak pak(data.data(), data.size(), false);
    ASSERT_TRUE(pak.HasSource());
    EXPECT_EQ(pak.FindDirectory("\\")->FindFile("abc.txt")->GetKept(), c.abc);
    // A CRC that starts at 0 and is not inverted stays 0 over no bytes, so the empty file gives 0
    // in both cases.
    EXPECT_EQ(pak.FindDirectory("\\sub\\")->FindFile("empty.txt")->GetKept(), 0u);
  }
}

}  // namespace
