// The laptop over a new game of the sample: the built template library and texts, the sample's rules
// (mail, finances, agency, shop and quests of the world), driven by the commands its buttons send.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/ui/CUIText.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/dialog/CDialogWindow.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/laptop/CLaptopBrowserShopOrderWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserURLWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserVMAMercDetailsWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserVMAWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserWeaponShopWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserWindow.h"
#include "game/client/interface/laptop/CLaptopEmailsWindow.h"
#include "game/client/interface/laptop/CLaptopQuestLogWindow.h"
#include "game/client/interface/laptop/CLaptopTransactionsWindow.h"
#include "game/client/interface/laptop/CLaptopWindow.h"
#include "game/client/interface/mainmenu/CMetaGame.h"
#include "game/client/tests/SampleArchives.h"
#include "game/game/CEquipmentBase.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/data/CQuestDefinition.h"
#include "game/logic/strategic/CShopOrder.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "platform/win32/WinFile.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/formats/CFmtTextTableWriter.h"
#include "tools/navbuild/CNavBuild.h"
#include "tools/textbuild/CTextSource.h"

namespace {

using namespace Client::Interface;

// Drives the laptop's windows through a real new game of the sample, with no mocked rules. The
// fixture builds a scratch folder of configs and a navigation mesh, Start raises rules, equipment
// and desktop over it in that order, and Open shows the laptop as a fresh overlay. The tests then
// send command numbers to the windows, change the world behind them directly, and read results
// back through the element tables. Windows fill themselves when shown, paged, selected or
// commanded, so a test that changes the world directly must reopen or reselect before it looks.
std::string ReadSample(const std::string& name) {
  // EF_SOURCE_DIR is read from the environment at run time. When it is not set, the sample is
  // looked for under the working directory.
  const char* root = std::getenv("EF_SOURCE_DIR");
  // A file that cannot be opened gives an empty string and no error, so a wrong folder shows up
  // later, where the text is parsed or the game is started.
  std::ifstream in(std::string(root ? root : ".") + "/sample/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An unbound element number yields a marker text instead of a null access, so a comparison fails
// with a readable message and the test goes on.
std::u16string TextOf(CElementTable& table, uint32_t n) {
  return table.GetWindow(n) != nullptr ? table.GetWindow(n)->m_text : u"<unbound>";
}
// An unbound number counts as not shown. EXPECT_FALSE(Shown(...)) therefore also passes when the
// element does not exist; pair it with a positive check of the same element where that matters.
bool Shown(CElementTable& table, uint32_t n) {
  return table.GetWindow(n) != nullptr && table.GetWindow(n)->IsVisible();
}
// As with Shown, an unbound number counts as disabled, so a negative check alone does not prove
// that the button is there.
bool Enabled(CElementTable& table, uint32_t n) {
  return table.GetWindow(n) != nullptr && !table.GetWindow(n)->IsDisabled();
}

// Keeps the commands that climb out of a window.
class CommandLog : public CUICommandListener {
 public:
  // Answers true, so the sender sees the command as handled. The flag and the parameter are
  // dropped; a test that needs them must extend the log.
  bool OnCommand(bool, int32_t command, int32_t) override {
    commands.push_back(command);
    return true;
  }
  std::vector<int32_t> commands;
};

// Each test gets its own instance, and with it an own folder and game. SetUp prepares what does
// not depend on the test; the game itself waits for Start, because tests may add characters,
// quests or archives first.
class LaptopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    // The folder carries the test's name, so tests of this fixture do not share configs or saves.
    // It is made absolute so that it stays valid whatever the working directory is later.
    m_root = std::filesystem::absolute(std::string("laptop-") +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name())
                 .string();
    // An aborted run may have left the folder behind; old saves or configs must not leak into this
    // one.
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    std::filesystem::create_directories(m_root + "/saves");
    // Characters and quests are missing from these lists on purpose: Start writes them, with the
    // blocks a test adds.
    for (const char* file : {"sectors.txt", "locations.txt"})
      std::ofstream(m_root + "/configs/main_" + file, std::ios::binary)
          << ReadSample(std::string("configs/main_") + file);
    for (const char* file : {"weapons.txt", "ammunition.txt", "items.txt", "clothings.txt", "consumables.txt",
                             "collectibles.txt", "perception.txt", "templatesAIdescription.txt"})
      std::ofstream(m_root + "/configs/" + file, std::ios::binary)
          << ReadSample(std::string("configs/") + file);
    // The world's navigation mesh is built here from its text scene and written as the binary file
    // the game's configs expect, so the test needs no prebuilt mesh.
    std::istringstream scene(ReadSample("world/main_worldnavmesh.txt"));
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    ASSERT_TRUE(ReadNavBuildScene(scene, build, settings, error)) << error;
    const std::vector<uint8_t> mesh = build.BuildNavigationFile(settings);
    // The stream is a temporary, closed at the end of the statement, so the mesh is complete on
    // disk before Start creates the rules.
    std::ofstream(m_root + "/configs/main_worldnavmesh.nav", std::ios::binary)
        .write(reinterpret_cast<const char*>(mesh.data()), std::streamsize(mesh.size()));
  }
  // The order runs from user to used: the desktop holds a pointer to the rules through its meta
  // game, and the equipment was built on the rules' config, so the rules go last of the three. The
  // resets do nothing when a test failed before Start had made the objects.
  void TearDown() override {
    desktop.reset();
    equipment.reset();
    rules.reset();
    archives.Unmount();
    // Set by the one test that mounts an archive of its own. It must leave the file system here,
    // since the members it is made of are destroyed after TearDown.
    if (m_texts) CFsFileSystem::Instance().UnmountPak(m_texts.get());
    CDspMain::Get()->Release();
    std::filesystem::remove_all(m_root);
  }

  // A new game of the sample, with blocks added to its characters and quests, and the desktop over it.
  void Start(const std::string& moreCharacters = "", const std::string& moreQuests = "") {
    // The added blocks follow the sample's own, so the sample's entries keep their places. Opening
    // the file truncates it, so a second Start in one test begins from the plain sample again and
    // not from the previous additions.
    std::ofstream(m_root + "/configs/main_characters.txt", std::ios::binary)
        << ReadSample("configs/main_characters.txt") << moreCharacters;
    std::ofstream(m_root + "/configs/main_quests.txt", std::ios::binary)
        << ReadSample("configs/main_quests.txt") << moreQuests;
    rules = std::make_unique<Logic::BK::CSystem>(m_root + "\\", m_root + "\\saves\\", network);
    // The equipment takes the address of the config inside the rules, so the rules must exist
    // first and must outlive it.
    equipment = std::make_unique<Game::BK::CEquipmentSet>(m_root + "\\", &rules->GetConfig());
    rules->SelectContent(nullptr, false, false);
    rules->NewGame();
    // An ASSERT leaves only the function it stands in. Tests therefore wrap Start in
    // ASSERT_NO_FATAL_FAILURE; without it the body would run on with null pointers.
    ASSERT_NE(rules->GetWorld(), nullptr);
    desktop = std::make_unique<CDesktop>("", nullptr, "bin_win32\\", CDesktopRect{0, 0, 1280, 720}, nullptr,
                                         nullptr, nullptr);
    ASSERT_NE(desktop->GetTemplates(), nullptr);
    // Only the rules are filled in. The desktop gets them before its screens are created, so the
    // screens are made with a game already in place.
    CMetaGame game;
    game.rules = rules.get();
    desktop->SetMetaGame(game);
    desktop->CreateScreens(nullptr);
    // A borrowed pointer into the desktop; it is stale as soon as the desktop is reset or Start
    // makes a new one.
    laptop = desktop->GetLaptopOverlay();
    ASSERT_NE(laptop, nullptr);
  }
  Logic::BK::CWorld& World() { return *rules->GetWorld(); }
  void Open() {
    // Closing first matters when the laptop is already up: it is hidden and shown again, which is
    // what resets its pages and refreshes its lists. Tests call this a second time for that
    // effect.
    desktop->CloseOverlay();
    // Either answer will do here, a handled command or the laptop already on top; the next line
    // then demands the laptop as the overlay.
    ASSERT_TRUE(desktop->OnCommand(false, 2203, 0) || desktop->GetOverlay() == laptop);
    ASSERT_EQ(desktop->GetOverlay(), laptop);
  }
  // Looks the expected text up in the game's main table, so checks hold on to text numbers and not
  // to wording.
  std::u16string Main(int32_t id) const { return desktop->GetText(kTextMain, id); }

  SampleArchivesTesting::CSampleArchives archives;
  // The archive is built over a pointer to these bytes. Members are destroyed in reverse order, so
  // declaring the string before m_texts lets it outlive the archive.
  std::string m_textBytes;
  std::unique_ptr<CFsPak> m_texts;
  std::string m_root;
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CSystem> rules;
  std::unique_ptr<Game::BK::CEquipmentSet> equipment;
  std::unique_ptr<CDesktop> desktop;
  CLaptopWindow* laptop = nullptr;
};

TEST_F(LaptopTest, TheLaptopOpensWithoutAPageAndCountsTheMoneyTowardTheWorlds) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Open();
  // The tab commands used in these tests are 3000 for mail, 3002 for quests, 3003 for finances,
  // 3005 for the shop and 3006 for the agency. Choosing a page here gives the second Open
  // something to undo.
  laptop->OnCommand(false, 3003, 0);
  EXPECT_TRUE(laptop->GetFinances()->IsVisible());
  EXPECT_EQ(laptop->GetTabs().GetWindow(CLaptopWindow::kPageFinances)->GetFlags() & kUIChecked, kUIChecked);
  // Opened again: no page and no tab chosen; without a base the shop's tab is disabled.
  Open();
  for (int page = 0; page < CLaptopWindow::kPages; ++page) {
    SCOPED_TRACE(page);
    EXPECT_FALSE(laptop->GetPage(page)->IsVisible());
    EXPECT_EQ(laptop->GetTabs().GetWindow(uint32_t(page))->GetFlags() & kUIChecked, 0u);
  }
  ASSERT_FALSE(World().HasPlayerBase());
  EXPECT_FALSE(Enabled(laptop->GetTabs(), CLaptopWindow::kPageShop));
  EXPECT_TRUE(Enabled(laptop->GetTabs(), CLaptopWindow::kPageMail));
  Logic::BK::CWorldObjectLocation* base = nullptr;
  for (const auto& location : World().GetWorldMap().GetLocations().GetAll())
    if (location->definition.playerBase) base = location.get();
  ASSERT_NE(base, nullptr) << "the sample has a location that can be the player's base";
  // Changing the owner in the world is enough to give the player a base, but the tab is checked
  // only after another Open, since that is when the laptop looks at the world again.
  base->side = 0;
  Open();
  EXPECT_TRUE(Enabled(laptop->GetTabs(), CLaptopWindow::kPageShop));

