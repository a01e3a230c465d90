/*
 * Tests how a content item mounts groups of paks, follows their loading, checks their files and
 * unmounts them, and how the manager lists its items and ends them. A descriptor lists the paks
 * once and its groups refer to them by index, so groups can share a pak. Mounting hands work to
 * the loader's worker thread and UpdatePaks brings the item up to date, so most tests mount, call
 * Settle and only then look at the states. Gate can hold the worker, which keeps a load under way
 * for as long as a test needs it.
 */
#include "game/network/content/CContent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/network/content/CManager.h"
#include "game/network/file/CLoader.h"
#include "game/network/tests/ContentFixture.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"

namespace {

using Network::Content::CContent;
using Network::Content::SDescriptor;
using Network::File::CRef;

// Each inner list of groups holds indexes into paks, so {{0}, {0}} gives two groups, G0 and G1,
// that share the first pak. The content id is 3 unless the caller changes it.
SDescriptor ContentDescriptor(std::vector<SDescriptor::SPak> paks, std::vector<std::vector<int32_t>> groups) {
  SDescriptor d;
  d.contentId = 3;
  d.paks = std::move(paks);
  for (size_t i = 0; i < groups.size(); ++i) {
    SDescriptor::SGroup group;
    group.name = "G" + std::to_string(i);
    group.paks = std::move(groups[i]);
    d.groups.push_back(std::move(group));
  }
  return d;
}

// Updates the item until nothing loads.
void Settle(CContent& item) {
  // The limit of 10000 rounds lets a stuck load end in failed expectations instead of a test that
  // hangs. With the worker held this would use up every round.
  for (int i = 0; i < 10000 && item.IsLoading(); ++i) {
    item.UpdatePaks();
    if (item.IsLoading()) Win32::Sleep(1);
  }
}

std::string ReadThroughFiles(const std::string& path) {
  CFsFileInput in(path, 1);
  std::string bytes(in.GetWindowSize(), '\0');
  // A failure gives a marker text that differs from the contents the tests write, so it shows up
  // as a plain mismatch.
  if (!in.IsOpen() || !in.Read(bytes.data(), static_cast<uint32_t>(bytes.size()))) return "<unreadable>";
  return bytes;
}

class ContentTest : public ::testing::Test {
 protected:
  CRef<CContent> Item(const SDescriptor& d) {
    return CRef<CContent>(new CContent(d, m_folder.Folder(), m_loader, ContentTestKey()));
  }
  // Counts the entries the worker processes, and can hold it before each.
  void Gate(bool hold) {
    // Set before the gate is installed, so that the first entry to reach the gate already sees the
    // right value.
    m_hold = hold;
    // The function runs on the worker thread, hence the atomic members. An entry is counted before
    // the wait, so a held entry is already part of m_processed.
    m_loader.GetThread().SetGate([this] {
      ++m_processed;
      while (m_hold.load()) Win32::Sleep(1);
    });
  }

