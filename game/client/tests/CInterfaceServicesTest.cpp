// The shared screen services: element tables in the game's formats, the list scroller, the money counter,
// squad names and icons, item sounds and the library and style look-ups.
#include <gtest/gtest.h>

#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowTextButton.h"
#include "engine/ui/CUIWindowTextView.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/elements/CAnimatedCounter.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/elements/CScrollList.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/data/CItemDescription.h"
#include "platform/win32/WinCrt.h"
#include "tools/formats/CFmtTextTableWriter.h"

namespace {

using namespace Client::Interface;

// The position of a name here is the entry index the calls below use: 0 the balance, 1 the tip, 2
// the time, 3 the icon. No call binds entry 3, so it serves as the unbound entry.
const char* const kNames[] = {"GLOB_Balance", "LS_Tip", "GLOB_Time", "GLOB_Icon"};

TEST(InterfaceServicesTest, ElementTablesFillTheirEntriesInTheGameFormats) {
  CElementTable table(kNames, 4);
  CUIWindowTextView views[4] = {{{0, 0, 10, 10}, nullptr, u""},
                                {{0, 0, 10, 10}, nullptr, u""},
                                {{0, 0, 10, 10}, nullptr, u""},
                                {{0, 0, 10, 10}, nullptr, u""}};
  EXPECT_TRUE(table.BindByName("glob_balance", &views[3]));
  EXPECT_TRUE(table.BindByName("GLOB_BALANCE", &views[0]));  // the later element keeps the name
  EXPECT_TRUE(table.BindByName("ls_tip", &views[1]));
  EXPECT_TRUE(table.BindByName("GLOB_Time", &views[2]));
  EXPECT_FALSE(table.BindByName("nothing", &views[3]));
  EXPECT_EQ(table.GetWindow(0), &views[0]);
  // An unbound entry and an index past the list do nothing and measure (0, 0, 1, 1).
  const CUIRect unbound = table.GetRect(3), past = table.GetRect(9);
  EXPECT_EQ(unbound.right, 1);
  EXPECT_EQ(past.bottom, 1);
  table.SetText(9, u"x");
  table.SetTextInt(3, 5);

  struct Format {
    std::function<void()> set;
    std::u16string text;
  };
  // The thousands separator follows the language, so the system information has to exist, with its
  // index set, before the cases run; index 0 groups with commas.
  CBaseSystemInfo::Create()->SetLanguageIndex(0);
  // The cases fix the edges of each format: a plus sign stands only before a positive number, so 0
  // stays bare; floats get two decimals; SetTextNumber writes 0 as a dash; the byte 0xE9 becomes
  // the character U+00E9.
  const Format formats[] = {
      {[&] { table.SetTextInt(0, -12, " $"); }, u"-12 $"},
      {[&] { table.SetTextSigned(0, 7); }, u"+7"},
      {[&] { table.SetTextSigned(0, 0); }, u"0"},
      {[&] { table.SetTextSigned(0, -7); }, u"-7"},
      {[&] { table.SetTextIntPair(0, 3, 4, "%"); }, u"3 (4)%"},
      {[&] { table.SetTextFloat(0, 3.14159f, nullptr); }, u"3.14"},
      {[&] { table.SetTextFloatInt(0, 2.5f, 9); }, u"2.50 (9)"},
      {[&] { table.SetTextNumber(0, 0); }, u"-"},
      {[&] { table.SetTextNumber(0, 1234567); }, u"1,234,567"},
      {[&] { table.SetTextNumber(0, -1234); }, u"-1,234"},
      {[&] { table.SetTextNarrow(0, "caf\xE9"); }, u"caf\u00E9"},
  };
  for (const Format& f : formats) {
    f.set();
    EXPECT_EQ(views[0].m_text, f.text);
  }
  CBaseSystemInfo::Instance()->SetLanguageIndex(3);  // French
  table.SetTextNumber(0, 1000);
  EXPECT_EQ(views[0].m_text, u"1 000");
  CBaseSystemInfo::Instance()->SetLanguageIndex(6);  // Italian
  table.SetTextNumber(0, 1000);
  EXPECT_EQ(views[0].m_text, u"1.000");
  CBaseSystemInfo::Destroy();
  // Day 3, 07:05.
  table.SetDayTimeText(3 * 86400 + 7 * 3600 + 5 * 60 + 59);
  // 284759 seconds less 3 whole days leave 25559, which is 7 hours and 359 seconds, so 5 minutes.
  // The last 59 seconds are dropped, not rounded up.
  EXPECT_EQ(views[2].m_text, u"3 [07:05]");
  EXPECT_EQ(GetHourOfDay(3 * 86400 + 7 * 3600), 7u);
  table.MoveTo(1, {20, 30});
  table.SetSize(1, 50, 5);
  EXPECT_EQ(table.GetRect(1).left, 20);
  EXPECT_EQ(table.GetRect(1).right, 70);
  EXPECT_EQ(table.GetRect(1).bottom, 35);
  table.SetSelected(1, true);
  EXPECT_NE(views[1].GetFlags() & kUIChecked, 0u);
  table.SetTextColor(1, 2, CUITextColor(0xFF010203u));
  EXPECT_EQ(views[1].m_frameColour.first, 0xFF010203u);
  views[1].m_layer = 42;
  EXPECT_EQ(table.GetEntry1Layer(), 42);
  table.SetEnabledAll(false);
  EXPECT_TRUE(views[2].IsDisabled());
  CUIWindowTextButton button({0, 0, 1, 1}, nullptr, 3, u"");
  EXPECT_TRUE(table.BindButtonByName("LS_TIP", &button));
  table.SetButton1Parameter(77);
  table.SetButtonToolTip(1, u"tip");
  EXPECT_EQ(button.m_parameter, 77);
  EXPECT_EQ(button.m_toolTip, u"tip");
}

TEST(InterfaceServicesTest, FormattingStaysInsideTwoHundredCharacters) {
  char buffer[kUIFormatLength];
  const std::string wide(500, 'x');
  // The cut to 199 characters leaves room for the closing zero, and the return value is the length
  // after the cut, not the 500 of the argument.
  EXPECT_EQ(FormatText200(buffer, "%s", wide.c_str()), 199);
  EXPECT_EQ(std::string(buffer).size(), 199u);
  EXPECT_EQ(FormatText200("%d|%s", 5, wide.c_str()).size(), 199u);
  EXPECT_EQ(FormatWideText200(u"Squad %ls!", u"A"), u"Squad A!");
  // Just the first %s or %ls takes the argument; the other marks, %n and %x among them, come
  // through as plain text and read no arguments.
  EXPECT_EQ(FormatWideText200(u"%n%x%s%s %ls", u"B"), u"%n%xB%s %ls");
  EXPECT_EQ(FormatWideText200(u"no argument %", u"B"), u"no argument %");
  // 150 characters and 150 more would make 300; the wide form cuts at 200, one more than the
  // narrow form's 199.
  EXPECT_EQ(FormatWideText200(std::u16string(150, u'y') + u"%s", std::u16string(150, u'z')).size(), 200u);
}

TEST(InterfaceServicesTest, TheScrollListMovesWithinItsCountAndKeepsItsButtons) {
  CScrollList list(nullptr);
  CUIWindowTextView up({0, 0, 1, 1}, nullptr, u""), down({0, 0, 1, 1}, nullptr, u"");
  list.GetTable().BindByName("SCROLL_Up", &up);
  list.GetTable().BindByName("SCROLL_Down", &down);
  list.Reset(3);
  EXPECT_TRUE(up.IsDisabled());
  EXPECT_FALSE(down.IsDisabled());
  EXPECT_TRUE(list.OnCommand(CScrollList::kCommandNext, 0));
  EXPECT_TRUE(list.OnCommand(CScrollList::kCommandNext, 0));
  // With three entries the positions are 0 to 2, so the third step stays at 2. It still answers
  // true: the command was the list's, whether or not the position moved.
  EXPECT_TRUE(list.OnCommand(CScrollList::kCommandNext, 0));
  EXPECT_EQ(list.GetPosition(), 2);
  EXPECT_FALSE(up.IsDisabled());
  EXPECT_TRUE(down.IsDisabled());
  EXPECT_TRUE(list.OnCommand(CScrollList::kCommandPrevious, 0));
  EXPECT_EQ(list.GetPosition(), 1);
  EXPECT_FALSE(list.OnCommand(590, 0));
  EXPECT_EQ(list.GetPosition(), 1);
  EXPECT_TRUE(list.OnCommand(CScrollList::kCommandSelect, 40));  // stored unchecked
  EXPECT_EQ(list.GetPosition(), 40);
  // An empty list has no position, shown as -1. Setting the count is enough to drop the 40 stored
  // before and to disable both buttons.
  list.SetCount(0);
  EXPECT_EQ(list.GetPosition(), -1);
  EXPECT_TRUE(up.IsDisabled());
  EXPECT_TRUE(down.IsDisabled());
}

TEST(InterfaceServicesTest, TheCounterRunsATenthOfTheWayAtLeastOne) {
  CAnimatedCounter counter;
  counter.target = 95;
  std::vector<int32_t> shown;
  while (counter.shown != counter.target && shown.size() < 100) {
    counter.Step();
    shown.push_back(counter.shown);
  }
  // Each step adds a tenth of the remaining difference, rounded down: 95 / 10 = 9, then 86 / 10 =
  // 8 gives 17, then 78 / 10 = 7 gives 24.
  const std::vector<int32_t> first = {9, 17, 24, 31, 37, 42};
  EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 6), first);
  const auto at74 = std::find(shown.begin(), shown.end(), 74);
  ASSERT_NE(at74, shown.end());
  // At 74 the difference is 21, a step of 2. From 76 on it is 19 or less, a tenth of which is 1 or
  // 0, so the minimum of one carries the counter to 95.
  EXPECT_EQ(*(at74 + 1), 76);
  for (auto it = at74 + 2; it != shown.end(); ++it) EXPECT_EQ(*it, *(it - 1) + 1);
  EXPECT_EQ(shown.back(), 95);
  counter.target = 0;
  counter.Step();
  // Downwards the fraction is cut toward zero: -95 / 10 gives -9, and 95 becomes 86.
  EXPECT_EQ(counter.shown, 86);
  counter.target = INT32_MIN;
  counter.shown = INT32_MAX;
  counter.Step();  // a difference past 32 bits still steps toward the target
  EXPECT_LT(counter.shown, INT32_MAX);
}

class DesktopServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop =
        std::make_unique<CDesktop>("", nullptr, "", CDesktopRect{0, 0, 800, 600}, nullptr, nullptr, nullptr);
    CFmtTextTableWriter texts;
    // Text 793 is the format of a squad name; the texts from 796 on are the names put into it.
    texts.AddText("eng", 793, u"%n%x%s%s %ls");
    texts.AddText("eng", 796, u"Zero");
    texts.AddText("eng", 797, u"B");
    texts.AddText("eng", 822, u"Last");
    const std::string table = texts.Write();
    CBaseMemoryStreamIn in(table.data(), uint32_t(table.size()), false, false);
    desktop->AddTextTable(desktop->GetTextContextId(kTextMain), std::make_unique<CUIText>(in, "eng"));
  }
  std::unique_ptr<CDesktop> desktop;
};

TEST_F(DesktopServicesTest, SquadNamesUseTheirFormatTextOnlyForItsFirstString) {
  EXPECT_EQ(desktop->GetSquadName(1), u"%n%xB%s %ls");
  EXPECT_EQ(desktop->GetSquadName(26), u"%n%xLast%s %ls");
  // Up to 26 the number is added to 796, so 26 takes text 822. Above that the remainder picks the
  // text and the quotient plus one follows the "#": 27 gives text 797 and "#2", 52 gives text 796
  // and "#3".
  EXPECT_EQ(desktop->GetSquadName(27), u"%n%xB%s %ls#2");
  EXPECT_EQ(desktop->GetSquadName(52), u"%n%xZero%s %ls#3");
  EXPECT_EQ(desktop->GetText(kTextMain, -1), u"<invalid text>");
  EXPECT_EQ(desktop->GetText(kTextHelp, 797), u"B");  // without a library every context has the id -1
  struct Icon {
    bool first, second;
    int16_t row;
  };
  // The two flags choose the row: a false first adds 256 and a false second adds 23, so 212
  // becomes 468, 235 or, with both, 491. The column stays the same.
  for (const Icon& icon :
       {Icon{true, true, 212}, Icon{true, false, 235}, Icon{false, true, 468}, Icon{false, false, 491}}) {
    CUIRect source;
    EXPECT_EQ(desktop->GetSquadIcon(28, icon.first, icon.second, source), nullptr);  // no texture loaded here
    EXPECT_EQ(source.top, icon.row);
    EXPECT_EQ(source.bottom, icon.row + 20);
    EXPECT_EQ(source.left, 40);
    EXPECT_EQ(source.right, 60);
  }
}