  // The first frame shows the money at once; a rise of 25 then runs in by a tenth, at least one a frame.
  laptop->UpdateMoney();
  const int32_t money = World().GetFinances().GetMoney();
  EXPECT_EQ(laptop->GetMoney().GetCounter().shown, money);
  // Books 25 on top of what the counter already shows, so the steps below measure nothing but this
  // rise.
  ASSERT_TRUE(World().GetFinances().Book(25, 3, ""));
  std::vector<int32_t> steps;
  // Stops at the target or after 40 frames, so a counter that sticks fails the comparison instead
  // of looping for ever.
  for (int32_t shown = money; shown != money + 25 && steps.size() < 40;) {
    laptop->UpdateMoney();
    steps.push_back(laptop->GetMoney().GetCounter().shown - shown);
    shown = laptop->GetMoney().GetCounter().shown;
  }
  // A tenth of what is left, rounded down: 25, 23 and 21 give 2 each, then 19 is left and a tenth
  // of it is 1. That makes three steps of 2 and nineteen of 1, 22 in all.
  std::vector<int32_t> expected = {2, 2, 2};
  expected.resize(22, 1);
  EXPECT_EQ(steps, expected);

  // 3001 is no tab: it climbs on.
  CommandLog log;
  laptop->SetListener(&log);
  EXPECT_TRUE(laptop->OnCommand(false, 3001, 0));
  // 3000 is a tab, so the laptop keeps it to itself: the log must hold 3001 alone, and the mail
  // page must be open.
  laptop->OnCommand(false, 3000, 0);
  // The log lives on this test's stack, so the laptop must let go of it before the test ends.
  laptop->SetListener(nullptr);
  EXPECT_EQ(log.commands, std::vector<int32_t>{3001});
  EXPECT_TRUE(laptop->GetMail()->IsVisible());
}

