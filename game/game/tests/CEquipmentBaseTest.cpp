// The equipment readers: block grammar, class words, keys and defaults, and the records they register.
#include "game/game/CEquipmentBase.h"

#include <gtest/gtest.h>

#include "game/logic/data/CConfigDatabase.h"

// Inside the readers' namespace rather than under a using-directive, which would reach every test file
// compiled after this one in its batch.
namespace Game::BK {

using Logic::BK::CConfigDatabase;

namespace {

// Each test gets a fresh fixture and so an empty database, which means ids only need to be
// distinct within one test. The readers fill the database through the pointer they are given, and
// the tests then read the result back by id.
class CEquipmentBaseTest : public ::testing::Test {
 protected:
  // A missing id is a non-fatal failure that names the id. The fallback record is static, so the
  // returned reference stays valid and the remaining checks still run.
  const Logic::BK::CItemDescription& Record(int32_t id) {
    const Logic::BK::CItemDescription* record = database.FindItemDescription(id);
    EXPECT_NE(record, nullptr) << id;
    static const Logic::BK::CItemDescription none(int16_t(-1), Logic::BK::SAmmunitionData{});
    return record ? *record : none;
  }
  CConfigDatabase database{"configs\\"};
};

// Compares opposite corners, not a corner and a size: x1 and y1 are the right and bottom edges.
bool SameRect(const Logic::BK::SItemRect& r, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  return r.x0 == x0 && r.y0 == y0 && r.x1 == x1 && r.y1 == y1;
}

}  // namespace

// Only the class word in the header says anything here (Rifle stores 1), so every other value
// checked is a default of the reader. The default resource id is 0 for a weapon, unlike the -1 of
// an attachment.
TEST_F(CEquipmentBaseTest, AnEmptyWeaponBodyKeepsEveryDefault) {
  CWeaponLibrary library(&database, "// weapons\nWeapon(7, Rifle)\n{\n}\n");
  const CWeaponDescription* weapon = library.FindWeapon(7);
  ASSERT_NE(weapon, nullptr);
  const Logic::BK::SWeaponData& d = Record(7).GetWeapon();
  EXPECT_EQ(Record(7).GetKind(), Logic::BK::ITEM_KIND_WEAPON);
  EXPECT_EQ(d.weaponClass, 1);
  EXPECT_EQ(d.gunType, 6);
  EXPECT_EQ(d.caliber, 0);
  EXPECT_EQ(d.rpm, 600);
  EXPECT_FLOAT_EQ(d.bestRange, 1.0f);
  EXPECT_FLOAT_EQ(d.spread, 0.0f);
  const float factors[] = {1.0f, 0.9f, 0.3f, 0.8f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.stanceFactors[i], factors[i]) << i;
  EXPECT_EQ(Record(7).GetResourceId(), 0);
  EXPECT_EQ(Record(7).GetWeight(), 1);
  EXPECT_FALSE(Record(7).IsDeliverable());
}

// One text holds weapons and an attachment, with several keys to a line and both comment styles.
// StanceFactor 9 lies beyond the four factors and Mystery is no known key, yet the keys and blocks
// after them must still be read.
TEST_F(CEquipmentBaseTest, WeaponKeysCommentsAndStanceFactors) {
  CWeaponLibrary library(&database, R"(
Weapon(8, HandGun)
{
  GunType SubmachineGun  // burst-fire
  Ammunition 9_mm
  /* a block
     comment */ Quality 90
  Damage 20 Burst 3 Auto 1 RPM 700 ClipSize 25
  BestRange 12.5 Spread 0.05
  StanceFactor 2 0.5
  StanceFactor 1 0.5
  StanceFactor 1 0.5
  StanceFactor 9 0.5
  DisableAttachments
  ResourceId 4 ShotEffectId 6 AnchorPoint 1 2 3
  Mystery 17
}
Attachment(9, Knife)
{
  Accuracy 3 Silencing 2 Aimtime 1
}
Weapon(10, Bazooka) { }
)");
  const Logic::BK::SWeaponData& d = Record(8).GetWeapon();
  EXPECT_EQ(d.weaponClass, 2);
  EXPECT_EQ(d.gunType, 5);
  EXPECT_EQ(d.caliber, 13);
  EXPECT_EQ(d.quality, 90);
  EXPECT_EQ(d.damage, 20);
  EXPECT_EQ(d.burst, 3);
  EXPECT_EQ(d.autoFire, 1);
  EXPECT_EQ(d.rpm, 700);
  EXPECT_EQ(d.clipSize, 25);
  EXPECT_FLOAT_EQ(d.bestRange, 12.5f);
  EXPECT_FLOAT_EQ(d.spread, 0.05f);
  // A StanceFactor scales the default instead of replacing it: 0.3 * 0.5 = 0.15 here, and 0.9 *
  // 0.5 * 0.5 = 0.225 for the index given twice.
  EXPECT_FLOAT_EQ(d.stanceFactors[2], 0.15f);
  EXPECT_FLOAT_EQ(d.stanceFactors[1], 0.225f);  // two entries multiply
  EXPECT_EQ(d.disableAttachments, 1);
  EXPECT_EQ(Record(8).GetResourceId(), 4);
  const CWeaponDescription* weapon = library.FindWeapon(8);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->shotEffectId, 6);
  EXPECT_FLOAT_EQ(weapon->anchorPoint.z, 3.0f);
  // An attachment without ResourceId has -1; an unknown class word stores -1.
  EXPECT_EQ(Record(9).GetKind(), Logic::BK::ITEM_KIND_WEAPON_ATTACHMENT);
  EXPECT_EQ(Record(9).GetResourceId(), -1);
  EXPECT_EQ(Record(9).GetWeaponAttachment().weaponClass, 3);
  EXPECT_EQ(Record(9).GetWeaponAttachment().accuracy, 3);
  EXPECT_EQ(Record(9).GetWeaponAttachment().silencing, 2);
  EXPECT_EQ(Record(9).GetWeaponAttachment().aimTime, 1);
  EXPECT_EQ(Record(10).GetWeapon().weaponClass, -1);
  // Weapons and attachments are looked up apart, so a weapon's id finds no attachment even though
  // both came from the same text.
  EXPECT_EQ(library.FindAttachment(8), nullptr);
}

