// What a character wears and carries: ten equipment slots, a backpack of eighteen places and the carried
// weight. Keeps the equipped weapon, its loaded rounds and its attachment consistent.
#pragma once

#include <cstdint>
#include <vector>

#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CItemStack.h"

class CBaseRandom;

namespace Logic::BK {

class CConfigDatabase;
class CContainer;
class CItemDescription;

enum EEquipmentSlot : int32_t {
  SLOT_WEAPON = 0,
  SLOT_ITEM = 1,
  SLOT_CAP = 2,
  SLOT_GLASSES = 3,
  SLOT_TORSO = 4,
  SLOT_VEST = 5,
  SLOT_FEET = 6,
  SLOT_LEGS = 7,
  SLOT_AMMUNITION = 8,
  SLOT_ATTACHMENT = 9,
  SLOT_BACKPACK = 10,  // this or above: a backpack place
  SLOT_NONE = 12,
};

// The equipment slot an item goes to, SLOT_NONE for consumables, collectibles and some clothing.
int32_t GetEquipmentSlotForItem(const CItemDescription& description);

class CWorldCharacterInventory : public CFileObject {
 public:
  static constexpr int32_t kSlotCount = 10;
  static constexpr int32_t kPlaceCount = 18;
  static constexpr int32_t kWeaponPlaces = 3;  // places 0..2 hold weapons, and only weapons

  explicit CWorldCharacterInventory(const CConfigDatabase* database);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  void Assign(const CWorldCharacterInventory& other);
  void InitFromDefinition(const CConfigDatabase* database, const std::vector<int16_t>& itemIds);

  // The equipped weapon (kind 0) or null; the item (kind 3) in the item slot or null.
  const CItemDescription* GetWeapon() const;
  const CItemDescription* GetEquippedItem() const;
  const CItemDescription* GetItemInSlot(int32_t slot, int32_t place) const;
  // A slot below 10 is equipment; otherwise the backpack place. Out of range: an empty stack.
  CItemStack& GetSlotStack(int32_t slot, int32_t place);
  const CItemStack& GetSlotStack(int32_t slot, int32_t place) const;
  int32_t CountItem(int16_t itemId) const;
  int32_t CountAmmunition() const;
  float GetClipFill() const;
  // property -1 armour, 0 desert, 1 woods, 2 urban, 3 night camouflage.
  int32_t GetClothingValue(int32_t property) const;
  int32_t GetArmor(int32_t zone, int32_t base) const;
  bool SameStack(int32_t slot, const CWorldCharacterInventory& other) const;
  bool CanEquip(const CItemDescription& description) const;
  int32_t GetWeight() const { return m_weight; }

  int16_t AddStack(int16_t id, int16_t count, int16_t condition, int16_t charges);
  int16_t AddItemById(int16_t itemId, bool equip);
  bool AddStackPieces(CItemStack& stack);
  bool SplitStack(int32_t slot, int32_t place, int32_t amount);
  int32_t RemoveItems(int16_t itemId, int32_t count);
  void TakeFromSlot(CItemStack& out, int32_t slot, int32_t place);
  void SetSlot(const CItemStack& stack, int32_t slot, int32_t place);
  bool EquipFromBackpack(int32_t slot, int32_t place);
  bool UnequipToBackpack(int32_t slot, int32_t place);
  bool EquipFirstWeaponPlace();
  bool EquipItemOfType(int32_t itemType, int32_t variant);
  bool UseItemCharge();
  bool UsePiece(int32_t slot, int32_t place);
  bool UpdateAmmunitionSlot();
  void CheckAttachment();
  bool ReloadWeapon();
  bool LoadMagazine();
  void DropAll(CContainer& container);
  void DropLoot(CContainer& container, CBaseRandom& random);

 private:
  const CItemDescription* Describe(const CItemStack& stack) const;
  bool IsMatchingAmmunition() const;
  int32_t FirstFreePlace(int32_t first, int32_t last) const;
  // Whether the whole stack would find room in the backpack.
  bool Fits(const CItemStack& stack) const;
  // Moves an equipment stack into the backpack when all of it fits; otherwise it stays.
  bool MoveSlotToBackpack(int32_t slot);
  void MoveBackpackInto(CContainer& container);
  void RecomputeWeight();

  const CConfigDatabase* m_database;
  CItemStack m_equipment[kSlotCount];
  CItemStack m_backpack[kPlaceCount];
  int32_t m_weight = 0;
  CItemStack m_none;
};

}  // namespace Logic::BK