TEST_F(LaptopTest, TheBrowserShowsPagesFallsBackOnHidingAndKeepsTheListBehindTheDetails) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Open();
  laptop->OnCommand(false, 3006, 0);
  CLaptopBrowserWindow& browser = *laptop->GetAgency();
  CLaptopBrowserVMAWindow& list = *browser.GetAgency();
  ASSERT_TRUE(list.IsVisible());
  EXPECT_EQ(browser.GetCurrentPage(), 22);
  // The sort buttons are numbered by column: command 2015 plus the column sorts by it, and the
  // same number finds the button in the list's table. Strength is thus command 2018.
  const uint32_t byPrice = 0, byStrength = 3;
  list.OnCommand(false, 2015 + byStrength, 0);
  ASSERT_TRUE(list.GetCard(0)->IsVisible());
  const std::string first = list.GetCard(0)->GetName();
  // The parameter of 2011 is the place in the list, so 0 must open the details of whoever the
  // first card names after the sort.
  list.OnCommand(false, 2011, 0);
  EXPECT_EQ(browser.GetCurrentPage(), 24);
  ASSERT_TRUE(browser.GetDetails()->IsVisible());
  EXPECT_EQ(browser.GetDetails()->GetShownName(), first);
  // Back from the details the list keeps its order.
  browser.ShowPage(22);
  EXPECT_EQ(list.GetTable().GetWindow(byStrength)->GetFlags() & kUIChecked, kUIChecked);

  // A page the library does not hold: nothing shows and the page stays; a template page shows as it is.
  browser.ShowPage(4711);
  // The browser's children are not all pages; the cast picks out the page windows and passes over
  // the rest.
  for (CUIWindow* page : browser.GetChildren())
    if (dynamic_cast<CLaptopBrowserURLWindow*>(page) != nullptr) {
      EXPECT_FALSE(page->IsVisible());
    }
  // Though nothing is visible, the browser still counts as being on 22. The failed request must
  // not become the current page.
  EXPECT_EQ(browser.GetCurrentPage(), 22);
  browser.ShowPage(118);
  EXPECT_TRUE(browser.GetHost()->IsVisible());
  EXPECT_FALSE(browser.GetHost()->GetChildren().empty());
  // Entered from another page the list starts over by price.
  browser.ShowPage(22);
  // Coming from page 118 resets the order, while coming back from the details, page 24, kept it.
  // The two checks together pin down that difference.
  EXPECT_EQ(list.GetTable().GetWindow(byPrice)->GetFlags() & kUIChecked, kUIChecked);
  EXPECT_EQ(list.GetTable().GetWindow(byStrength)->GetFlags() & kUIChecked, 0u);

  // Hidden on the details or the order form, the browsers open on their lists.
  browser.ShowPage(24);
  // Switching to the shop's tab hides the agency's browser, and hiding is what sends it from the
  // details back to its list.
  laptop->OnCommand(false, 3005, 0);
  EXPECT_EQ(browser.GetCurrentPage(), 22);
  laptop->GetShop()->ShowPage(105);
  EXPECT_TRUE(laptop->GetShop()->GetOrderForm()->IsVisible());
  // Here the whole laptop is closed instead of one tab being changed; the shop's browser must fall
  // back from the order form, 105, to its list, 104, in this case too.
  desktop->CloseOverlay();
  EXPECT_EQ(laptop->GetShop()->GetCurrentPage(), 104);
  Open();
  laptop->OnCommand(false, 3005, 0);
  EXPECT_TRUE(laptop->GetShop()->GetShop()->IsVisible());
}

TEST_F(LaptopTest, MailListsTheNewestFirstAndReadsDeletesAndRefusesUnknownSerials) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Logic::BK::CWorldCommunication& mail = World().GetMail();
  ASSERT_EQ(mail.GetMails().size(), 4u) << "a new game of the sample brings four mails";
  // Times lie a minute apart and rise with the index, so the mail added last is the newest. With
  // the four of the new game there are 26, one more than a page holds.
  for (uint32_t i = 0; i < 22; ++i) mail.AddMail(1, 20000 + 60 * i);
  Open();
  laptop->OnCommand(false, 3000, 0);
  CLaptopEmailsWindow& page = *laptop->GetMail();
  // A reference, not a copy: later changes of state in the world are seen through it.
  const std::vector<Logic::BK::SMail>& mails = mail.GetMails();
  // 26 mails: page 0 holds the newest 25, page 1 the oldest.
  EXPECT_EQ(page.GetScroller().GetCount(), 2);
  for (int row = 0; row < CLaptopEmailsWindow::kRows; ++row) {
    ASSERT_TRUE(page.GetRow(row)->IsVisible()) << row;
    // The list is filled from the back of the vector: row 0 shows mails[25], row 24 shows
    // mails[1], and mails[0] is left for the second page.
    EXPECT_EQ(page.GetRow(row)->GetSerial(), mails[size_t(25 - row)].id) << row;
  }
  CElementTable& top = page.GetRow(0)->GetTable();
  EXPECT_EQ(TextOf(top, CLaptopEmailHeaderWindow::kSender), u"Tarrow Mercenary Agency");
  // Mail texts are found by the mail's type plus an offset: 4 for the sender, 105 for the subject
  // and 206 for the body. This mail has type 1.
  EXPECT_EQ(TextOf(top, CLaptopEmailHeaderWindow::kSubject), desktop->GetText(kTextMail, 1 + 105));
  // The last mail was added at 20000 + 60 * 21 = 21260 seconds, which is 5 hours, 54 minutes and
  // 20 seconds into day 0.
  EXPECT_EQ(TextOf(top, CLaptopEmailHeaderWindow::kDay), u"0 [05:54]");
  // 587 scrolls one page on and 588 one back. The second page holds a single mail, so the other
  // rows must be hidden and not keep what they showed before.
  page.OnCommand(false, 587, 0);
  EXPECT_EQ(page.GetRow(0)->GetSerial(), mails[0].id);
  for (int row = 1; row < CLaptopEmailsWindow::kRows; ++row)
    EXPECT_FALSE(page.GetRow(row)->IsVisible()) << row;
  page.OnCommand(false, 588, 0);

  // Opening marks the mail read and its row's icon; the list stays behind the reader, inert.
  const CUIStyleImage* read =
      CUITemplatesLookup::GetImage(CLaptopEmailHeaderWindow::kReadImage, *desktop->GetTemplates());
  // The read icon's image must exist and its texture must load. Otherwise the icon comparisons
  // below would say nothing about what the player sees.
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->texture, nullptr);
  EXPECT_FALSE(read->texture->HasFailed());
  const int32_t serial = mails[25].id;
  // States run from 0, unread, over 1, read, to 2, deleted. The icons are told apart by the left
  // edge of their source rectangle.
  ASSERT_EQ(mails[25].state, 0);
  EXPECT_NE(top.GetWindow(CLaptopEmailHeaderWindow::kIcon)->m_imageSource.left, read->source.left);
  page.OnCommand(false, 3007, serial);
  EXPECT_EQ(mail.FindMail(serial)->state, 1);
  EXPECT_TRUE(page.GetPopup()->IsVisible());
  EXPECT_TRUE(page.GetRow(0)->GetButton()->IsDisabled());
  EXPECT_EQ(top.GetWindow(CLaptopEmailHeaderWindow::kIcon)->m_imageSource.left, read->source.left);
  EXPECT_EQ(TextOf(page.GetPopup()->GetTable(), CLaptopEmailPopupWindow::kText),
            desktop->GetText(kTextMail, 1 + 206));
  // Deleted: never listed again.
  page.OnCommand(false, 3016, 0);
  // Deleting changes the state and keeps the record, so the mail can still be found by its serial;
  // the list has to leave it out by its state.
  EXPECT_EQ(mail.FindMail(serial)->state, 2);
  EXPECT_FALSE(page.GetPopup()->IsVisible());
  EXPECT_FALSE(page.GetRow(0)->GetButton()->IsDisabled());
  for (int row = 0; row < CLaptopEmailsWindow::kRows; ++row)
    if (page.GetRow(row)->IsVisible()) {
      EXPECT_NE(page.GetRow(row)->GetSerial(), serial) << row;
    }
  EXPECT_EQ(page.GetScroller().GetCount(), 1);

  // A serial no mail has opens nothing and changes nothing, also after a mail was read.
  page.OnCommand(false, 3007, mails[3].id);
  // A mail is opened and closed first, so that a serial is left over which a careless lookup could
  // fall back on when the next one is unknown.
  page.OnCommand(false, 3008, 0);
  // This one has to be a copy: compared with the live vector afterwards, it shows a change in any
  // mail and not just in the one that was asked for.
  const std::vector<Logic::BK::SMail> before = mails;
  page.OnCommand(false, 3007, 99999);
  EXPECT_FALSE(page.GetPopup()->IsVisible());
  EXPECT_EQ(page.GetOpenSerial(), -1);
  EXPECT_FALSE(page.GetRow(0)->GetButton()->IsDisabled());
  EXPECT_EQ(mails, before);
  // Deleting while nothing is open must be a no-op. Had the reader kept the serial of the mail
  // closed before, that mail would now turn to state 2.
  page.OnCommand(false, 3016, 0);
  EXPECT_EQ(mails, before);
}

