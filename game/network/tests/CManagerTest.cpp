/*
 * Runs the content manager against real files: descriptors and paks are written to a test folder,
 * the main object is started on that folder with the test key, and updates are pumped until the
 * reads are finished. Reading happens in the background while results are taken in by Update, so
 * the tests alternate updates with short sleeps. Files are written before the start, because
 * descriptors are already pending when it returns.
 */
#include "game/network/content/CManager.h"

#include <gtest/gtest.h>

#include "code_shared/fs/CFsFileSystem.h"
#include "game/network/tests/ContentFixture.h"
#include "game/network/tests/NetworkFixture.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"
#include "tools/formats/CFmtContainerWriter.h"

namespace {

class ContentManagerTest : public NetworkTest {
 protected:
  Network::Content::CManagerSteam& StartContent() {
    m_main = std::make_unique<Network::CMainSteam>(m_client);
    Network::CSettings settings;
    settings.m_appId = kApp;
    settings.m_dataFolder = m_folder.Folder();
    settings.SetContentKey(ContentTestKey());
    m_main->Initialise(settings);
    return m_main->GetContent();
  }
  // Steps of zero seconds let finished reads be taken in without advancing any timer. The bound of
  // 10000 rounds turns a stalled read into a failed check in the caller instead of a hang.
  void UpdateUntilRead(Network::Content::CManagerSteam& content) {
    for (int i = 0; i < 10000 && content.AreDescriptorsPending(); ++i) {
      m_main->Update(0.0f);
      if (content.AreDescriptorsPending()) Win32::Sleep(1);
    }
  }

  ContentFolder m_folder;
};

// Every descriptor of the data folder gets its own item, in name order; a later one whose content id or
// platform id is taken is left out, and nothing is ever replaced. A descriptor that does not decipher (no
// container, another key) is no package: it is named in the log, and hides no package of content id 0.
TEST_F(ContentManagerTest, EachDescriptorGetsItsOwnItemAndTheFirstOfAnIdStays) {
  // Taken in name order, a.cpc claims content id 1 and platform id 10. Then b.cpc fails on the
  // content id although its platform id 11 is free, and c.cpc fails on the platform id although
  // content id 2 is free. Having no platform id is no clash, so d.cpc and e.cpc both stay.
  struct SFile {
    const char* name;
    std::string text;
  } files[] = {
      {"a.cpc", "Name 'first' ContentId 1 PlatformId Steam 10"},
      {"b.cpc", "Name 'same content' ContentId 1 PlatformId Steam 11"},
      {"c.cpc", "Name 'same platform' ContentId 2 PlatformId Steam 10"},
      {"d.cpc", "Name 'no platform' ContentId 3"},
      {"e.cpc", "Name 'no platform either' ContentId 4"},
      {"f.CPC", "Name 'upper case' ContentId 6"},
      {"g.txt", "Name 'not a descriptor' ContentId 7"},
  };
  for (const SFile& f : files) m_folder.Write(f.name, ContentFolder::Seal(f.text));
  m_folder.Write("h.cpc", "not enciphered at all");
  m_folder.Write("a0.cpc", CFmtContainerWriter::Write("Another-Key-0001", "Name 'stale' ContentId 5"));
  // Id 0 is also what an unread descriptor holds. If the two undecipherable files, which sort
  // earlier, were kept as empty packages, they would take id 0 and push this one out.
  m_folder.Write("z.cpc", ContentFolder::Seal("Name 'zero' ContentId 0"));
  // The filler sits in a comment, so the text would parse as id 8; its length of over 1048576
  // characters is what keeps it out.
  m_folder.Write("i.cpc", ContentFolder::Seal("Name 'too long' ContentId 8 //" + std::string(1048576, 'x')));
  m_folder.Write("dir.cpc/inner.cpc", ContentFolder::Seal("Name 'in a folder' ContentId 9"));
  struct SHeard {
    int calls = 0;
    static void On(void* self, void*, intptr_t) { ++static_cast<SHeard*>(self)->calls; }
  } heard;
  // Old debug output has to go before the start, or the refusal lines counted below could include
  // those of an earlier test.
  Win32::ClearMessageSinks();
  Network::Content::CManagerSteam& content = StartContent();
  // Adding the listener after the start still catches all five packages, because they are
  // announced from Update, which has not run yet.
  content.GetListeners().Add(&SHeard::On, &heard);
  EXPECT_TRUE(content.AreDescriptorsPending());
  UpdateUntilRead(content);
  ASSERT_FALSE(content.AreDescriptorsPending());
  EXPECT_EQ(content.GetContentIds(), (std::vector<int32_t>{1, 3, 4, 6, 0}));
  EXPECT_EQ(heard.calls, 5);
  for (const char* refused : {"a0.cpc", "h.cpc"}) {
    int lines = 0;
    for (const std::string& line : Win32::GetDebugOutput())
      lines += line == "Content package " + m_folder.Folder() + refused +
                           " is refused: it does not decipher with the content key\n";
    EXPECT_EQ(lines, 1) << refused;
  }
  const struct {
    int32_t id;
    const char* name;
    int32_t platform;
  } expected[] = {{1, "first", 10},
                  {3, "no platform", -1},
                  {4, "no platform either", -1},
                  {6, "upper case", -1},
                  {0, "zero", -1}};
  for (const auto& e : expected) {
    auto item = content.GetContent(e.id);
    ASSERT_TRUE(item) << e.id;
    EXPECT_EQ(item->GetDescriptor().name, e.name);
    EXPECT_EQ(item->GetPlatformId("steam"), e.platform);
    EXPECT_EQ(item->GetFolder(), m_folder.Folder());
  }
  // Left out in turn for a taken platform id, another key, the wrong extension, excessive length
  // and lying in a subfolder.
  for (int32_t id : {2, 5, 7, 8, 9}) EXPECT_FALSE(content.GetContent(id)) << id;
  // Later updates find nothing new.
  m_main->Update(0.0f);
  EXPECT_EQ(heard.calls, 5);
}

// The manager's end takes its packages' archives out of the file system.
TEST_F(ContentManagerTest, MountedPaksLeaveTheFileSystemWithTheManager) {
  m_folder.WriteSealedPak("dlc_win32.pak.crypt", {{"bin_win32\\dlc.txt", "dlc"}});
  m_folder.Write(
      "dlc.cpc",
      ContentFolder::Seal(
          "ContentId 5 EncryptedPak 'dlc_win32.pak.crypt' Group Main Pak 'dlc_win32.pak.crypt' End"));
  Network::Content::CManagerSteam& content = StartContent();
  UpdateUntilRead(content);
  auto item = content.GetContent(5);
  ASSERT_TRUE(item);
  // Mounting only starts the load; the loop below must keep calling Update until IsLoading turns
  // false before the files can be looked up.
  item->MountGroup(item->FindGroup("Main"));
  for (int i = 0; i < 10000 && item->IsLoading(); ++i) {
    m_main->Update(0.0f);
    Win32::Sleep(1);
  }
  EXPECT_EQ(item->HasModifiedFiles(0), Network::Content::CContent::kUnmodified);
  EXPECT_TRUE(CFsFileSystem::Instance().FileExists("bin_win32\\dlc.txt"));
  // The test still holds the item, so this shows that unmounting follows the manager's end and not
  // the last handle. The file system is shared by the whole process, and an archive left in it
  // would reach later tests.
  m_main.reset();
  EXPECT_FALSE(CFsFileSystem::Instance().FileExists("bin_win32\\dlc.txt"));
  EXPECT_EQ(item->GetGroupMountCount(0), 0);
}

}  // namespace
