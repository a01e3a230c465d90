// Random drags between every kind of item place over the sample's rules: two mercenaries, a container
// and the farm's ground, dropped wherever the placement rules allow, onto the other mercenary's entry
// too. No item may appear or vanish, money items only turn into money, and a savegame of the world holds
// the places as the drags left them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropItem.h"
#include "game/client/interface/inventory/CPlayerItemAccessContainer.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/CSectorInventory.h"
#include "game/client/tests/ItemAccessSample.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

using namespace Client::Interface;
using namespace ItemAccessTesting;
using Logic::BK::CItemStack;

namespace {

using CTotals = std::map<int16_t, int64_t>;

// Checks by conservation instead of expected places: items are counted per id before the drags and
// again after the steps that tried one, and the two counts must agree. Add turns a stack into
// pieces, AddInventory walks a body, and Totals joins both mercenaries, the loose container, the
// farm's ground and the money. The farm is not cleared, so the sample's own stacks take part. At
// the end the world is saved and loaded, and its places are compared with copies made before.
class ItemAccessPropertyTest : public ItemAccessSampleTest {
 protected:
  // A stackable kind counts by its pieces, another kind as one. A loaded weapon also counts its
  // charges as rounds: the pistol with 7 charges adds one kPistol and 7 kRounds9, so loading or
  // unloading it changes no total.
  void Add(CTotals& totals, const CItemStack& s) const {
    if (s.IsEmpty()) return;
    const Logic::BK::CItemDescription* d = database->FindItemDescription(s.id);
    if (!d) return;
    // The ammunition place keeps an empty stack of the weapon's rounds: nothing to count.
    if (const int32_t pieces = IsStackableKind(d->GetKind()) ? s.count : 1) totals[s.id] += pieces;
    // Rounds loaded in a weapon outside the weapon place are rounds of its calibre.
    if (d->GetKind() == Logic::BK::ITEM_KIND_WEAPON && s.charges > 0)
      if (const Logic::BK::CItemDescription* a = database->FindAmmunitionByCaliber(d->GetWeapon().caliber))
        totals[a->GetId()] += s.charges;
  }
  void AddInventory(CTotals& totals, const Logic::BK::CWorldCharacterInventory& inv) const {
    for (int32_t slot = 0; slot < 10; ++slot) Add(totals, inv.GetSlotStack(slot, 0));
    for (int32_t place = 0; place < 18; ++place) Add(totals, inv.GetSlotStack(10, place));
  }
  // Cash items and money share the kCash total: a stack of 12 that is paid in takes away 12 pieces
  // and adds 12 to the money.
  CTotals Totals(const Logic::BK::CWorldCharacter& mate, const Logic::BK::CContainer& box) const {
    CTotals totals;
    AddInventory(totals, merc->inventory);
    AddInventory(totals, mate.inventory);
    for (const auto& [key, s] : box.GetSlots()) Add(totals, s);
    const Logic::BK::CWorldMapSetting& farm = *world->GetWorldMap().GetSectorSetting(3);
    for (const auto& [id, c] : farm.containers)
      for (const CItemStack& s : c.items) Add(totals, s);
    for (const auto& pile : farm.piles)
      for (const CItemStack& s : pile.items) Add(totals, s);
    // Money picked up is money.
    totals[kCash] += world->GetFinances().GetMoney();
    // The line above makes a kCash entry even when there is no money, and a map with a zero entry
    // is not equal to one without it, so zeros go before any comparison.
    std::erase_if(totals, [](const auto& entry) { return entry.second == 0; });
    return totals;
  }
};

}  // namespace