TEST_F(CEquipmentBaseTest, CommonKeysPictureIconPriceAndDeliverable) {
  CEquipmentMap map;
  ReadEquipmentText(map, EQUIPMENT_ITEM, R"(
Item(40, medikit 3)
{
  Picture 3 2 1 2
  Icon 1 10 20 30 40
  Weight 700
  Deliverable
  Price 55
}
Item(41, Tool 2)
{
  Charges 4
}
)",
                    &database);
  const CEquipmentBase* item = FindEquipmentDescription(40, map);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->pictureSheet, 3);
  // The numbers after the sheet count in steps of 96: left 2 * 96 = 192, top 1 * 96 = 96, right (2
  // + 2) * 96 = 384, with the bottom one step below the top.
  EXPECT_TRUE(SameRect(item->pictureRect, 192, 96, 384, 192));
  EXPECT_EQ(item->iconSheet, 1);
  // Icon gives a position and a size, stored as corners: 10 + 30 = 40 and 20 + 40 = 60.
  EXPECT_TRUE(SameRect(item->iconRect, 10, 20, 40, 60));
  const Logic::BK::CItemDescription& record = Record(40);
  EXPECT_EQ(record.GetItem().itemKind, 0);
  // The resource id comes from the number after the class word in the header, as the block has no
  // ResourceId key.
  EXPECT_EQ(record.GetResourceId(), 3);
  EXPECT_EQ(record.GetPictureIndex(), 3);
  EXPECT_TRUE(SameRect(record.GetPictureRect(), 192, 96, 384, 192));
  EXPECT_EQ(record.GetIconAtlas(), 1);
  EXPECT_TRUE(SameRect(record.GetIconRect(), 10, 20, 40, 60));
  EXPECT_EQ(record.GetWeight(), 700);
  EXPECT_TRUE(record.IsDeliverable());
  EXPECT_EQ(record.GetValue(), 55);
  // Without the keys: the defaults, and the price the rules compute stays.
  const Logic::BK::CItemDescription computed(int16_t(41), 2, Logic::BK::SItemData{6, 0, 4, -50, 0, 1.0f});
  // The expected price comes from a record built directly with the same id, resource id and
  // charges, so no price is written down here and the check follows the rules' own formula.
  EXPECT_EQ(Record(41).GetValue(), computed.GetValue());
  EXPECT_TRUE(SameRect(Record(41).GetPictureRect(), 0, 0, 1, 1));
  EXPECT_EQ(Record(41).GetItem().charges, 4);
  EXPECT_EQ(FindEquipmentDescription(42, map), nullptr);
}

