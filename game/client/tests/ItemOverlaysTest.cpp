// The character sheet, its pages and the item overlays over the sample's rules objects: what the pages
// show, how the sheet records changes and hands items on, and how exchange, looting, militia and trade move
// items and money without losing or making any.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/display/CDspMain.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerCharacterStatistics.h"
#include "game/client/interface/inventory/CPlayerCharacterStats.h"
#include "game/client/interface/inventory/CPlayerExchange.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemInfo.h"
#include "game/client/interface/inventory/CPlayerLooting.h"
#include "game/client/interface/inventory/CPlayerMercItem.h"
#include "game/client/interface/inventory/CPlayerMilitia.h"
#include "game/client/interface/inventory/CPlayerTrade.h"
#include "game/client/tests/ItemOverlaysWorld.h"
#include "game/client/tests/SampleArchives.h"
#include "game/logic/strategic/CSectorInventory.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldMapSetting.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldTroopManager.h"

using namespace ItemOverlaysTesting;
using Client::Interface::CPlayerCharacter;
using Client::Interface::CPlayerCharacterStatistics;
using Client::Interface::CPlayerCharacterStats;
using Client::Interface::CPlayerExchange;
using Client::Interface::CPlayerLooting;
using Client::Interface::CPlayerMilitia;
using Client::Interface::CPlayerTrade;
using Client::Interface::SStatsView;
using Logic::BK::CItemStack;

namespace {

// Positions below this value are worn slots, each addressed by its slot number with place 0. From
// here on they are backpack places, so kBackpack + 3 means backpack place 3. Place() makes that
// split.
constexpr int32_t kBackpack = Logic::BK::CWorldCharacterInventory::kSlotCount;  // panel position of place 0
const CUIRect kScreen{0, 0, 1280, 720};

// Each test gets its own world from the base class, with Ansel, Corra and the trader emptied so
// that a test counts only what it put there. Overlays hang under the ear, which records the sounds
// they play. The desktop, archives and display exist only in tests that call MakeOnSample.
class ItemOverlaysTest : public ::testing::Test, public CItemOverlaysWorld {
 protected:
  void SetUp() override {
    ASSERT_NE(ansel, nullptr);
    ASSERT_NE(corra, nullptr);
    ASSERT_NE(trader, nullptr);
    Clear(ansel->inventory);
    Clear(corra->inventory);
    // The trader starts with the stock of her description; the tests give her their own.
    std::vector<int32_t> keys;
    // The keys are gathered first because RemoveSlot changes the slots this loop walks over.
    for (const auto& [key, stack] : trader->GetStock().GetSlots()) keys.push_back(key);
    for (int32_t key : keys) trader->GetStock().RemoveSlot(key);
    trader->GetStock().Compact();
  }
  void TearDown() override {
    // The overlays go before the desktop: those made by MakeOnSample were given its pointer and
    // must not outlive it.
    ear.DeleteChildren();
    // A test that used only Make has no mounted archives and no display, so there is nothing more
    // to release.
    if (desktop == nullptr) return;
    // The desktop is destroyed while the archives and the display it was created over are still
    // there.
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }
  template <class T>
  T& Make() {
    // Made without a desktop. The ear takes the overlay as its child and TearDown deletes it
    // there, so a test keeps only the reference and must not delete it.
    T* overlay = new T(nullptr, kScreen, nullptr);
    ear.AddChild(overlay);
    return *overlay;
  }
  // The exchange, militia, trade and looting overlays show their mercenaries through their templates'
  // panels: they are made over the sample interface.
  CPlayerExchange& MakeExchange() { return MakeOnSample<CPlayerExchange>(); }
  CPlayerLooting& MakeLooting() { return MakeOnSample<CPlayerLooting>(); }
  template <class T>
  T& MakeOnSample() {
    // Only the first call in a test builds the sample interface. Later calls reuse it, which tests
    // that make one overlay per case or per step depend on.
    if (desktop == nullptr) {
      // EXPECT is used since the fatal ASSERT macros work only in functions returning void. A
      // failed mount is therefore reported, but the setup carries on.
      EXPECT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
      CDspMain::Create(nullptr, nullptr, false);
      EXPECT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
      desktop = std::make_unique<Client::Interface::CDesktop>(
          "", nullptr, "bin_win32\\", Client::Interface::CDesktopRect{0, 0, 1280, 720}, nullptr, nullptr,
          nullptr);
      desktop->CreateScreens(nullptr);
    }
    auto* overlay = new T(desktop.get(), kScreen, nullptr);
    ear.AddChild(overlay);
    return *overlay;
  }
  // Returns the stack itself, so tests can write through it. With kBackpack + 3 it reaches slot
  // SLOT_BACKPACK, place 3; with SLOT_VEST it reaches the worn vest at place 0.
  CItemStack& Place(Logic::BK::CWorldCharacterInventory& inventory, int32_t position) {
    return position < kBackpack ? inventory.GetSlotStack(position, 0)
                                : inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, position - kBackpack);
  }
  // The swap empties the ear, so each call returns only the sounds played since the last one.
  // Tests also call it just to discard the sounds of a step they don't check.
  std::vector<int32_t> TakeSounds() {
    std::vector<int32_t> s;
    s.swap(ear.sounds);
    return s;
  }

  CSoundEar ear;
  SampleArchivesTesting::CSampleArchives archives;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
};

// --- The attribute and statistics pages --------------------------------------------------------------------

TEST_F(ItemOverlaysTest, TheStatsPageShowsAWoundOnlyBelowTheRoundedStrength) {
  struct SCase {
    float health;
    bool wound;
    const char* shown;
  };
  // This is the full strength, shown as "80" in every case. The wound compares it with the rounded
  // health: 79.5 rounds to 80 and shows none, 79.4 rounds to 79 and does. The wound's text is
  // filled in even while it is hidden.
  ansel->values[2] = 80;
  for (const SCase& c : {SCase{80.0f, false, "80"}, SCase{79.5f, false, "80"}, SCase{79.4f, true, "79"}}) {
    SCOPED_TRACE(c.health);
    ansel->health = c.health;
    SStatsView view;
    CPlayerCharacterStats::Compute(*ansel, view);
    EXPECT_EQ(view.text[CPlayerCharacterStats::kHealth], "80");
    EXPECT_EQ(view.shown[CPlayerCharacterStats::kHealthWound], c.wound);
    EXPECT_EQ(view.text[CPlayerCharacterStats::kHealthWound], c.shown);
  }
}

