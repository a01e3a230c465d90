/*
 * Checks how a character's worn slots and eighteen backpack places exchange item stacks while
 * counts, weight and loaded rounds stay consistent. Each test fills an inventory from a definition
 * list, by adding items or by writing a stack straight into a slot, then moves, uses or drops
 * items and reads the stacks back. The same rounds can sit in the ammunition slot, in the backpack
 * or as charges of an unequipped weapon, so many expectations follow them between those three.
 * Later tests cover dropping into a container with a seeded random generator, and a stream round
 * trip.
 */
#include "game/logic/strategic/CWorldCharacterInventory.h"

#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/tests/CharacterTestItems.h"

using namespace Logic::BK;
using namespace LogicTest;

namespace {

// Gives each test a fresh item database and an empty inventory bound to it. Slot reads a worn
// slot, which has the single index 0, and Place reads one backpack place.
class CWorldCharacterInventoryTest : public ::testing::Test {
 protected:
  const CItemStack& Slot(int32_t slot) const { return inventory.GetSlotStack(slot, 0); }
  const CItemStack& Place(int32_t place) const { return inventory.GetSlotStack(SLOT_BACKPACK, place); }

  // Must be declared before the inventory: members are built in declaration order and the
  // inventory's initializer takes the address of this world's database.
  CCharacterTestWorld world;
  CWorldCharacterInventory inventory{&world.database};
};

}  // namespace

TEST_F(CWorldCharacterInventoryTest, DefinitionEquipsAndLoadsTheMagazine) {
  // Each rounds entry brings ten pieces, so four make 40: 30 fill the magazine and 10 go to place
  // 3, the first place open to things other than weapons. The unknown id 999 is skipped without
  // disturbing the rest.
  inventory.InitFromDefinition(
      &world.database, {kCharRifle, kCharCap, kCharRounds, kCharRounds, kCharRounds, kCharRounds, 999});
  EXPECT_EQ(Slot(SLOT_WEAPON).id, kCharRifle);
  EXPECT_EQ(Slot(SLOT_CAP).id, kCharCap);
  EXPECT_EQ(Slot(SLOT_AMMUNITION), (CItemStack{kCharRounds, 30, 0, 0}));
  EXPECT_EQ(Place(3), (CItemStack{kCharRounds, 10, 0, 0}));  // what does not fit stays
  EXPECT_EQ(inventory.CountAmmunition(), 40);
  EXPECT_EQ(inventory.CountItem(kCharRounds), 40);
  EXPECT_FLOAT_EQ(inventory.GetClipFill(), 1.0f);
  EXPECT_EQ(inventory.GetWeight(), 3500 + 500 + 40 * 5);

  // Unequipping moves the loaded rounds into the weapon stack; equipping puts them back.
  ASSERT_TRUE(inventory.UnequipToBackpack(SLOT_WEAPON, -1));
  EXPECT_TRUE(Slot(SLOT_AMMUNITION).IsEmpty());
  EXPECT_EQ(Place(0).id, kCharRifle);
  EXPECT_EQ(Place(0).charges, 30);
  // The weight is unchanged because rounds carried as weapon charges still count: 30 in the rifle
  // and 10 in place 3, at 5 each.
  EXPECT_EQ(inventory.GetWeight(), 3500 + 500 + 40 * 5);
  ASSERT_TRUE(inventory.EquipFirstWeaponPlace());
  EXPECT_EQ(Slot(SLOT_AMMUNITION), (CItemStack{kCharRounds, 30, 0, 0}));
  EXPECT_EQ(Slot(SLOT_WEAPON).charges, 0);
  EXPECT_TRUE(Place(0).IsEmpty());
}

