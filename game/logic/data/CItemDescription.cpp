/*
 * Builds the immutable-looking core of an equipment description from the data of its kind and
 * translates the words of the data files into codes. A constructor per kind sets identity through
 * a shared one, keeps its own data block and derives a value or a stack size where the kind has
 * one. Derived numbers are computed in wider types and then held at the limits of their field, so
 * extreme data saturates instead of wrapping. The word lookups do not depend on a description.
 */
#include "game/logic/data/CItemDescription.h"

#include "code_shared/base/CMatMath.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Logic::BK {

namespace {

int16_t ClampToI16(int64_t v) { return SaturateToInt<int16_t>(v); }
int32_t ClampToI32(int64_t v) { return SaturateToInt<int32_t>(v); }

// Truncates toward zero; a value the data made meaningless (a negative range gives NaN) counts as 0 and
// one beyond the 32-bit range is held at its end, since converting either would be undefined.
int32_t TruncateToI32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

const SItemWord kCalibers[] = {
    {"None", 0},         {"357cal", 1}, {"375cal", 2},  {"38cal", 3},    {"45cal", 4},   {"50cal", 5},
    {"120cal", 6},       {"4_7mm", 7},  {"5_45mm", 8},  {"5_56mm", 9},   {"5_70mm", 10}, {"7_62mm", 11},
    {"7_62mm_Nato", 12}, {"9_mm", 13},  {"Rocket", 14}, {"Grenade", 15},
};
const SItemWord kWeaponClasses[] = {{"Launcher", 0}, {"Rifle", 1}, {"HandGun", 2}, {"Knife", 3}, {"None", 4}};
const SItemWord kGunTypes[] = {{"Shotgun", 0},     {"Handgun", 1},    {"AssaultRifle", 2},
                               {"SniperRifle", 3}, {"MachineGun", 4}, {"SubmachineGun", 5}};
// Codes are written out and are not positions: no word here has code 1, so the table index must
// not be used in their place.
const SItemWord kClothingClasses[] = {{"Cap", 0},  {"Glasses", 2}, {"Torso", 3},     {"Vest", 4},
                                      {"Legs", 5}, {"Feet", 6},    {"Attachment", 7}};
const SItemWord kItemClasses[] = {{"Medikit", 0},   {"Grenade", 1}, {"Mine", 2}, {"Defuse", 3},
                                  {"Explosive", 4}, {"Opener", 5},  {"Tool", 6}};
const SItemWord kConsumableClasses[] = {{"Food", 0}, {"Drink", 1}, {"Drug", 2}, {"Mag", 3}};
const SItemWord kDamageTypes[] = {{"Physical", 0}};

// Takes the row count from the array type, so a table can grow without a separate count or a
// closing row.
template <size_t N>
int32_t Find(const SItemWord (&table)[N], const char* name) {
  return FindItemWord(table, int32_t(N), name);
}

}  // namespace

// The shared constructor: the kind set here tells which of the data blocks is meaningful, as the
// constructors below fill just their own.
CItemDescription::CItemDescription(int32_t kind, int16_t id, int32_t resourceId)
    : m_kind(kind), m_id(id), m_resourceId(resourceId) {}

CItemDescription::CItemDescription(int16_t id, int32_t resourceId, const SWeaponData& data)
    : CItemDescription(ITEM_KIND_WEAPON, id, resourceId) {
  m_weapon = data;
  m_value = ComputeWeaponValue(data);
}

// A stack holds five boxes: a box size of 30 gives 150, while 10000 would give 50000 and is held
// at 32767. There is no resource, hence the -1.
CItemDescription::CItemDescription(int16_t id, const SAmmunitionData& data)
    : CItemDescription(ITEM_KIND_AMMUNITION, id, -1) {
  m_ammunition = data;
  m_stackSize = ClampToI16(int64_t(data.boxSize) * 5);
}

CItemDescription::CItemDescription(int16_t id, int32_t resourceId, const SClothingData& data)
    : CItemDescription(ITEM_KIND_CLOTHING, id, resourceId) {
  m_clothing = data;
  m_value = ComputeClothingValue(data);
}

// No value is derived for this kind, so the member keeps its default.
CItemDescription::CItemDescription(int16_t id, int32_t resourceId, const SItemData& data)
    : CItemDescription(ITEM_KIND_ITEM, id, resourceId) {
  m_item = data;
}

CItemDescription::CItemDescription(int16_t id, int32_t resourceId, const SWeaponAttachmentData& data)
    : CItemDescription(ITEM_KIND_WEAPON_ATTACHMENT, id, resourceId) {
  m_attachment = data;
  m_value = ComputeAttachmentValue(data);
}

CItemDescription::CItemDescription(int16_t id, const SConsumableData& data)
    : CItemDescription(ITEM_KIND_CONSUMABLE, id, -1) {
  m_consumable = data;
  m_stackSize = ClampToI16(data.stackSize);
}