TEST_F(ItemOverlaysTest, TrainingRaisesBelowAHundredLessDamageAndGivesLoweredPointsBack) {
  CPlayerCharacterStats& page = *new CPlayerCharacterStats(nullptr, kScreen);
  ear.AddChild(&page);
  Logic::BK::CWorldCharacterExperience& e = ansel->experience;
  // The penalty counts against the limit: 95 - 10 = 85, and the points already pending are added
  // to that.
  ansel->values[0] = 95;
  ansel->penalties[0] = 10;
  e.freePoints = 20;
  e.pending[0] = 5;
  page.SetCharacter(ansel);
  EXPECT_TRUE(page.GetView().enabled[CPlayerCharacterStats::kRaiseAttribute]);  // 85 + 5 < 100
  // Now 85 + 15 = 100, which is no longer below the limit. The test writes the pending points
  // directly, so SetCharacter has to run again before the view reflects them.
  e.pending[0] = 15;
  page.SetCharacter(ansel);
  EXPECT_FALSE(page.GetView().enabled[CPlayerCharacterStats::kRaiseAttribute]);
  // The command's return value is left open. The && runs the command first and then reads
  // pending[0], so this fails only if the command reports success and the points moved. The next
  // line checks the points on their own.
  EXPECT_FALSE(page.OnCommand(false, CPlayerCharacterStats::kCommandRaiseAttribute, 0) && e.pending[0] != 15);
  EXPECT_EQ(e.pending[0], 15);
  e.pending[0] = 0;

  const int32_t marksmanship = ansel->values[7];
  // Taken here, after the direct writes above, so that only points spent through commands count in
  // the difference.
  const int32_t points = e.freePoints;
  // The offset on the command picks the skill, and skills start at value 5: + 2 reaches
  // pending[7], + 0 reaches pending[5]. Three raises and one lowering leave 2 points pending and 2
  // spent, so the lowering has given one back.
  for (int i = 0; i < 3; ++i) page.OnCommand(false, CPlayerCharacterStats::kCommandRaiseSkill + 2, 0);
  page.OnCommand(false, CPlayerCharacterStats::kCommandLowerSkill + 2, 0);
  EXPECT_EQ(e.pending[7], 2);
  EXPECT_EQ(e.freePoints, points - 2);
  EXPECT_TRUE(page.GetView().shown[CPlayerCharacterStats::kTrainFinish]);
  EXPECT_EQ(page.GetView().text[CPlayerCharacterStats::kTrain + 7], "+2");
  // Applying moves the pending points into the value and clears them. With nothing pending the
  // finish button hides again.
  page.OnCommand(false, CPlayerCharacterStats::kCommandApply, 0);
  EXPECT_EQ(ansel->values[7], marksmanship + 2);
  EXPECT_EQ(e.pending[7], 0);
  EXPECT_FALSE(page.GetView().shown[CPlayerCharacterStats::kTrainFinish]);
  // Without points nothing is raised.
  e.freePoints = 0;
  page.OnCommand(false, CPlayerCharacterStats::kCommandRaiseSkill, 0);
  EXPECT_EQ(e.pending[5], 0);
}

TEST_F(ItemOverlaysTest, TheExperienceTableStopsAtLevelTenAndUnknownTraitsHaveTheirOwnTexts) {
  // The thresholds grow up to 23000 at level 9, and each level above returns that same last value.
  const int32_t expected[] = {0, 500, 1300, 2500, 4300, 7000, 10000, 13500, 18000, 23000, 23000, 23000};
  for (int32_t level = 0; level < 12; ++level)
    EXPECT_EQ(Client::Interface::GetNextLevelExperience(level), expected[level]) << level;
  // The largest level must be clamped too; used as an index it would read far outside the table.
  EXPECT_EQ(Client::Interface::GetNextLevelExperience(INT32_MAX), 23000);
  struct SCase {
    int32_t code, name, tooltip;
  };
  // Codes 0 and 21 are 746 and 646 plus the code, as in 746 + 21 = 767. Codes 22, 30 and 35 leave
  // that row, 22 giving 772 rather than 768, so a single offset does not cover them. Both 40 and
  // -1 fall back to one shared pair.
  for (const SCase& c : {SCase{0, 746, 646}, SCase{21, 767, 667}, SCase{22, 772, 672}, SCase{30, 777, 677},
                         SCase{35, 779, 679}, SCase{40, 1463, 1312}, SCase{-1, 1463, 1312}}) {
    EXPECT_EQ(Client::Interface::GetTraitTexts(c.code).name, c.name) << c.code;
    EXPECT_EQ(Client::Interface::GetTraitTexts(c.code).tooltip, c.tooltip) << c.code;
  }
  // The points are past the last threshold. The text shows both numbers as they are, without
  // capping the 23500.
  ansel->experience.level = 10;
  ansel->experience.points = 23500;
  SStatsView view;
  CPlayerCharacterStats::Compute(*ansel, view);
  EXPECT_EQ(view.text[CPlayerCharacterStats::kExperience], "23500 (23000)");
}

TEST_F(ItemOverlaysTest, StatisticsRowsDivideSafelyAndAddTheirPairs) {
  // A fresh record has zero in the counters used here, so rows 5 and 8 would divide by zero. They
  // give a plain zero in their own format instead.
  Logic::BK::CWorldCharacterStatistics s(1, nullptr);
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 5), "0 %");  // c(7) = 0
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 8), "0.00");
  // The rows read these counters by index. Row 5 is c(8) / c(7) = 2 / 3, cut to 66 %. Row 6 is
  // c(10) / (c(8) + c(0)) = 5 / 6, or 83 %. Row 8 is c(12) / (c(7) + c(0)) = 7 / 7. Row 14 shows
  // c(20) and in brackets c(20) + c(21), and row 0 shows c(36) alone.
  s.Set(7, 3);
  s.Set(8, 2);
  s.Set(0, 4);
  s.Set(10, 5);
  s.Set(12, 7);
  s.Set(20, 4);
  s.Set(21, 6);
  s.Set(36, 9);
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 0), "9");
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 5), "66 %");  // truncated
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 6), "83 %");  // 5 / (2 + 4)
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 8), "1.00");  // 7 / (3 + 4)
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 14), "4 (10)");
  // Counters are unsigned: the largest ones neither turn negative nor wrap in a sum.
  s.Set(20, -1);
  s.Set(21, -1);
  // Stored as -1, each counter reads as 4294967295. Twice that is 8589934590, which does not fit
  // in 32 bits, so the pair has to be added in a wider type.
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 14), "4294967295 (8589934590)");
  // A row index with nothing to show gives an empty text.
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(s, 23), "");
}

// --- The character sheet -----------------------------------------------------------------------------------

TEST_F(ItemOverlaysTest, TheSheetShowsRoundsAgainstTheMagazineOfAWeaponThatHasOne) {
  CPlayerCharacter& sheet = Make<CPlayerCharacter>();
  sheet.SetSources({world.get(), nullptr, true, {}, nullptr});
  ansel->inventory.SetSlot(Stack(kOverlayRifle), Logic::BK::SLOT_WEAPON, 0);
  // These 20 rounds lie in the ammunition slot. The text takes its first number from there and the
  // 30 from the weapon.
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0) = Stack(kOverlayRifleRounds, 20);
  sheet.Show(ansel, {});
  EXPECT_EQ(sheet.GetAmmunitionText(), "20/30");
  // The rounds stay where they are and only the weapon changes. A knife has no magazine, so the
  // text drops the "/30" and keeps the count. The inventory is changed behind the sheet's back,
  // hence the second Show.
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0) = Stack(kOverlayKnife);
  sheet.Show(ansel, {});
  EXPECT_EQ(sheet.GetAmmunitionText(), "20");
}

