// A headless game on the sample content set: the equipment texts give the rules their items, the shops
// offer and deliver, the quests pay and unlock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "code_shared/base/CBaseRandom.h"
#include "game/game/CEquipmentBase.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/ConfigFiles.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CSectorInventory.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldMapSetting.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"

using namespace Logic::BK;

namespace {

// Plays a real CWorld without a display: the equipment set registers its items in the database,
// the "main_" texts add quests, sectors, locations and characters, and the world is built last on
// top of both. The tests read the database directly or drive the world through its finances,
// quests and traders. RunFor moves the game clock between steps. The world is handed the options,
// random source and network of the fixture, so these are declared ahead of it.
class SampleGameTest : public ::testing::Test {
 protected:
  SampleGameTest() {
    // Without EF_SOURCE_DIR the sample content is looked for below the current directory.
    const char* root = std::getenv("EF_SOURCE_DIR");
    base = std::string(root ? root : ".") + "/sample/";
    database = std::make_unique<CConfigDatabase>(base + "configs\\");
    // The equipment set receives the database pointer and registers its items there, so the
    // database has to exist first.
    equipment = std::make_unique<Game::BK::CEquipmentSet>(base, database.get());
    const std::string folder = database->GetFolder() + "main_";
    database->LoadQuests(ReadConfigText(folder + "quests.txt"));
    database->LoadSectors(ReadConfigText(folder + "sectors.txt"));
    database->LoadLocations(ReadConfigText(folder + "locations.txt"));
    database->LoadCharacters(ReadConfigText(folder + "characters.txt"));
    world = std::make_unique<CWorld>(0, options, *database, nullptr, random, network, nullptr);
  }
  // Left to itself, C++ would destroy the members in reverse order of declaration and free the
  // equipment before the database. The explicit resets turn that round, with the world going first
  // because it uses the database.
  ~SampleGameTest() override {
    world.reset();
    database.reset();  // before the records it points at
  }

  // Whole hours at the highest compression, the rest second by second.
  void RunFor(uint32_t seconds) {
    // The end is fixed up front, so both loops work towards the same second. A full day of 86400
    // takes 22 large steps (84480 seconds) and then 1920 single ones.
    const uint32_t end = world->seconds + seconds;
    // At compression 64 one Advance(1.0f) counts for 64 * 60 = 3840 world seconds. The loop stops
    // as soon as less than that is left, so it cannot run past the end.
    world->compression = 64;
    while (end - world->seconds >= 3840) world->Advance(1.0f);
    world->compression = 1;
    // Drops any part of a second left by the large steps, so that the steps of 1/60 start on a
    // whole second.
    world->fraction = 0.0f;
    while (world->seconds < end) world->Advance(1.0f / 60.0f);
  }

  std::string base;
  std::unique_ptr<CConfigDatabase> database;
  std::unique_ptr<Game::BK::CEquipmentSet> equipment;
  CGameOptions options;
  // A fixed start value keeps the runs repeatable.
  CBaseRandom random{21};
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<CWorld> world;
};

}  // namespace

TEST_F(SampleGameTest, TheEquipmentIsRegisteredInItsLoadingOrder) {
  const int16_t ids[] = {201, 202, 203, 250, 301, 302, 303, 401, 402};
  // Weapons, attachments and other items all share one id space in the database; the weapon and
  // attachment lists of the equipment set are asked separately below.
  for (int16_t id : ids) EXPECT_NE(database->FindItemDescription(id), nullptr) << id;
  EXPECT_NE(equipment->weapons.FindWeapon(202), nullptr);
  EXPECT_NE(equipment->weapons.FindAttachment(250), nullptr);
  const Logic::BK::CItemDescription& rifle = *database->FindItemDescription(202);
  EXPECT_EQ(rifle.GetWeapon().rpm, 650);
  EXPECT_FLOAT_EQ(rifle.GetWeapon().stanceFactors[0], 0.9f);
  EXPECT_EQ(rifle.GetWeight(), 3500);
  EXPECT_TRUE(rifle.IsDeliverable());
  EXPECT_EQ(database->FindItemDescription(302)->GetValue(), 100);
  // Only the presence of these kinds is checked, so more sample items can be added without
  // touching the test.
  EXPECT_GT(database->GetItemCount(ITEM_KIND_CLOTHING), 0);
  EXPECT_GT(database->GetItemCount(ITEM_KIND_CONSUMABLE), 0);
  EXPECT_GT(database->GetItemCount(ITEM_KIND_COLLECTIBLE), 0);
}