TEST_F(CWorldCharacterInventoryTest, ReloadPoursTheSmallestPlacesFirst) {
  inventory.AddItemById(kCharRifle, true);
  // An empty magazine is not an empty stack: it keeps the id of the rounds the rifle takes, with a
  // count of 0.
  EXPECT_EQ(Slot(SLOT_AMMUNITION), (CItemStack{kCharRounds, 0, 0, 0}));
  EXPECT_FLOAT_EQ(inventory.GetClipFill(), 0.0f);
  inventory.SetSlot({kCharRounds, 7, 0, 0}, SLOT_BACKPACK, 3);
  inventory.SetSlot({kCharRounds, 30, 0, 0}, SLOT_BACKPACK, 4);
  inventory.SetSlot({kCharRounds, 3, 0, 0}, SLOT_BACKPACK, 5);
  // The 30 missing rounds come from the smallest stacks up: 3 from place 5, 7 from place 3, then
  // 20 of the 30 in place 4, which leaves 10 there. Small remainders are used up and their places
  // become free.
  ASSERT_TRUE(inventory.ReloadWeapon());
  EXPECT_EQ(Slot(SLOT_AMMUNITION).count, 30);
  EXPECT_TRUE(Place(3).IsEmpty());
  EXPECT_EQ(Place(4).count, 10);
  EXPECT_TRUE(Place(5).IsEmpty());

  // Firing uses pieces; the ammunition slot keeps its id at 0.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(inventory.UsePiece(SLOT_AMMUNITION, 0));
  EXPECT_FALSE(inventory.UsePiece(SLOT_AMMUNITION, 0));
  EXPECT_EQ(Slot(SLOT_AMMUNITION), (CItemStack{kCharRounds, 0, 0, 0}));
  EXPECT_FALSE(inventory.UsePiece(SLOT_WEAPON, 0));
}

TEST_F(CWorldCharacterInventoryTest, BackpackPlacesByKind) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(inventory.AddStack(kCharRifle, 1, 100, 0), i);
  // Weapons are confined to places 0 to 2, so a fourth rifle gets -1 even though the rest of the
  // backpack is empty.
  EXPECT_EQ(inventory.AddStack(kCharRifle, 1, 100, 0), -1);  // places 3..17 are free but not for weapons
  EXPECT_EQ(inventory.AddStack(kCharVest, 1, 100, 0), 3);
  EXPECT_EQ(inventory.AddStack(kCharRounds, 45, 0, 0), 4);
  // A place holds at most 50 rounds. The return value is the place where the remainder landed, not
  // the one that was topped up.
  EXPECT_EQ(inventory.AddStack(kCharRounds, 15, 0, 0), 5);  // 5 top up place 4, 10 start place 5
  EXPECT_EQ(Place(4).count, 50);
  EXPECT_EQ(Place(5).count, 10);
  EXPECT_EQ(inventory.AddStack(999, 1, 0, 0), -1);

  EXPECT_TRUE(inventory.SplitStack(SLOT_BACKPACK, 4, 20));
  EXPECT_EQ(Place(4).count, 30);
  EXPECT_EQ(Place(6), (CItemStack{kCharRounds, 20, 0, 0}));
  // A split must leave something behind: taking all 30 is refused, and so is taking the single
  // vest out of place 3.
  EXPECT_FALSE(inventory.SplitStack(SLOT_BACKPACK, 4, 30));
  EXPECT_FALSE(inventory.SplitStack(SLOT_BACKPACK, 3, 1));
  // Removal runs through the places in order: all 30 of place 4, then 5 of the 10 in place 5. The
  // 20 split off into place 6 stay.
  EXPECT_EQ(inventory.RemoveItems(kCharRounds, 35), 35);
  EXPECT_TRUE(Place(4).IsEmpty());
  EXPECT_EQ(Place(5).count, 5);
  // Asking for more than is there removes what exists and returns that number, here the three
  // rifles.
  EXPECT_EQ(inventory.RemoveItems(kCharRifle, 5), 3);

  CItemStack box{kCharRounds, 3, 0, 0};
  EXPECT_TRUE(inventory.AddStackPieces(box));
  EXPECT_TRUE(box.IsEmpty());
  // 5 in place 5, 20 in place 6 and the 3 just added.
  EXPECT_EQ(inventory.CountItem(kCharRounds), 28);
}