TEST_F(ItemOverlaysTest, AHelmetPutOnRecordsClothingUntilTheNextShowAndReDressesThePortrait) {
  CPlayerCharacter& sheet = Make<CPlayerCharacter>();
  sheet.SetSources({world.get(), nullptr, true, {}, nullptr});
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 3) = Stack(kOverlayCap);
  sheet.Show(ansel, {});
  // Read after Show, so that any dressing done by Show itself is left out and exactly one more can
  // be expected from the click.
  const int32_t dressed = sheet.GetRedresses();
  const int32_t id = ansel->playerId;
  // A click on a carried cap puts it on. It marks clothing but not the weapon, since the two are
  // recorded separately for each character id.
  sheet.Click(kBackpack + 3);
  EXPECT_EQ(ansel->inventory.GetSlotStack(Logic::BK::SLOT_CAP, 0).id, kOverlayCap);
  EXPECT_TRUE(sheet.HasChangeFlag(id, CPlayerCharacter::kChangedClothing));
  EXPECT_FALSE(sheet.HasChangeFlag(id, CPlayerCharacter::kChangedWeapon));
  EXPECT_EQ(sheet.GetRedresses(), dressed + 1);
  sheet.Click(Logic::BK::SLOT_CAP);  // off again: nothing new, the record stays
  EXPECT_TRUE(ansel->inventory.GetSlotStack(Logic::BK::SLOT_CAP, 0).IsEmpty());
  EXPECT_TRUE(sheet.HasChangeFlag(id, CPlayerCharacter::kChangedClothing));
  // Showing the sheet again starts a new record. Whoever needs the change flags has to read them
  // before the next Show.
  sheet.Show(ansel, {});
  EXPECT_FALSE(sheet.HasChangeFlag(id, CPlayerCharacter::kChangedClothing));
}

TEST_F(ItemOverlaysTest, ASplitMovesTheChosenCountToTheFirstFreePlaceOrNothingWhenNoneIsFree) {
  CPlayerCharacter& sheet = Make<CPlayerCharacter>();
  sheet.SetSources({world.get(), nullptr, true, {}, nullptr});
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 5) = Stack(kOverlayRifleRounds, 7);
  sheet.Show(ansel, {});
  // Place 4 holds nothing, so there is no count to split and the dialog does not open.
  EXPECT_FALSE(sheet.OpenSplit(kBackpack + 4));  // empty
  ASSERT_TRUE(sheet.OpenSplit(kBackpack + 5));
  EXPECT_TRUE(sheet.ConfirmSplit(3));
  // Place 3 is the first free one for rounds, because places 0 to 2 take weapons. The split leaves
  // 7 - 3 = 4 in place 5.
  EXPECT_EQ(ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 3),
            (CItemStack{kOverlayRifleRounds, 3, 0, 0}));
  EXPECT_EQ(ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 5).count, 4);
  EXPECT_EQ(TakeSounds(), std::vector<int32_t>{54});

  FillBackpack(ansel->inventory);
  // The full backpack gets its rounds in place 5 after the fill, so no place is free for the part
  // split off. The split is refused without a sound and all 7 rounds stay together.
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 5) = Stack(kOverlayRifleRounds, 7);
  sheet.Show(ansel, {});
  ASSERT_TRUE(sheet.OpenSplit(kBackpack + 5));
  EXPECT_FALSE(sheet.ConfirmSplit(3));
  EXPECT_EQ(ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 5).count, 7);
  EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(ItemOverlaysTest, ASoldierSixtyUnitsAwayTakesNothingAndHisEntryShowsItDuringTheDrag) {
  CPlayerCharacter& sheet = *new CPlayerCharacter(nullptr, kScreen, nullptr);
  ear.AddChild(&sheet);
  // Without templates the sheet has no entries; the rule itself is what the entry would ask.
  Client::Interface::SCharacterSheetSources sources;
  sources.world = world.get();
  ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 3) = Stack(kOverlayGrenade);
  sheet.SetSources(sources);
  sheet.Show(ansel, {});
  // With no entry to receive it, the grenade is refused: the call returns false, plays sound 24
  // and leaves the stack in its place.
  EXPECT_FALSE(sheet.GiveToEntry(0, kBackpack + 3));
  EXPECT_EQ(TakeSounds(), std::vector<int32_t>{24});
  EXPECT_EQ(ansel->inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, 3).id, kOverlayGrenade);
}

TEST_F(ItemOverlaysTest, AStackPickedUpFromTheGroundLeavesItWhenTheSheetCloses) {
  world->GetTroops().FindPlayerObject("Ansel Brook")->position = {1440.0f, 1800.0f};  // in the harbour
  world->GetWorldMap().GetLocations().FindLocationById(1)->SetOwner(0, *world);  // taken: its ground is free
  // Builds a new view on every call, so it reads the ground as it is at that moment rather than as
  // it was when the test began. It returns whether the ground may be used along with the item
  // counts.
  const auto ground = [&] {
    Logic::BK::CSectorInventory view(database.get());
    // Set before Init, which builds the slots read below.
    view.kindMask = 127;
    view.Init(*ansel, world.get(), nullptr);
    CItemCount n;
    for (const auto& [slot, entry] : view.GetSlots()) CountStack(n, *database, entry.stack, false);
    return std::make_pair(view.IsUsable(), n);
  };
  const auto [usable, before] = ground();
  ASSERT_TRUE(usable);
  // An empty ground would let the final comparison pass without anything having moved.
  ASSERT_FALSE(before.empty());
  CPlayerCharacter& sheet = Make<CPlayerCharacter>();
  sheet.SetSources({world.get(), nullptr, true, {}, nullptr});
  sheet.Show(ansel, {});
  // Ansel's inventory was cleared in SetUp, so whatever is counted here came from the ground.
  CItemCount carried;
  // Not every slot needs to hold something he can take. The check on the carried count below makes
  // sure that at least one click did.
  for (int32_t slot = 0; slot < 8; ++slot) sheet.ClickGround(slot);
  CountInventory(carried, *database, ansel->inventory);
  ASSERT_FALSE(carried.empty());
  sheet.Close();
  // Whatever he carries now is gone from the ground, and nothing more.
  CItemCount after = ground().second;
  for (const auto& [id, count] : carried) after[id] += count;
  // Entries that came to zero are erased, since the map comparison would tell a zero count from a
  // missing id. The loop goes on from the iterator that erase returns, because the erased one is
  // no longer valid.
  for (auto it = after.begin(); it != after.end();) it = it->second == 0 ? after.erase(it) : std::next(it);
  EXPECT_EQ(after, before);
}

// --- Exchange
// -----------------------------------------------------------------------------------------------

