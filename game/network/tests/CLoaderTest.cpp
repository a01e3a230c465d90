#include "game/network/file/CLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "game/network/file/CFileWin32.h"
#include "game/network/tests/ContentFixture.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"

namespace {

using Network::File::CFile;
using Network::File::CLoader;
using Network::File::CPak;
using Network::File::CRef;
using Network::File::Internal::CFileWin32;

std::atomic<uint32_t> g_loaderSector{0};
uint32_t LoaderSector(const std::string&) { return g_loaderSector.load(); }

// Holds the worker before each entry until opened.
struct SWorkerGate {
  std::atomic<bool> open{false};
  std::atomic<int> reached{0};
  std::function<void()> Hook() {
    return [this] {
      ++reached;
      while (!open.load()) Win32::Sleep(1);
    };
  }
  void WaitReached(int n) const {
    for (int i = 0; i < 5000 && reached.load() < n; ++i) Win32::Sleep(1);
  }
};

void WaitFinished(CFile& file) {
  for (int i = 0; i < 10000 && file.GetStatus() == CFile::kInProgress; ++i) Win32::Sleep(1);
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previousSector = Win32::SetBytesPerSectorHook(LoaderSector); }
  void TearDown() override { Win32::SetBytesPerSectorHook(m_previousSector); }
  // Processes a request for the file on this thread, as the worker does.
  std::unique_ptr<CFileWin32> Read(const std::string& name, uint32_t sector) {
    g_loaderSector = sector;
    auto file = std::make_unique<CFileWin32>(m_folder.Folder() + name, ContentTestKey());
    file->Process();
    return file;
  }

  ContentFolder m_folder;
  Win32::BytesPerSectorHook m_previousSector = nullptr;
};

// The read buffer is the file padded to whole sectors (8192 when the sector size cannot be told); only the
// file's own bytes are deciphered, so a container cut short at the end of the file gives no data, never the
// padding's.
TEST_F(LoaderTest, ReadsIntoAPaddedBufferAndDeciphersOnlyTheFile) {
  const std::string plain(4976, 'p');
  const std::string whole = ContentFolder::Seal(plain);
  ASSERT_EQ(whole.size(), 4986u);
  m_folder.Write("padded.bin", whole + std::string(14, 'x'));
  m_folder.Write("cut.bin", ContentFolder::Seal(std::string(5000, 'q')).substr(0, 5000));
  struct SCase {
    const char* name;
    uint32_t sector;
    uint32_t buffer;
    uint32_t size;
  } cases[] = {{"padded.bin", 4096, 8192, 4976},
               {"padded.bin", 0, 8192, 4976},
               {"padded.bin", 512, 5120, 4976},
               {"cut.bin", 4096, 8192, 0}};
  for (const SCase& c : cases) {
    std::unique_ptr<CFileWin32> file = Read(c.name, c.sector);
    EXPECT_EQ(file->GetStatus(), CFile::kDone) << c.name;
    EXPECT_EQ(file->GetBufferBytes(), c.buffer) << c.name << " " << c.sector;
    ASSERT_EQ(file->GetSize(), c.size) << c.name;
    if (c.size) EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->GetData()), c.size), plain);
  }
}

TEST_F(LoaderTest, ReadsInChunksOfTwoMebibytes) {
  struct SCase {
    size_t bytes;
    uint32_t reads;
  } cases[] = {{2097152, 1}, {2097153, 2}, {4194304, 2}, {4194305, 3}, {1, 1}};
  for (const SCase& c : cases) {
    m_folder.Write("chunks.bin", std::string(c.bytes, 'c'));
    std::unique_ptr<CFileWin32> file = Read("chunks.bin", 4096);
    EXPECT_EQ(file->GetStatus(), CFile::kDone) << c.bytes;
    EXPECT_EQ(file->GetChunkReads(), c.reads) << c.bytes;
  }
}