TEST_F(CWorldCharacterInventoryTest, FullBackpackStillEquipsAndMovesThatCannotCompleteStayPut) {
  // Fills every place a vest could use. Places 0 to 2 stay free but take weapons, so they are no
  // help to it.
  for (int p = 3; p < 18; ++p) inventory.SetSlot({kCharBrick, 1, 0, 1}, SLOT_BACKPACK, p);
  // The vest still goes on: the brick of place 3 is set aside and comes back into the freed place.
  EXPECT_EQ(inventory.AddItemById(kCharVest, true), 3);
  EXPECT_EQ(Slot(SLOT_VEST).id, kCharVest);
  EXPECT_EQ(Place(3).id, kCharBrick);
  // A full backpack refuses the vest back and it stays worn.
  EXPECT_FALSE(inventory.UnequipToBackpack(SLOT_VEST, -1));
  EXPECT_EQ(Slot(SLOT_VEST).id, kCharVest);
  // Naming a place does not force the move: place 5 holds a brick, which cannot be worn in
  // exchange for the vest.
  EXPECT_FALSE(inventory.UnequipToBackpack(SLOT_VEST, 5));
  EXPECT_EQ(Slot(SLOT_VEST).id, kCharVest);

  // Rounds of another caliber that find no room stay loaded rather than vanish.
  inventory.AddItemById(kCharRifle, true);
  // Writes the slot directly to set up a mismatch, nines loaded in a rifle that takes other
  // rounds, which the update then tries to resolve.
  inventory.SetSlot({kCharNines, 12, 0, 0}, SLOT_AMMUNITION, 0);
  EXPECT_FALSE(inventory.UpdateAmmunitionSlot());
  EXPECT_EQ(inventory.CountItem(kCharNines), 12);
  const int32_t weight = inventory.GetWeight();
  inventory.SetSlot({kCharRounds, 49, 0, 0}, SLOT_BACKPACK, 0);
  CItemStack box{kCharRounds, 5, 0, 0};
  // True means that at least one piece was taken, not that all were. The caller has to look at the
  // count left in the box, here 4.
  EXPECT_TRUE(inventory.AddStackPieces(box));  // one piece tops up the box, the rest find no place
  EXPECT_EQ(box.count, 4);
  // Place 0 went from nothing to 50 rounds. The 4 pieces left in the box are not part of the
  // weight.
  EXPECT_EQ(inventory.GetWeight(), weight + 50 * 5);
}

TEST_F(CWorldCharacterInventoryTest, SwapsAndAttachments) {
  inventory.AddItemById(kCharVest, true);
  inventory.SetSlot({kCharVest2, 1, 80, 0}, SLOT_BACKPACK, 6);
  // The target place holds another vest, so the two trade places and the incoming one keeps its
  // condition of 80.
  ASSERT_TRUE(inventory.UnequipToBackpack(SLOT_VEST, 6));
  EXPECT_EQ(Slot(SLOT_VEST), (CItemStack{kCharVest2, 1, 80, 0}));
  EXPECT_EQ(Place(6).id, kCharVest);
  // A place holding something of another slot refuses.
  inventory.SetSlot({kCharCap, 1, 100, 0}, SLOT_BACKPACK, 7);
  EXPECT_FALSE(inventory.UnequipToBackpack(SLOT_VEST, 7));
  EXPECT_EQ(Slot(SLOT_VEST).id, kCharVest2);

  inventory.AddItemById(kCharRifle, true);
  const CItemDescription* scope = world.database.FindItemDescription(kCharScope);
  const CItemDescription* grip = world.database.FindItemDescription(kCharGrip);
  EXPECT_TRUE(inventory.CanEquip(*scope));
  EXPECT_FALSE(inventory.CanEquip(*grip));
  EXPECT_FALSE(inventory.CanEquip(*world.database.FindItemDescription(kCharNines)));
  inventory.SetSlot({kCharGrip, 1, 0, 0}, SLOT_ATTACHMENT, 0);
  // The grip does not suit the rifle, so the check takes it off and puts it into the backpack
  // instead of losing it.
  inventory.CheckAttachment();
  EXPECT_TRUE(Slot(SLOT_ATTACHMENT).IsEmpty());
  EXPECT_EQ(inventory.CountItem(kCharGrip), 1);

  // A weapon of another caliber sends the loaded rounds back to the backpack.
  inventory.SetSlot({kCharRounds, 12, 0, 0}, SLOT_AMMUNITION, 0);
  inventory.SetSlot({kCharPistol, 1, 50, 0}, SLOT_BACKPACK, 1);
  // The 12 rounds travel as charges of the rifle, which takes the place the pistol left. The
  // ammunition slot then switches to the pistol's rounds at count 0.
  ASSERT_TRUE(inventory.EquipFromBackpack(SLOT_WEAPON, 1));
  EXPECT_EQ(Slot(SLOT_WEAPON).id, kCharPistol);
  EXPECT_EQ(Place(1).id, kCharRifle);
  EXPECT_EQ(Place(1).charges, 12);
  EXPECT_EQ(Slot(SLOT_AMMUNITION), (CItemStack{kCharNines, 0, 0, 0}));
}