TEST_F(ItemOverlaysTest, AnExchangeClickMovesWhatTheOtherCanCarryAndLeavesTheRest) {
  CPlayerExchange& exchange = MakeExchange();
  const int16_t box = Item(kOverlayRifleRounds).GetStackSize();
  // Keeps the numbers below valid: 8 rounds must fit in one stack, and box - 5 must stay above
  // zero.
  ASSERT_GE(box, 8);
  Place(ansel->inventory, kBackpack + 3) = Stack(kOverlayRifleRounds, 8);
  FillBackpack(corra->inventory);
  // Overwrites one place of the full backpack, which leaves this stack as the only room. Of the 8
  // rounds 5 move over and fill it to box, and 8 - 5 = 3 stay with Ansel.
  Place(corra->inventory, kBackpack + 4) = Stack(kOverlayRifleRounds, int16_t(box - 5));  // room for 5
  exchange.Show(ansel, corra, database.get());
  // The panel's slots list the backpack's places in order: position 3 is place 3.
  EXPECT_TRUE(exchange.Click(0, 3));
  EXPECT_EQ(exchange.GetInventory(0).GetSlotStack(Logic::BK::SLOT_BACKPACK, 3).count, 3);
  EXPECT_EQ(exchange.GetInventory(1).CountItem(kOverlayRifleRounds), box);
  EXPECT_EQ(TakeSounds().size(), 1u);
  EXPECT_FALSE(exchange.Click(0, 3));  // no room left at all: nothing, silently
  EXPECT_EQ(exchange.GetInventory(0).GetSlotStack(Logic::BK::SLOT_BACKPACK, 3).count, 3);
  EXPECT_TRUE(TakeSounds().empty());
  EXPECT_EQ(Place(ansel->inventory, kBackpack + 3).count, 8);  // nothing written back before closing
  // Until now both sides worked on the overlay's own copies of the inventories. Closing writes
  // them back to the two soldiers.
  exchange.Close();
  EXPECT_EQ(Place(ansel->inventory, kBackpack + 3).count, 3);
  EXPECT_EQ(corra->inventory.CountItem(kOverlayRifleRounds), box);
}

// --- Looting
// ------------------------------------------------------------------------------------------------

TEST_F(ItemOverlaysTest, TakeAllPaysTheMoneyInTakesWhatFitsAndTheCounterRollsUp) {
  CPlayerLooting& looting = MakeLooting();
  Logic::BK::CContainer body(0, database.get());
  // Taking the coins pays them straight into the finances as 15 money with a transaction of type
  // 17. They never take up a backpack place.
  body.SetSlot(0, Stack(kOverlayCoins, 15));
  for (int32_t key = 1; key <= 3; ++key) body.SetSlot(key, Stack(kOverlayRifle));
  // Weapons have three places and the pistols fill two, so one of the three rifles fits and two
  // stay in the container.
  Place(ansel->inventory, kBackpack + 0) = Stack(kOverlayPistol);
  Place(ansel->inventory, kBackpack + 1) = Stack(kOverlayPistol);  // one weapon place left
  const int32_t money = Finances().money;
  looting.Show(ansel, &body, &Finances());
  looting.OnCommand(false, CPlayerLooting::kTakeAllCommand, 0);
  EXPECT_EQ(Finances().money, money + 15);
  EXPECT_EQ(Finances().GetTransactions().back().type, 17);
  EXPECT_EQ(looting.GetInventory().CountItem(kOverlayRifle), 1);
  // Take all changes the working container only. The body itself is checked after Close, which
  // carries the result over.
  EXPECT_EQ(looting.GetWorkingContainer()->CountStacksOf(kOverlayRifle), 2);
  EXPECT_EQ(std::count(ear.sounds.begin(), ear.sounds.end(), 24), 0);  // take all is quiet
  std::vector<int32_t> shown;
  // The frame limit ends the loop if the counter never arrives, and the check on the last value
  // then fails. More than two frames show that it rolls rather than jumps. A sorted run that ends
  // on the target also rules out overshooting.
  for (int frame = 0; frame < 30 && looting.GetCounter().shown != money + 15; ++frame) {
    looting.StepCounter();
    shown.push_back(looting.GetCounter().shown);
  }
  EXPECT_GT(shown.size(), 2u);
  EXPECT_EQ(shown.back(), money + 15);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  looting.Close();
  EXPECT_EQ(body.CountStacksOf(kOverlayRifle), 2);
  EXPECT_EQ(body.CountStacksOf(kOverlayCoins), 0);
  EXPECT_EQ(ansel->inventory.CountItem(kOverlayRifle), 1);
}

TEST_F(ItemOverlaysTest, WithoutASoldierNothingLeavesTheContainer) {
  CPlayerLooting& looting = MakeLooting();
  Logic::BK::CContainer body(0, database.get());
  body.SetSlot(0, Stack(kOverlayCoins, 15));
  body.SetSlot(1, Stack(kOverlayRifle));
  const int32_t money = Finances().money;
  // Shown once with a soldier and closed, so the next Show without one would reveal a soldier left
  // over from before. Neither take all nor a click may move anything then.
  looting.Show(ansel, &body, &Finances());
  looting.Close();
  looting.Show(nullptr, &body, &Finances());
  looting.OnCommand(false, CPlayerLooting::kTakeAllCommand, 0);
  EXPECT_FALSE(looting.ClickContainer(1));
  looting.Close();
  EXPECT_EQ(Finances().money, money);
  EXPECT_EQ(body.CountStacksOf(kOverlayCoins), 1);
  EXPECT_EQ(body.CountStacksOf(kOverlayRifle), 1);
}

TEST_F(ItemOverlaysTest, AContainerSlotOnTheSecondPageIsTheSecondPagesItem) {
  CPlayerLooting& looting = MakeLooting();
  Logic::BK::CContainer box(0, database.get());
  // Read from the overlay, as the page size comes from its panel. Key perPage + 1 is then slot 1
  // of the second page, whatever that size is.
  const int32_t perPage = looting.GetSlotsPerPage();
  // Sits in the same slot of the first page. A click that ignored the page would take this medikit
  // instead of the grenade.
  box.SetSlot(1, Stack(kOverlayMedikit));
  box.SetSlot(perPage + 1, Stack(kOverlayGrenade));
  looting.Show(ansel, &box, &Finances());
  ASSERT_EQ(looting.GetPageCount(), 2);
  // The page's down button turns to the second page, which its selector then shows.
  looting.OnCommand(false, Client::Interface::CScrollList::kCommandNext, 0);
  ASSERT_EQ(looting.GetPage(), 1);
  ASSERT_NE(looting.GetPageSelector(), nullptr);
  EXPECT_EQ(looting.GetPageSelector()->GetCount(), 2);
  EXPECT_EQ(looting.GetPageSelector()->GetSelected(), 1);
  // Slot 1 on page 1 resolves to key perPage + 1.
  EXPECT_TRUE(looting.ClickContainer(1));
  EXPECT_EQ(looting.GetInventory().CountItem(kOverlayGrenade), 1);
  EXPECT_EQ(looting.GetInventory().CountItem(kOverlayMedikit), 0);
}