CItemDescription::CItemDescription(int16_t id, const SCollectibleData& data)
    : CItemDescription(ITEM_KIND_COLLECTIBLE, id, -1) {
  m_collectible = data;
  m_stackSize = ClampToI16(data.stackSize);
}

// Stores edges, not sizes: x 10 with width 32 gives a right edge of 42. The sums are taken in 64
// bits so that they cannot overflow before the clamp.
void CItemDescription::SetIcon(int32_t atlas, int32_t x, int32_t y, int32_t w, int32_t h) {
  m_iconAtlas = atlas;
  m_iconRect = {ClampToI16(x), ClampToI16(y), ClampToI16(int64_t(x) + w), ClampToI16(int64_t(y) + h)};
}

// The sheet is a grid of 96 by 96 cells; a picture may span several columns but has one row.
// Column 2, row 1, width 2 gives left 192, top 96, right 384 and bottom 192.
void CItemDescription::SetPicture(int32_t index, int32_t col, int32_t row, int32_t width) {
  m_pictureIndex = index;
  m_pictureRect = {ClampToI16(int64_t(col) * 96), ClampToI16(int64_t(row) * 96),
                   ClampToI16((int64_t(col) + width) * 96), ClampToI16(int64_t(row) * 96 + 96)};
}

void CItemDescription::SetDeliverable(bool on) {
  m_flags = on ? (m_flags | ITEM_FLAG_DELIVERABLE) : (m_flags & ~ITEM_FLAG_DELIVERABLE);
}

// These are the three kinds whose constructors set a stack size, so a new stackable kind needs
// changes in both places.
bool CItemDescription::IsStackable() const {
  return m_kind == ITEM_KIND_AMMUNITION || m_kind == ITEM_KIND_CONSUMABLE || m_kind == ITEM_KIND_COLLECTIBLE;
}

int32_t CItemDescription::ComputeWeaponValue(const SWeaponData& d) {
  // The factor is the single-precision 0.001; the sum and the product are taken in double precision.
  const double sum = double(int64_t(d.damage) * d.quality) * double(0.001f) + double(d.burst) * 25.0 +
                     double(d.clipSize) * 10.0;
  // Truncated, then rounded down to a multiple of 5 for positive values. Damage 30, quality 100,
  // burst 1 and clip 8 give a sum of about 108; a best range of 9 multiplies it by 3 to 324, and
  // the result is 320.
  const int32_t v = TruncateToI32(std::sqrt(double(d.bestRange)) * sum);
  return (v / 5) * 5;
}

// The camouflage values are halved one by one, so odd ones lose their half: armor 20 with two
// camouflage values of 5 gives 300 + 2 + 2 = 304, not 305.
int32_t CItemDescription::ComputeClothingValue(const SClothingData& d) {
  return ClampToI32(int64_t(d.armor) * 15 + d.camoNight / 2 + d.camoUrban / 2 + d.camoWoods / 2 +
                    d.camoDesert / 2);
}

// Accuracy 4, aim time 5 and silencing 10 give 100 + 100 + 80 = 280. Negative inputs lower the
// value, as there is no floor at 0.
int32_t CItemDescription::ComputeAttachmentValue(const SWeaponAttachmentData& d) {
  return ClampToI32(int64_t(d.accuracy) * 25 + int64_t(d.aimTime) * 20 + int64_t(d.silencing) * 8);
}

// Ignores case and returns the first match. A null or unknown name gives -1, which callers must
// tell apart from the valid code 0.
int32_t FindItemWord(const SItemWord* table, int32_t count, const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (strcasecmp(table[i].name, name) == 0) return table[i].code;
  }
  return -1;
}

int32_t FindCaliber(const char* name) {
  const int32_t code = Find(kCalibers, name);
  // A null name has to leave here, since strcasecmp below needs a real string.
  if (code >= 0 || !name) return code;
  // "Cst0" to "Cst30" follow the named calibers as codes 16 to 46.
  for (int32_t i = 0; i <= 30; ++i) {
    char word[16];
    std::snprintf(word, sizeof(word), "Cst%d", int(i));
    // The whole word is compared, so "Cst5" gives 21 while "Cst05" and "Cst31" give -1.
    if (strcasecmp(word, name) == 0) return 16 + i;
  }
  return -1;
}

// The word "None" is a listed class with code 4, not a failed search; the same holds for caliber
// "None" with code 0.
int32_t FindWeaponClass(const char* name) { return Find(kWeaponClasses, name); }
int32_t FindGunType(const char* name) { return Find(kGunTypes, name); }
int32_t FindClothingClass(const char* name) { return Find(kClothingClasses, name); }
int32_t FindItemClass(const char* name) { return Find(kItemClasses, name); }
int32_t FindConsumableClass(const char* name) { return Find(kConsumableClasses, name); }
int32_t FindDamageType(const char* name) { return Find(kDamageTypes, name); }

}  // namespace Logic::BK
