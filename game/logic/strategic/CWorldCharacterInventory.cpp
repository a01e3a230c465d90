/*
 * Keeps what a character wears and carries: a row of equipment slots and a backpack whose first
 * places are reserved for weapons. Stacks enter through AddStack, move between slot and backpack
 * through EquipFromBackpack and UnequipToBackpack, and these two rest on TakeFromSlot and SetSlot.
 * The weapon, ammunition and attachment slots depend on each other, so a change of weapon also
 * rearranges the other two. The ammunition slot acts as the weapon's magazine, and its rounds
 * travel in the weapon stack's charges while the weapon is out of its slot. The cached weight is
 * rebuilt after changes.
 */
#include "game/logic/strategic/CWorldCharacterInventory.h"

#include <algorithm>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CContainer.h"

namespace Logic::BK {

namespace {

constexpr int32_t kMeleeCategory = 3;  // weapons of this category carry no ammunition

// Stack counts are stored in 16 bits, so a sum is limited here before it is narrowed.
int16_t ClampCount(int32_t v) { return int16_t(std::clamp(v, 0, 32767)); }

}  // namespace

// Maps an item to the one slot it can be worn in. SLOT_NONE, which clothing class 1 also gets,
// means it can only lie in the backpack, and CanEquip refuses it.
int32_t GetEquipmentSlotForItem(const CItemDescription& d) {
  switch (d.GetKind()) {
    case ITEM_KIND_WEAPON:
      return SLOT_WEAPON;
    case ITEM_KIND_AMMUNITION:
      return SLOT_AMMUNITION;
    case ITEM_KIND_ITEM:
      return SLOT_ITEM;
    case ITEM_KIND_WEAPON_ATTACHMENT:
      return SLOT_ATTACHMENT;
    case ITEM_KIND_CLOTHING:
      switch (d.GetClothing().clothingClass) {
        case 0:
          return SLOT_CAP;
        case 2:
          return SLOT_GLASSES;
        case 3:
          return SLOT_TORSO;
        case 4:
          return SLOT_VEST;
        case 5:
          return SLOT_LEGS;
        case 6:
          return SLOT_FEET;
        default:
          return SLOT_NONE;
      }
    default:
      return SLOT_NONE;
  }
}

CWorldCharacterInventory::CWorldCharacterInventory(const CConfigDatabase* database)
    : CFileObject(kTagCharacterInventory, GetFileObjectVersion(kTagCharacterInventory)),
      m_database(database) {}

// Null for an empty stack and when there is no database, so callers test the result before reading
// it. A description found here therefore also proves that m_database is set.
const CItemDescription* CWorldCharacterInventory::Describe(const CItemStack& stack) const {
  if (stack.IsEmpty() || !m_database) return nullptr;
  return m_database->FindItemDescription(stack.id);
}

// Sums everything anew instead of adjusting the old figure, so a method may change several stacks
// and call this once at the end. The sum is 64 bits wide and is limited to the int32_t range;
// without a database the weight becomes 0.
void CWorldCharacterInventory::RecomputeWeight() {
  int64_t sum = 0;
  if (m_database) {
    for (const CItemStack& s : m_equipment) sum += GetItemStackWeight(*m_database, s);
    for (const CItemStack& s : m_backpack) sum += GetItemStackWeight(*m_database, s);
  }
  m_weight = int32_t(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

bool CWorldCharacterInventory::Save(CBaseStreamOut& out) {
  for (const CItemStack& s : m_equipment) WriteItemStack(out, s);
  for (const CItemStack& s : m_backpack) WriteItemStack(out, s);
  out << m_weight;
  return true;
}

bool CWorldCharacterInventory::Load(CBaseStreamIn& in, uint16_t /*version*/) {
  // Everything is read into local copies first, so a stream that ends early leaves the inventory
  // untouched. The order must match Save: equipment, backpack, weight. The weight is taken from
  // the stream and not recomputed.
  CItemStack stacks[kSlotCount + kPlaceCount];
  for (CItemStack& s : stacks) {
    if (!ReadItemStack(s, in)) return false;
  }
  int32_t weight = 0;
  if (!in.Read(&weight, sizeof(weight))) return false;
  if (in.GetSwap()) ByteSwap(&weight, sizeof(weight));
  std::copy(stacks, stacks + kSlotCount, m_equipment);
  std::copy(stacks + kSlotCount, stacks + kSlotCount + kPlaceCount, m_backpack);
  m_weight = weight;
  return true;
}

// Copies the stacks and their weight but keeps this object's own database pointer.
void CWorldCharacterInventory::Assign(const CWorldCharacterInventory& other) {
  std::copy(std::begin(other.m_equipment), std::end(other.m_equipment), m_equipment);
  std::copy(std::begin(other.m_backpack), std::end(other.m_backpack), m_backpack);
  m_weight = other.m_weight;
}

void CWorldCharacterInventory::InitFromDefinition(const CConfigDatabase* database,
                                                  const std::vector<int16_t>& itemIds) {
  m_database = database;
  // The first piece for a slot is worn and later ones stay in the backpack, because AddItemById
  // equips only into an empty slot. Ammunition is worn only once a weapon of its calibre is in
  // hand, so the order of the ids matters.
  for (int16_t id : itemIds) AddItemById(id, true);
  // The ammunition slot must carry the right id before LoadMagazine runs, since that id selects
  // the backpack stacks to load from.
  UpdateAmmunitionSlot();
  CheckAttachment();
  const CItemDescription* w = GetWeapon();
  if (w && w->GetWeapon().clipSize >= 1 && IsMatchingAmmunition()) LoadMagazine();
}

const CItemDescription* CWorldCharacterInventory::GetWeapon() const {
  const CItemDescription* d = Describe(m_equipment[SLOT_WEAPON]);
  return d && d->GetKind() == ITEM_KIND_WEAPON ? d : nullptr;
}

const CItemDescription* CWorldCharacterInventory::GetEquippedItem() const {
  const CItemDescription* d = Describe(m_equipment[SLOT_ITEM]);
  return d && d->GetKind() == ITEM_KIND_ITEM ? d : nullptr;
}

const CItemDescription* CWorldCharacterInventory::GetItemInSlot(int32_t slot, int32_t place) const {
  return Describe(GetSlotStack(slot, place));
}

// An equipment slot ignores place; from SLOT_BACKPACK on, place selects the stack. Other arguments
// yield the scratch stack m_none, emptied on each such call, so a caller reads an empty stack and
// whatever it writes there is lost.
CItemStack& CWorldCharacterInventory::GetSlotStack(int32_t slot, int32_t place) {
  if (slot >= 0 && slot < kSlotCount) return m_equipment[slot];
  if (slot >= SLOT_BACKPACK && place >= 0 && place < kPlaceCount) return m_backpack[place];
  m_none = CItemStack{};
  return m_none;
}

const CItemStack& CWorldCharacterInventory::GetSlotStack(int32_t slot, int32_t place) const {
  return const_cast<CWorldCharacterInventory*>(this)->GetSlotStack(slot, place);
}

int32_t CWorldCharacterInventory::CountItem(int16_t itemId) const {
  int32_t n = 0;
  for (const CItemStack& s : m_equipment) n += (s.id == itemId && !s.IsEmpty()) ? s.count : 0;
  for (const CItemStack& s : m_backpack) n += (s.id == itemId && !s.IsEmpty()) ? s.count : 0;
  return n;
}

// Counts the rounds in the magazine plus those in the backpack that share the weapon's calibre,
// whatever their item id. LoadMagazine is stricter and draws only on stacks with the id in the
// ammunition slot.
int32_t CWorldCharacterInventory::CountAmmunition() const {
  const CItemDescription* w = GetWeapon();
  if (!w || w->GetWeapon().weaponClass == kMeleeCategory) return 0;
  int32_t n = m_equipment[SLOT_AMMUNITION].IsEmpty() ? 0 : m_equipment[SLOT_AMMUNITION].count;
  for (const CItemStack& s : m_backpack) {
    const CItemDescription* d = Describe(s);
    if (d && d->GetKind() == ITEM_KIND_AMMUNITION && d->GetAmmunition().caliber == w->GetWeapon().caliber) {
      n += s.count;
    }
  }
  return n;
}

float CWorldCharacterInventory::GetClipFill() const {
  const CItemDescription* w = GetWeapon();
  // No weapon, a melee weapon or one without a clip counts as full, so it does not look like one
  // in need of reloading. Otherwise 15 rounds in a clip of 30 give 0.5.
  if (!w || w->GetWeapon().weaponClass == kMeleeCategory || w->GetWeapon().clipSize < 1) return 1.0f;
  const CItemStack& a = m_equipment[SLOT_AMMUNITION];
  if (a.IsEmpty() || a.count < 1) return 0.0f;
  return float(a.count) / float(w->GetWeapon().clipSize);
}

// Property -1 adds up armour and 0 to 3 the four camouflage values; another property yields 0.
int32_t CWorldCharacterInventory::GetClothingValue(int32_t property) const {
  int32_t sum = 0;
  for (const CItemStack& s : m_equipment) {
    const CItemDescription* d = Describe(s);
    if (!d || d->GetKind() != ITEM_KIND_CLOTHING) continue;
    const SClothingData& c = d->GetClothing();
    switch (property) {
      case -1:
        sum += c.armor;
        break;
      case 0:
        sum += c.camoDesert;
        break;
      case 1:
        sum += c.camoWoods;
        break;
      case 2:
        sum += c.camoUrban;
        break;
      case 3:
        sum += c.camoNight;
        break;
      default:
        break;
    }
  }
  return sum;
}

int32_t CWorldCharacterInventory::GetArmor(int32_t zone, int32_t base) const {
  // Indexed by zone. Zones 2 and 3 share the leg and foot slots, zone 4 has no protecting clothing
  // and returns base alone, and zone 5 adds up all six clothing slots. With base 5, a cap of 10
  // and glasses of 2, zone 0 gives 17.
  static const std::vector<int32_t> kZoneSlots[6] = {
      {SLOT_CAP, SLOT_GLASSES},
      {SLOT_TORSO, SLOT_VEST},
      {SLOT_LEGS, SLOT_FEET},
      {SLOT_LEGS, SLOT_FEET},
      {},
      {SLOT_CAP, SLOT_GLASSES, SLOT_LEGS, SLOT_FEET, SLOT_TORSO, SLOT_VEST}};
  if (zone < 0 || zone > 5) return base;
  int32_t sum = base;
  for (int32_t slot : kZoneSlots[zone]) {
    const CItemDescription* d = Describe(m_equipment[slot]);
    if (d && d->GetKind() == ITEM_KIND_CLOTHING) sum += d->GetClothing().armor;
  }
  return sum;
}

bool CWorldCharacterInventory::SameStack(int32_t slot, const CWorldCharacterInventory& other) const {
  if (slot < 0 || slot >= kSlotCount) return false;
  const CItemStack& a = m_equipment[slot];
  const CItemStack& b = other.m_equipment[slot];
  // Two empty slots count as the same, whatever is left in their other fields.
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  return a == b;
}

// Both ends are inclusive and are not checked, so callers must stay within 0 to kPlaceCount - 1.
// Weapons search below kWeaponPlaces, everything else from there on.
int32_t CWorldCharacterInventory::FirstFreePlace(int32_t first, int32_t last) const {
  for (int32_t p = first; p <= last; ++p) {
    if (m_backpack[p].IsEmpty()) return p;
  }
  return -1;
}

bool CWorldCharacterInventory::CanEquip(const CItemDescription& d) const {
  const int32_t slot = GetEquipmentSlotForItem(d);
  const CItemDescription* w = GetWeapon();
  switch (slot) {
    case SLOT_NONE:
      return false;
    case SLOT_WEAPON:
      // Changing the weapon sends the attachment to the backpack, so an occupied attachment slot
      // requires a free place outside the weapon places.
      return m_equipment[SLOT_ATTACHMENT].IsEmpty() || FirstFreePlace(kWeaponPlaces, kPlaceCount - 1) >= 0;
    case SLOT_ATTACHMENT:
      // Without a weapon in hand there is nothing to conflict with, so an attachment may be worn;
      // CheckAttachment and SetSlot deal with it once a weapon is there.
      if (!w) return true;
      return d.GetWeaponAttachment().weaponClass == w->GetWeapon().weaponClass &&
             !w->GetWeapon().disableAttachments;
    case SLOT_AMMUNITION:
      return w && d.GetKind() == ITEM_KIND_AMMUNITION && d.GetAmmunition().caliber == w->GetWeapon().caliber;
    default:
      return true;
  }
}

// Tops up stacks of the same id first and puts the rest in one free place. With a stack size of
// 30, adding 25 to a stack of 20 leaves 30 there and 15 in a new place. Returns the last place
// that received something, or -1. A place number does not prove that the whole count was stored,
// so callers that must not lose pieces ask Fits first. Topped-up stacks keep their own condition
// and charges.
int16_t CWorldCharacterInventory::AddStack(int16_t id, int16_t count, int16_t condition, int16_t charges) {
  const CItemDescription* d = m_database ? m_database->FindItemDescription(id) : nullptr;
  if (!d) return -1;
  int16_t result = -1;
  int32_t remaining = count;
  if (d->IsStackable()) {
    for (int32_t p = 0; p < kPlaceCount && remaining > 0; ++p) {
      CItemStack& s = m_backpack[p];
      if (s.id != id || s.count >= d->GetStackSize()) continue;
      const int32_t take = std::min<int32_t>(remaining, d->GetStackSize() - s.count);
      s.count = ClampCount(s.count + take);
      remaining -= take;
      result = int16_t(p);
    }
  }
  if (remaining > 0 || !d->IsStackable()) {
    const bool weapon = d->GetKind() == ITEM_KIND_WEAPON;
    const int32_t p =
        weapon ? FirstFreePlace(0, kWeaponPlaces - 1) : FirstFreePlace(kWeaponPlaces, kPlaceCount - 1);
    if (p >= 0) {
      m_backpack[p] = {id, ClampCount(remaining), condition, charges};
      result = int16_t(p);
    }
  }
  RecomputeWeight();
  return result;
}

// Follows the same placing rules as AddStack: one free place of the right section is enough,
// otherwise the gaps in stacks of the same id must hold the full count. Gaps of 5 and 5 take a
// stack of 8 but not one of 11.
bool CWorldCharacterInventory::Fits(const CItemStack& stack) const {
  const CItemDescription* d = Describe(stack);
  if (!d) return false;
  const bool weapon = d->GetKind() == ITEM_KIND_WEAPON;
  if (weapon ? FirstFreePlace(0, kWeaponPlaces - 1) >= 0
             : FirstFreePlace(kWeaponPlaces, kPlaceCount - 1) >= 0) {
    return true;
  }
  if (!d->IsStackable()) return false;
  int32_t room = 0;
  for (const CItemStack& s : m_backpack) {
    // A stack above the stack size counts as no room, so it cannot reduce the gaps found
    // elsewhere.
    if (s.id == stack.id) room += std::max(0, d->GetStackSize() - s.count);
  }
  return room >= stack.count;
}

// True means the slot is now empty, also when it was empty before; false leaves it as it was. The
// slot must be a valid equipment slot.
bool CWorldCharacterInventory::MoveSlotToBackpack(int32_t slot) {
  CItemStack& s = m_equipment[slot];
  if (s.IsEmpty()) return true;
  const CItemDescription* d = Describe(s);
  // An ammunition stack with no rounds only holds the slot's id, so it is dropped instead of
  // taking up a place.
  if (d && d->IsStackable() && s.count <= 0) {
    s = CItemStack{};
    return true;
  }
  if (!Fits(s)) return false;
  // The slot is emptied before AddStack, which recomputes the weight and would otherwise count the
  // stack twice.
  const CItemStack copy = s;
  s = CItemStack{};
  AddStack(copy.id, copy.count, copy.condition, copy.charges);
  return true;
}

// Always stores the piece in the backpack first, then equips it from there if asked and if its
// slot is empty. The result is the place the piece first went to, even if it was worn at once;
// with a full backpack it is the place of the displaced stack or -1.
int16_t CWorldCharacterInventory::AddItemById(int16_t itemId, bool equip) {
  const CItemDescription* d = m_database ? m_database->FindItemDescription(itemId) : nullptr;
  if (!d) return -1;
  CItemStack piece;
  InitItemStack(piece, *d, 1);
  int16_t r = AddStack(piece.id, piece.count, piece.condition, piece.charges);
  const int32_t slot = GetEquipmentSlotForItem(*d);
  if (equip && slot != SLOT_NONE && CanEquip(*d) && m_equipment[slot].IsEmpty()) {
    if (r >= 0) {
      EquipFromBackpack(slot, r);
    } else {
      // A full backpack still lets the piece be worn: make room, equip, and put the displaced stack back.
      const int32_t place = d->GetKind() == ITEM_KIND_WEAPON ? 0 : kWeaponPlaces;
      const CItemStack aside = m_backpack[place];
      m_backpack[place] = piece;
      EquipFromBackpack(slot, place);
      if (!aside.IsEmpty()) r = AddStack(aside.id, aside.count, aside.condition, aside.charges);
      RecomputeWeight();
    }
  }
  return r;
}

// Moves piece by piece, so a stack that does not fit as a whole still moves as far as there is
// room, and the remainder stays in the caller's stack. True when at least one piece moved.
bool CWorldCharacterInventory::AddStackPieces(CItemStack& stack) {
  bool moved = false;
  while (!stack.IsEmpty() && stack.count > 0) {
    if (!Fits({stack.id, 1, stack.condition, stack.charges})) break;
    if (AddStack(stack.id, 1, stack.condition, stack.charges) < 0) break;
    moved = true;
    --stack.count;
  }
  if (!stack.IsEmpty() && stack.count <= 0) stack = CItemStack{};
  return moved;
}

bool CWorldCharacterInventory::SplitStack(int32_t slot, int32_t place, int32_t amount) {
  CItemStack& s = GetSlotStack(slot, place);
  const CItemDescription* d = Describe(s);
  // The amount must leave at least one piece on both sides: a stack of 5 can give away 1 to 4.
  if (!d || !d->IsStackable() || s.count < 2 || amount < 1 || amount >= s.count) return false;
  const int32_t p = FirstFreePlace(kWeaponPlaces, kPlaceCount - 1);
  if (p < 0) return false;
  // The whole stack is copied first so that the new part inherits id, condition and charges; only
  // then are the two counts set.
  m_backpack[p] = s;
  m_backpack[p].count = int16_t(amount);
  s.count = int16_t(s.count - amount);
  RecomputeWeight();
  return true;
}

// Searches only the backpack, so worn pieces, which CountItem includes, are left alone. A stack
// that is not stackable counts as one piece. The result can be less than count when the backpack
// runs out.
int32_t CWorldCharacterInventory::RemoveItems(int16_t itemId, int32_t count) {
  int32_t removed = 0;
  for (CItemStack& s : m_backpack) {
    if (removed >= count) break;
    if (s.IsEmpty() || s.id != itemId) continue;
    const CItemDescription* d = Describe(s);
    if (d && d->IsStackable()) {
      const int32_t take = std::min<int32_t>(count - removed, s.count);
      s.count = int16_t(s.count - take);
      removed += take;
      if (s.count <= 0) s = CItemStack{};
    } else {
      s = CItemStack{};
      ++removed;
    }
  }
  RecomputeWeight();
  return removed;
}

// Empties a slot into out and brings the dependent slots into line. Taking the weapon also sends
// the attachment to the backpack, so callers make sure of room for it beforehand.
void CWorldCharacterInventory::TakeFromSlot(CItemStack& out, int32_t slot, int32_t place) {
  CItemStack& s = GetSlotStack(slot, place);
  out = s;
  s = CItemStack{};
  if (slot == SLOT_WEAPON) {
    CItemStack& ammo = m_equipment[SLOT_AMMUNITION];
    const CItemDescription* d = Describe(out);
    // The rounds go into the weapon's charges before the ammunition slot is updated. With the
    // weapon gone that slot no longer matches, and the rounds would be moved to the backpack as
    // loose ammunition.
    if (d && d->GetKind() == ITEM_KIND_WEAPON && !ammo.IsEmpty() && ammo.count >= 1) {
      out.charges = ammo.count;
      ammo = CItemStack{};
    }
    MoveSlotToBackpack(SLOT_AMMUNITION);
    UpdateAmmunitionSlot();
    MoveSlotToBackpack(SLOT_ATTACHMENT);
  } else if (slot == SLOT_AMMUNITION) {
    // With a clip-fed weapon still in hand, this puts a stack of the right calibre and count 0
    // back into the slot.
    UpdateAmmunitionSlot();
  }
  RecomputeWeight();
}

// Overwrites the slot without saving what was there, so callers empty it first. For a weapon it is
// the counterpart of TakeFromSlot: the rounds kept in charges return to the magazine.
void CWorldCharacterInventory::SetSlot(const CItemStack& stack, int32_t slot, int32_t place) {
  CItemStack& s = GetSlotStack(slot, place);
  if (&s == &m_none) return;
  s = stack;
  if (slot == SLOT_WEAPON && !stack.IsEmpty()) {
    // Must come before the rounds are moved, because it provides the stack of matching calibre
    // that receives them.
    UpdateAmmunitionSlot();
    // The attachment goes to the backpack if it fits there and otherwise stays. This leads back
    // into SetSlot at most for the attachment slot, so the recursion ends there.
    UnequipToBackpack(SLOT_ATTACHMENT, -1);
    CItemStack& ammo = m_equipment[SLOT_AMMUNITION];
    CItemStack& weapon = m_equipment[SLOT_WEAPON];
    // Rounds only leave the weapon stack when the magazine can hold them.
    if (weapon.charges >= 1 && !ammo.IsEmpty()) {
      ammo.count = weapon.charges;
      weapon.charges = 0;
    }
  }
  RecomputeWeight();
}

// Puts the stack at place into the slot and the displaced one into the place just vacated. The
// caller must pick the slot that suits the item, as the kind is not checked here.
bool CWorldCharacterInventory::EquipFromBackpack(int32_t slot, int32_t place) {
  if (slot < 0 || slot >= kSlotCount || place < 0 || place >= kPlaceCount) return false;
  const CItemStack stack = m_backpack[place];
  // Cleared early so that UnequipToBackpack finds this place free for the old piece; if that
  // fails, the stack is put back below.
  m_backpack[place] = CItemStack{};
  if (stack.IsEmpty()) return false;
  if (m_equipment[slot].IsEmpty() || UnequipToBackpack(slot, place)) {
    SetSlot(stack, slot, 0);
    return true;
  }
  m_backpack[place] = stack;
  RecomputeWeight();
  return false;
}

// With place -1 the piece goes wherever it fits. With a given place it goes there if the place is
// empty, or changes places with an item meant for the same slot. False means that nothing was
// unequipped, including when the slot was empty.
bool CWorldCharacterInventory::UnequipToBackpack(int32_t slot, int32_t place) {
  if (slot < 0 || slot >= kSlotCount || place < -1 || place >= kPlaceCount) return false;
  // Checked before TakeFromSlot, which would already have tried to move the attachment out.
  if (slot == SLOT_WEAPON && !m_equipment[SLOT_ATTACHMENT].IsEmpty() &&
      FirstFreePlace(kWeaponPlaces, kPlaceCount - 1) < 0) {
    return false;
  }
  CItemStack stack;
  TakeFromSlot(stack, slot, 0);
  if (stack.IsEmpty()) return false;
  bool done = false;
  if (place == -1) {
    if (Fits(stack)) {
      AddStack(stack.id, stack.count, stack.condition, stack.charges);
      done = true;
    }
  } else {
    const CItemDescription* d = Describe(stack);
    const bool weapon = d && d->GetKind() == ITEM_KIND_WEAPON;
    // A weapon may only go to one of the weapon places, which FirstFreePlace keeps apart for
    // weapons.
    if (!weapon || place < kWeaponPlaces) {
      CItemStack& target = m_backpack[place];
      const CItemDescription* other = Describe(target);
      if (target.IsEmpty()) {
        target = stack;
        done = true;
      } else if (other && GetEquipmentSlotForItem(*other) == slot) {
        const CItemStack swapped = target;
        target = stack;
        SetSlot(swapped, slot, 0);
        done = true;
      }
    }
  }
  // Going through SetSlot also returns a weapon's rounds from its charges to the magazine.
  if (!done) SetSlot(stack, slot, 0);
  RecomputeWeight();
  return done;
}

// Tries only the first occupied weapon place. The reload runs even if equipping failed and then
// serves the weapon still in hand.
bool CWorldCharacterInventory::EquipFirstWeaponPlace() {
  for (int32_t p = 0; p < kWeaponPlaces; ++p) {
    if (m_backpack[p].IsEmpty()) continue;
    const bool equipped = EquipFromBackpack(SLOT_WEAPON, p);
    ReloadWeapon();
    return equipped;
  }
  return false;
}

bool CWorldCharacterInventory::EquipItemOfType(int32_t itemType, int32_t variant) {
  const CItemDescription* held = GetEquippedItem();
  if (held && held->GetItem().itemKind == itemType) return true;
  // For a variant other than -1 and 3 only an item already in hand counts; the backpack is not
  // searched.
  if (variant != -1 && variant != 3) return false;
  for (int32_t p = 0; p < kPlaceCount; ++p) {
    const CItemDescription* d = Describe(m_backpack[p]);
    if (d && d->GetKind() == ITEM_KIND_ITEM && d->GetItem().itemKind == itemType) {
      return EquipFromBackpack(SLOT_ITEM, p);
    }
  }
  return false;
}

bool CWorldCharacterInventory::UseItemCharge() {
  CItemStack& s = m_equipment[SLOT_ITEM];
  if (!GetEquippedItem() || s.charges < 1) return false;
  // The last charge uses up the item, so the whole stack goes.
  if (s.charges == 1) {
    s = CItemStack{};
  } else {
    --s.charges;
  }
  RecomputeWeight();
  return true;
}

bool CWorldCharacterInventory::UsePiece(int32_t slot, int32_t place) {
  CItemStack& s = GetSlotStack(slot, place);
  const CItemDescription* d = Describe(s);
  if (!d || !d->IsStackable()) return false;
  // The ammunition slot keeps its id at count 0, because a reload looks for backpack stacks with
  // that id.
  const bool keepId = slot == SLOT_AMMUNITION;
  bool used = false;
  if (s.count >= 1) {
    --s.count;
    used = true;
  }
  if (s.count <= 0 && !keepId) s = CItemStack{};
  RecomputeWeight();
  return used;
}

bool CWorldCharacterInventory::IsMatchingAmmunition() const {
  const CItemDescription* a = Describe(m_equipment[SLOT_AMMUNITION]);
  const CItemDescription* w = GetWeapon();
  return a && w && a->GetKind() == ITEM_KIND_AMMUNITION &&
         a->GetAmmunition().caliber == w->GetWeapon().caliber;
}

// Makes the ammunition slot suit the weapon in hand: wrong rounds go to the backpack, then a
// clip-fed weapon gets a stack of its calibre with count 0. True only when such a stack was
// placed; false covers both a slot that already matched and wrong rounds that found no room.
bool CWorldCharacterInventory::UpdateAmmunitionSlot() {
  CItemStack& ammo = m_equipment[SLOT_AMMUNITION];
  const bool matching = IsMatchingAmmunition();
  if (!ammo.IsEmpty() && !matching) {
    if (ammo.count >= 1) {
      if (!MoveSlotToBackpack(SLOT_AMMUNITION)) return false;
    } else {
      ammo = CItemStack{};
    }
  }
  const CItemDescription* w = GetWeapon();
  bool filled = false;
  if (w && w->GetWeapon().clipSize >= 1 && !matching) {
    // GetWeapon found a description, so m_database cannot be null here.
    const CItemDescription* a = m_database->FindAmmunitionByCaliber(w->GetWeapon().caliber);
    if (a) {
      ammo = {a->GetId(), 0, 0, 0};
      filled = true;
    }
  }
  RecomputeWeight();
  return filled;
}

// Moves an attachment the weapon cannot use to the backpack. It stays when there is no weapon or
// no room.
void CWorldCharacterInventory::CheckAttachment() {
  const CItemDescription* a = Describe(m_equipment[SLOT_ATTACHMENT]);
  const CItemDescription* w = GetWeapon();
  if (!a || a->GetKind() != ITEM_KIND_WEAPON_ATTACHMENT || !w) return;
  if (a->GetWeaponAttachment().weaponClass != w->GetWeapon().weaponClass ||
      w->GetWeapon().disableAttachments) {
    MoveSlotToBackpack(SLOT_ATTACHMENT);
    RecomputeWeight();
  }
}

bool CWorldCharacterInventory::ReloadWeapon() {
  const CItemDescription* w = GetWeapon();
  if (!w || w->GetWeapon().clipSize < 1 || !IsMatchingAmmunition()) return false;
  return LoadMagazine();
}

// Fills the magazine from backpack stacks of the same id. True means there are rounds in it
// afterwards, even if none were moved.
bool CWorldCharacterInventory::LoadMagazine() {
  CItemStack& ammo = m_equipment[SLOT_AMMUNITION];
  const CItemDescription* a = Describe(ammo);
  if (!a) return false;
  const CItemDescription* w = GetWeapon();
  int32_t capacity = 0;
  if (a->GetKind() == ITEM_KIND_AMMUNITION && w && w->GetWeapon().clipSize >= 1) {
    capacity = w->GetWeapon().clipSize;
  } else if (a->IsStackable()) {
    capacity = a->GetStackSize();
  }
  std::vector<int32_t> places;
  for (int32_t p = 0; p < kPlaceCount; ++p) {
    if (m_backpack[p].id == ammo.id && m_backpack[p].count >= 1) places.push_back(p);
  }
  // The smallest stacks are used up first, which frees places. A clip of 30 holding 10, with
  // stacks of 15 and 8, takes the 8 and then 12 of the 15, leaving 3. Equal stacks keep their
  // backpack order.
  std::stable_sort(places.begin(), places.end(),
                   [this](int32_t x, int32_t y) { return m_backpack[x].count < m_backpack[y].count; });
  for (int32_t p : places) {
    const int32_t room = capacity - ammo.count;
    if (room <= 0) break;
    CItemStack& s = m_backpack[p];
    const int32_t take = std::min<int32_t>(room, s.count);
    s.count = int16_t(s.count - take);
    ammo.count = int16_t(ammo.count + take);
    if (s.count <= 0) s = CItemStack{};
  }
  RecomputeWeight();
  return ammo.count >= 1;
}

// Does not touch the weight; DropAll and DropLoot recompute it afterwards.
void CWorldCharacterInventory::MoveBackpackInto(CContainer& container) {
  for (CItemStack& s : m_backpack) {
    if (s.IsEmpty()) continue;
    // A stack the container cannot take stays with the body rather than vanish.
    if (container.AddStack(s, false)) s = CItemStack{};
  }
}

// Worn stacks are handed to the container without emptying their slots, so the weight computed at
// the end still includes them.
void CWorldCharacterInventory::DropAll(CContainer& container) {
  for (const CItemStack& s : m_equipment) {
    if (!s.IsEmpty()) container.AddStack(s, false);
  }
  MoveBackpackInto(container);
  // What is still worn, and what the container refused, is still carried.
  RecomputeWeight();
}

// Only the four slots in the table can yield worn pieces, each by its own chance; loaded rounds
// and the backpack are offered to the container without a roll.
void CWorldCharacterInventory::DropLoot(CContainer& container, CBaseRandom& random) {
  struct SRule {
    int32_t slot;
    int32_t threshold;
    double chance;
  };
  static constexpr SRule kRules[] = {
      {SLOT_WEAPON, 6, 0.25}, {SLOT_TORSO, 10, 0.125}, {SLOT_FEET, 10, 0.125}, {SLOT_LEGS, 10, 0.125}};
  for (const SRule& rule : kRules) {
    CItemStack& s = m_equipment[rule.slot];
    if (s.IsEmpty()) continue;
    const uint64_t condition = uint64_t(std::max<int16_t>(s.condition, 0));
    // Scales the condition by a random fraction in 64 bits: condition 100 and a draw of 2147483648
    // give 50. A positive condition always drops by at least 1, and the slot keeps the lower value
    // even if the piece is not dropped.
    s.condition = int16_t((condition * random.NextU32()) >> 32);
    // The second draw happens only above the threshold, so reordering the two tests would change
    // the random sequence.
    if (s.condition > rule.threshold && random.NextUnit() < rule.chance) container.AddStack(s, false);
  }
  const CItemStack& ammo = m_equipment[SLOT_AMMUNITION];
  if (!ammo.IsEmpty() && ammo.count > 0) container.AddStack(ammo, false);
  MoveBackpackInto(container);
  // What is still worn, and what the container refused, is still carried.
  RecomputeWeight();
}

}  // namespace Logic::BK