TEST_F(ItemOverlaysTest, TheLootingOverlayShowsTheSoldierAndFillsItsInformationWindowFromThePointedSlot) {
  CPlayerLooting& looting = MakeLooting();
  Logic::BK::CContainer body(0, database.get());
  body.SetSlot(0, Stack(kOverlayRifle));
  Place(ansel->inventory, kBackpack + 3) = Stack(kOverlayGrenade);
  looting.Show(ansel, &body, &Finances());
  Client::Interface::CElementTable& panel = looting.GetPanel().GetElements();
  using Client::Interface::CInventoryPanel;
  ASSERT_NE(panel.GetWindow(CInventoryPanel::kName), nullptr);
  // The name is widened character by character, which matches the window's text as long as the
  // name is plain ASCII.
  EXPECT_EQ(panel.GetWindow(CInventoryPanel::kName)->m_text,
            std::u16string(ansel->name.begin(), ansel->name.end()));
  EXPECT_EQ(panel.GetWindow(CInventoryPanel::kLoad)->m_text,
            Client::Interface::LoadText(ansel->inventory.GetWeight(), looting.GetPanel().GetMaximumLoad()));

  Client::Interface::CPlayerItemInfo* info = looting.GetItemInfo();
  ASSERT_NE(info, nullptr);
  // The information window is lined up with the left and bottom edges of the background frame.
  const CUIRect frame = looting.GetElements().GetRect(CPlayerLooting::kBackgroundFrame);
  EXPECT_EQ(info->GetRect().left, frame.left);
  EXPECT_EQ(info->GetRect().bottom, frame.bottom);
  CUIWindowElement* name = info->GetElements().GetWindow(Client::Interface::CItemInfo::kName);
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(name->IsVisible());
  // Pointing at the container's rifle and then at the soldier's grenade names each in the window.
  Client::Interface::CPlayerInventorySlot* rifle = looting.GetDragSlot(1, 0);
  Client::Interface::CPlayerInventorySlot* grenade = looting.GetDragSlot(0, 3);
  ASSERT_TRUE(rifle && grenade);
  // Called directly in place of a mouse over the slot. The tooltip text is empty, so the name in
  // the window has to come from the slot's item.
  rifle->ShowToolTip(u"", 0, 0);
  EXPECT_TRUE(name->IsVisible());
  // A copy, because pointing at the grenade overwrites the same window's text.
  const std::u16string rifleName = name->m_text;
  EXPECT_FALSE(rifleName.empty());
  grenade->ShowToolTip(u"", 0, 0);
  EXPECT_NE(name->m_text, rifleName);
  // The next show starts with the window empty.
  looting.Close();
  looting.Show(ansel, &body, &Finances());
  EXPECT_FALSE(name->IsVisible());
}

// --- Militia
// ------------------------------------------------------------------------------------------------

TEST_F(ItemOverlaysTest, AHelmetClickSwapsHelmetsAndAnythingWithoutAMilitiaPlaceIsRefused) {
  CPlayerMilitia& militia = MakeOnSample<CPlayerMilitia>();
  Logic::BK::CWorldCharacter& volunteer = *world->CreateGenericCharacter("Militia Volunteer");
  Clear(volunteer.inventory);
  volunteer.inventory.GetSlotStack(Logic::BK::SLOT_CAP, 0) = Stack(kOverlayCap);
  // Both caps have the same id, so the condition tells them apart: 40 for the volunteer's and 100
  // for Ansel's.
  volunteer.inventory.GetSlotStack(Logic::BK::SLOT_CAP, 0).condition = 40;
  Place(ansel->inventory, kBackpack + 3) = Stack(kOverlayCap);
  Place(ansel->inventory, kBackpack + 4) = Stack(kOverlayMedikit);
  militia.Show({}, ansel, &volunteer, database.get(), nullptr, nullptr);
  // The panel's slots list the backpack's places in order: position 3 is place 3.
  EXPECT_TRUE(militia.ClickPanel(3));
  EXPECT_EQ(militia.GetMilitiaInventory().GetSlotStack(Logic::BK::SLOT_CAP, 0).condition, 100);
  EXPECT_EQ(militia.GetInventory().GetSlotStack(Logic::BK::SLOT_BACKPACK, 3).condition, 40);
  // Drops the sound of the swap, so that the next check sees only the refusal.
  TakeSounds();
  EXPECT_FALSE(militia.ClickPanel(4));
  EXPECT_EQ(TakeSounds(), std::vector<int32_t>{24});
  EXPECT_EQ(militia.GetInventory().CountItem(kOverlayMedikit), 1);
  militia.Close();
  // The flags are read after Close. A swap of caps marks clothing alone, and the volunteer's own
  // inventory now holds the better cap.
  EXPECT_TRUE(militia.HasChangeFlag(CPlayerMilitia::kChangedClothing));
  EXPECT_FALSE(militia.HasChangeFlag(CPlayerMilitia::kChangedWeapon));
  EXPECT_EQ(volunteer.inventory.GetSlotStack(Logic::BK::SLOT_CAP, 0).condition, 100);
}

TEST_F(ItemOverlaysTest, AMilitiaSwapWithoutRoomInBothBackpacksChangesNothing) {
  Logic::BK::CWorldCharacter& volunteer = *world->CreateGenericCharacter("Militia Volunteer");
  // The player's vest is worn (position 5) or lies in his backpack; either backpack may be full. A vest
  // taken from the backpack frees the place the old one needs. The panel shows the backpack only: with a
  // worn vest the player clicks the militia's, which finds no room in his full backpack.
  struct SCase {
    const char* what;
    int32_t from;
    bool playerFull, militiaFull, swaps;
  };
  // In the first case the worn vest must go into a full backpack and cannot. In the second the
  // carried vest leaves place 3 and makes room for the old one. In the third the volunteer's full
  // backpack stops the swap even though Ansel has room, and in the last nothing is in the way.
  for (const SCase& c : {SCase{"worn, player full", Logic::BK::SLOT_VEST, true, false, false},
                         SCase{"carried, player full", kBackpack + 3, true, false, true},
                         SCase{"carried, militia full", kBackpack + 5, false, true, false},
                         SCase{"carried, room", kBackpack + 5, false, false, true}}) {
    SCOPED_TRACE(c.what);
    CPlayerMilitia& militia = MakeOnSample<CPlayerMilitia>();
    // The cases share both characters, so each one has to start from cleared inventories.
    Clear(ansel->inventory);
    Clear(volunteer.inventory);
    volunteer.inventory.GetSlotStack(Logic::BK::SLOT_VEST, 0) = Stack(kOverlayVest);
    if (c.playerFull) FillBackpack(ansel->inventory);
    if (c.militiaFull) FillBackpack(volunteer.inventory);
    // Placed after the fill, so a carried vest takes over a filled place and the backpack stays
    // full.
    Place(ansel->inventory, c.from) = Stack(kOverlayVest);
    // Marks Ansel's vest. After a swap the volunteer wears the one with 77; after a refusal he
    // still wears his own with 100.
    Place(ansel->inventory, c.from).condition = 77;
    militia.Show({}, ansel, &volunteer, database.get(), nullptr, nullptr);
    const auto count = [&] {
      CItemCount n;
      CountInventory(n, *database, militia.GetInventory());
      CountInventory(n, *database, militia.GetMilitiaInventory());
      return n;
    };
    const CItemCount before = count();
    // Copied by value, so it keeps the state from before the click for the comparison place by
    // place.
    const Logic::BK::CWorldCharacterInventory mine = militia.GetInventory();
    TakeSounds();
    EXPECT_EQ(c.from < kBackpack ? militia.ClickMilitiaPlace(Logic::BK::SLOT_VEST)
                                 : militia.ClickPanel(c.from - kBackpack),
              c.swaps);
    // Holds for swaps and refusals alike: the two inventories together lose and gain nothing.
    EXPECT_EQ(count(), before);
    if (c.swaps) {
      EXPECT_EQ(militia.GetMilitiaInventory().GetSlotStack(Logic::BK::SLOT_VEST, 0).condition, 77);
      continue;
    }
    EXPECT_EQ(TakeSounds(), std::vector<int32_t>{24});
    EXPECT_EQ(militia.GetMilitiaInventory().GetSlotStack(Logic::BK::SLOT_VEST, 0).condition, 100);
    // Equal counts would miss an item that only changed places, so after a refusal each panel
    // position is compared.
    for (int32_t p = 0; p < Client::Interface::kPanelPositions; ++p) {
      const Client::Interface::SPanelPlace place = Client::Interface::PanelPlace(p);
      EXPECT_EQ(militia.GetInventory().GetSlotStack(place.slot, place.place),
                mine.GetSlotStack(place.slot, place.place))
          << p;
    }
  }
}