TEST_F(SampleGameTest, TheKitsCarryTheirGradesAndPoints) {
  struct SKit {
    int16_t id;
    int32_t type, subType, efficiency;
  };
  // Each row is id, kind, sub type and efficiency. Kits 401, 411 and 412 share kind 0 and climb
  // from 20 to 50 points with their sub type, while 610 to 612 differ in sub type alone.
  for (const SKit& k : {SKit{401, 0, 1, 20}, SKit{411, 0, 2, 35}, SKit{412, 0, 3, 50}, SKit{402, 6, 0, 60},
                        SKit{413, 3, 0, 0}, SKit{610, 5, 1, 0}, SKit{611, 5, 2, 0}, SKit{612, 5, 3, 0}}) {
    const Logic::BK::CItemDescription* d = database->FindItemDescription(k.id);
    ASSERT_NE(d, nullptr) << k.id;
    EXPECT_EQ(d->GetItem().itemKind, k.type) << k.id;
    EXPECT_EQ(d->GetItem().subType, k.subType) << k.id;
    EXPECT_EQ(d->GetItem().efficiency, k.efficiency) << k.id;
  }
  // The lowest id of a kind and sub type answers: the tutorial's lock pick comes before the shop's.
  EXPECT_EQ(database->FindItemBySubType(5, 2)->GetId(), 181);
  EXPECT_EQ(database->FindItemBySubType(4, 1)->GetId(), 406);
}

TEST_F(SampleGameTest, TheShopsOfferTheDeliverablesAndAnExpressOrderArrivesInTheHarbourADayLater) {
  const std::vector<int16_t>& offered = world->GetFinances().GetAssortment();
  for (int16_t id : {301, 302, 401}) {
    EXPECT_NE(std::find(offered.begin(), offered.end(), id), offered.end()) << id;
  }
  // These three are registered items as well, so being known to the database is not enough to be
  // on offer.
  for (int16_t id : {303, 402, 203}) {
    EXPECT_EQ(std::find(offered.begin(), offered.end(), id), offered.end()) << id;
  }
  CWorldCharacter& ansel = *world->FindCharacter("Ansel Brook");
  int32_t squad = 0;
  ASSERT_TRUE(world->HireCharacter(ansel, squad));

  CWorldFinances& finances = world->GetFinances();
  CShopOrder& cart = *finances.GetCart(0);
  ASSERT_EQ(cart.AddItem(*database->FindItemDescription(302)), 1);
  ASSERT_EQ(cart.AddItem(*database->FindItemDescription(401)), 1);
  cart.SetExpress(true);
  const int32_t money = finances.money;
  // Read after SetExpress, so the shipping part is that of an express order, and before
  // PlaceOrder, so the expected sum does not depend on what ordering does to the cart.
  const int32_t total = cart.GetPrice() + cart.GetShipping();
  ASSERT_TRUE(finances.PlaceOrder(0));
  EXPECT_EQ(finances.money, money - total);
  // Stops one second short of a full day to pin down the exact moment of arrival: nothing at 86399
  // seconds, both items at 86400.
  RunFor(86400 - 1);
  EXPECT_TRUE(finances.deliveredItems.empty());
  RunFor(1);
  ASSERT_EQ(finances.deliveredItems.size(), 2u);
  EXPECT_EQ(finances.deliveredItems[0], (CItemStack{302, 10, 0, 0}));

  // The position has to be set before the view is initialised, since Init is what moves the
  // delivered goods into the sector where the character stands.
  world->GetTroops().FindPlayerObject("Ansel Brook")->position = {1440.0f, 1800.0f};  // in the harbour
  CSectorInventory view(database.get());
  view.kindMask = 0x7F;
  view.Init(ansel, world.get(), nullptr);
  ASSERT_NE(view.GetSetting(), nullptr);
  // The goods were handed over, not copied: the waiting list is empty and the same stacks now lie
  // in the delivery container, in the order they were added to the cart.
  EXPECT_TRUE(finances.deliveredItems.empty());
  EXPECT_EQ(view.GetSetting()->containers.at(CSectorInventory::kDeliveryContainerId).items,
            (std::vector<CItemStack>{{302, 10, 0, 0}, {401, 1, 0, 5}}));
  EXPECT_GE(view.FindSlotOfStack({302, 10, 0, 0}), 0);
}

