// Item access over the sample's rules: moves, merges and swaps between inventories, containers and the
// ground; money paid in; the places each source accepts; and moves that fail leaving both places alone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/client/interface/inventory/CPlayerItemAccessCallbacks.h"
#include "game/client/interface/inventory/CPlayerItemAccessContainer.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/CPlayerItemAccessSector.h"
#include "game/client/tests/ItemAccessSample.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CSectorInventory.h"
#include "game/logic/strategic/CTransactions.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

using namespace Client::Interface;
using namespace ItemAccessTesting;
using Logic::BK::CItemStack;

namespace {

// Stands in for the listener of an access. It answers CanMove with one fixed value whatever is
// asked, and keeps the reported moves in order so that a test can compare them whole.
class CMoveRecorder : public CPlayerItemAccessCallbacks {
 public:
  struct SMove {
    uint32_t from, to;
    CItemStack stack;
    // The defaulted comparison covers both tags and the stack, so one EXPECT_EQ checks a complete
    // report.
    bool operator==(const SMove&) const = default;
  };
  bool CanMove(uint32_t, uint32_t, const CItemStack&, int32_t, int32_t) override { return allow; }
  void OnItemMoved(uint32_t from, uint32_t to, const CItemStack& stack) override {
    moves.push_back({from, to, stack});
  }
  bool allow = true;
  std::vector<SMove> moves;
};

// Four accesses over four kinds of storage: the mercenary's inventory, a second inventory, a
// container and the sector's ground. They share one desktop, whose recorded sounds tell what a
// move did, and both inventories pay into the same finances.
class ItemAccessTest : public ItemAccessSampleTest {
 protected:
  void SetUp() override {
    ItemAccessSampleTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone. Without this check the
    // lines below would go on with a mercenary or world that may not be there.
    if (HasFatalFailure()) return;
    second = std::make_unique<Logic::BK::CWorldCharacterInventory>(database);
    container = std::make_unique<Logic::BK::CContainer>(1, database);
    ground = std::make_unique<Logic::BK::CSectorInventory>(database);
    ground->kindMask = 0x7F;
    ground->Init(*merc, world, nullptr);
    inventory = std::make_unique<CPlayerItemAccessInventory>(&desktop, kTagPlayer, &merc->inventory, database,
                                                             &Finances());
    other = std::make_unique<CPlayerItemAccessInventory>(&desktop, kTagOther, second.get(), database,
                                                         &Finances());
    box = std::make_unique<CPlayerItemAccessContainer>(&desktop, kTagContainer, container.get());
    sector = std::make_unique<CPlayerItemAccessSector>(&desktop, ground.get(), database);
    // Swapping is switched on for all four accesses, so a test that needs a refusal switches it
    // off itself.
    for (CPlayerItemAccess* a : Accesses()) a->m_swapAllowed = true;
    // The mercenary may come with equipment of his own; the tests count on places being empty
    // unless they filled them.
    Clear(merc->inventory);
  }
  std::vector<CPlayerItemAccess*> Accesses() {
    return {inventory.get(), other.get(), box.get(), sector.get()};
  }
  // Slots 0 to 9 are cleared at their single place 0, and slot 10, the backpack, at its places 0
  // to 17. It writes straight through the returned references.
  static void Clear(Logic::BK::CWorldCharacterInventory& inv) {
    for (int32_t slot = 0; slot < 10; ++slot) inv.GetSlotStack(slot, 0) = CItemStack{};
    for (int32_t place = 0; place < 18; ++place) inv.GetSlotStack(10, place) = CItemStack{};
  }
  // Returns a copy, so a value read before a move can be compared after it. A place that does not
  // exist reads as an empty stack.
  static CItemStack At(CPlayerItemAccess& a, int32_t kind, int32_t index) {
    const CItemStack* s = a.GetStack(kind, index);
    return s ? *s : CItemStack{};
  }

  // The storages are declared ahead of the accesses that hold raw pointers to them. Members are
  // destroyed in reverse order, so the accesses go first.
  std::unique_ptr<Logic::BK::CWorldCharacterInventory> second;
  std::unique_ptr<Logic::BK::CContainer> container;
  std::unique_ptr<Logic::BK::CSectorInventory> ground;
  std::unique_ptr<CPlayerItemAccessInventory> inventory, other;
  std::unique_ptr<CPlayerItemAccessContainer> box;
  std::unique_ptr<CPlayerItemAccessSector> sector;
  CMoveRecorder callbacks;
};

}  // namespace