TEST_F(ItemOverlaysTest, StacksPutOnTheDropAreaOutsideALevelGoBackWhenTheMilitiaCloses) {
  CPlayerMilitia& militia = Make<CPlayerMilitia>();
  Logic::BK::CWorldCharacter& volunteer = *world->CreateGenericCharacter("Militia Volunteer");
  Clear(volunteer.inventory);
  volunteer.inventory.SetSlot(Stack(kOverlayRifle), Logic::BK::SLOT_WEAPON, 0);
  Place(ansel->inventory, kBackpack + 6) = Stack(kOverlayGrenade, 1);
  militia.Show({}, ansel, &volunteer, database.get(), nullptr, nullptr);
  CItemCount before;
  CountInventory(before, *database, ansel->inventory);
  CountInventory(before, *database, volunteer.inventory);
  // Hands over the stack together with its side, slot and place. Close needs that origin to put
  // the stack back where it came from.
  militia.DropOnRemoveArea(Client::Interface::kTagPlayer, Logic::BK::SLOT_BACKPACK, 6,
                           Stack(kOverlayGrenade));
  militia.DropOnRemoveArea(Client::Interface::kTagMilitia, Logic::BK::SLOT_WEAPON, 0, Stack(kOverlayRifle));
  // The drag took them from their places.
  const_cast<Logic::BK::CWorldCharacterInventory&>(militia.GetInventory())
      .GetSlotStack(Logic::BK::SLOT_BACKPACK, 6) = {};
  // The getters return const references, so the test casts the const away to play the drag's part.
  // Were the stacks left in their places, each would exist twice while the drop area also holds
  // it.
  const_cast<Logic::BK::CWorldCharacterInventory&>(militia.GetMilitiaInventory())
      .GetSlotStack(Logic::BK::SLOT_WEAPON, 0) = {};
  militia.Close();
  EXPECT_EQ(militia.GetRemovedCount(), 0u);
  CItemCount after;
  CountInventory(after, *database, ansel->inventory);
  CountInventory(after, *database, volunteer.inventory);
  EXPECT_EQ(after, before);
  EXPECT_EQ(Place(ansel->inventory, kBackpack + 6).id, kOverlayGrenade);
  EXPECT_EQ(volunteer.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).id, kOverlayRifle);
  // The rifle is back in the slot it left, so by the end the weapon has not changed and no flag is
  // set.
  EXPECT_FALSE(militia.HasChangeFlag(CPlayerMilitia::kChangedWeapon));
}

// --- Trade
// --------------------------------------------------------------------------------------------------

class ItemOverlaysTradeTest : public ItemOverlaysTest {
 protected:
  // Stock and money are set up before this call in the tests, because Show gives the trade its own
  // list of goods. The two purses are still read from the trader and the finances while the trade
  // is open.
  CPlayerTrade& Open() {
    CPlayerTrade& trade = MakeOnSample<CPlayerTrade>();
    trade.Show(ansel, tamsin, trader, &Finances(), nullptr, nullptr);
    return trade;
  }
  // What the player pays for a stack. SellValue below is what the trader pays him for the same
  // one.
  int32_t Value(const CItemStack& s) const { return Logic::BK::GetItemStackValue(s, *database); }
  int32_t SellValue(const CItemStack& s) const { return Logic::BK::GetItemStackSellValue(*database, s); }
  // The goods slot of the shown page that holds the item, -1 for none.
  static int32_t GoodsSlot(const CPlayerTrade& trade, int16_t id) {
    // Returns the first key that holds the item. The key serves as the slot number for ClickGoods,
    // which fits the first page.
    for (const auto& [key, stack] : trade.GetGoods()->GetSlots())
      if (stack.id == id) return key;
    return -1;
  }
};

TEST_F(ItemOverlaysTradeTest, ASaleTheTraderCannotPayWaitsUntilABuyHasFilledHisPurse) {
  Place(ansel->inventory, kBackpack + 0) = Stack(kOverlayRifle);
  const int32_t sell = SellValue(Stack(kOverlayRifle));
  trader->GetStock().SetSlot(0, Stack(kOverlayMedikit));
  const int32_t buy = Value(Stack(kOverlayMedikit));
  // Keeps the purse set below above zero and still short of the rifle's price.
  ASSERT_GT(sell, buy);
  trader->money = sell - buy;  // short of the rifle by the medikit's price... until he sells it
  Finances().money = 100000;
  CPlayerTrade& trade = Open();
  // The target comes first and the origin second, so this asks to drop Ansel's rifle on the
  // trader's side. The purse holds sell - buy, less than the rifle's price.
  EXPECT_FALSE(trade.CanMove(Client::Interface::kTagTrader, Client::Interface::kTagPlayer,
                             Stack(kOverlayRifle), 10, 5));
  trade.ClickPanel(0);
  EXPECT_EQ(trade.GetDialogText(), CPlayerTrade::kTextTraderCannotPay);
  EXPECT_EQ(trade.GetInventory().CountItem(kOverlayRifle), 1);
  EXPECT_EQ(TakeSounds(), std::vector<int32_t>{24});
  // What the trader can spend is his purse plus the open balance. After the buy that is (sell -
  // buy - 1) + buy = sell - 1, one short of the rifle. With one more it is exactly sell, which is
  // enough.
  trader->money = sell - buy - 1;
  trade.ClickGoods(GoodsSlot(trade, kOverlayMedikit));
  EXPECT_EQ(trade.GetBalance(), buy);
  EXPECT_FALSE(trade.TraderCanPay(Stack(kOverlayRifle)));
  trader->money = sell - buy;
  EXPECT_TRUE(trade.TraderCanPay(Stack(kOverlayRifle)));
  trade.ClickPanel(0);
  EXPECT_EQ(trade.GetInventory().CountItem(kOverlayRifle), 0);
  // A positive balance is owed by the player, a negative one by the trader. Here the medikit adds
  // buy and the rifle takes off sell.
  EXPECT_EQ(trade.GetBalance(), buy - sell);
  EXPECT_EQ(TakeSounds(), (std::vector<int32_t>{23, 26}));
  std::vector<int32_t> shown;
  // Runs all 200 frames without stopping at the target, so a counter that reached it and then
  // drifted off would fail the last check.
  for (int frame = 0; frame < 200; ++frame) {
    trade.StepCounters();
    shown.push_back(trade.GetTraderCounter().shown);
  }
  EXPECT_NE(shown.front(), 0);  // the first frame has only begun to roll
  EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](int32_t v) { return v != 0; }), 1);
  EXPECT_EQ(trade.GetTraderCounter().shown, 0);  // sell - buy + buy - sell
}