TEST_F(CWorldCharacterInventoryTest, ArmourByZoneAndItemCharges) {
  inventory.InitFromDefinition(&world.database, {kCharCap, kCharVest, kCharMedikit});
  const int32_t expected[6] = {10, 20, 0, 0, 0, 30};
  for (int32_t zone = 0; zone < 6; ++zone) EXPECT_EQ(inventory.GetArmor(zone, 1), 1 + expected[zone]) << zone;
  EXPECT_EQ(inventory.GetClothingValue(-1), 30);
  // Without a weapon in hand the clip counts as full, so code that reloads on a low fill has no
  // reason to act.
  EXPECT_FLOAT_EQ(inventory.GetClipFill(), 1.0f);

  EXPECT_EQ(inventory.GetEquippedItem(), world.database.FindItemDescription(kCharMedikit));
  EXPECT_TRUE(inventory.UseItemCharge());
  EXPECT_TRUE(inventory.UseItemCharge());
  EXPECT_TRUE(inventory.UseItemCharge());
  // The medikit holds three charges. Spending the last one removes the item, and a further use
  // fails on the empty slot.
  EXPECT_TRUE(Slot(SLOT_ITEM).IsEmpty());
  EXPECT_FALSE(inventory.UseItemCharge());

  inventory.SetSlot({kCharDefuser, 1, 0, 1}, SLOT_BACKPACK, 9);
  EXPECT_FALSE(inventory.EquipItemOfType(3, 1));
  EXPECT_TRUE(inventory.EquipItemOfType(3, -1));
  EXPECT_EQ(Slot(SLOT_ITEM).id, kCharDefuser);
  EXPECT_TRUE(inventory.EquipItemOfType(3, 1));
}