TEST_F(LoaderTest, AMissingFileOrACancelledReadFails) {
  std::unique_ptr<CFileWin32> missing = Read("none.bin", 4096);
  EXPECT_EQ(missing->GetStatus(), CFile::kFailed);
  EXPECT_EQ(missing->GetData(), nullptr);
  EXPECT_EQ(missing->GetSize(), 0u);

  m_folder.Write("some.bin", ContentFolder::Seal("text"));
  g_loaderSector = 4096;
  CLoader loader;
  SWorkerGate gate;
  loader.GetThread().SetGate(gate.Hook());
  CRef<CFile> held = loader.LoadFile(m_folder.Folder() + "some.bin", ContentTestKey());
  gate.WaitReached(1);
  held->Cancel();
  gate.open = true;
  WaitFinished(*held);
  EXPECT_EQ(held->GetStatus(), CFile::kFailed);
  EXPECT_EQ(loader.GetThread().GetName(), "CustomThread");
  // The same file, not cancelled, reads.
  CRef<CFile> read = loader.LoadFile(m_folder.Folder() + "some.bin", ContentTestKey());
  EXPECT_EQ(read->GetSize(), 4u);
  EXPECT_EQ(read->GetStatus(), CFile::kDone);
}

// A pak over a deciphered read opens from the read's memory; over a failed read it fails without an archive.
// A plain pak opens from its file.
TEST_F(LoaderTest, PaksOpenFromFinishedReadsOrFromTheirFiles) {
  m_folder.WriteSealedPak("sealed.pak.crypt", {{"bin_win32\\a.txt", "alpha"}, {"bin_win32\\b.txt", "beta"}});
  m_folder.WritePlainPak("plain.pak", {{"c.txt", "gamma"}});
  m_folder.Write("junk.pak.crypt", ContentFolder::Seal("not an archive"));
  g_loaderSector = 4096;
  CLoader loader;
  struct SCase {
    const char* name;
    bool sealed;
    int status;
    const char* folder;
    const char* file;
  } cases[] = {{"sealed.pak.crypt", true, CPak::kReady, "\\bin_win32\\", "b.txt"},
               {"plain.pak", false, CPak::kReady, "\\", "c.txt"},
               {"none.pak.crypt", true, CPak::kFailed, nullptr, nullptr},
               {"junk.pak.crypt", true, CPak::kFailed, nullptr, nullptr},
               {"none.pak", false, CPak::kFailed, nullptr, nullptr},
               // A damaged plain pak fails its request quietly, with no fatal report of the file system.
               {"junk.pak.crypt", false, CPak::kFailed, nullptr, nullptr}};
  struct SReports {
    int count = 0;
    static void On(void* self, uint32_t, uint32_t, const std::string&) {
      ++static_cast<SReports*>(self)->count;
    }
  } reports;
  CFsFileSystem::Instance().SetErrorCallback(&reports, &SReports::On);
  for (const SCase& c : cases) {
    const std::string path = m_folder.Folder() + c.name;
    CRef<CPak> pak = c.sealed ? loader.LoadEncryptedPak(path, ContentTestKey()) : loader.LoadPak(path);
    for (int i = 0; i < 10000 && pak->GetStatus() == CPak::kPending; ++i) Win32::Sleep(1);
    EXPECT_EQ(pak->GetStatus(), c.status) << c.name;
    EXPECT_EQ(pak->GetFileRequest() != nullptr, c.sealed) << c.name;
    if (!c.folder) {
      EXPECT_EQ(pak->GetArchive(), nullptr) << c.name;
      continue;
    }
    ASSERT_NE(pak->GetArchive(), nullptr) << c.name;
    const CFsPak::CDirectory* directory = pak->GetArchive()->FindDirectory(c.folder);
    ASSERT_NE(directory, nullptr) << c.name;
    EXPECT_NE(directory->FindFile(c.file), nullptr) << c.name;
  }
  CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
  EXPECT_EQ(reports.count, 0);
}

// Destroying the loader while requests wait in its queue fails them first, so that their holders (and
// their destructors) never wait for ever.
TEST_F(LoaderTest, DestroyingTheLoaderFailsWhatItNeverReached) {
  m_folder.Write("q.bin", ContentFolder::Seal("queued"));
  g_loaderSector = 4096;
  auto loader = std::make_unique<CLoader>();
  SWorkerGate gate;
  loader->GetThread().SetGate(gate.Hook());
  CRef<CFile> first = loader->LoadFile(m_folder.Folder() + "q.bin", ContentTestKey());
  gate.WaitReached(1);
  CRef<CFile> queued[3];
  for (CRef<CFile>& q : queued) q = loader->LoadFile(m_folder.Folder() + "q.bin", ContentTestKey());
  std::thread opener([&gate] {
    Win32::Sleep(100);
    gate.open = true;
  });
  loader.reset();
  opener.join();
  for (CRef<CFile>& q : queued) EXPECT_EQ(q->GetStatus(), CFile::kFailed);
  EXPECT_EQ(first->GetStatus(), CFile::kFailed);
}

}  // namespace