TEST_F(LaptopTest, MailTextsTakeTheRecordsArgumentsAndDoubledBracesStayBraces) {
  // The sample's mail texts and three of the test's, in an archive searched before the sample's.
  CFmtTextTableWriter texts;
  std::string error;
  ASSERT_TRUE(ReadTextSource(ReadSample("ui/mail.txt"), texts, error)) << error;
  // Three texts for a mail of type 9: sender, subject and body. Placeholder {0} takes the record's
  // text, {1} its number, and {2} has no argument behind it.
  texts.AddText("eng", 9 + 4, u"Harbour office");
  texts.AddText("eng", 9 + 105, u"Crates for {0} and {{0}}");
  texts.AddText("eng", 9 + 206, u"{1} crates, {2}none");
  CFmtPakWriter pak;
  pak.AddFile("bin_win32\\interface\\mail.ctx", texts.Write());
  m_textBytes = pak.Write(false);
  m_texts = std::make_unique<CFsPak>(m_textBytes.data(), m_textBytes.size(), false);
  // The sample's archives are taken out and mounted again after the test's own, because the
  // archive mounted first is the one searched first. Start comes after that, so the desktop is
  // created with the test's table in front.
  archives.Unmount();
  ASSERT_TRUE(CFsFileSystem::Instance().MountPak(m_texts.get()));
  ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR));
  ASSERT_NO_FATAL_FAILURE(Start());
  // 90061 seconds are one day of 86400 plus 3661, that is day 1 at 01:01.
  const int32_t serial = World().GetMail().AddMail(9, 90061, u"Tarrow", 7);
  Open();
  laptop->OnCommand(false, 3000, 0);
  CLaptopEmailsWindow& page = *laptop->GetMail();
  CElementTable& row = page.GetRow(0)->GetTable();
  // {0} becomes the name, while {{0}} loses one pair of braces and is not replaced: "{{0}}" reads
  // "{0}".
  EXPECT_EQ(TextOf(row, CLaptopEmailHeaderWindow::kSubject), u"Crates for Tarrow and {0}");
  EXPECT_EQ(TextOf(row, CLaptopEmailHeaderWindow::kDay), u"1 [01:01]");
  page.OnCommand(false, 3007, serial);
  CElementTable& popup = page.GetPopup()->GetTable();
  EXPECT_EQ(TextOf(popup, CLaptopEmailPopupWindow::kSender), u"Harbour office");
  EXPECT_EQ(TextOf(popup, CLaptopEmailPopupWindow::kSubject), u"Crates for Tarrow and {0}");
  // {1} becomes 7, and {2}, with no argument, becomes nothing, so "{2}none" reads "none".
  EXPECT_EQ(TextOf(popup, CLaptopEmailPopupWindow::kText), u"7 crates, none");
  EXPECT_EQ(TextOf(popup, CLaptopEmailPopupWindow::kDay), u"1 [01:01]");
}

TEST_F(LaptopTest, TheFinancialRecordOpensOnItsLastPage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Logic::BK::CWorldFinances& finances = World().GetFinances();
  ASSERT_TRUE(finances.GetTransactions().empty());
  Open();
  laptop->OnCommand(false, 3003, 0);
  CLaptopTransactionsWindow& page = *laptop->GetFinances();
  CElementTable& table = page.GetTable();
  // Without transactions there is still one page, with both page buttons disabled and its rows
  // hidden.
  EXPECT_EQ(TextOf(table, CLaptopTransactionsWindow::kPageView), u"1 (1)");
  EXPECT_FALSE(Enabled(table, CLaptopTransactionsWindow::kPreviousPage));
  EXPECT_FALSE(Enabled(table, CLaptopTransactionsWindow::kNextPage));
  for (int i = 0; i < CLaptopTransactionsWindow::kRows; ++i) EXPECT_FALSE(page.GetRow(i)->IsVisible());

  // Nineteen credits fill the first page exactly, so the debit booked next is alone on the second.
  for (int i = 0; i < 19; ++i) ASSERT_TRUE(finances.Book(100, 3, ""));
  ASSERT_TRUE(finances.Book(-250, 4, "Corra Fenn"));
  // Leaving for the mail and coming back makes the finance page show itself anew; that is when it
  // jumps to the last page and takes in the new transactions.
  laptop->OnCommand(false, 3000, 0);
  laptop->OnCommand(false, 3003, 0);
  EXPECT_EQ(page.GetPage(), 1);
  EXPECT_EQ(TextOf(table, CLaptopTransactionsWindow::kPageView), u"2 (2)");
  EXPECT_TRUE(Enabled(table, CLaptopTransactionsWindow::kPreviousPage));
  EXPECT_FALSE(Enabled(table, CLaptopTransactionsWindow::kNextPage));
  EXPECT_TRUE(page.GetRow(0)->IsVisible());
  EXPECT_FALSE(page.GetRow(1)->IsVisible());
  CElementTable& newest = page.GetRow(0)->GetTable();
  EXPECT_EQ(TextOf(newest, CLaptopTransactionsItemWindow::kItem), u"Hired Corra Fenn");
  EXPECT_TRUE(Shown(newest, CLaptopTransactionsItemWindow::kDebit));
  EXPECT_FALSE(Shown(newest, CLaptopTransactionsItemWindow::kCredit));
  // rfind with start 0 asks whether the text begins with this prefix. The day is checked; the time
  // of day behind it is left open.
  EXPECT_EQ(TextOf(newest, CLaptopTransactionsItemWindow::kDate).rfind(Main(509) + u" 0 ", 0), 0u);
  // One step reaches page 0. The two further ones must still be answered as handled and must not
  // go below it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(page.OnCommand(false, 3009, 0));
  EXPECT_EQ(page.GetPage(), 0);
  EXPECT_EQ(page.GetRow(18)->IsVisible(), true);
  EXPECT_TRUE(Shown(page.GetRow(0)->GetTable(), CLaptopTransactionsItemWindow::kCredit));

  // Nothing paid counts as a debit, shown as "-"; the debit is drawn in the debit colour.
  Logic::BK::STransaction nothing;
  nothing.type = 3;
  page.GetRow(0)->SetTransaction(nothing);
  EXPECT_EQ(TextOf(page.GetRow(0)->GetTable(), CLaptopTransactionsItemWindow::kDebit), u"-");
  EXPECT_TRUE(Shown(page.GetRow(0)->GetTable(), CLaptopTransactionsItemWindow::kDebit));
  // Colour 27 is read from the templates instead of being written out here; the shop's refusal is
  // checked against the same one.
  const CUITextColor* debit = desktop->GetTemplates()->FindTextColor(27);
  ASSERT_NE(debit, nullptr);
  EXPECT_EQ(page.GetRow(0)->GetTable().GetWindow(CLaptopTransactionsItemWindow::kDebit)->m_textColour.first,
            debit->first);
}

