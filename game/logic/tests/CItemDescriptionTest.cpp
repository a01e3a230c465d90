/*
 * Checks item descriptions, which wrap one data struct per item kind and derive value, stack size
 * and picture rectangles from it, and the lookups around them. Most tests build a description
 * directly from a struct and compare its getters. Others check the functions that turn
 * configuration words into codes, with -1 for an unknown word. The last two register descriptions
 * in a database, which hands back the same pointers it was given.
 */
#include "game/logic/data/CItemDescription.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/data/CConfigDatabase.h"

using namespace Logic::BK;

TEST(CItemDescriptionTest, ComputedValues) {
  SWeaponData weapon;
  weapon.damage = 30;
  weapon.quality = 100;
  weapon.burst = 3;
  weapon.clipSize = 30;
  weapon.bestRange = 16.0f;
  EXPECT_EQ(CItemDescription(1, 0, weapon).GetValue(), 1510);

  SClothingData clothing;
  clothing.armor = 10;
  clothing.camoNight = clothing.camoUrban = clothing.camoWoods = clothing.camoDesert = 5;
  EXPECT_EQ(CItemDescription(2, 0, clothing).GetValue(), 158);

  SWeaponAttachmentData attachment{1, 2, 3, 4};  // accuracy 2, silencing 3, aim time 4
  // Here 2 x 25 + 4 x 20 + 3 x 8 = 154. The first field, 1, has no part in the value.
  EXPECT_EQ(CItemDescription(3, -1, attachment).GetValue(), 2 * 25 + 4 * 20 + 3 * 8);

  // Without a price, default ammunition and general items have no computed value and report -1.
  EXPECT_EQ(CItemDescription(4, SAmmunitionData{}).GetValue(), -1);
  EXPECT_EQ(CItemDescription(5, 0, SItemData{}).GetValue(), -1);

  CItemDescription priced(6, 0, weapon);
  // A set price takes precedence over the formula, which gave 1510 for this same weapon data.
  priced.SetPrice(77);
  EXPECT_EQ(priced.GetValue(), 77);
}

TEST(CItemDescriptionTest, ValueOfMeaninglessWeaponDataStaysDefined) {
  // A negative range has no square root and a huge damage leaves the 32-bit range.
  SWeaponData negative;
  // The square root of -4 is NaN, and converting NaN to an integer is undefined in C++. It has to
  // be caught before the conversion and ends as 0.
  negative.bestRange = -4.0f;
  negative.clipSize = 10;
  EXPECT_EQ(CItemDescription(1, 0, negative).GetValue(), 0);
  SWeaponData huge;
  huge.damage = 2000000000;
  huge.quality = 2000000000;
  huge.bestRange = 1e30f;
  // Values too large for the integer are held at 2147483645, two below the 32-bit maximum. The
  // infinite case below reaches the same limit with a negative sign.
  EXPECT_EQ(CItemDescription(1, 0, huge).GetValue(), 2147483645);
  SWeaponData infinite;
  infinite.bestRange = INFINITY;
  infinite.clipSize = -1;
  EXPECT_EQ(CItemDescription(1, 0, infinite).GetValue(), -2147483645);
}

TEST(CItemDescriptionTest, DefaultsAndStackSizes) {
  const CItemDescription ammo(1, SAmmunitionData{});
  EXPECT_EQ(ammo.GetStackSize(), 50);
  // Ammunition is constructed without a resource id, unlike the other kinds here that pass one as
  // second argument, and reports -1 instead.
  EXPECT_EQ(ammo.GetResourceId(), -1);
  EXPECT_EQ(ammo.GetWeight(), 1);
  EXPECT_EQ(ammo.GetFlags(), 0);
  EXPECT_EQ(ammo.GetIconRect().x1, 1);
  EXPECT_EQ(ammo.GetPictureRect().y1, 1);
  EXPECT_TRUE(ammo.IsStackable());
  // The stack size comes from a different field per kind: the second one for consumables, the
  // first for collectibles and the box size for ammunition. Clothing does not pile up and gives 1.
  EXPECT_EQ(CItemDescription(2, SConsumableData{0, 7, 0}).GetStackSize(), 7);
  EXPECT_EQ(CItemDescription(3, SCollectibleData{12, 0}).GetStackSize(), 12);
  EXPECT_EQ(CItemDescription(4, 5, SClothingData{}).GetStackSize(), 1);
  SAmmunitionData bigBox;
  // Cut to 32767, the largest value of a signed 16-bit integer, which is the width a stack's count
  // has in the stream.
  bigBox.boxSize = 100000;
  EXPECT_EQ(CItemDescription(5, bigBox).GetStackSize(), 32767);

  const CItemDescription weapon(6, 9, SWeaponData{});
  EXPECT_EQ(weapon.GetWeapon().rpm, 600);
  EXPECT_EQ(weapon.GetWeapon().gunType, 6);
  EXPECT_FLOAT_EQ(weapon.GetWeapon().stanceFactors[2], 0.3f);
  EXPECT_EQ(CItemDescription(7, 0, SItemData{}).GetItem().requirement, -50);
  EXPECT_EQ(CItemDescription(8, 0, SClothingData{}).GetClothing().property, 2);
}

