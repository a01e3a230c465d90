// Feeds any bytes to the savegame readers of the finances ('wfnc' with its orders and transactions), a
// trader ('wrtd' with its stock) and the quest manager ('qsmg'), then runs the rules on what was loaded.
#include <memory>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/tests/CRecordingNetwork.h"

using namespace Logic::BK;

namespace {

// The same bytes are offered to the finances, trader and quest readers in turn, each with a stream
// of its own, and the rules run only behind a reader that accepted them. The surroundings are one
// small economy: priced items, three quests and a trader's definition in a database, with a CWorld
// built on it. Finances and trader are separate objects made for the run, while quests are read
// over the world's own manager. EconomyBytes turns each of them back into a record, after the
// rules in the target and as the output of the seeds.
struct SFuzzEconomy {
  SFuzzEconomy() : database("configs\\") {
    SWeaponData rifle;
    rifle.quality = 100;
    Add(std::make_unique<CItemDescription>(int16_t(10), 0, rifle), 1000);
    Add(std::make_unique<CItemDescription>(int16_t(20), SAmmunitionData{}), 100);
    Add(std::make_unique<CItemDescription>(int16_t(40), 0, SItemData{}), 400);
    // The quests differ in how they begin: the first is unlocked by default and unlocks the second
    // as a reward, the second has a time limit, and the third is active from the start.
    database.LoadQuests(
        "Quest(1, \"Wenna\") { UnlockedByDefault ConditionItems 40 2 RewardMoney 500 RewardUnlockQuest 2 }\n"
        "Quest(2, \"Odo\") { ConditionKillType \"Rat\" 3 TimeLimit 2 RewardEmail 7 RewardAchievement 3 }\n"
        "Quest(3, \"Odo\") { ActiveByDefault ConditionConquerLocation 4 RewardItem 10 2 RewardJoin }\n");
    database.LoadCharacters("Character(\"Trader\", 5)\n{\n  TraderMoney 700\n  AddTradeItem 10 2 0 1 3\n}\n");
    // The world comes last because it is built on the database, which must hold the items, quests
    // and characters by then.
    world = std::make_unique<CWorld>(0, options, database, nullptr, random, network, nullptr);
  }
  void Add(std::unique_ptr<CItemDescription> d, int32_t price) {
    d->SetPrice(price);
    d->SetDeliverable(true);
    database.RegisterItem(d->GetId(), d.get());
    owned.push_back(std::move(d));
  }
  std::unique_ptr<CWorldFinances> MakeFinances() {
    // These finances use the world's mail, so they can be made only once the world exists, and
    // they must not outlive the economy.
    return std::make_unique<CWorldFinances>(&database, &world->GetMail(), options.GetMoney(), &random,
                                            &network);
  }

  CConfigDatabase database;
  std::vector<std::unique_ptr<CItemDescription>> owned;
  CGameOptions options;
  CBaseRandom random{9};
  LogicTest::CRecordingNetwork network;
  // Declared last and therefore destroyed first, while the database, options, random source and
  // network it was given still exist.
  std::unique_ptr<CWorld> world;
};

std::string EconomyBytes(CFileObject& object) {
  CBaseMemoryStreamOut out;
  WriteObject(out, object);
  // The string is a copy, since the stream and its buffer end with this function.
  return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SFuzzEconomy economy;
  {
    auto finances = economy.MakeFinances();
    CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
    if (ReadObject(in, *finances)) {
      // The step is relative to the loaded time. Counted in seconds, 200000 is a little over two
      // days of 86400, so orders in the record get time to fall due.
      finances->Update(finances->GetLastTime() + 200000, &economy.world->GetEventLog());
      finances->Book(-50, 0, "fuzz");
      CContainer harbour(1, &economy.database);
      // Collected after the update, so that goods which arrived during the jump can be among them.
      finances->TakeDeliveredGoods(harbour);
      (void)EconomyBytes(*finances);
    }
  }
  {
    CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
    bool loaded = false;
    // The constructor does the reading and reports through the flag, so the trader may be used
    // only after loaded has been tested.
    CWorldTrader trader(&economy.database, economy.random, in, &loaded);
    if (loaded) {
      // The lookup is not checked because the economy's constructor loads a character of exactly
      // this name; the two must be changed together.
      const std::vector<STradeItem>& items = economy.database.FindCharacterDefinition("Trader")->tradeItems;
      // 3600 * 48 is 172800 s, so two days of hourly restocking are asked for in one call.
      trader.RestockHourly(items, 3600 * 48);
      trader.RestockDaily(items);
      (void)EconomyBytes(trader);
    }
  }
  {
    // This record changes the world itself, so the block stands after the finances, which use the
    // world's mail and event log.
    CWorldQuestManager& quests = economy.world->GetQuests();
    CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
    if (ReadObject(in, quests)) {
      // Five days, 432000 s, are added before the update, so that time limits can run out in it.
      economy.world->seconds += 5 * 86400;
      quests.Update(*economy.world, nullptr, nullptr, economy.network);
      (void)quests.FindQuestForName("Odo");
      (void)quests.IsKillTarget("rat");
      (void)EconomyBytes(quests);
    }
  }
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  SFuzzEconomy economy;
  auto finances = economy.MakeFinances();
  finances->Update(100000, nullptr);
  finances->Book(30, 17, "loot");
  // The cart is filled and marked as express before PlaceOrder, which turns its present content
  // into an order.
  finances->GetCart(0)->AddItem(*economy.database.FindItemDescription(10));
  finances->GetCart(0)->SetExpress(true);
  finances->PlaceOrder(0);
  // Delivered goods are entered by hand, because no further update follows that could bring the
  // order in.
  finances->deliveredItems = {{20, 10, 0, 0}};
  seeds.push_back(EconomyBytes(*finances));

  CWorldTrader* trader = economy.world->FindTrader("Trader");
  // Without a trader, the comma expression first creates the character, drops that result and then
  // looks the trader up again. If there is still none, this seed is left out.
  if (!trader) trader = (economy.world->CreateCharacter("Trader", -1), economy.world->FindTrader("Trader"));
  if (trader) seeds.push_back(EconomyBytes(*trader));

  CWorldQuestManager& quests = economy.world->GetQuests();
  // Completing quest 1 comes first, as its reward unlocks quest 2.
  quests.CompleteQuest(1, nullptr);
  // The first condition of quest 2 asks for three kills, so a count of 2 saves it one short of
  // done. The index relies on that quest having a condition.
  quests.FindQuest(2)->progress[0].count = 2;
  seeds.push_back(EconomyBytes(quests));
}