// Extra mercenaries for hire, after the sample's own.
std::string Mercenaries(int count, int fee) {
  std::string text;
  // Names start at "Recruit 10", so they keep two digits for the counts used here, and fees rise
  // by one each, so no two recruits tie on price.
  for (int i = 0; i < count; ++i)
    text += "\nCharacter(\"Recruit " + std::to_string(10 + i) + "\", 0)\n{\n  Strength 40\n  HiringFee " +
            std::to_string(fee + i) + "\n}\n";
  return text;
}

TEST_F(LaptopTest, TheAgencyListsWhoIsForHireSortedAndTellsWhoIsHired) {
  ASSERT_NO_FATAL_FAILURE(Start(
      "\nCharacter(\"Quartermaster\", 0)\n{\n  HiringFee 500\n  AddItem 201\n  AddItem 202\n  AddItem 203\n"
      "  AddItem 204\n  AddItem 401\n}\n"));
  Open();
  laptop->OnCommand(false, 3006, 0);
  CLaptopBrowserWindow& browser = *laptop->GetAgency();
  CLaptopBrowserVMAWindow& list = *browser.GetAgency();
  // Who asks no fee (Mazzor and the others of the harbour) is not listed.
  std::vector<std::string> names;
  for (const auto& entry : list.GetEntries()) names.push_back(entry.name);
  // The list itself is ordered by price, so a sorted copy is compared: this checks who is listed,
  // and the loop further down checks the order.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"Ansel Brook", "Corra Fenn", "Dorran Pike", "Quartermaster",
                                              "Wren Calloway"}));
  EXPECT_EQ(list.GetScroller().GetCount(), 1);
  // By price: cheapest first.
  for (size_t i = 1; i < list.GetEntries().size(); ++i)
    EXPECT_LE(list.GetEntries()[i - 1].cost, list.GetEntries()[i].cost) << i;

  // By strength, strongest first; equal strength cheaper first.
  Logic::BK::CWorldCharacter* wren = World().FindCharacter("Wren Calloway");
  Logic::BK::CWorldCharacter* dorran = World().FindCharacter("Dorran Pike");
  ASSERT_TRUE(wren != nullptr && dorran != nullptr);
  // Gives both the same effective strength, with the penalty cleared on the next lines, so that
  // the tie has to be settled by price. Without a tie the second sort rule would go untested.
  wren->values[Logic::BK::CHARVAL_STRENGTH] = dorran->GetEffectiveValue(Logic::BK::CHARVAL_STRENGTH);
  wren->penalties[Logic::BK::CHARVAL_STRENGTH] = 0;
  list.OnCommand(false, 2018, 0);
  const auto& entries = list.GetEntries();
  for (size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    // Entries rise by sortValue whatever the column, so the check needs no knowledge of a column's
    // direction; where two values are equal, cost must not fall.
    EXPECT_TRUE(entries[i - 1].sortValue < entries[i].sortValue ||
                (entries[i - 1].sortValue == entries[i].sortValue && entries[i - 1].cost <= entries[i].cost));
  }
  // Which of the two is cheaper depends on the sample's fees, so the test takes either order and
  // then checks it against the definitions. The pair must hold the first two places.
  const bool wrenCheaper = entries[0].name == "Wren Calloway";
  EXPECT_EQ(entries[wrenCheaper ? 1 : 0].name, "Dorran Pike");
  EXPECT_EQ(
      wrenCheaper,
      World().GetConfig().FindCharacterDefinition("Wren Calloway")->values[Logic::BK::CHARVAL_TOTAL_FEE] <
          World().GetConfig().FindCharacterDefinition("Dorran Pike")->values[Logic::BK::CHARVAL_TOTAL_FEE]);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(list.GetCard(int(i))->GetName(), entries[i].name);

  // The details page walks the list round at both ends.
  CLaptopBrowserVMAMercDetailsWindow& details = *browser.GetDetails();
  // Starts on the last entry, so one step forward, 2012, must wrap to the first, and one step
  // back, 2013, must wrap to the last again.
  list.OnCommand(false, 2011, int32_t(entries.size() - 1));
  ASSERT_TRUE(details.IsVisible());
  EXPECT_EQ(details.GetShownName(), entries.back().name);
  details.OnCommand(false, 2012, 0);
  EXPECT_EQ(details.GetShownName(), entries.front().name);
  details.OnCommand(false, 2013, 0);
  EXPECT_EQ(details.GetShownName(), entries.back().name);

  // The starting equipment: three weapons in the weapon slots, the fourth not shown, the rest after them.
  details.SetMercenary("Quartermaster");
  std::vector<int16_t> weapons, others;
  // Slots without an item have no description and are passed over. Parameters 0 to 2 mark the
  // weapon slots, so the fourth weapon, 204, must turn up in neither list.
  for (CPlayerInventorySlot* slot : details.GetSlots())
    if (slot->GetDescription() != nullptr)
      (slot->m_parameter < 3 ? weapons : others).push_back(slot->GetStack().id);
  EXPECT_EQ(weapons, (std::vector<int16_t>{201, 202, 203}));
  EXPECT_EQ(others, std::vector<int16_t>{401});
  CElementTable& table = details.GetTable();
  EXPECT_EQ(TextOf(table, CLaptopBrowserVMAMercDetailsWindow::kHiringCosts), u"500");
  EXPECT_TRUE(Enabled(table, CLaptopBrowserVMAMercDetailsWindow::kContactButton));
  EXPECT_FALSE(Shown(table, CLaptopBrowserVMAMercDetailsWindow::kStatus));

  // Hired as the rules hire: the card and the details say so, and the contact is disabled.
  Logic::BK::CWorldCharacter* corra = World().FindCharacter("Corra Fenn");
  ASSERT_NE(corra, nullptr);
  // Hires through the rules and not through the window, with the fee taken from the character's
  // own definition. The page learns of it when the mercenary is set again on the next line.
  ASSERT_TRUE(World().HireMercenary(corra->GetDefinition().values[Logic::BK::CHARVAL_HIRING_FEE], *corra));
  details.SetMercenary("Corra Fenn");
  EXPECT_TRUE(Shown(table, CLaptopBrowserVMAMercDetailsWindow::kStatus));
  EXPECT_EQ(TextOf(table, CLaptopBrowserVMAMercDetailsWindow::kStatus), Main(1018));
  EXPECT_FALSE(Enabled(table, CLaptopBrowserVMAMercDetailsWindow::kContactButton));
  const auto trait = CLaptopBrowserVMAMercDetailsWindow::GetTraitTexts(corra->GetDefinition().traits[0]);
  EXPECT_EQ(TextOf(table, CLaptopBrowserVMAMercDetailsWindow::kTrait1), Main(trait.name));
  // Opened again the list is read anew.
  Open();
  laptop->OnCommand(false, 3006, 0);
  // Goes through the visible cards and not just the hired one's, so that a status shown on the
  // wrong card is caught as well.
  for (int i = 0; i < CLaptopBrowserVMAWindow::kCards; ++i) {
    CLaptopVMAMercItemWindow* card = list.GetCard(i);
    if (!card->IsVisible()) continue;
    SCOPED_TRACE(card->GetName());
    EXPECT_EQ(Shown(card->GetTable(), CLaptopVMAMercItemWindow::kStatus), card->GetName() == "Corra Fenn");
    if (card->GetName() == "Corra Fenn") {
      EXPECT_EQ(TextOf(card->GetTable(), CLaptopVMAMercItemWindow::kStatus), Main(1018));
    }
  }
}