TEST(CItemDescriptionTest, IconPictureAndDeliverable) {
  CItemDescription d(1, 0, SItemData{});
  // The icon is given as position and size but kept as corners: y1 is 20 + 40 = 60.
  d.SetIcon(3, 10, 20, 30, 40);
  d.SetPicture(2, 1, 2, 3);
  d.SetDeliverable(true);
  EXPECT_EQ(d.GetIconAtlas(), 3);
  EXPECT_EQ(d.GetIconRect().x0, 10);
  EXPECT_EQ(d.GetIconRect().y1, 60);
  EXPECT_EQ(d.GetPictureIndex(), 2);
  // Picture arguments are turned into pixels in steps of 96: the edges 96, 384 and 288 are 1, 4
  // and 3 such steps.
  EXPECT_EQ(d.GetPictureRect().x0, 96);
  EXPECT_EQ(d.GetPictureRect().x1, 384);
  EXPECT_EQ(d.GetPictureRect().y1, 288);
  EXPECT_TRUE(d.IsDeliverable());
}

TEST(CItemDescriptionTest, WordTables) {
  // The Cst words map to 16 plus their number, so Cst0 is 16 and Cst30 is 46. Cst31 is past the
  // end and unknown. The mixed spellings show that case does not matter.
  const std::pair<const char*, int32_t> calibers[] = {{"None", 0},  {"7_62mm_Nato", 12}, {"grenade", 15},
                                                      {"Cst0", 16}, {"CST30", 46},       {"Cst31", -1},
                                                      {"", -1}};
  for (auto [name, code] : calibers) EXPECT_EQ(FindCaliber(name), code) << name;
  EXPECT_EQ(FindWeaponClass("handgun"), 2);
  EXPECT_EQ(FindWeaponClass("Club"), -1);
  EXPECT_EQ(FindGunType("SubmachineGun"), 5);
  EXPECT_EQ(FindClothingClass("Glasses"), 2);
  EXPECT_EQ(FindClothingClass("Head"), -1);
  EXPECT_EQ(FindItemClass("Tool"), 6);
  EXPECT_EQ(FindConsumableClass("Mag"), 3);
  EXPECT_EQ(FindDamageType("Physical"), 0);
}

TEST(CItemDescriptionTest, RegisteringAnIdTwiceKeepsTheFirst) {
  CConfigDatabase database("configs\\");
  const CItemDescription first(5, SAmmunitionData{});
  const CItemDescription second(5, 0, SWeaponData{});
  EXPECT_TRUE(database.RegisterItem(5, &first));
  // The refused description is a weapon, so the weapon count of 0 below shows that the refusal
  // comes before any counting.
  EXPECT_FALSE(database.RegisterItem(5, &second));
  EXPECT_EQ(database.FindItemDescription(5), &first);
  EXPECT_EQ(database.GetItemCount(ITEM_KIND_AMMUNITION), 1);
  EXPECT_EQ(database.GetItemCount(ITEM_KIND_WEAPON), 0);
  EXPECT_EQ(database.FindItemDescription(6), nullptr);
  // Found under caliber 0 because that is the default of the ammunition data.
  EXPECT_EQ(database.FindAmmunitionByCaliber(0), &first);
  EXPECT_EQ(database.FindAmmunitionByCaliber(1), nullptr);
}

TEST(CItemDescriptionTest, FindItemBySubTypeTakesTheFirstInIdOrder) {
  CConfigDatabase database("configs\\");
  SItemData grenade;
  grenade.itemKind = 1;
  grenade.subType = 2;
  const CItemDescription later(9, 0, grenade);
  const CItemDescription earlier(4, 0, grenade);
  // Id 9 is registered before id 4, so a search in order of registration would return the wrong
  // one.
  database.RegisterItem(9, &later);
  database.RegisterItem(4, &earlier);
  EXPECT_EQ(database.FindItemBySubType(1, 2), &earlier);
  EXPECT_EQ(database.FindItemBySubType(1, 3), nullptr);
}