  ContentFolder m_folder;
  Network::File::CLoader m_loader;
  std::atomic<int> m_processed{0};
  std::atomic<bool> m_hold{false};
};

TEST_F(ContentTest, AGroupWithoutPaksIsReadyAndUnmodified) {
  CRef<CContent> item = Item(ContentDescriptor({}, {{}}));
  EXPECT_TRUE(item->MountGroup(0));
  EXPECT_EQ(item->GetGroupState(0), CContent::kReady);
  EXPECT_EQ(item->HasModifiedFiles(0), CContent::kUnmodified);
  EXPECT_TRUE(item->UnmountGroup(0));
  // Mounts are counted: one mount allows one unmount, and a further one gives false.
  EXPECT_FALSE(item->UnmountGroup(0));
  // Rows outside the groups.
  for (int32_t row : {-1, 1, 1000}) {
    EXPECT_FALSE(item->MountGroup(row));
    EXPECT_FALSE(item->UnmountGroup(row));
    EXPECT_EQ(item->GetGroupState(row), CContent::kFailed);
    EXPECT_EQ(item->HasModifiedFiles(row), CContent::kNotReady);
  }
}

// Two groups share an enciphered pak: it loads once, its files read through the file system while either
// group is mounted, and the last unmount removes it and cancels a load still under way.
TEST_F(ContentTest, ASharedPakLoadsOnceAndGoesWithTheLastUnmount) {
  m_folder.WriteSealedPak("shared.pak.crypt", {{"bin_win32\\shared.txt", "shared bytes"}});
  Gate(false);
  CRef<CContent> item = Item(ContentDescriptor({{"shared.pak.crypt", true}}, {{0}, {0}}));
  item->MountGroup(0);
  item->MountGroup(1);
  Settle(*item);
  // Both groups list pak 0 but the worker handled one entry, so the second mount shared the load
  // of the first.
  EXPECT_EQ(m_processed.load(), 1);
  EXPECT_EQ(item->GetGroupState(0), CContent::kReady);
  EXPECT_EQ(ReadThroughFiles("bin_win32\\shared.txt"), "shared bytes");
  EXPECT_TRUE(item->UnmountGroup(0));
  // Group 1 still has the pak mounted, so its file must stay readable until that group is
  // unmounted too.
  EXPECT_TRUE(CFsFileSystem::Instance().FileExists("bin_win32\\shared.txt"));
  EXPECT_TRUE(item->UnmountGroup(1));
  EXPECT_FALSE(CFsFileSystem::Instance().FileExists("bin_win32\\shared.txt"));
  EXPECT_EQ(item->GetPakState(0), CContent::kNotLoaded);

  // Holding the worker makes sure the load is unfinished when the unmount comes. The reference in
  // pending keeps the request alive for the checks after the item has let go of it.
  Gate(true);
  item->MountGroup(0);
  CRef<Network::File::CPak> pending = item->GetPakRequest(0);
  ASSERT_TRUE(pending);
  item->UnmountGroup(0);
  m_hold = false;
  // The item is not updated in this loop. The cancelled request must leave the pending state
  // without it, and end as failed although its pak exists and loaded well before.
  for (int i = 0; i < 10000 && pending->GetStatus() == Network::File::CPak::kPending; ++i) Win32::Sleep(1);
  EXPECT_EQ(pending->GetStatus(), Network::File::CPak::kFailed);
  EXPECT_EQ(pending->GetFileRequest()->GetStatus(), Network::File::CFile::kFailed);
  EXPECT_FALSE(CFsFileSystem::Instance().FileExists("bin_win32\\shared.txt"));
}

// 0 when a pak is not loaded, else 1 while one loads, else 3 when one failed, else 2.
TEST_F(ContentTest, AGroupsStateFollowsItsPaks) {
  m_folder.WritePlainPak("ready.pak", {{"ready.txt", "r"}});
  m_folder.WritePlainPak("slow.pak", {{"slow.txt", "s"}});
  // Paks: 0 ready, 1 missing (fails), 2 slow (held while loading), 3 never mounted by itself.
  const SDescriptor d = ContentDescriptor(
      {{"ready.pak", false}, {"none.pak", false}, {"slow.pak", false}, {"ready.pak", false}},
      {{0}, {1}, {0, 1}, {0, 3}, {2, 1}, {0}, {1}, {2}});
  CRef<CContent> item = Item(d);
  // Rows 0 to 2 settle before the gate closes, which fixes pak 0 as ready and pak 1 as failed. Row
  // 7 is mounted after that, so pak 2 stays loading during the checks.
  for (int32_t row : {0, 1, 2}) item->MountGroup(row);
  Settle(*item);
  Gate(true);
  item->MountGroup(7);
  // The state comes from the paks even for groups that were not mounted themselves. Row 3 has
  // ready pak 0 and unloaded pak 3, and gives not loaded. Row 4 has loading pak 2 and failed pak
  // 1, and loading wins. Row 2 has a ready and a failed pak, and gives failed.
  struct SCase {
    int32_t row;
    int state;
  } cases[] = {{0, CContent::kReady},     {1, CContent::kFailed},  {2, CContent::kFailed},
               {3, CContent::kNotLoaded}, {4, CContent::kLoading}, {7, CContent::kLoading}};
  for (const SCase& c : cases) EXPECT_EQ(item->GetGroupState(c.row), c.state) << c.row;
  // Neither a failed group nor one still loading can be compared, so both answer not ready.
  EXPECT_EQ(item->HasModifiedFiles(1), CContent::kNotReady);
  EXPECT_EQ(item->HasModifiedFiles(7), CContent::kNotReady);
  m_hold = false;
  Settle(*item);
  EXPECT_EQ(item->GetGroupState(7), CContent::kReady);
}

// Only enciphered paks are checked, each file of them against what the file system delivers for its path
// (loose files first); the later pak's record stands for a path two paks list.
TEST_F(ContentTest, TheCheckComparesEveryFileOfTheEncipheredPaks) {
  m_folder.WriteSealedPak("good.pak.crypt", {{"bin_win32\\a.txt", "alpha"}, {"bin_win32\\b.txt", "beta"}});
  // This pak and the next list the same path with the same bytes and differ in the last argument.
  // With false the check finds a difference, with true it does not.
  m_folder.WriteSealedPak("stale.pak.crypt", {{"bin_win32\\c.txt", "gamma"}}, false);
  m_folder.WriteSealedPak("again.pak.crypt", {{"bin_win32\\c.txt", "gamma"}}, true);
  m_folder.WritePlainPak("plain.pak", {{"bin_win32\\d.txt", "delta"}});
  const SDescriptor d = ContentDescriptor(
      {{"good.pak.crypt", true}, {"stale.pak.crypt", true}, {"again.pak.crypt", true}, {"plain.pak", false}},
      {{0}, {1}, {1, 2}, {2, 1}, {3}, {0, 3}});
  CRef<CContent> item = Item(d);
  for (int32_t row = 0; row < item->GetGroupCount(); ++row) item->MountGroup(row);
  Settle(*item);
  // Rows 2 and 3 hold the same two paks in opposite order. The last pak in the group's own list
  // decides: {1, 2} ends with the matching record and is unmodified, {2, 1} ends with the stale
  // one and is modified. Row 4 has only a plain pak, so nothing is compared.
  struct SCase {
    int32_t row;
    int result;
  } cases[] = {{0, CContent::kUnmodified}, {1, CContent::kModified},   {2, CContent::kUnmodified},
               {3, CContent::kModified},   {4, CContent::kUnmodified}, {5, CContent::kUnmodified}};
  for (const SCase& c : cases) EXPECT_EQ(item->HasModifiedFiles(c.row), c.result) << c.row;
  // A loose file over an entry of the good pak: every group holding it differs; the plain pak's is free.
  m_folder.Write("bin_win32/b.txt", "changed");
  m_folder.Write("bin_win32/d.txt", "changed too");
  // The loose files were written after these paths had been looked up, so cached lookups are
  // dropped before the check is repeated.
  Win32::FlushPathCache();
  EXPECT_EQ(item->HasModifiedFiles(0), CContent::kModified);
  EXPECT_EQ(item->HasModifiedFiles(5), CContent::kModified);
  EXPECT_EQ(item->HasModifiedFiles(4), CContent::kUnmodified);
}

// A descriptor chooses files only inside its data folder: other names fail without being opened.
TEST_F(ContentTest, PakNamesOutsideTheDataFolderAreNeverOpened) {
  m_folder.WritePlainPak("inside.pak", {{"x.txt", "x"}});
  m_folder.WritePlainPak("sub/deep.pak", {{"y.txt", "y"}});
  // The link leads to /tmp, so the name outside\x.pak looks ordinary as text and must be refused
  // for where it leads.
  std::filesystem::create_directory_symlink("/tmp", m_folder.Root() + "/outside");
  // Both separators and subfolders are accepted. A .. part is refused even when the path would end
  // inside the folder, as in sub\..\inside.pak.
  struct SCase {
    const char* name;
    bool safe;
  } cases[] = {{"inside.pak", true},
               {"sub\\deep.pak", true},
               {"sub/deep.pak", true},
               {"..\\..\\x.pak", false},
               {"sub\\..\\inside.pak", false},
               {"\\etc\\passwd", false},
               {"/etc/passwd", false},
               {"C:\\x.pak", false},
               {"c:x.pak", false},
               {"sub\\\\deep.pak", false},
               {"", false},
               {"outside\\x.pak", false},
               {"sub\\", false}};
  std::vector<SDescriptor::SPak> paks;
  std::vector<std::vector<int32_t>> groups;
  for (const SCase& c : cases) {
    EXPECT_EQ(CContent::IsSafePakName(m_folder.Folder(), c.name), c.safe) << c.name;
    // The size is read before the pak is added, so case i becomes group i holding just pak i.
    groups.push_back({static_cast<int32_t>(paks.size())});
    paks.push_back({c.name, false});
  }
  Gate(false);
  CRef<CContent> item = Item(ContentDescriptor(paks, groups));
  int opened = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].safe) ++opened;
    // An unsafe name must fail in the mount itself, which is why the state is checked before any
    // update.
    item->MountGroup(static_cast<int32_t>(i));
    if (!cases[i].safe)
      EXPECT_EQ(item->GetGroupState(static_cast<int32_t>(i)), CContent::kFailed) << cases[i].name;
  }
  Settle(*item);
  // Three of the names are safe and the worker saw three entries, so the refused names never
  // reached it.
  EXPECT_EQ(m_processed.load(), opened);
}