// A call from the agency's details ends back in the laptop, on the agency's page; a talk begun in a level
// after it ends where it began, without the laptop.
TEST_F(LaptopTest, AnAgencyCallEndsBackInTheLaptopAndALaterTalkDoesNot) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Open();
  laptop->OnCommand(false, 3006, 0);
  CLaptopBrowserVMAMercDetailsWindow& details = *laptop->GetAgency()->GetDetails();
  // Sets the mercenary directly, without a click in the list; the contact command, 2014, then
  // calls whoever the details show.
  details.SetMercenary("Wren Calloway");
  details.OnCommand(false, 2014, 0);
  ASSERT_EQ(desktop->GetOverlayNumber(), kOverlayDialog);
  EXPECT_FALSE(laptop->IsVisible());
  // 416 ends the talk. It goes to the desktop, which has to remember that this talk began in the
  // laptop.
  desktop->OnCommand(false, 416, 0);
  EXPECT_EQ(desktop->GetOverlay(), laptop);
  EXPECT_TRUE(laptop->IsVisible());
  // Open alone would show the laptop without a page, so the visible agency page proves that the
  // return restored the place the call came from.
  EXPECT_TRUE(laptop->GetPage(CLaptopWindow::kPageAgency)->IsVisible());
  EXPECT_FALSE(laptop->GetPage(CLaptopWindow::kPageMail)->IsVisible());

  desktop->CloseOverlay();
  Logic::BK::CWorldCharacter* ansel = World().FindCharacter("Ansel Brook");
  ASSERT_NE(ansel, nullptr);
  CDialogWindow& dialog = *desktop->GetDialogOverlay();
  // The same partner is used again, but this talk is started on the dialog itself with the laptop
  // closed. What the desktop remembered from the first call must be used up by now, or 416 would
  // bring the laptop back.
  dialog.StartRecruiting(*ansel, "Wren Calloway");
  desktop->OpenOverlay(kOverlayDialog);
  desktop->OnCommand(false, 416, 0);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
  EXPECT_EQ(desktop->GetOverlayNumber(), kOverlayNone);
  EXPECT_FALSE(laptop->IsVisible());
}

TEST_F(LaptopTest, TheAgencyScrollsRowsOfSixPastThirtyCards) {
  // The sample has four mercenaries for hire, so 26 more make 30, which just fits, and 27 make 31,
  // the first count that needs scrolling. Each round starts a new game with its own characters
  // file.
  for (int extra : {26, 27}) {
    SCOPED_TRACE(extra);
    ASSERT_NO_FATAL_FAILURE(Start(Mercenaries(extra, 2000)));
    Open();
    laptop->OnCommand(false, 3006, 0);
    CLaptopBrowserVMAWindow& list = *laptop->GetAgency()->GetAgency();
    const size_t n = list.GetEntries().size();
    ASSERT_EQ(n, size_t(4 + extra));
    EXPECT_EQ(list.GetScroller().GetCount(), n > 30 ? 2 : 1);
    if (n <= 30) continue;
    list.OnCommand(false, 587, 0);
    EXPECT_EQ(list.GetScroller().GetPosition(), 1);
    for (int i = 0; i < CLaptopBrowserVMAWindow::kCards; ++i) {
      // One step moves the list by a row of six, so card i shows entry 6 + i. With 31 entries
      // cards 0 to 24 are filled, and those after them must be hidden.
      const bool shows = 6 + size_t(i) < n;
      EXPECT_EQ(list.GetCard(i)->IsVisible(), shows) << i;
      if (shows) {
        EXPECT_EQ(list.GetCard(i)->GetName(), list.GetEntries()[6 + size_t(i)].name) << i;
      }
    }
  }
}