TEST_F(ItemAccessPropertyTest, TenThousandRandomDragsKeepEveryItemAndTheSavegameKeepsThePlaces) {
  Logic::BK::CWorldCharacter* mate = world->FindCharacter("Corra Fenn");
  if (!mate) mate = world->CreateCharacter("Corra Fenn", 778);
  ASSERT_NE(mate, nullptr);
  if (!world->GetTroops().FindPlayerObject(mate->name)) {
    int32_t squad = 0;
    ASSERT_TRUE(world->HireCharacter(*mate, squad));
  }
  world->GetTroops().FindPlayerObject(mate->name)->position = kFarm;
  // A mix of every kind on the bodies, in the container and on the ground.
  merc->inventory.SetSlot({kRifle, 1, 100, 0}, 0, 0);
  // The rifle in slot 0 has no charges of its own; its 30 rounds lie here and its scope in slot 9.
  merc->inventory.GetSlotStack(8, 0) = {kRounds762, 30, 0, 0};
  merc->inventory.GetSlotStack(9, 0) = {kScope, 1, 0, 0};
  merc->inventory.SetSlot({kCap, 1, 60, 0}, 2, 0);
  merc->inventory.SetSlot({kRounds762, 45, 0, 0}, 10, 3);
  merc->inventory.SetSlot({kMedikit, 1, 0, 3}, 10, 4);
  merc->inventory.SetSlot({kPistol, 1, 80, 7}, 10, 0);
  mate->inventory.SetSlot({kRounds9, 40, 0, 0}, 10, 3);
  mate->inventory.SetSlot({kVest, 1, 100, 0}, 10, 5);
  mate->inventory.SetSlot({kFood, 3, 0, 0}, 10, 6);
  Logic::BK::CContainer box(1, database);
  box.SetSlot(0, {kRounds9, 30, 0, 0});
  box.SetSlot(1, {kCash, 12, 0, 0});
  box.SetSlot(2, {kHeavyRifle, 1, 70, 0});
  box.SetSlot(3, {kIdol, 1, 0, 0});
  auto& farm = world->GetWorldMap().GetSectorSetting(3)->containers.begin()->second.items;
  farm.push_back({kCash, 9, 0, 0});
  farm.push_back({kRounds762, 20, 0, 0});
  farm.push_back({kMedikit, 1, 0, 2});

  CPlayerItemAccessInventory mine(&desktop, kTagPlayer, &merc->inventory, database, &Finances());
  CPlayerItemAccessInventory theirs(&desktop, kTagOther, &mate->inventory, database, &Finances());
  CPlayerItemAccessContainer loot(&desktop, kTagContainer, &box);
  CSectorInventory ground(nullptr, database, CGroundItemList::kAllKinds, nullptr);
  // Shown after the farm has been filled. Unusable ground would refuse the drags, so the test
  // stops there instead of running without them.
  ground.Show(*merc, world, nullptr);
  ASSERT_TRUE(ground.GetView().IsUsable());
  mine.m_swapAllowed = theirs.m_swapAllowed = loot.m_swapAllowed = true;
  // As the screens set them: the ground hears of what leaves the backpacks for it.
  mine.m_callbacks = theirs.m_callbacks = &ground;
  CPlayerInventoryDragDropContainerExchange entry(nullptr, nullptr);
  entry.m_target = &mate->inventory;
  entry.m_groundPage = &ground;

  struct SPlace {
    CPlayerItemAccess* access;
    int32_t kind, index;
  };
  // The four holders are equally likely. The container and the ground give one of 12 places; a
  // body gives one of 11 kinds, with an index from 0 to 17 for the backpack and 0 for the rest,
  // which have a single place.
  auto pick = [&](CBaseRandom& random) {
    CPlayerItemAccess* accesses[] = {&mine, &theirs, &loot, &ground.GetAccess()};
    CPlayerItemAccess* access = accesses[random.NextU32() % 4];
    if (access == &loot || access == &ground.GetAccess())
      return SPlace{access, INVENTORY_BAG, int32_t(random.NextU32() % 12)};
    const int32_t kind = int32_t(random.NextU32() % 11);
    return SPlace{access, kind, kind == INVENTORY_BAG ? int32_t(random.NextU32() % 18) : 0};
  };

  const CTotals start = Totals(*mate, box);
  // The fixed seed makes the same draws on each run, so the step number in a failure can be found
  // again.
  CBaseRandom random(20261219);
  int moves = 0;
  for (int step = 0; step < 10000; ++step) {
    const SPlace from = pick(random), to = pick(random);
    CPlayerInventoryDragDropItem item(nullptr);
    item.m_access = from.access;
    item.m_sourceKind = from.kind;
    item.m_sourceIndex = from.index;
    // Picks that hit an empty place, or one that may not be taken from, end here and do not count
    // as moves.
    if (!from.access->CanTakeFrom(from.kind, from.index) ||
        !from.access->GetItemDescription(from.kind, from.index))
      continue;
    // About one drag in 16 goes to the other mercenary's entry, unless the item is already that
    // mercenary's. Its result is not checked directly; the totals judge it.
    if (random.NextU32() % 16 == 0) {
      if (from.access != &theirs) entry.Drop(&item, nullptr);
    } else if (CanDropOnPlace(item, *to.access, to.kind, to.index)) {
      EXPECT_TRUE(MoveItemStack(*from.access, from.kind, from.index, *to.access, to.kind, to.index));
      ++moves;
    }
    if (ground.GetView().GetPending().empty() == false)
      ADD_FAILURE() << "a take from the ground left pending";
    const CTotals now = Totals(*mate, box);
    if (now != start) {
      std::string diff;
      // Zero entries were erased, so an item that vanished is absent from now. This loop lists new
      // or changed counts, the next one the ids that are gone.
      for (const auto& [id, n] : now)
        if (start.count(id) == 0 || start.at(id) != n)
          diff += " " + std::to_string(id) + ":" + std::to_string(n);
      for (const auto& [id, n] : start)
        if (now.count(id) == 0) diff += " " + std::to_string(id) + " gone";
      ADD_FAILURE() << "step " << step << " (" << from.access->GetTag() << " " << from.kind << "/"
                    << from.index << " to " << to.access->GetTag() << " " << to.kind << "/" << to.index
                    << ") changed" << diff;
      // Later steps would be measured against the same start, so the first drag that breaks the
      // count ends the run.
      break;
    }
  }
  // If the rules refused nearly everything, the totals would hold without proving anything.
  EXPECT_GT(moves, 500);

  // The world's places as a savegame holds them.
  Logic::BK::CWorldCharacterInventory mercBefore(database), mateBefore(database);
  // Copied by value, because Load restores the state that the live inventories belong to. The
  // piles are kept as a number alone.
  mercBefore.Assign(merc->inventory);
  mateBefore.Assign(mate->inventory);
  const auto farmBefore = world->GetWorldMap().GetSectorSetting(3)->containers;
  const size_t pilesBefore = world->GetWorldMap().GetSectorSetting(3)->piles.size();
  const int32_t money = Finances().GetMoney();
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(s_sample->rules->Save(out));
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), true, false);
  ASSERT_TRUE(s_sample->rules->Load(in));
  // The world and both mercenaries are looked up again after Load, since pointers taken before it
  // may no longer lead to the loaded state.
  world = s_sample->rules->GetWorld();
  Logic::BK::CWorldCharacter* mercAfter = world->FindCharacter("Ansel Brook");
  Logic::BK::CWorldCharacter* mateAfter = world->FindCharacter("Corra Fenn");
  ASSERT_TRUE(mercAfter && mateAfter);
  // Here the exact place matters, not just the total: ten single places, then the 18 of the
  // backpack.
  for (int32_t slot = 0; slot < 10; ++slot) {
    EXPECT_EQ(mercAfter->inventory.GetSlotStack(slot, 0), mercBefore.GetSlotStack(slot, 0)) << slot;
    EXPECT_EQ(mateAfter->inventory.GetSlotStack(slot, 0), mateBefore.GetSlotStack(slot, 0)) << slot;
  }
  for (int32_t place = 0; place < 18; ++place) {
    EXPECT_EQ(mercAfter->inventory.GetSlotStack(10, place), mercBefore.GetSlotStack(10, place)) << place;
    EXPECT_EQ(mateAfter->inventory.GetSlotStack(10, place), mateBefore.GetSlotStack(10, place)) << place;
  }
  EXPECT_EQ(world->GetWorldMap().GetSectorSetting(3)->containers, farmBefore);
  EXPECT_EQ(world->GetWorldMap().GetSectorSetting(3)->piles.size(), pilesBefore);
  EXPECT_EQ(world->GetFinances().GetMoney(), money);
}