TEST_F(SampleGameTest, QuestOnePaysOnceGreystonePitIsTakenAndTamsinWaitsForQuestTwo) {
  CWorldQuestManager& quests = world->GetQuests();
  // The trader is created first because the lookup on the next line is dereferenced without a
  // check.
  ASSERT_NE(world->CreateCharacter("Tamsin Oake", -1), nullptr);
  CWorldTrader& tamsin = *world->FindTrader("Tamsin Oake");
  EXPECT_EQ(tamsin.locked, 1);
  CWorldCharacter& ansel = *world->FindCharacter("Ansel Brook");
  int32_t squad = 0;
  world->HireCharacter(ansel, squad);

  SQuestState& one = *quests.FindQuest(1);
  EXPECT_EQ(one.state, QUEST_AVAILABLE);
  EXPECT_EQ(quests.FindQuestForName("Wenna Harrow"), &one);
  one.state = QUEST_ACTIVE;  // accepted in conversation
  // Setting the state by hand bypasses the conversation, so the quest is reported as changed
  // before the update evaluates it.
  quests.MarkChanged(one);
  quests.Update(*world, nullptr, nullptr, network);
  EXPECT_FALSE(one.met);
  // Giving location 2 to side 0 fulfils the quest, but the met flag is only looked at after the
  // next Update.
  world->GetWorldMap().GetLocations().FindLocationById(2)->SetOwner(0, *world);
  quests.Update(*world, nullptr, nullptr, network);
  ASSERT_TRUE(one.met);
  // Met is not yet completed: the quest still has to be handed in, and its giver still answers
  // with it.
  EXPECT_TRUE(world->AreMainQuestsCompleted() == false);
  EXPECT_EQ(quests.FindQuestForName("Wenna Harrow"), &one);
  // Taken after the capture, so the difference below is the quest's pay alone.
  const int32_t money = world->GetFinances().money;
  quests.CompleteQuest(1, &ansel);
  quests.Update(*world, nullptr, nullptr, network);
  EXPECT_EQ(world->GetFinances().money, money + 5000);
  const STransaction& paid = world->GetFinances().GetTransactions().back();
  EXPECT_EQ(paid.type, 16);
  EXPECT_EQ(paid.text, "Wenna Harrow");
  EXPECT_EQ(quests.FindQuest(2)->state, QUEST_AVAILABLE);
  // Already true while quest 2 is merely available, so quest 2 does not count towards the main
  // quests.
  EXPECT_TRUE(world->AreMainQuestsCompleted());

  // Midnights pass: the trader stays locked and unpaid until quest 2 is handed in.
  tamsin.money = 0;
  // One whole day crosses a midnight whatever the starting hour, and with the money set to zero
  // any payment to the trader would show.
  RunFor(86400);
  EXPECT_EQ(tamsin.locked, 1);
  EXPECT_EQ(tamsin.money, 0);
  // Quest 2 is put straight into the active state, as accepting it would; handing it in and one
  // Update then unlock the trader.
  quests.FindQuest(2)->state = QUEST_ACTIVE;
  quests.CompleteQuest(2, &ansel);
  quests.Update(*world, nullptr, nullptr, network);
  EXPECT_EQ(tamsin.locked, 0);
}