// The header's shape depends on the kind: clothing takes a class word and an optional number, a
// consumable a class word alone, ammunition and collectibles only the id. The four maps share one
// database, so their ids must not overlap.
TEST_F(CEquipmentBaseTest, HeadersOfEveryKind) {
  CEquipmentMap clothing, ammunition, consumables, collectibles;
  ReadEquipmentText(clothing, EQUIPMENT_CLOTHING,
                    "Clothing(12, Glasses 7) { Armor 5 CamoNight 40 Property 1 }\nClothing(13, Cap) { }\n"
                    "Clothing(14, Hat 2) { }\n",
                    &database);
  EXPECT_EQ(Record(12).GetClothing().clothingClass, 2);
  EXPECT_EQ(Record(12).GetResourceId(), 7);
  EXPECT_EQ(Record(12).GetClothing().armor, 5);
  EXPECT_EQ(Record(12).GetClothing().camoNight, 40);
  EXPECT_EQ(Record(12).GetClothing().property, 1);
  // Without a number in the header the resource id falls back to 0.
  EXPECT_EQ(Record(13).GetResourceId(), 0);
  EXPECT_EQ(Record(13).GetClothing().property, 2);
  // An unknown class word does not reject the block; the record is registered with class -1.
  EXPECT_EQ(Record(14).GetClothing().clothingClass, -1);
  ReadEquipmentText(
      ammunition, EQUIPMENT_AMMUNITION,
      "Ammunition(20) { Ammunition 7_62mm Damage Physical Projectiles 3 BoxSize 30 ArmorFactor 0.5 }\n",
      &database);
  const Logic::BK::SAmmunitionData& a = Record(20).GetAmmunition();
  // Inside the block, the key Ammunition names the calibre by word, and 7_62mm is stored as 11.
  EXPECT_EQ(a.caliber, 11);
  EXPECT_EQ(a.damageType, 0);
  EXPECT_EQ(a.projectiles, 3);
  EXPECT_EQ(a.boxSize, 30);
  EXPECT_FLOAT_EQ(a.armorFactor, 0.5f);
  ReadEquipmentText(consumables, EQUIPMENT_CONSUMABLE, "Consumable(30, Drug) { StackSize 4 Efficiency 9 }\n",
                    &database);
  EXPECT_EQ(Record(30).GetConsumable().consumableKind, 2);
  EXPECT_EQ(Record(30).GetConsumable().stackSize, 4);
  EXPECT_EQ(Record(30).GetConsumable().efficiency, 9);
  ReadEquipmentText(collectibles, EQUIPMENT_COLLECTIBLE, "Collectible(31) { StackSize 20 ConvertToMoney }\n",
                    &database);
  EXPECT_EQ(Record(31).GetCollectible().stackSize, 20);
  EXPECT_EQ(Record(31).GetCollectible().convertToMoney, 1);
}

// The broken lines lack an opening parenthesis, a closing one, or the braces. Block 24 comes after
// them to show that the reader finds its way back to the next good header.
TEST_F(CEquipmentBaseTest, ARepeatedIdKeepsItsFirstRecordAndBrokenHeadersBuildNothing) {
  CEquipmentMap map;
  ReadEquipmentText(map, EQUIPMENT_AMMUNITION, R"(
/ comment line
Ammunition(20) { BoxSize 30 }
Ammunition(20) { BoxSize 50 }
Ammunition 21) { BoxSize 5 }
Ammunition(22 { BoxSize 5 }
Ammunition(23) BoxSize 5
Something else entirely
Ammunition(24) { BoxSize 7 }
)",
                    &database);
  // The database keeps the first record of an id while the map hands out the latest description,
  // so the two differ after a repeat: 30 here, 50 in the map.
  EXPECT_EQ(Record(20).GetAmmunition().boxSize, 30);
  ASSERT_NE(FindEquipmentDescription(20, map), nullptr);
  // The cast relies on the map having been filled with EQUIPMENT_AMMUNITION alone.
  EXPECT_EQ(static_cast<const CAmmunitionDescription*>(FindEquipmentDescription(20, map))->data.boxSize, 50);
  EXPECT_EQ(map.replaced.size(), 1u);  // the record the rules use stays alive
  EXPECT_EQ(database.FindItemDescription(21), nullptr);
  EXPECT_EQ(database.FindItemDescription(23), nullptr);
  EXPECT_EQ(Record(24).GetAmmunition().boxSize, 7);
  // Deleting comes after the last look at the database, whose records the map's descriptions keep
  // alive.
  DeleteEquipmentDescriptions(map);
  EXPECT_TRUE(map.byId.empty());
}

}  // namespace Game::BK