// The screen an item is dropped on: keeps the sounds that reach it.
class SoundWindow : public CUIWindow {
 public:
  SoundWindow() : CUIWindow(0, 0, 1, 1, 0) {}
  void PlaySound(int32_t sound) override { sounds.push_back(sound); }
  std::vector<int32_t> sounds;
};

TEST(InterfaceServicesTest, MovedItemsSoundByTheirKind) {
  using namespace Logic::BK;
  SWeaponData pistol, heavy;
  // The kind alone does not decide the sound: class 3 moves a weapon from 32..35 to 30..31, class
  // 2 moves clothing from 27..28 to 38..43, and a silencing value moves an attachment from 58 to
  // 59.
  heavy.weaponClass = 3;
  SClothingData cap, vest;
  vest.clothingClass = 2;
  SWeaponAttachmentData scope, silencer;
  silencer.silencing = 5;
  SCollectibleData coin, keepsake;
  coin.convertToMoney = 1;
  const CItemDescription items[] = {
      CItemDescription(1, 0, pistol),         CItemDescription(2, 0, heavy),
      CItemDescription(3, SAmmunitionData()), CItemDescription(4, 0, cap),
      CItemDescription(5, 0, vest),           CItemDescription(6, 0, scope),
      CItemDescription(7, 0, silencer),       CItemDescription(8, 0, SItemData()),
      CItemDescription(9, SConsumableData()), CItemDescription(10, coin),
      CItemDescription(11, keepsake),
  };
  // The runtime's generator from seed 1: 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962.
  Win32::srand(1);
  SoundWindow window;
  for (const CItemDescription& item : items) PlayItemMoveSound(item, window);
  // The list follows the items one for one. Where a kind has several sounds, the next random
  // number picks one: 41 % 4 = 1 gives 33. The attachments and the coin take no number, so a new
  // item with a choice shifts the picks after it.
  const std::vector<int32_t> expected = {32 + 41 % 4,
                                         30 + 18467 % 2,
                                         60 + 6334 % 2,
                                         27 + 26500 % 2,
                                         38 + 19169 % 6,
                                         58,
                                         59,
                                         38 + 15724 % 6,
                                         38 + 11478 % 6,
                                         25,
                                         38 + 29358 % 6};
  EXPECT_EQ(window.sounds, expected);
  // Both are collectibles; convertToMoney alone tells them apart.
  EXPECT_TRUE(IsMoneyItem(items[9]));
  EXPECT_FALSE(IsMoneyItem(items[10]));
}

TEST(InterfaceServicesTest, UnknownColoursAreMagenta) {
  CUITemplates templates;
  // An index without a colour gives opaque magenta in both colours, while a missing image gives
  // null, which a caller has to expect.
  const CUITextColor missing = CUITemplatesLookup::GetTextColor(5, templates);
  EXPECT_EQ(missing.type, 0);
  EXPECT_EQ(missing.first, 0xFFFF00FFu);
  EXPECT_EQ(missing.second, 0xFFFF00FFu);
  EXPECT_EQ(CUITemplatesLookup::GetImage(5, templates), nullptr);
  CUIStyle style(nullptr, nullptr);
  EXPECT_EQ(GetUIStyleTextColor(style, 9).first, 0xFFFF00FFu);
  EXPECT_EQ(GetUIStyleTextColor(style, 1).first, 0xFFE0E0E0u);
}

}  // namespace