TEST_F(CWorldCharacterInventoryTest, LootDropsByTheDrawnCondition) {
  // What the body still wears weighs what it weighed before the backpack was emptied.
  CWorldCharacterInventory worn(&world.database);
  worn.InitFromDefinition(&world.database, {kCharRifle, kCharRounds, kCharShirt, kCharCap});
  ASSERT_GT(worn.GetWeight(), 0);
  int32_t drops = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    CWorldCharacterInventory dead(&world.database);
    dead.InitFromDefinition(&world.database, {kCharRifle, kCharRounds, kCharShirt, kCharCap});
    dead.AddStack(kCharBrick, 1, 0, 1);
    CContainer container(1, &world.database);
    // Two generators with the same seed: DropLoot consumes one, and the test repeats the same
    // draws on the other to predict the result.
    CBaseRandom random(seed);
    CBaseRandom replay(seed);
    dead.DropLoot(container, replay);

    int32_t expectedStacks = 0;
    const int32_t rifle = int32_t((uint64_t(100) * random.NextU32()) >> 32);
    // The drop chance is drawn only if the condition is above 6. The short circuit matters: an
    // extra draw here would shift the shirt's numbers below.
    const bool rifleDrops = rifle > 6 && random.NextUnit() < 0.25;
    const int32_t shirt = int32_t((uint64_t(100) * random.NextU32()) >> 32);
    const bool shirtDrops = shirt > 10 && random.NextUnit() < 0.125;
    expectedStacks += (rifleDrops ? 1 : 0) + (shirtDrops ? 1 : 0) + 2;  // the rounds and the brick
    EXPECT_EQ(int32_t(container.GetSlots().size()), expectedStacks) << seed;
    EXPECT_EQ(container.CountStacksOf(kCharRifle), rifleDrops ? 1 : 0);
    EXPECT_EQ(container.CountStacksOf(kCharCap), 0);
    EXPECT_EQ(container.CountStacksOf(kCharBrick), 1);
    // The drawn condition is written to the worn stack whether or not the rifle drops, and the
    // worn stacks stay on the body. The weight therefore equals that of the inventory without the
    // brick.
    EXPECT_EQ(dead.GetSlotStack(SLOT_WEAPON, 0).condition, rifle);
    EXPECT_EQ(dead.GetWeight(), worn.GetWeight()) << seed;
    drops += rifleDrops ? 1 : 0;
  }
  // Conditions 7 to 99 pass, 93 of 100, and a quarter of those drop: about 93 rifles in 400 runs,
  // well inside the bounds.
  EXPECT_GT(drops, 60);
  EXPECT_LT(drops, 140);

  CWorldCharacterInventory merc(&world.database);
  merc.InitFromDefinition(&world.database, {kCharRifle, kCharCap, kCharBrick});
  merc.AddStack(kCharRounds, 10, 0, 0);
  const int32_t wornWeight = merc.GetWeight() - 50;  // the ten rounds went to the backpack
  CContainer container(1, &world.database);
  merc.DropAll(container);
  // DropAll draws nothing and passes on each stack with an id, so even the magazine with count 0
  // becomes a stack of its own.
  EXPECT_EQ(container.GetSlots().size(), 5u);  // rifle, item slot brick, cap, empty magazine, rounds
  EXPECT_EQ(merc.GetSlotStack(SLOT_CAP, 0).id, kCharCap);
  EXPECT_EQ(merc.GetWeight(), wornWeight);
  EXPECT_GT(wornWeight, 0);
}

TEST_F(CWorldCharacterInventoryTest, SaveLoadRoundTripAndTruncation) {
  inventory.InitFromDefinition(&world.database, {kCharRifle, kCharCap, kCharRounds, kCharVest2});
  inventory.AddStack(kCharRounds, 17, 0, 0);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(WriteObject(out, inventory));
  // The 28 stacks of 8 bytes are the ten slots and eighteen places compared below.
  EXPECT_EQ(out.GetPosition(), 6u + 28u * 8u + 4u);
  CWorldCharacterInventory loaded(&world.database);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(ReadObject(in, loaded));
  for (int32_t s = 0; s < 10; ++s) EXPECT_TRUE(loaded.SameStack(s, inventory)) << s;
  for (int32_t p = 0; p < 18; ++p) EXPECT_EQ(loaded.GetSlotStack(SLOT_BACKPACK, p), Place(p)) << p;
  EXPECT_EQ(loaded.GetWeight(), inventory.GetWeight());

  CWorldCharacterInventory cut(&world.database);
  // One byte short at the very end is enough to fail the read, and the weapon slot must still be
  // empty afterwards, not half loaded.
  CBaseMemoryStreamIn part(out.GetBuffer(), out.GetPosition() - 1, false, false);
  EXPECT_FALSE(ReadObject(part, cut));
  EXPECT_TRUE(cut.GetSlotStack(SLOT_WEAPON, 0).IsEmpty());
  // A slot number out of range yields an empty stack.
  EXPECT_EQ(cut.GetSlotStack(99, 0), CItemStack{});
}
