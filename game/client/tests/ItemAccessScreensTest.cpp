// The item screens' windows over the built sample interface and rules: the item information window made
// from its template and filled by a slot's tooltip, and the character sheet's ground page with its
// categories, slots and page buttons.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/display/CDspMain.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/inventory/CPlayerCharacterContainer.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemInfo.h"
#include "game/client/tests/ItemAccessSample.h"
#include "game/client/tests/SampleArchives.h"

using namespace Client::Interface;
using namespace ItemAccessTesting;
using Logic::BK::CItemStack;

namespace {

// Both tests on windows and the one on sample data start from the same state: mounted archives, an
// initialised display, a desktop with its screens, and a new game in which one mercenary is hired
// and stands at kFarm. SetUp stops at its first failed ASSERT, so TearDown has to cope with a
// fixture that is partly built.
class ItemAccessScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<CDesktop>("", nullptr, "bin_win32\\", CDesktopRect{0, 0, 1280, 800}, nullptr,
                                         nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    rules = std::make_unique<CSampleRules>(false);
    ASSERT_TRUE(rules->Ready());
    rules->rules->NewGame();
    world = rules->rules->GetWorld();
    merc = world->FindCharacter("Ansel Brook");
    // The new game may or may not already know him, so he is created just when the lookup finds
    // nothing.
    if (!merc) merc = world->CreateCharacter("Ansel Brook", 777);
    ASSERT_NE(merc, nullptr);
    int32_t squad = 0;
    // Hiring is skipped for someone already in the squad. The next statement dereferences the
    // squad entry without a check, so it relies on this one having succeeded.
    if (!world->GetTroops().FindPlayerObject(merc->name)) ASSERT_TRUE(world->HireCharacter(*merc, squad));
    world->GetTroops().FindPlayerObject(merc->name)->position = kFarm;
    // The ground page test later overwrites the items of this sector's first container, so the
    // contents have to be expanded before that.
    world->GetWorldMap().GetSectorSetting(3)->ExpandContents(world->GetConfig());
  }
  void TearDown() override {
    // The desktop goes first, while the display and the archives it was built on still exist.
    desktop.reset();
    rules.reset();
    // googletest calls TearDown even after a fatal failure in SetUp. If mounting the archives
    // failed, no display was created and Get() has nothing to release.
    if (CDspMain::Get()) CDspMain::Get()->Release();
    archives.Unmount();
  }

  SampleArchivesTesting::CSampleArchives archives;
  std::unique_ptr<CDesktop> desktop;
  std::unique_ptr<CSampleRules> rules;
  // world and merc are borrowed from rules and must not be used once rules is reset.
  Logic::BK::CWorld* world = nullptr;
  Logic::BK::CWorldCharacter* merc = nullptr;
};

}  // namespace

TEST_F(ItemAccessScreensTest, TheInformationWindowIsMadeFromItsTemplateAndFilledByASlot) {
  CPlayerItemInfo info(desktop.get());
  info.PlaceAt(100, 500);
  const CUIRect r = info.GetRect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 500);
  // PlaceAt was given a position and no size, so the width and height come from the template.
  EXPECT_EQ(r.right - r.left, 536);
  EXPECT_EQ(r.bottom - r.top, 188);
  for (uint32_t n = 0; n < CItemInfo::kEntries; ++n) EXPECT_NE(info.GetElements().GetWindow(n), nullptr) << n;
  // The name's left edge is the window's 100 plus an offset of 176 inside the template, which
  // shows that PlaceAt carries the elements along with the window.
  EXPECT_EQ(info.GetElements().GetWindow(CItemInfo::kName)->GetRect().left, 100 + 176);
  info.Reset();
  EXPECT_FALSE(info.GetElements().GetWindow(CItemInfo::kName)->IsVisible());
  EXPECT_EQ(info.GetFade(), 0.0f);

  // Pointing at a slot with a rifle fills it; an empty slot asks it to close.
  CUIWindow screen(0, 0, 1280, 800, 0);
  // The slot is wired by hand with its desktop, database and information window. screen is
  // declared after info and so destroyed before it, which keeps m_itemInfo valid for as long as
  // screen exists.
  auto* slot = new CPlayerInventorySlot(desktop->GetStyleByName("InventorySlot"), &screen, INVENTORY_BAG,
                                        CUIRect{0, 0, 136, 40}, 0, true);
  screen.AddChild(slot);
  slot->SetDesktop(desktop.get());
  slot->m_database = &world->GetConfig();
  slot->m_itemInfo = &info;
  slot->SetItem({kRifle, 1, 100, 0}, world->GetConfig().FindItemDescription(kRifle));
  // The tooltip carries the colour marks around the item's name, while the name in the information
  // window, checked below, is the bare text.
  EXPECT_EQ(slot->m_toolTip, u"|c1|" + desktop->GetText(kTextEquipment, kRifle) + u"|c0|");
  EXPECT_NE(slot->m_image, nullptr);  // its sheet
  slot->ShowToolTip(slot->m_toolTip, slot->m_command, slot->m_parameter);
  EXPECT_TRUE(info.GetElements().GetWindow(CItemInfo::kName)->IsVisible());
  EXPECT_EQ(info.GetElements().GetWindow(CItemInfo::kName)->m_text, desktop->GetText(kTextEquipment, kRifle));
  EXPECT_FALSE(info.m_closing);
  // Clearing the slot also changes what its tooltip call does: the same call that filled the
  // window now sets m_closing.
  slot->Clear();
  slot->ShowToolTip(slot->m_toolTip, slot->m_command, slot->m_parameter);
  EXPECT_TRUE(info.m_closing);
  // A hint wraps the tooltip; only its first "%s" is filled.
  slot->SetItem({kRifle, 1, 100, 0}, world->GetConfig().FindItemDescription(kRifle));
  slot->SetHintFormat(desktop->GetText(kTextHelp, 620));
  // rfind with position 0 matches at the very start or not at all, so this is a "starts with"
  // check: the hint text begins with its placeholder.
  EXPECT_EQ(slot->m_toolTip.rfind(u"|c1|", 0), 0u);
  EXPECT_NE(slot->m_toolTip.find(u"drag to move"), std::u16string::npos);
  // The expected result is "%d |c1|name|c0| %s %n". The other marks must survive as plain
  // characters, since there are no arguments for them.
  slot->SetHintFormat(u"%d %s %s %n");
  EXPECT_NE(slot->m_toolTip.find(u"%d |c1|"), std::u16string::npos);
  EXPECT_NE(slot->m_toolTip.find(u"%s %n"), std::u16string::npos);
}