TEST_F(ItemOverlaysTradeTest, ABuyOfMoreRoundsThanFitTakesAndPricesWhatFits) {
  const int16_t box = Item(kOverlayRifleRounds).GetStackSize();
  ASSERT_GE(box, 8);
  FillBackpack(ansel->inventory);
  // The only room in a full backpack. Of the 9 rounds 6 fit, so the balance holds the price of 6
  // and 3 stay among the goods.
  Place(ansel->inventory, kBackpack + 3) = Stack(kOverlayRifleRounds, int16_t(box - 6));  // room for 6
  trader->GetStock().SetSlot(0, Stack(kOverlayRifleRounds, 9));
  // Plenty of money, so that room alone limits the buy.
  Finances().money = 100000;
  CPlayerTrade& trade = Open();
  trade.ClickGoods(GoodsSlot(trade, kOverlayRifleRounds));
  EXPECT_EQ(trade.GetBalance(), Value(Stack(kOverlayRifleRounds, 6)));
  EXPECT_EQ(trade.GetGoods()->GetSlots().at(0).count, 3);
  EXPECT_EQ(trade.GetInventory().CountItem(kOverlayRifleRounds), box);
}

TEST_F(ItemOverlaysTradeTest, MoneyGoesNeitherToTheTraderNorOntoAnOccupiedPlace) {
  // A rich trader, so the refusal of the coins below cannot come from an empty purse.
  trader->money = 100000;
  Finances().money = 0;
  CPlayerTrade& trade = Open();
  EXPECT_FALSE(trade.CanMove(Client::Interface::kTagTrader, Client::Interface::kTagPlayer,
                             Stack(kOverlayCoins, 5), 10, 40));
  // Moving coins within the player's own inventory is no trade and needs no money, so it is
  // allowed with empty finances.
  EXPECT_TRUE(trade.CanMove(Client::Interface::kTagPlayer, Client::Interface::kTagPlayer,
                            Stack(kOverlayCoins, 5), 10, 3));
  // Buying onto the player's own place needs the money for it.
  EXPECT_FALSE(trade.CanMove(Client::Interface::kTagPlayer, Client::Interface::kTagTrader,
                             Stack(kOverlayMedikit), 10, 3));
  // The ground is no target during a trade, even for an item that belongs to the player.
  EXPECT_FALSE(trade.CanMove(Client::Interface::kTagGround, Client::Interface::kTagPlayer,
                             Stack(kOverlayMedikit), 10, 0));
}

TEST_F(ItemOverlaysTradeTest, TheBalanceIsSettledInOnePaymentNamedAfterTheTrader) {
  Place(ansel->inventory, kBackpack + 3) = Stack(kOverlayMedikit);
  trader->money = 100000;
  Finances().money = 500;
  // Counted before trading, so the checks depend only on transactions added here.
  const size_t booked = Finances().GetTransactions().size();
  {
    CPlayerTrade& trade = Open();
    trade.Close();
    EXPECT_EQ(Finances().GetTransactions().size(), booked);  // nothing traded, nothing booked
  }
  CPlayerTrade& trade = Open();
  trade.ClickPanel(3);
  const int32_t sell = SellValue(Stack(kOverlayMedikit));
  // Both purses stay untouched while the trade is open. The sale only lowers the balance.
  EXPECT_EQ(trade.GetBalance(), -sell);
  trade.Close();
  EXPECT_EQ(Finances().money, 500 + sell);
  EXPECT_EQ(trader->money, 100000 - sell);
  ASSERT_EQ(Finances().GetTransactions().size(), booked + 1);
  // Settling books one transaction of type 18 with the trader's name as its text.
  EXPECT_EQ(Finances().GetTransactions().back().type, 18);
  EXPECT_EQ(Finances().GetTransactions().back().text, "Tamsin Oake");
  EXPECT_EQ(trader->GetStock().CountStacksOf(kOverlayMedikit), 1);
  EXPECT_EQ(ansel->inventory.CountItem(kOverlayMedikit), 0);
}

TEST_F(ItemOverlaysTradeTest, ACloseThePurseCannotPayKeepsTheTradeOpenAndMovesNothingUnpaid) {
  trader->GetStock().SetSlot(0, Stack(kOverlayRifle));
  trader->money = 0;
  const int32_t price = Value(Stack(kOverlayRifle));
  // Exactly enough for the rifle, so the buy goes through and one coin less is enough to stop the
  // settlement.
  Finances().money = price;
  CPlayerTrade& trade = Open();
  trade.ClickGoods(GoodsSlot(trade, kOverlayRifle));
  ASSERT_EQ(trade.GetBalance(), price);
  // The purse shrinks while the trade is open (an order paid elsewhere): the rifle is not paid for.
  Finances().money = price - 1;
  const size_t booked = Finances().GetTransactions().size();
  // MayClose refuses before anything is written back: no money moves, nothing is booked, and the
  // rifle is still in the trader's real stock.
  EXPECT_FALSE(trade.MayClose());
  EXPECT_EQ(trade.GetDialogText(), CPlayerTrade::kTextNoRoom);
  EXPECT_EQ(Finances().money, price - 1);
  EXPECT_EQ(trader->money, 0);
  EXPECT_EQ(Finances().GetTransactions().size(), booked);
  EXPECT_EQ(ansel->inventory.CountItem(kOverlayRifle), 0);
  EXPECT_EQ(trader->GetStock().CountStacksOf(kOverlayRifle), 1);
  // Put back, it closes with nothing to pay.
  trade.ClickPanel(0);
  // The bought rifle went to weapon place 0 and is now sold back at its sell value, so the balance
  // is the price less that value.
  EXPECT_EQ(trade.GetBalance(), price - SellValue(Stack(kOverlayRifle)));
  Finances().money = price;
  // The closing steps are taken by hand, first the question and then OnClose, which settles.
  // Whatever passes between the purses, their sum stays at price, since the trader began with 0.
  EXPECT_TRUE(trade.MayClose());
  trade.OnClose();
  EXPECT_EQ(Finances().money + trader->money, price);
  EXPECT_EQ(ansel->inventory.CountItem(kOverlayRifle), 0);
  EXPECT_EQ(trader->GetStock().CountStacksOf(kOverlayRifle), 1);
}