// Destroying the manager unmounts its items' archives from the file system.
TEST_F(ContentTest, TheManagerChangesListenersOnceAndUnmountsOnItsEnd) {
  m_folder.WritePlainPak("own.pak", {{"own.txt", "o"}});
  struct SHeard {
    std::vector<int32_t> ids;
    static void On(void* self, void*, intptr_t item) {
      static_cast<SHeard*>(self)->ids.push_back(reinterpret_cast<CContent*>(item)->GetContentId());
    }
  } heard;
  // Lives outside the block so that the item outlasts the manager. The archive then goes because
  // the manager ends, not because the item is destroyed.
  CRef<CContent> kept;
  {
    Network::Content::CManager manager;
    manager.GetListeners().Add(&SHeard::On, &heard);
    // Adding 5 before 2 tells the two orders apart: listeners hear 2 and then 5, by ascending id,
    // while GetContentIds keeps the order of adding.
    for (int32_t id : {5, 2}) {
      SDescriptor d = ContentDescriptor({{"own.pak", false}}, {{0}});
      d.contentId = id;
      // The reference returned by Item ends with this statement, so from here on the manager's own
      // reference keeps the item alive.
      manager.AddContent(Item(d).Get());
    }
    manager.NotifyChanges();
    // The first call used up the changes, so this one must tell the listeners nothing.
    manager.NotifyChanges();
    EXPECT_EQ(heard.ids, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(manager.GetContentIds(), (std::vector<int32_t>{5, 2}));
    kept = manager.GetContent(5);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(manager.GetContent(4));
    kept->MountGroup(0);
    Settle(*kept);
    EXPECT_TRUE(CFsFileSystem::Instance().FileExists("own.txt"));
  }
  EXPECT_FALSE(CFsFileSystem::Instance().FileExists("own.txt"));
  // The test never unmounted the group itself, so the count of 0 shows that the manager's end
  // undid the mount.
  EXPECT_EQ(kept->GetGroupMountCount(0), 0);
}

}  // namespace