TEST_F(LaptopTest, TheShopPagesItsCategoriesAndTheOrderFormSendsOrRefuses) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Seventeen more boxes of ammunition in the shop's catalogue: nineteen in all.
  std::vector<std::unique_ptr<Logic::BK::CItemDescription>> boxes;
  for (int16_t i = 0; i < 17; ++i) {
    // The config is given plain pointers, so this vector keeps the descriptions alive. They are
    // held by unique_ptr so that they stay where they are when the vector grows.
    boxes.push_back(
        std::make_unique<Logic::BK::CItemDescription>(int16_t(900 + i), Logic::BK::SAmmunitionData{}));
    boxes.back()->SetDeliverable(true);
    boxes.back()->SetPrice(10 + i);
    boxes.back()->SetWeight(30);
    ASSERT_TRUE(World().GetConfig().RegisterItem(int16_t(900 + i), boxes.back().get()));
  }
  Logic::BK::SItemData crate;
  crate.itemKind = 2;
  // The weights are chosen for the shipping checks: 300 g alone lies below a kilogram, and
  // together with 3700 g it makes 4 kg exactly.
  for (auto [id, grams] : {std::pair<int16_t, int32_t>{950, 300}, {951, 3700}}) {
    boxes.push_back(std::make_unique<Logic::BK::CItemDescription>(id, 0, crate));
    boxes.back()->SetPrice(100);
    boxes.back()->SetWeight(grams);
    ASSERT_TRUE(World().GetConfig().RegisterItem(id, boxes.back().get()));
  }
  // The catalogue has to be rebuilt after the items are registered, and before the shop's page is
  // opened to show it.
  World().GetFinances().RefreshAssortment();
  Open();
  laptop->OnCommand(false, 3005, 0);
  CLaptopBrowserWeaponShopWindow& shop = *laptop->GetShop()->GetShop();
  ASSERT_TRUE(shop.IsVisible());
  CElementTable& table = shop.GetTable();
  // A category without items: page 1 of 1 and no cells.
  shop.OnCommand(false, 2007, 4);
  EXPECT_EQ(TextOf(table, CLaptopBrowserWeaponShopWindow::kPageView), u"1 / 1");
  for (int i = 0; i < CLaptopBrowserWeaponShopWindow::kCells; ++i) EXPECT_FALSE(shop.GetCell(i)->IsVisible());
  // Nineteen boxes: the second page holds the dearest alone.
  shop.OnCommand(false, 2007, 1);
  ASSERT_EQ(shop.GetEntries().size(), 19u);
  EXPECT_EQ(TextOf(table, CLaptopBrowserWeaponShopWindow::kPageView), u"1 / 2");
  for (size_t i = 1; i < shop.GetEntries().size(); ++i)
    EXPECT_LE(shop.GetEntries()[i - 1].price, shop.GetEntries()[i].price);
  // Sent twice although one step reaches the last page: the second must stay on page 2 and not run
  // past the end.
  shop.OnCommand(false, 2005, 0);
  shop.OnCommand(false, 2005, 0);
  EXPECT_EQ(shop.GetPage(), 1);
  EXPECT_EQ(TextOf(table, CLaptopBrowserWeaponShopWindow::kPageView), u"2 / 2");
  EXPECT_TRUE(shop.GetCell(0)->IsVisible());
  EXPECT_FALSE(shop.GetCell(1)->IsVisible());
  EXPECT_EQ(shop.GetCell(0)->GetItemId(), shop.GetEntries().back().itemId);

  // A unit added shows at once in its cell and beside the item information.
  const int16_t box = shop.GetCell(0)->GetItemId();
  // 2006 selects by item id and not by cell. 2002 then adds one unit of the selected item to the
  // cart and 2003 takes one away; an amount of zero reads "-".
  shop.OnCommand(false, 2006, box);
  EXPECT_EQ(shop.GetSelected(), box);
  EXPECT_EQ(TextOf(shop.GetCell(0)->GetTable(), CLaptopWeaponShopItemWindow::kAmount), u"-");
  shop.OnCommand(false, 2002, 0);
  EXPECT_EQ(TextOf(shop.GetCell(0)->GetTable(), CLaptopWeaponShopItemWindow::kAmount), u"1");
  EXPECT_EQ(TextOf(table, CLaptopBrowserWeaponShopWindow::kItemAmount), u"1");
  shop.OnCommand(false, 2003, 0);
  EXPECT_EQ(TextOf(shop.GetCell(0)->GetTable(), CLaptopWeaponShopItemWindow::kAmount), u"-");

  // Shipping at least the rate once: 300 g cost 50 standard and 180 express, 4 kg 200 and 720.
  CLaptopBrowserShopOrderWindow& form = *laptop->GetShop()->GetOrderForm();
  shop.OnCommand(false, 2007, 2);
  shop.OnCommand(false, 2006, 950);
  shop.OnCommand(false, 2002, 0);
  laptop->GetShop()->ShowPage(105);
  ASSERT_TRUE(form.IsVisible());
  CElementTable& totals = form.GetTable();
  // Refers to the cart that is open now. Sending an order puts a new cart in its place, so the
  // checks after the payment ask for GetCart(0) again.
  const Logic::BK::CShopOrder& cart = *World().GetFinances().GetCart(0);
  ASSERT_EQ(cart.GetWeight(), 300);
  EXPECT_EQ(TextOf(totals, CLaptopBrowserShopOrderWindow::kShipping), u"50");
  // Parameter 0 of 2010 chooses express and 1 standard.
  form.OnCommand(false, 2010, 0);
  EXPECT_EQ(TextOf(totals, CLaptopBrowserShopOrderWindow::kShipping), u"180");
  EXPECT_EQ(totals.GetWindow(CLaptopBrowserShopOrderWindow::kExpress)->GetFlags() & kUIChecked, kUIChecked);
  laptop->GetShop()->ShowPage(104);
  shop.OnCommand(false, 2007, 2);
  shop.OnCommand(false, 2006, 951);
  shop.OnCommand(false, 2002, 0);
  laptop->GetShop()->ShowPage(105);
  ASSERT_EQ(cart.GetWeight(), 4000);
  // The express choice made before leaving the form still holds after coming back with a heavier
  // cart: four times the rate of 180 gives 720. Standard then gives four times 50.
  EXPECT_EQ(TextOf(totals, CLaptopBrowserShopOrderWindow::kShipping), u"720");
  form.OnCommand(false, 2010, 1);
  EXPECT_EQ(TextOf(totals, CLaptopBrowserShopOrderWindow::kShipping), u"200");
  EXPECT_TRUE(form.GetRow(1)->IsVisible());
  EXPECT_FALSE(form.GetRow(2)->IsVisible());
  EXPECT_EQ(TextOf(form.GetRow(1)->GetTable(), CLaptopShopOrderItemWindow::kTotalWeight), u"3.70 kg");

  // More than the money covers: refused in the refusal colour, the order kept.
  Logic::BK::CWorldFinances& finances = World().GetFinances();
  // Set directly and not booked, so the balance is known exactly and no transaction is added.
  finances.money = 10;
  // A copy of the lines, to show that the refused order left the cart as it was.
  const std::vector<Logic::BK::SShopOrderLine> lines = cart.GetLines();
  form.OnCommand(false, 2008, 0);
  EXPECT_TRUE(Shown(totals, CLaptopBrowserShopOrderWindow::kWarning));
  EXPECT_EQ(TextOf(totals, CLaptopBrowserShopOrderWindow::kWarning), Main(1117));
  EXPECT_EQ(totals.GetWindow(CLaptopBrowserShopOrderWindow::kWarning)->m_textColour.first,
            desktop->GetTemplates()->FindTextColor(27)->first);
  EXPECT_EQ(finances.GetCart(0)->GetLines(), lines);
  EXPECT_EQ(finances.money, 10);
  // Paid: on its way, and the form shows the new empty cart.
  finances.money = 5000;
  form.OnCommand(false, 2010, 0);
  form.OnCommand(false, 2008, 0);
  EXPECT_EQ(TextOf(totals, CLaptopBrowserShopOrderWindow::kWarning), Main(1116));
  ASSERT_EQ(finances.GetPendingOrders().size(), 1u);
  EXPECT_TRUE(finances.GetPendingOrders().front()->IsExpress());
  // Two crates at 100 each plus 720 for express delivery of 4 kg leave 4080.
  EXPECT_EQ(finances.money, 5000 - 200 - 720);
  EXPECT_FALSE(form.GetRow(0)->IsVisible());
  // An empty cart is refused too.
  form.OnCommand(false, 2008, 0);
  EXPECT_EQ(TextOf(totals, CLaptopBrowserShopOrderWindow::kWarning), Main(1117));
  // Clearing empties the cart.
  laptop->GetShop()->ShowPage(104);
  shop.OnCommand(false, 2007, 1);
  shop.OnCommand(false, 2006, box);
  // Two units of one box are put into the new cart, so that clearing it with 2009 has something to
  // remove.
  shop.OnCommand(false, 2002, 0);
  shop.OnCommand(false, 2002, 0);
  laptop->GetShop()->ShowPage(105);
  form.OnCommand(false, 2009, 0);
  EXPECT_TRUE(finances.GetCart(0)->GetLines().empty());
  EXPECT_EQ(TextOf(totals, CLaptopBrowserShopOrderWindow::kSubTotal), u"-");
}