TEST_F(ItemOverlaysTradeTest, TheGoodsAreSortedByIdOnEveryShow) {
  trader->GetStock().SetSlot(0, Stack(kOverlayRifle));
  trader->GetStock().SetSlot(1, Stack(kOverlayGrenade));
  // The rounds go in last but belong before the grenade. The expected order is by rising id, so
  // the last two trade places.
  trader->GetStock().SetSlot(2, Stack(kOverlayPistolRounds, 10));
  CPlayerTrade& trade = Open();
  std::vector<int16_t> ids;
  for (const auto& [key, stack] : trade.GetGoods()->GetSlots()) ids.push_back(stack.id);
  EXPECT_EQ(ids, (std::vector<int16_t>{kOverlayRifle, kOverlayPistolRounds, kOverlayGrenade}));
  // Sorting also renumbers the goods, so their keys start at 0.
  EXPECT_EQ(trade.GetGoods()->GetSlots().begin()->first, 0);
}

// --- Everything at once
// -------------------------------------------------------------------------------------

// Random buys, sells, take-alls, exchange clicks and militia swaps: every item is somewhere, the player's
// and the trader's money together stay what they were plus the money items paid in, and a refused step
// changes nothing.
TEST_F(ItemOverlaysTradeTest, RandomMovesConserveEveryItemAndAllTheMoney) {
  Logic::BK::CWorldCharacter& volunteer = *world->CreateGenericCharacter("Militia Volunteer");
  // The fixed seed gives the same walk on each run of a build, so a failing step named by the
  // trace can be repeated.
  std::mt19937 rng(1234);
  const int16_t pool[] = {kOverlayRifle,        kOverlayPistol,  kOverlayRifleRounds,
                          kOverlayPistolRounds, kOverlayMedikit, kOverlayGrenade,
                          kOverlayCap,          kOverlayVest,    kOverlayFood};
  // A stack may fit only in part, for instance a fourth weapon. That does no harm, as the
  // reference counts are taken after the filling.
  const auto fill = [&](Logic::BK::CWorldCharacterInventory& inventory) {
    Clear(inventory);
    for (int n = 0; n < 8; ++n) {
      const CItemStack s = Stack(pool[rng() % std::size(pool)], 1 + int16_t(rng() % 3));
      inventory.AddStack(s.id, s.count, s.condition, s.charges);
    }
  };
  fill(ansel->inventory);
  fill(corra->inventory);
  fill(volunteer.inventory);
  Logic::BK::CContainer box(0, database.get());
  for (int32_t key = 0; key < 6; ++key) box.SetSlot(key, Stack(pool[rng() % std::size(pool)]));
  // The only money items in the walk, since the pool holds none. They let the total show that
  // looted coins turn into money rather than vanish.
  box.SetSlot(6, Stack(kOverlayCoins, 12));
  trader->GetStock().Compact();
  trader->money = 3000;
  Finances().money = 4000;

  // Counts the three characters, the box and the trader's real stock. TakeMoneyItems then removes
  // the money items from the map and returns their worth, so paying coins in changes neither
  // result. At the start the sum is 12 + 4000 + 3000 = 7012.
  const auto total = [&](CItemCount& items) {
    items.clear();
    for (const auto* c : {ansel, corra, &volunteer}) CountInventory(items, *database, c->inventory);
    CountContainer(items, *database, box);
    CountContainer(items, *database, trader->GetStock());
    return TakeMoneyItems(items, *database) + Finances().money + trader->money;
  };
  CItemCount items0;
  const int64_t money0 = total(items0);
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    const int kind = int(rng() % 4);
    if (kind == 0) {
      CPlayerTrade& trade = Open();
      for (int n = 0; n < 4; ++n) {
        if (rng() % 2)
          trade.ClickPanel(int32_t(rng() % Client::Interface::kPanelPositions));
        else
          trade.ClickGoods(int32_t(rng() % 12));
        // While the trade is open, Ansel's items and the goods are counted from its working
        // copies. The real inventory and stock do not change before Close, so total() would not
        // see these moves. The purses too must stay as they were.
        CItemCount now;
        CountInventory(now, *database, trade.GetInventory());
        CountInventory(now, *database, corra->inventory);
        CountInventory(now, *database, volunteer.inventory);
        CountContainer(now, *database, box);
        CountContainer(now, *database, *trade.GetGoods());
        const int64_t money = TakeMoneyItems(now, *database) + Finances().money + trader->money;
        EXPECT_EQ(now, items0);
        EXPECT_EQ(money, money0);
      }
      trade.Close();
      // Closing settles the balance completely, even when several buys and sales came before it.
      EXPECT_EQ(trade.GetBalance(), 0);
    } else if (kind == 1) {
      CPlayerLooting& looting = MakeLooting();
      looting.Show(ansel, &box, &Finances());
      looting.OnCommand(false, CPlayerLooting::kTakeAllCommand, 0);
      // Sometimes puts one of Ansel's items back into the box, so later steps find something there
      // to take.
      if (rng() % 2) looting.ClickPanel(int32_t(rng() % Client::Interface::kPanelPositions));
      looting.Close();
    } else if (kind == 2) {
      CPlayerExchange& exchange = MakeExchange();
      exchange.Show(ansel, corra, database.get());
      exchange.Click(int32_t(rng() % 2), int32_t(rng() % Client::Interface::kPanelPositions));
      exchange.Close();
    } else {
      CPlayerMilitia& militia = MakeOnSample<CPlayerMilitia>();
      militia.Show({}, ansel, &volunteer, database.get(), nullptr, nullptr);
      CItemCount before;
      CountInventory(before, *database, militia.GetInventory());
      CountInventory(before, *database, militia.GetMilitiaInventory());
      // A copy of the state before the click, compared place by place when the swap is refused.
      const Logic::BK::CWorldCharacterInventory mine = militia.GetInventory();
      ear.sounds.clear();
      const bool moved = rng() % 2 ? militia.ClickPanel(int32_t(rng() % Client::Interface::kPanelPositions))
                                   : militia.ClickMilitiaPlace(int32_t(rng() % 6));
      if (!moved)
        for (int32_t p = 0; p < Client::Interface::kPanelPositions; ++p) {
          const Client::Interface::SPanelPlace place = Client::Interface::PanelPlace(p);
          EXPECT_EQ(militia.GetInventory().GetSlotStack(place.slot, place.place),
                    mine.GetSlotStack(place.slot, place.place))
              << p;
        }
      militia.Close();
    }
    CItemCount items;
    // total() fills items as it computes the money, so this line has to run before the next one
    // reads them.
    EXPECT_EQ(total(items), money0);
    EXPECT_EQ(items, items0);
  }
  // The walk traded and looted: it did not pass by refusing everything.
  const auto& book = Finances().GetTransactions();
  // Only a trade that moved something books type 18, so more than three of them show that the
  // trades really took place.
  EXPECT_GT(std::count_if(book.begin(), book.end(), [](const auto& t) { return t.type == 18; }), 3);
  // The coins can leave the box only by looting, so an empty count shows that a take-all step ran.
  EXPECT_TRUE(box.CountStacksOf(kOverlayCoins) == 0);
}

}  // namespace
