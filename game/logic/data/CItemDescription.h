// The description of one kind of equipment (weapon, ammunition, clothing, item, attachment, consumable,
// collectible): what the rules need to understand an item id, with the defaults and computed value of its
// kind.
#pragma once

#include <cstdint>

namespace Logic::BK {

enum EItemKind : int32_t {
  ITEM_KIND_WEAPON = 0,
  ITEM_KIND_AMMUNITION = 1,
  ITEM_KIND_CLOTHING = 2,
  ITEM_KIND_ITEM = 3,
  ITEM_KIND_WEAPON_ATTACHMENT = 4,
  ITEM_KIND_CONSUMABLE = 5,
  ITEM_KIND_COLLECTIBLE = 6,
  ITEM_KIND_COUNT = 7,
};

enum EItemFlags : int32_t {
  ITEM_FLAG_DELIVERABLE = 1,  // can be ordered for delivery
};

struct SWeaponData {
  int32_t weaponClass = -1;
  int32_t gunType = 6;  // none
  int32_t caliber = 0;
  int32_t quality = 0;  // also the highest condition of a weapon stack
  int32_t damage = 0;
  int32_t burst = 0;
  int32_t autoFire = 0;
  int32_t rpm = 600;
  int32_t clipSize = 0;
  float bestRange = 1.0f;
  float spread = 0.0f;
  float stanceFactors[4] = {1.0f, 0.9f, 0.3f, 0.8f};
  uint8_t disableAttachments = 0;
};

struct SAmmunitionData {
  int32_t caliber = 0;
  int32_t damageType = 0;
  int32_t projectiles = 1;
  int32_t boxSize = 10;
  float armorFactor = 1.0f;
};

struct SClothingData {
  int32_t clothingClass = -1;  // equipment place
  int32_t armor = 0;
  int32_t camoNight = 0;
  int32_t camoUrban = 0;
  int32_t camoWoods = 0;
  int32_t camoDesert = 0;
  int32_t property = 2;
};

struct SItemData {
  int32_t itemKind = -1;
  int32_t subType = 0;
  int32_t charges = 1;
  int32_t requirement = -50;
  int32_t efficiency = 0;
  float range = 1.0f;
};

struct SWeaponAttachmentData {
  int32_t weaponClass = -1;
  int32_t accuracy = 0;
  int32_t silencing = 0;
  int32_t aimTime = 0;
};

struct SConsumableData {
  int32_t consumableKind = -1;
  int32_t stackSize = 1;
  int32_t efficiency = 0;
};

struct SCollectibleData {
  int32_t stackSize = 1;
  uint8_t convertToMoney = 0;
};

struct SItemRect {
  int16_t x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

class CItemDescription {
 public:
  CItemDescription(int16_t id, int32_t resourceId, const SWeaponData& data);
  CItemDescription(int16_t id, const SAmmunitionData& data);
  CItemDescription(int16_t id, int32_t resourceId, const SClothingData& data);
  CItemDescription(int16_t id, int32_t resourceId, const SItemData& data);
  CItemDescription(int16_t id, int32_t resourceId, const SWeaponAttachmentData& data);
  CItemDescription(int16_t id, const SConsumableData& data);
  CItemDescription(int16_t id, const SCollectibleData& data);

  // The common keys of every equipment block, copied in by the reader after construction.
  void SetIcon(int32_t atlas, int32_t x, int32_t y, int32_t w, int32_t h);
  void SetPicture(int32_t index, int32_t col, int32_t row, int32_t width);
  void SetWeight(int32_t grams) { m_weight = grams; }
  void SetDeliverable(bool on);
  // A given price replaces the computed value.
  void SetPrice(int32_t price) { m_value = price; }

  int32_t GetKind() const { return m_kind; }
  int16_t GetId() const { return m_id; }
  int32_t GetResourceId() const { return m_resourceId; }
  int32_t GetFlags() const { return m_flags; }
  bool IsDeliverable() const { return (m_flags & ITEM_FLAG_DELIVERABLE) != 0; }
  int32_t GetValue() const { return m_value; }
  int32_t GetWeight() const { return m_weight; }
  int16_t GetStackSize() const { return m_stackSize; }
  int32_t GetIconAtlas() const { return m_iconAtlas; }
  const SItemRect& GetIconRect() const { return m_iconRect; }
  int32_t GetPictureIndex() const { return m_pictureIndex; }
  const SItemRect& GetPictureRect() const { return m_pictureRect; }
  // Ammunition, consumables and collectibles pile up in one stack; everything else is one piece a stack.
  bool IsStackable() const;

  // The data of the description's own kind; the others hold their defaults.
  const SWeaponData& GetWeapon() const { return m_weapon; }
  const SAmmunitionData& GetAmmunition() const { return m_ammunition; }
  const SClothingData& GetClothing() const { return m_clothing; }
  const SItemData& GetItem() const { return m_item; }
  const SWeaponAttachmentData& GetWeaponAttachment() const { return m_attachment; }
  const SConsumableData& GetConsumable() const { return m_consumable; }
  const SCollectibleData& GetCollectible() const { return m_collectible; }

  static int32_t ComputeWeaponValue(const SWeaponData& data);
  static int32_t ComputeClothingValue(const SClothingData& data);
  static int32_t ComputeAttachmentValue(const SWeaponAttachmentData& data);

 private:
  CItemDescription(int32_t kind, int16_t id, int32_t resourceId);

  int32_t m_kind;
  int16_t m_id;
  int32_t m_resourceId;
  int32_t m_flags = 0;
  int32_t m_value = -1;
  int32_t m_weight = 1;
  int16_t m_stackSize = 1;
  int32_t m_iconAtlas = 0;
  SItemRect m_iconRect;
  int32_t m_pictureIndex = 0;
  SItemRect m_pictureRect;

  SWeaponData m_weapon;
  SAmmunitionData m_ammunition;
  SClothingData m_clothing;
  SItemData m_item;
  SWeaponAttachmentData m_attachment;
  SConsumableData m_consumable;
  SCollectibleData m_collectible;
};

// The word tables of the equipment blocks. A word not listed gives -1; names compare ignoring case.
struct SItemWord {
  const char* name;
  int32_t code;
};
int32_t FindItemWord(const SItemWord* table, int32_t count, const char* name);
int32_t FindCaliber(const char* name);          // "None" 0 ... "Grenade" 15, "Cst0".."Cst30" 16..46
int32_t FindWeaponClass(const char* name);      // header word of weapons and attachments
int32_t FindGunType(const char* name);          // "GunType"
int32_t FindClothingClass(const char* name);    // header word of clothing: the equipment place
int32_t FindItemClass(const char* name);        // header word of items
int32_t FindConsumableClass(const char* name);  // header word of consumables
int32_t FindDamageType(const char* name);       // "Damage" of ammunition

}  // namespace Logic::BK