TEST_F(ItemAccessTest, AMergeFillsTheTargetAndLeavesTheRemainderAtTheSource) {
  struct SCase {
    int16_t source, target;
    int16_t expectTarget, expectSource;  // -1: the place ends empty
    size_t moves;
  };
  // Rounds of 9 mm stack to 60.
  for (const SCase& c : {SCase{40, 30, 60, 10, 2}, SCase{20, 30, 50, -1, 1}, SCase{30, 30, 60, -1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.source << " + " << c.target);
    // Place 3 is the first backpack place that takes something other than a weapon.
    merc->inventory.SetSlot({kRounds9, c.source, 0, 0}, 10, 3);
    container->SetSlot(0, {kRounds9, c.target, 0, 0});
    // Just the source gets the recorder, so both reports of a move with a remainder reach the
    // listener of the source.
    inventory->m_callbacks = &callbacks;
    callbacks.moves.clear();
    desktop.sounds.clear();
    ASSERT_TRUE(MoveItemStack(*inventory, INVENTORY_BAG, 3, *box, INVENTORY_BAG, 0));
    EXPECT_EQ(At(*box, INVENTORY_BAG, 0), (CItemStack{kRounds9, c.expectTarget, 0, 0}));
    // The expected remainder is a wholly default stack, so an emptied place must not keep the
    // item's id.
    const CItemStack left = c.expectSource < 0 ? CItemStack{} : CItemStack{kRounds9, c.expectSource, 0, 0};
    EXPECT_EQ(At(*inventory, INVENTORY_BAG, 3), left);
    // One sound for the whole merge, also when two moves are reported.
    EXPECT_EQ(desktop.sounds, std::vector<int32_t>{kMergeSound});
    // Fatal on a mismatch, because the next checks index into the list.
    ASSERT_EQ(callbacks.moves.size(), c.moves);
    // The report carries the stack as it now lies in the target, not the amount moved: 60 in the
    // first case, although 30 went over.
    EXPECT_EQ(callbacks.moves[0],
              (CMoveRecorder::SMove{kTagPlayer, kTagContainer, {kRounds9, c.expectTarget, 0, 0}}));
    if (c.moves == 2) {
      // The remainder is reported as a move in the other direction, from the container back to the
      // player, with the 10 rounds that are left.
      EXPECT_EQ(callbacks.moves[1],
                (CMoveRecorder::SMove{kTagContainer, kTagPlayer, {kRounds9, c.expectSource, 0, 0}}));
    }
    // Both places are emptied so that the next case does not start with the remains of this one.
    container->SetSlot(0, CItemStack{});
    merc->inventory.SetSlot(CItemStack{}, 10, 3);
  }
}

TEST_F(ItemAccessTest, DroppingOnItsOwnPlaceChangesNothingAndEqualWeaponsSwap) {
  merc->inventory.SetSlot({kPistol, 1, 90, 5}, 10, 0);
  merc->inventory.SetSlot({kPistol, 1, 40, 0}, 10, 1);
  // A drop on its own place counts as success, but it is silent and leaves the stack's values
  // untouched.
  EXPECT_TRUE(MoveItemStack(*inventory, INVENTORY_BAG, 0, *inventory, INVENTORY_BAG, 0));
  EXPECT_TRUE(desktop.sounds.empty());
  EXPECT_EQ(At(*inventory, INVENTORY_BAG, 0), (CItemStack{kPistol, 1, 90, 5}));

  // Two pistols share an id but do not merge. They differ in condition and in the last value, so
  // the checks can tell a real exchange from a move that did nothing.
  ASSERT_TRUE(MoveItemStack(*inventory, INVENTORY_BAG, 0, *inventory, INVENTORY_BAG, 1));
  EXPECT_EQ(At(*inventory, INVENTORY_BAG, 0), (CItemStack{kPistol, 1, 40, 0}));
  EXPECT_EQ(At(*inventory, INVENTORY_BAG, 1), (CItemStack{kPistol, 1, 90, 5}));
  ASSERT_EQ(desktop.sounds.size(), 1u);
  // The sound may be any of 32 to 35, so the test accepts the range and not one fixed number.
  EXPECT_GE(desktop.sounds[0], 32);  // a weapon's sound, not the merge
  EXPECT_LE(desktop.sounds[0], 35);

  // Between two mercenaries, and into and out of a container.
  ASSERT_TRUE(MoveItemStack(*inventory, INVENTORY_BAG, 1, *other, INVENTORY_BAG, 2));
  EXPECT_TRUE(At(*inventory, INVENTORY_BAG, 1).IsEmpty());
  EXPECT_EQ(At(*other, INVENTORY_BAG, 2), (CItemStack{kPistol, 1, 90, 5}));
  // Key 7 had no stack before. The container takes the pistol there directly, without the earlier
  // keys being filled.
  ASSERT_TRUE(MoveItemStack(*other, INVENTORY_BAG, 2, *box, INVENTORY_BAG, 7));
  EXPECT_EQ(container->GetSlots().at(7), (CItemStack{kPistol, 1, 90, 5}));
  EXPECT_TRUE(At(*other, INVENTORY_BAG, 2).IsEmpty());
}

TEST_F(ItemAccessTest, AMoneyItemIsPaidInAndBookedAsLootedMoney) {
  // The starting values are noted because the finances come from the shared sample; the checks
  // below are all relative to them.
  const int32_t before = Finances().GetMoney();
  const size_t transactions = Finances().GetTransactions().size();
  container->SetSlot(0, {kCash, 15, 0, 0});
  container->SetSlot(1, {kCash, 5, 0, 0});
  ASSERT_TRUE(MoveItemStack(*box, INVENTORY_BAG, 0, *inventory, INVENTORY_BAG, 4));
  ASSERT_TRUE(MoveItemStack(*box, INVENTORY_BAG, 1, *inventory, INVENTORY_BAG, 5));
  // 15 and 5 are paid in, and the two places the items were dropped on stay empty: the money goes
  // to the purse instead of the backpack.
  EXPECT_EQ(Finances().GetMoney(), before + 20);
  EXPECT_TRUE(At(*inventory, INVENTORY_BAG, 4).IsEmpty());
  EXPECT_TRUE(At(*inventory, INVENTORY_BAG, 5).IsEmpty());
  EXPECT_TRUE(container->IsEmpty());
  // The two payments share one looted-money entry (the booking of which raises the looted-money statistic).
  ASSERT_EQ(Finances().GetTransactions().size(), transactions + 1);
  const Logic::BK::STransaction& t = Finances().GetTransactions().back();
  EXPECT_EQ(t.type, Logic::BK::CTransactions::kTypeLooted);
  EXPECT_EQ(t.amount, 20);
  // The shared entry is brought up to date by the second payment, so its amount is 20 and its
  // balance the one after both.
  EXPECT_EQ(t.balance, before + 20);
  // Unlike the booking, the sound is not shared: one for each payment.
  EXPECT_EQ(desktop.sounds, (std::vector<int32_t>{25, 25}));
}

TEST_F(ItemAccessTest, AMoveThatFailsLeavesBothPlacesAsTheyWere) {
  Logic::BK::CSectorInventory nowhere(database);  // a view never opened: no ground to drop on
  CPlayerItemAccessSector noGround(&desktop, &nowhere, database);
  noGround.m_swapAllowed = true;
  struct SCase {
    const char* what;
    // Runs inside the loop, after the defaults are restored, and captures by reference, so it
    // changes the fixture of the current case.
    std::function<void()> prepare;
    // The accesses stay the same objects throughout. The container behind box is replaced after
    // each case, but not box itself, so these pointers remain valid.
    CPlayerItemAccess* source;
    int32_t sourceKind, sourceIndex;
    CPlayerItemAccess* target;
    int32_t targetKind, targetIndex;
  };
  const std::vector<SCase> cases = {
      {"a swap with an access that allows none",
       [&] {
         merc->inventory.SetSlot({kRifle, 1, 100, 0}, 10, 0);
         container->SetSlot(2, {kHeavyRifle, 1, 80, 0});
         // The inventory still allows swaps; a refusal by one of the two sides is enough to stop
         // the exchange.
         box->m_swapAllowed = false;
       },
       inventory.get(), INVENTORY_BAG, 0, box.get(), INVENTORY_BAG, 2},
      {"money the purse refuses",
       [&] {
         // The purse stands at -100 and the stack counts 0, so the payment would leave it at -100.
         // It has to be refused and the item has to stay in the container.
         Finances().money = -100;
         container->SetSlot(3, {kCash, 0, 0, 0});
       },
       box.get(), INVENTORY_BAG, 3, inventory.get(), INVENTORY_BAG, 6},
      {"money swapped back into an inventory the purse refuses",
       [&] {
         Finances().money = -100;
         // The medikit would go into the container and the money come back in exchange. The
         // refusal concerns the returning half, yet the medikit must end up where it was as well.
         merc->inventory.SetSlot({kMedikit, 1, 0, 3}, 10, 7);
         container->SetSlot(4, {kCash, 0, 0, 0});
       },
       inventory.get(), INVENTORY_BAG, 7, box.get(), INVENTORY_BAG, 4},
      {"a container key past the last one",
       [&] {
         merc->inventory.SetSlot({kCap, 1, 100, 0}, 10, 8);
         // The access adds its base to the index: kMaxKeys - 1 plus 1 gives kMaxKeys, one past the
         // highest key.
         box->m_baseIndex = Logic::BK::CContainer::kMaxKeys - 1;
       },
       inventory.get(), INVENTORY_BAG, 8, box.get(), INVENTORY_BAG, 1},
      {"ground that cannot be reached",
       [&] {
         merc->inventory.SetSlot({kVest, 1, 100, 0}, 10, 9);
       },
       inventory.get(), INVENTORY_BAG, 9, &noGround, INVENTORY_BAG, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases leave an indebted purse, a forbidden swap or a shifted base behind, so the
    // defaults come back before the next one prepares its own.
    Finances().money = 1000;
    box->m_swapAllowed = true;
    box->m_baseIndex = 0;
    c.prepare();
    // The snapshot is taken after prepare, so it holds the case's own items. The lambda lets a
    // copy made in two steps end up in a const variable.
    const Logic::BK::CWorldCharacterInventory inventoryBefore = [&] {
      Logic::BK::CWorldCharacterInventory copy(database);
      copy.Assign(merc->inventory);
      return copy;
    }();
    // auto without a reference copies the slots; a reference would follow the container and
    // compare it with itself.
    const auto containerBefore = container->GetSlots();
    const int32_t money = Finances().GetMoney();
    const size_t transactions = Finances().GetTransactions().size();
    const CItemStack sourceBefore = At(*c.source, c.sourceKind, c.sourceIndex);
    const CItemStack targetBefore = At(*c.target, c.targetKind, c.targetIndex);
    desktop.sounds.clear();
    EXPECT_FALSE(
        MoveItemStack(*c.source, c.sourceKind, c.sourceIndex, *c.target, c.targetKind, c.targetIndex));
    EXPECT_EQ(At(*c.source, c.sourceKind, c.sourceIndex), sourceBefore);
    EXPECT_EQ(At(*c.target, c.targetKind, c.targetIndex), targetBefore);
    // The whole backpack is compared, since a move that went wrong could also leave the item in a
    // place that is neither source nor target.
    for (int32_t place = 0; place < 18; ++place)
      EXPECT_EQ(merc->inventory.GetSlotStack(10, place), inventoryBefore.GetSlotStack(10, place)) << place;
    EXPECT_EQ(container->GetSlots(), containerBefore);
    EXPECT_EQ(Finances().GetMoney(), money);
    EXPECT_EQ(Finances().GetTransactions().size(), transactions);
    EXPECT_TRUE(desktop.sounds.empty());
    // The refused drop must not linger as something still to be carried out on the ground.
    EXPECT_TRUE(nowhere.GetPending().empty());
    Clear(merc->inventory);
    // box still points at the old container, which this assignment destroys, so SetContainer has
    // to follow before box is used again.
    container = std::make_unique<Logic::BK::CContainer>(1, database);
    box->SetContainer(container.get());
  }
}

TEST_F(ItemAccessTest, EachPlaceTakesTheItemsOfItsKind) {
  struct SCase {
    int32_t kind, index;
    bool weapon, other;
  };
  // The backpack's border lies between 2 and 3: its first three places take weapons and nothing
  // else, the ones from 3 to 17 the reverse. Both neighbours of the border are in the list, and
  // the last place.
  for (const SCase& c : {SCase{INVENTORY_PRIMARY, 0, true, false}, SCase{INVENTORY_HEAD, 0, false, true},
                         SCase{INVENTORY_PRIMARY_AMMO, 0, false, true}, SCase{INVENTORY_BAG, 0, true, false},
                         SCase{INVENTORY_BAG, 2, true, false}, SCase{INVENTORY_BAG, 3, false, true},
                         SCase{INVENTORY_BAG, 17, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.index);
    EXPECT_EQ(inventory->AcceptsWeaponAt(c.kind, c.index), c.weapon);
    EXPECT_EQ(inventory->AcceptsOtherAt(c.kind, c.index), c.other);
    // The container and the ground have no special places, so they accept either sort wherever it
    // is dropped.
    EXPECT_TRUE(box->AcceptsWeaponAt(c.kind, c.index) && box->AcceptsOtherAt(c.kind, c.index));
    EXPECT_TRUE(sector->AcceptsWeaponAt(c.kind, c.index) && sector->AcceptsOtherAt(c.kind, c.index));
  }
  // What the inventory takes at all: ammunition only of the weapon's calibre, an attachment only for it,
  // neither consumables nor collectibles.
  merc->inventory.SetSlot({kRifle, 1, 100, 0}, 0, 0);
  EXPECT_TRUE(inventory->CanAccept(Item(kRounds762)));
  EXPECT_FALSE(inventory->CanAccept(Item(kRounds9)));
  EXPECT_TRUE(inventory->CanAccept(Item(kScope)));
  EXPECT_TRUE(inventory->CanAccept(Item(kCap)));
  EXPECT_TRUE(inventory->CanAccept(Item(kMedikit)));
  EXPECT_FALSE(inventory->CanAccept(Item(kFood)));
  EXPECT_FALSE(inventory->CanAccept(Item(kIdol)));
  // A weapon with an attachment needs a free backpack place for it.
  merc->inventory.GetSlotStack(9, 0) = {kScope, 1, 0, 0};
  EXPECT_TRUE(inventory->CanAccept(Item(kPistol)));
  // This fills places 3 to 17. The weapon places 0 to 2 are still free, so the pistol itself would
  // fit; it is refused because the scope would have nowhere to go.
  for (int32_t place = 3; place < 18; ++place) merc->inventory.GetSlotStack(10, place) = {kMedikit, 1, 0, 3};
  EXPECT_FALSE(inventory->CanAccept(Item(kPistol)));

  EXPECT_EQ(inventory->GetItemDescription(INVENTORY_NONE, 0), nullptr);
  // 17 is the last backpack place, so 18 is the first index without a stack.
  EXPECT_EQ(inventory->GetStack(INVENTORY_BAG, 18), nullptr);
  // Nothing can be taken from the empty place 0, while place 3 holds one of the medikits put there
  // above.
  EXPECT_FALSE(inventory->CanTakeFrom(INVENTORY_BAG, 0));
  EXPECT_TRUE(inventory->CanTakeFrom(INVENTORY_BAG, 3));
}

TEST_F(ItemAccessTest, TheGroundKeepsATakeUntilItIsPutBackOrCommitted) {
  ASSERT_TRUE(ground->IsUsable());
  ASSERT_FALSE(ground->GetSlots().empty());
  EXPECT_TRUE(sector->CanTakeFrom(INVENTORY_BAG, 0));
  // A copy, since the move below changes the place it is read from.
  const CItemStack lying = At(*sector, INVENTORY_BAG, 0);
  ASSERT_FALSE(lying.IsEmpty());
  const int16_t id = lying.id;
  const int32_t before = merc->inventory.CountItem(id);
  // Into the backpack and back again: the ground is as it was, nothing pending.
  const int32_t place = Item(id).GetKind() == Logic::BK::ITEM_KIND_WEAPON ? 0 : 3;
  ASSERT_TRUE(MoveItemStack(*sector, INVENTORY_BAG, 0, *inventory, INVENTORY_BAG, place));
  EXPECT_EQ(merc->inventory.CountItem(id), before + lying.count);
  // The take is noted as one pending change; putting the same stack back cancels it, and no second
  // entry is added.
  EXPECT_EQ(ground->GetPending().size(), 1u);
  ASSERT_TRUE(MoveItemStack(*inventory, INVENTORY_BAG, place, *sector, INVENTORY_BAG, 0));
  EXPECT_TRUE(ground->GetPending().empty());
  EXPECT_EQ(At(*sector, INVENTORY_BAG, 0), lying);
  // The page's first slot moves the addressing.
  sector->m_baseIndex = 1;
  // Base 1 plus index -1 addresses the ground's stack 0, so the base is added before the index is
  // looked up.
  EXPECT_EQ(sector->GetStack(INVENTORY_BAG, -1), ground->GetStack(0));
}