// Extra quests after the sample's two, unlocked at once.
std::string Quests(int first, int count, int report) {
  std::string text;
  // Ids run from first to first + count - 1: Quests(3, 17, 7) adds 3 to 19, so together with
  // quests 1 and 2 the world holds nineteen.
  for (int id = first; id < first + count; ++id)
    text += "\nQuest(" + std::to_string(id) + ", \"Edric Vell\", 1)\n{\n  UnlockedByDefault\n  ReportFile " +
            std::to_string(report) + "\n}\n";
  return text;
}

TEST_F(LaptopTest, TheQuestLogListsByStateKeepsTheOrderWithinAStateAndOpensReports) {
  ASSERT_NO_FATAL_FAILURE(Start("", Quests(3, 17, 7)));
  Logic::BK::CWorldQuestManager& quests = World().GetQuests();
  ASSERT_EQ(quests.GetStates().size(), 19u);
  // States by id: two locked or offered ones among eighteen the log lists.
  const int32_t states[] = {0, 3, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 4, 1};
  // The log lists states 0, 1 and 2. The second quest, in state 3, and the eighteenth, in state 4,
  // are left out, so 17 of the 19 remain.
  for (size_t i = 0; i < 19; ++i) quests.FindQuest(quests.GetStates()[i].definition->id)->state = states[i];
  Open();
  laptop->OnCommand(false, 3002, 0);
  CLaptopQuestLogWindow& log = *laptop->GetQuests();
  const auto listed = log.CollectQuests();
  ASSERT_EQ(listed.size(), 17u);
  // States must not fall from one entry to the next, and within a state the ids must rise, which
  // shows that grouping by state keeps the quests' own order.
  for (size_t i = 1; i < listed.size(); ++i) {
    EXPECT_LE(listed[i - 1]->state, listed[i]->state) << i;
    if (listed[i - 1]->state == listed[i]->state) {
      EXPECT_LT(listed[i - 1]->definition->id, listed[i]->definition->id) << i;
    }
  }
  EXPECT_EQ(log.GetPageCount(), 1);
  // Moves the second quest into a listed state. That makes 18 quests, one more than fits on a
  // page, and ShowPage collects them again.
  quests.FindQuest(quests.GetStates()[1].definition->id)->state = 2;
  log.ShowPage(0);
  EXPECT_EQ(log.GetPageCount(), 2);
  EXPECT_EQ(TextOf(log.GetTable(), CLaptopQuestLogWindow::kPageView), u"1/2");
  log.OnCommand(false, 3014, 0);
  EXPECT_EQ(log.GetPage(), 1);
  EXPECT_TRUE(log.GetRow(0)->IsVisible());
  EXPECT_FALSE(log.GetRow(1)->IsVisible());
  // Another step on the last page must change nothing; 3013 then leads back to the first page.
  log.OnCommand(false, 3014, 0);
  EXPECT_EQ(log.GetPage(), 1);
  log.OnCommand(false, 3013, 0);
  CElementTable& first = log.GetRow(0)->GetTable();
  // Quest 1 is in state 0 and has the lowest id, so it heads the log; its name is the quest text
  // with the number of its id.
  EXPECT_EQ(TextOf(first, CLaptopQuestHeaderWindow::kName), desktop->GetText(kTextQuests, 1));
  EXPECT_EQ(TextOf(first, CLaptopQuestHeaderWindow::kStatus), Main(559));
  EXPECT_EQ(TextOf(first, CLaptopQuestHeaderWindow::kDaysLeft), u"-");

  // The sample's first quest has report 1: selected, it shows its report elements and opens template 118.
  CElementTable& table = log.GetTable();
  log.OnCommand(false, 3012, 1);
  EXPECT_TRUE(Shown(table, CLaptopQuestLogWindow::kSelReportButton));
  EXPECT_EQ(TextOf(table, CLaptopQuestLogWindow::kSelReportText), desktop->GetText(kTextQuests, 10001));
  // Descriptions lie at the quest's id plus an offset that depends on its state, here 1 + 1001.
  // The last part of this test goes through the other offsets.
  EXPECT_EQ(TextOf(table, CLaptopQuestLogWindow::kSelDesc), desktop->GetText(kTextQuests, 1 + 1001));
  log.OnCommand(false, 3015, 0);
  ASSERT_TRUE(log.GetReport()->IsVisible());
  EXPECT_TRUE(log.GetReport()->GetHost()->IsVisible());
  EXPECT_FALSE(log.GetReport()->GetHost()->GetChildren().empty());
  // While the report is open the rows behind it are disabled, so a click cannot change the
  // selection underneath.
  EXPECT_NE(log.GetRow(0)->GetFlags() & kUIDisabled, 0u);
  log.GetReport()->OnCommand(false, 3008, 0);
  EXPECT_FALSE(log.GetReport()->IsVisible());
  // Report 7 is no report of the table: nothing opens.
  log.OnCommand(false, 3012, 3);
  log.OnCommand(false, 3015, 0);
  EXPECT_FALSE(log.GetReport()->IsVisible());
  // Without a report: name and description, no report elements.
  const_cast<Logic::BK::CQuestDefinition*>(quests.FindQuest(4)->definition)->reportFile = -1;
  log.OnCommand(false, 3012, 4);
  EXPECT_TRUE(Shown(table, CLaptopQuestLogWindow::kSelName));
  EXPECT_TRUE(Shown(table, CLaptopQuestLogWindow::kSelDesc));
  EXPECT_FALSE(Shown(table, CLaptopQuestLogWindow::kSelReportButton));
  EXPECT_FALSE(Shown(table, CLaptopQuestLogWindow::kSelReportText));

  // The description follows the state; a fulfilled task reads as done when running, and also when the
  // quest is locked again.
  Logic::BK::SQuestState& harbour = *quests.FindQuest(1);
  // Each case gives state, met and the expected offset. A met task switches states 0 and 4 from
  // 1001 to 2002, while state 3 keeps 1001 even when met. States 1 and 2 have texts of their own,
  // 4004 and 3003. For quest 1 in state 0 and met, the text is number 1 + 2002 = 2003.
  for (auto [state, met, offset] : {std::tuple{0, false, 1001},
                                    {0, true, 2002},
                                    {4, true, 2002},
                                    {4, false, 1001},
                                    {1, true, 4004},
                                    {2, false, 3003},
                                    {3, true, 1001}}) {
    SCOPED_TRACE(testing::Message() << state << " " << met);
    harbour.state = state;
    harbour.met = met;
    // The state was written behind the log's back, so the quest is selected again to refresh the
    // panel.
    log.SelectQuest(1);
    EXPECT_EQ(TextOf(table, CLaptopQuestLogWindow::kSelDesc), desktop->GetText(kTextQuests, 1 + offset));
  }
}

}  // namespace