TEST_F(ItemAccessScreensTest, TheGroundPageFromItsTemplateFiltersAndPages) {
  auto page = std::make_unique<CPlayerCharacterContainer>(desktop.get(), &world->GetConfig(),
                                                          CUIRect{40, 300, 640, 500}, nullptr, nullptr);
  ASSERT_TRUE(page->Build());
  ASSERT_EQ(page->GetSlotCount(), 12u);
  for (size_t n = 0; n < 12; ++n) {
    EXPECT_EQ(page->GetSlot(n)->GetIndex(), int32_t(n));
    // The parameter packs the slot's index together with the side flag, so slot 5 sends 5 |
    // kSecondSide.
    EXPECT_EQ(page->GetSlot(n)->m_parameter, int32_t(n) | CPlayerInventorySlot::kSecondSide);
    EXPECT_EQ(page->GetContainer(n)->m_notifyCommand, 423);
  }
  for (uint32_t k = 0; k < 8; ++k) {
    ASSERT_NE(page->GetCategories().GetButton(k), nullptr) << k;
    EXPECT_EQ(page->GetCategories().GetButton(k)->m_command, 700 + int32_t(k));
  }
  ASSERT_NE(page->GetSelector(), nullptr);
  auto& farm = world->GetWorldMap().GetSectorSetting(3)->containers.begin()->second.items;
  // Thirteen medikits and one pistol make 14 stacks. They are written through a reference into the
  // world before Show, which lists them.
  farm.assign(13, CItemStack{kMedikit, 1, 0, 5});
  farm.push_back({kPistol, 1, 100, 0});
  page->Show(*merc, world, nullptr);
  EXPECT_EQ(page->GetCategory(), CPlayerCharacterContainer::kCategoryAll);
  EXPECT_TRUE(page->GetCategories().GetButton(7)->GetFlags() & kUIChecked);
  // 14 stacks over 12 slots need two pages, the second holding two.
  EXPECT_EQ(page->GetPageCount(), 2);
  // The category button's own command, as its click sends it up to the page.
  page->GetCategories().GetButton(0)->OnActivate(false);
  EXPECT_EQ(page->GetCategory(), 0);
  EXPECT_FALSE(page->GetCategories().GetButton(7)->GetFlags() & kUIChecked);
  EXPECT_EQ(page->GetPageCount(), 1);
  // Category 0 leaves the pistol alone on the page; the missing description in the next slot shows
  // that no medikit slipped through.
  EXPECT_EQ(page->GetSlot(0)->GetStack().id, kPistol);
  EXPECT_EQ(page->GetSlot(1)->GetDescription(), nullptr);
  page->GetCategories().GetButton(3)->OnActivate(false);
  EXPECT_TRUE(page->OnCommand(false, 587, 0));
  // Pages count from 0. With 13 medikits in this category the second page holds the thirteenth, in
  // its first slot.
  EXPECT_EQ(page->GetPage(), 1);
  EXPECT_EQ(page->GetSlot(0)->GetStack().id, kMedikit);
  EXPECT_TRUE(page->GetSlot(0)->m_usable);
}

TEST_F(ItemAccessScreensTest, EverySampleItemHasANameAndAnIconOfItsOwn) {
  // Keyed by atlas and the top left corner of the icon, with the id of the first item found there.
  std::map<std::tuple<int32_t, int16_t, int16_t>, int32_t> cells;
  for (const auto& [id, d] : world->GetConfig().GetItems()) {
    SCOPED_TRACE(id);
    const std::u16string& name = desktop->GetText(kTextEquipment, id);
    EXPECT_FALSE(name.empty() || name == u"<invalid text>");
    CDspTexture* sheet = desktop->FindTexture("ui_equipment_icons_" + std::to_string(d->GetIconAtlas()));
    // The checks below read the sheet's size, so a missing sheet ends the test here.
    ASSERT_NE(sheet, nullptr);
    const Logic::BK::SItemRect& r = d->GetIconRect();
    EXPECT_GE(r.x1 - r.x0, 32);
    EXPECT_GE(r.y1 - r.y0, 32);
    // The cast matches the type of the sheet's size and also catches a negative edge: -1 becomes
    // 4294967295 and fails.
    EXPECT_LE(uint32_t(r.x1), sheet->GetDescription().width);
    EXPECT_LE(uint32_t(r.y1), sheet->GetDescription().height);
    // emplace keeps an existing entry. For a duplicate, other names the item that had the cell
    // first, while the trace names the current one.
    const auto [other, fresh] = cells.emplace(std::make_tuple(d->GetIconAtlas(), r.x0, r.y0), id);
    EXPECT_TRUE(fresh) << "shares its icon with " << other->second;
  }
}
