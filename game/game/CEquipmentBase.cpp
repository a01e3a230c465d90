/*
 * Turns the game's equipment texts into description objects and hands the rules an item record for
 * each. ReadEquipBlocks walks a text, decodes each block header and passes the block's body to a
 * callback. The callback constructs the matching description, whose constructor reads the body and
 * finishes with RegisterItem, and then stores it in a CEquipmentMap. The database is given plain
 * pointers to records that the descriptions own, so the maps have to stay alive while the rules
 * use them. CWeaponLibrary adds a second stage for weapons and attachments: once its text is read
 * it looks up templates and builds one prototype per id.
 */
#include "game/game/CEquipmentBase.h"

#include <cmath>

#include "code_shared/base/CMatMath.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "game/game/tactical/CWeapon.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/ConfigFiles.h"
#include "game/visual/CTemplateManager.h"

namespace Game::BK {

using Logic::BK::CConfigDatabase;

namespace {

// The codes serve as case labels and as search keys, so two words of one table must not share a
// code.
constexpr int32_t kEquipIcon = MakeKeywordCode("icon");
constexpr int32_t kEquipPicture = MakeKeywordCode("pict");
constexpr int32_t kEquipWeight = MakeKeywordCode("wegh");
constexpr int32_t kEquipPrice = MakeKeywordCode("pric");
constexpr int32_t kEquipDeliverable = MakeKeywordCode("dliv");
// These words are valid in the body of every block kind. ReadBody looks in the kind's own table
// first, so a word added to both would never arrive here. The entry with -1 closes the table, and
// -1 is also the answer for a word that is not in it.
const CBaseKeyword kEquipCommonKeys[] = {
    {"Icon", kEquipIcon},   {"Picture", kEquipPicture},         {"Weight", kEquipWeight},
    {"Price", kEquipPrice}, {"Deliverable", kEquipDeliverable}, {"end", -1}};

constexpr int32_t kEquipGunType = MakeKeywordCode("gtyp");
constexpr int32_t kEquipAmmunition = MakeKeywordCode("ammo");
constexpr int32_t kEquipQuality = MakeKeywordCode("qual");
// "Damage" has a different code here than in the ammunition table because the two are read
// differently: a weapon gives a whole number, ammunition a word that FindDamageType turns into a
// number.
constexpr int32_t kEquipWeaponDamage = MakeKeywordCode("damn");
constexpr int32_t kEquipBurst = MakeKeywordCode("brst");
constexpr int32_t kEquipAuto = MakeKeywordCode("auto");
constexpr int32_t kEquipRpm = MakeKeywordCode("rpmt");
constexpr int32_t kEquipClip = MakeKeywordCode("clip");
constexpr int32_t kEquipBestRange = MakeKeywordCode("bxrn");
constexpr int32_t kEquipSpread = MakeKeywordCode("sprd");
constexpr int32_t kEquipStance = MakeKeywordCode("stfc");
constexpr int32_t kEquipDisable = MakeKeywordCode("disa");
constexpr int32_t kEquipResource = MakeKeywordCode("rsid");
constexpr int32_t kEquipShotEffect = MakeKeywordCode("sfid");
constexpr int32_t kEquipAnchor = MakeKeywordCode("anco");
// A word listed here needs a reader as well, either a row in kEquipWeaponData or a case in the
// CWeaponDescription constructor. Otherwise it is recognised and then dropped without its value
// being read.
const CBaseKeyword kEquipWeaponKeys[] = {{"GunType", kEquipGunType},
                                         {"Ammunition", kEquipAmmunition},
                                         {"Quality", kEquipQuality},
                                         {"Damage", kEquipWeaponDamage},
                                         {"Burst", kEquipBurst},
                                         {"Auto", kEquipAuto},
                                         {"RPM", kEquipRpm},
                                         {"ClipSize", kEquipClip},
                                         {"BestRange", kEquipBestRange},
                                         {"Spread", kEquipSpread},
                                         {"StanceFactor", kEquipStance},
                                         {"DisableAttachments", kEquipDisable},
                                         {"ResourceId", kEquipResource},
                                         {"ShotEffectId", kEquipShotEffect},
                                         {"AnchorPoint", kEquipAnchor},
                                         {"end", -1}};

constexpr int32_t kEquipSilencing = MakeKeywordCode("sile");
constexpr int32_t kEquipAccuracy = MakeKeywordCode("accu");
constexpr int32_t kEquipAimTime = MakeKeywordCode("aimt");
const CBaseKeyword kEquipAttachmentKeys[] = {
    {"ResourceId", kEquipResource}, {"ShotEffectId", kEquipShotEffect}, {"Silencing", kEquipSilencing},
    {"Accuracy", kEquipAccuracy},   {"Aimtime", kEquipAimTime},         {"end", -1}};

constexpr int32_t kEquipArmor = MakeKeywordCode("armr");
constexpr int32_t kEquipCamoDesert = MakeKeywordCode("cdst");
constexpr int32_t kEquipCamoWoods = MakeKeywordCode("cwds");
constexpr int32_t kEquipCamoUrban = MakeKeywordCode("cubn");
constexpr int32_t kEquipCamoNight = MakeKeywordCode("cnhg");
constexpr int32_t kEquipProperty = MakeKeywordCode("prop");
// There is no "ResourceId" here or in the item table, since those two kinds carry the resource id
// in the block header.
const CBaseKeyword kEquipClothingKeys[] = {{"Armor", kEquipArmor},
                                           {"CamoDesert", kEquipCamoDesert},
                                           {"CamoWoods", kEquipCamoWoods},
                                           {"CamoUrban", kEquipCamoUrban},
                                           {"CamoNight", kEquipCamoNight},
                                           {"Property", kEquipProperty},
                                           {"end", -1}};

constexpr int32_t kEquipSubType = MakeKeywordCode("sbty");
constexpr int32_t kEquipCharges = MakeKeywordCode("chrg");
constexpr int32_t kEquipRequirement = MakeKeywordCode("rqrm");
constexpr int32_t kEquipEfficiency = MakeKeywordCode("effi");
constexpr int32_t kEquipRange = MakeKeywordCode("rang");
const CBaseKeyword kEquipItemKeys[] = {
    {"SubType", kEquipSubType},       {"Charges", kEquipCharges}, {"Requirement", kEquipRequirement},
    {"Efficiency", kEquipEfficiency}, {"Range", kEquipRange},     {"end", -1}};

constexpr int32_t kEquipAmmoDamage = MakeKeywordCode("damg");
constexpr int32_t kEquipProjectiles = MakeKeywordCode("proj");
constexpr int32_t kEquipBoxSize = MakeKeywordCode("boxs");
constexpr int32_t kEquipArmorFactor = MakeKeywordCode("amrf");
const CBaseKeyword kEquipAmmunitionKeys[] = {{"Ammunition", kEquipAmmunition},   {"Damage", kEquipAmmoDamage},
                                             {"Projectiles", kEquipProjectiles}, {"BoxSize", kEquipBoxSize},
                                             {"ArmorFactor", kEquipArmorFactor}, {"end", -1}};

constexpr int32_t kEquipStack = MakeKeywordCode("stck");
constexpr int32_t kEquipConvert = MakeKeywordCode("comy");
const CBaseKeyword kEquipConsumableKeys[] = {
    {"Efficiency", kEquipEfficiency}, {"StackSize", kEquipStack}, {"end", -1}};
const CBaseKeyword kEquipCollectibleKeys[] = {
    {"StackSize", kEquipStack}, {"ConvertToMoney", kEquipConvert}, {"end", -1}};

constexpr int32_t kEquipBlockWeapon = MakeKeywordCode("wepn");
constexpr int32_t kEquipBlockAttachment = MakeKeywordCode("atta");
constexpr int32_t kEquipBlockClothing = MakeKeywordCode("clth");
constexpr int32_t kEquipBlockItem = MakeKeywordCode("item");
// Same code as the body key kEquipAmmunition. They cannot be confused, because block words and
// body words are looked up in separate tables.
constexpr int32_t kEquipBlockAmmunition = MakeKeywordCode("ammo");
constexpr int32_t kEquipBlockConsumable = MakeKeywordCode("cons");
constexpr int32_t kEquipBlockCollectible = MakeKeywordCode("coll");
// The weapons text is the one text that mixes two kinds of block; the code found here decides in
// CWeaponLibrary::Read which description is built.
const CBaseKeyword kEquipWeaponBlocks[] = {
    {"Weapon", kEquipBlockWeapon}, {"Attachment", kEquipBlockAttachment}, {"end", -1}};
const CBaseKeyword kEquipClothingBlocks[] = {{"Clothing", kEquipBlockClothing}, {"end", -1}};
const CBaseKeyword kEquipItemBlocks[] = {{"Item", kEquipBlockItem}, {"end", -1}};
// "Ammunition" is also a key inside these blocks, where it names the caliber. A body is taken out
// whole and read by a parser of its own, so the inner word does not start a new block.
const CBaseKeyword kEquipAmmunitionBlocks[] = {{"Ammunition", kEquipBlockAmmunition}, {"end", -1}};
const CBaseKeyword kEquipConsumableBlocks[] = {{"Consumable", kEquipBlockConsumable}, {"end", -1}};
const CBaseKeyword kEquipCollectibleBlocks[] = {{"Collectible", kEquipBlockCollectible}, {"end", -1}};

// A failed read gives 0, whatever ReadFloat left in the variable.
float EquipFloat(CUtlScriptParser& p) {
  float v = 0.0f;
  if (!p.ReadFloat(v)) v = 0.0f;
  return v;
}

std::string EquipWord(CUtlScriptParser& p) {
  std::string word;
  p.ReadIdentifier(word);
  return word;
}

// A key that reads one value of the rules' record: a whole number, a float, or a word that a table of the
// rules turns into a number.
template <typename TData>
struct SEquipDataKey {
  int32_t code;
  // Exactly one of whole and real has to be set. ReadEquipData tests real first and otherwise
  // writes through whole without checking it.
  int32_t TData::*whole = nullptr;
  float TData::*real = nullptr;
  int32_t (*lookup)(const char*) = nullptr;  // with whole: the word's table
};

// Reads the value of the key with this code into data; false where no key of the list has the code.
template <typename TData, size_t N>
bool ReadEquipData(const SEquipDataKey<TData> (&keys)[N], int32_t code, CUtlScriptParser& p, TData& data) {
  // The first row with the code wins, so a code should stand only once in a list.
  for (const SEquipDataKey<TData>& key : keys) {
    if (key.code != code) continue;
    if (key.real) {
      // A value that reads as infinite or not a number keeps what was there.
      const float v = EquipFloat(p);
      // A value that cannot be read arrives from EquipFloat as 0, which is finite, and so it does
      // replace the default.
      if (std::isfinite(v)) data.*key.real = v;
    } else if (key.lookup) {
      // The temporary string lives until the end of the full statement, so the pointer is good for
      // the whole lookup. The table's answer is stored as it is, also for a word the table does
      // not have.
      data.*key.whole = key.lookup(EquipWord(p).c_str());
    } else {
      data.*key.whole = ReadIntOrZero(p);
    }
    // True means that the key belonged to the list, even if its value was refused, so the caller
    // does not try to read it a second time.
    return true;
  }
  // Nothing has been read from the parser at this point, so the caller can still handle the code
  // itself.
  return false;
}

using Logic::BK::SAmmunitionData;
using Logic::BK::SClothingData;
using Logic::BK::SCollectibleData;
using Logic::BK::SConsumableData;
using Logic::BK::SItemData;
using Logic::BK::SWeaponAttachmentData;
using Logic::BK::SWeaponData;

// Only keys with a single value that goes into the rules' record are listed. "StanceFactor" and
// "AnchorPoint" take several values, "DisableAttachments" takes none, and the resource and effect
// ids belong to the description; the constructor handles these.
const SEquipDataKey<SWeaponData> kEquipWeaponData[] = {
    {kEquipGunType, &SWeaponData::gunType, nullptr, Logic::BK::FindGunType},
    {kEquipAmmunition, &SWeaponData::caliber, nullptr, Logic::BK::FindCaliber},
    {kEquipQuality, &SWeaponData::quality},
    {kEquipWeaponDamage, &SWeaponData::damage},
    {kEquipBurst, &SWeaponData::burst},
    {kEquipAuto, &SWeaponData::autoFire},
    {kEquipRpm, &SWeaponData::rpm},
    {kEquipClip, &SWeaponData::clipSize},
    {kEquipBestRange, nullptr, &SWeaponData::bestRange},
    {kEquipSpread, nullptr, &SWeaponData::spread}};
const SEquipDataKey<SWeaponAttachmentData> kEquipAttachmentData[] = {
    {kEquipSilencing, &SWeaponAttachmentData::silencing},
    {kEquipAccuracy, &SWeaponAttachmentData::accuracy},
    {kEquipAimTime, &SWeaponAttachmentData::aimTime}};
const SEquipDataKey<SClothingData> kEquipClothingData[] = {
    {kEquipArmor, &SClothingData::armor},           {kEquipCamoNight, &SClothingData::camoNight},
    {kEquipCamoUrban, &SClothingData::camoUrban},   {kEquipCamoWoods, &SClothingData::camoWoods},
    {kEquipCamoDesert, &SClothingData::camoDesert}, {kEquipProperty, &SClothingData::property}};
const SEquipDataKey<SItemData> kEquipItemData[] = {{kEquipSubType, &SItemData::subType},
                                                   {kEquipCharges, &SItemData::charges},
                                                   {kEquipRequirement, &SItemData::requirement},
                                                   {kEquipEfficiency, &SItemData::efficiency},
                                                   {kEquipRange, nullptr, &SItemData::range}};
const SEquipDataKey<SAmmunitionData> kEquipAmmunitionData[] = {
    {kEquipAmmunition, &SAmmunitionData::caliber, nullptr, Logic::BK::FindCaliber},
    {kEquipAmmoDamage, &SAmmunitionData::damageType, nullptr, Logic::BK::FindDamageType},
    {kEquipProjectiles, &SAmmunitionData::projectiles},
    {kEquipBoxSize, &SAmmunitionData::boxSize},
    {kEquipArmorFactor, nullptr, &SAmmunitionData::armorFactor}};
const SEquipDataKey<SConsumableData> kEquipConsumableData[] = {
    {kEquipEfficiency, &SConsumableData::efficiency}, {kEquipStack, &SConsumableData::stackSize}};
// "ConvertToMoney" is missing on purpose of the format: it takes no value, so the constructor sets
// its flag.
const SEquipDataKey<SCollectibleData> kEquipCollectibleData[] = {{kEquipStack, &SCollectibleData::stackSize}};

// The block's header: what the file's class tables make of it.
struct SEquipHeader {
  int32_t id = 0;
  // Stays -1 for texts whose headers name no class, which are ammunition and collectibles.
  int32_t classValue = -1;
  int32_t resourceId = 0;
};

enum class EEquipClass { None, Weapon, Clothing, Item, Consumable };

// The same word can mean different things per text, so the kind picks the table. ReadEquipBlocks
// does not ask for None, which would give -1.
int32_t EquipClassOf(EEquipClass kind, const std::string& word) {
  switch (kind) {
    case EEquipClass::Weapon:
      return Logic::BK::FindWeaponClass(word.c_str());
    case EEquipClass::Clothing:
      return Logic::BK::FindClothingClass(word.c_str());
    case EEquipClass::Item:
      return Logic::BK::FindItemClass(word.c_str());
    case EEquipClass::Consumable:
      return Logic::BK::FindConsumableClass(word.c_str());
    default:
      return -1;
  }
}

// Reads every block of the wanted keywords; onBlock gets the header, the block's code and a parser over
// its body. A block without "(", ")" or "{" is not built; reading goes on after what was read.
template <typename FOnBlock>
void ReadEquipBlocks(const std::string& text, const CBaseKeyword* blocks, EEquipClass classKind,
                     bool resource, FOnBlock onBlock) {
  // A header is the keyword, "(", the id, then a class word if classKind is not None, then a
  // resource id if resource is set, and ")". The resource flag has no effect without a class kind.
  CUtlScriptParser p(text);
  std::string word;
  while (SkipToNextEntry(p)) {
    // Remembered so that the loop can tell whether a pass has consumed anything.
    const size_t before = p.GetPosition();
    p.ReadIdentifier(word);
    const int32_t code = word.empty() ? -1 : FindKeyword(blocks, word);
    if (code == -1) {
      // An unknown word drops its whole line, so blocks of another kind are passed over line by
      // line. If no line could be skipped and the word took nothing either, the next pass would
      // stand at the same place, and the loop ends instead of running forever.
      if (!p.SkipLine(false) && p.GetPosition() == before) break;
      continue;
    }
    // True asks for "(", false further down for "{".
    if (!p.OpenBracket(true)) continue;
    SEquipHeader header;
    header.id = ReadIntOrZero(p);
    if (classKind != EEquipClass::None) {
      p.SkipComma();
      header.classValue = EquipClassOf(classKind, EquipWord(p));
      if (resource) header.resourceId = ReadIntOrZero(p);
    }
    // The order of the two tests matters: ")" has to be consumed before "{" can be found.
    if (!p.CloseParen() || !p.OpenBracket(false)) continue;
    // Copying the body out keeps a key with missing values from reading on into the next block.
    // The copy and its parser end with this pass, so onBlock has to finish reading before it
    // returns.
    std::string body;
    p.ReadBlock(body);
    p.Next();
    CUtlScriptParser bodyParser(body);
    onBlock(header, code, bodyParser);
  }
}

}  // namespace

CEquipmentBase::~CEquipmentBase() = default;

// For an unknown word FindKeyword gives -1, which ends in the default case. A key that is present
// but has no readable number stores 0, not the member's default: the weight becomes 0, not 1.
bool CEquipmentBase::ReadCommonKey(CUtlScriptParser& p, const std::string& key) {
  switch (FindKeyword(kEquipCommonKeys, key)) {
    case kEquipIcon: {
      iconSheet = ReadIntOrZero(p);
      for (int32_t& v : m_icon) v = ReadIntOrZero(p);
      // The edges are summed in 64 bits because x plus width can exceed 32 bits. For x 3, y 2,
      // width 4 and height 1 the rectangle is 3, 2, 7, 3; larger edges are held at the int16 limit
      // of 32767. The raw numbers stay in m_icon for RegisterItem.
      const int64_t x = m_icon[0], y = m_icon[1];
      iconRect = {SaturateToInt<int16_t>(x), SaturateToInt<int16_t>(y), SaturateToInt<int16_t>(x + m_icon[2]),
                  SaturateToInt<int16_t>(y + m_icon[3])};
      return true;
    }
    case kEquipPicture: {
      pictureSheet = ReadIntOrZero(p);
      for (int32_t& v : m_picture) v = ReadIntOrZero(p);
      m_hasPicture = true;
      // Pictures lie in cells of 96 by 96 pixels and are one cell high.
      const int64_t column = m_picture[0], row = m_picture[1], width = m_picture[2];
      // Column 2, row 1 and width 3 give 192, 96, 480, 192. The limit of int16 is reached early:
      // column 341 is still exact at 32736, while 342 would be 32832 and is held at 32767.
      pictureRect = {SaturateToInt<int16_t>(column * 96), SaturateToInt<int16_t>(row * 96),
                     SaturateToInt<int16_t>((column + width) * 96), SaturateToInt<int16_t>(row * 96 + 96)};
      return true;
    }
    case kEquipWeight:
      weight = ReadIntOrZero(p);
      return true;
    case kEquipPrice:
      // An explicit 0 is a real price and overrides the computed one, but a written -1 acts as if
      // the key were absent.
      price = ReadIntOrZero(p);
      return true;
    case kEquipDeliverable:
      // The word alone sets the flag; no value is read after it.
      deliverable = true;
      return true;
    default:
      return false;
  }
}

// Keys may come in any order. A repeated key simply overwrites the earlier value, except where
// onKey combines them, as the weapon's stance factors do.
void CEquipmentBase::ReadBody(CUtlScriptParser& p, const CBaseKeyword* table,
                              const std::function<void(int32_t, CUtlScriptParser&)>& onKey) {
  std::string word;
  while (p.SkipWhitespace(false) && p.SkipComments(false)) {
    const size_t before = p.GetPosition();
    p.ReadIdentifier(word);
    // Either the parser moved or Next steps one character on. If neither is possible the text is
    // at its end, and leaving the loop keeps it from spinning.
    if (word.empty()) {
      // A stray character between entries is stepped over.
      if (p.GetPosition() == before && !p.Next()) break;
      continue;
    }
    const int32_t code = FindKeyword(table, word);
    if (code != -1) {
      onKey(code, p);
    } else {
      // Only the word itself is dropped. Values behind it are met by the following passes as
      // entries of their own.
      ReadCommonKey(p, word);  // any other word is ignored
    }
  }
}

// Has to come after ReadBody, because it copies the common values as they stand now. The
// description takes ownership first and the database then gets the plain pointer, so the setters
// below still reach the registered object. Without a database the record is built all the same.
void CEquipmentBase::RegisterItem(std::unique_ptr<Logic::BK::CItemDescription> record) {
  m_record = std::move(record);
  // The rules use 16-bit ids while the maps use the full number, so ids have to fit into int16 for
  // both to agree: 40000 would be registered as -25536.
  if (m_database) m_database->RegisterItem(int16_t(itemId), m_record.get());
  m_record->SetIcon(iconSheet, m_icon[0], m_icon[1], m_icon[2], m_icon[3]);
  if (m_hasPicture) m_record->SetPicture(pictureSheet, m_picture[0], m_picture[1], m_picture[2]);
  m_record->SetWeight(weight);
  if (deliverable) m_record->SetDeliverable(true);
  if (price != -1) m_record->SetPrice(price);
}

CWeaponDescription::CWeaponDescription(int32_t id, CConfigDatabase* database, int32_t weaponClass,
                                       CUtlScriptParser& body)
    : CEquipmentBase(id, database) {
  // The class comes from the block header, and no body key changes it.
  data.weaponClass = weaponClass;
  ReadBody(body, kEquipWeaponKeys, [this](int32_t code, CUtlScriptParser& p) {
    if (ReadEquipData(kEquipWeaponData, code, p, data)) return;
    switch (code) {
      case kEquipStance: {
        // Both values are read before either is checked, so an ignored pair is still consumed.
        // Factors for one index multiply: 0.5 and then 0.8 leave 0.4 of the starting value.
        const int32_t index = ReadIntOrZero(p);
        const float factor = EquipFloat(p);
        // Another index is ignored, and so is a factor that would make the product infinite.
        if (index >= 0 && index < 4 && std::isfinite(data.stanceFactors[index] * factor))
          data.stanceFactors[index] *= factor;
        break;
      }
      case kEquipDisable:
        data.disableAttachments = 1;
        break;
      case kEquipResource:
        resourceId = ReadIntOrZero(p);
        break;
      case kEquipShotEffect:
        shotEffectId = ReadIntOrZero(p);
        break;
      case kEquipAnchor:
        // Each coordinate is judged alone, so one that is not finite keeps its old value while the
        // other two are stored. A missing one becomes 0.
        for (float* c : {&anchorPoint.x, &anchorPoint.y, &anchorPoint.z})
          if (const float v = EquipFloat(p); std::isfinite(v)) *c = v;
        break;
    }
  });
  // Last step, since the record is built from data and resourceId as the body left them.
  RegisterItem(std::make_unique<Logic::BK::CItemDescription>(int16_t(id), resourceId, data));
}

CWeaponAttachmentDescription::CWeaponAttachmentDescription(int32_t id, CConfigDatabase* database,
                                                           int32_t weaponClass, CUtlScriptParser& body)
    : CEquipmentBase(id, database) {
  data.weaponClass = weaponClass;
  ReadBody(body, kEquipAttachmentKeys, [this](int32_t code, CUtlScriptParser& p) {
    if (ReadEquipData(kEquipAttachmentData, code, p, data)) return;
    // Unlike a weapon's, an attachment's resource id starts at -1, and MakePrototypes takes a
    // negative id as no resource.
    if (code == kEquipResource) resourceId = ReadIntOrZero(p);
    if (code == kEquipShotEffect) shotEffectId = ReadIntOrZero(p);
  });
  RegisterItem(std::make_unique<Logic::BK::CItemDescription>(int16_t(id), resourceId, data));
}

CClothingDescription::CClothingDescription(int32_t id, CConfigDatabase* database, int32_t slot,
                                           int32_t resource, CUtlScriptParser& body)
    : CEquipmentBase(id, database), resourceId(resource) {
  data.clothingClass = slot;
  // The result can be ignored because each word of kEquipClothingKeys has a row in
  // kEquipClothingData. A new key needs both entries; the same holds for items, ammunition and
  // consumables below.
  ReadBody(body, kEquipClothingKeys,
           [this](int32_t code, CUtlScriptParser& p) { ReadEquipData(kEquipClothingData, code, p, data); });
  RegisterItem(std::make_unique<Logic::BK::CItemDescription>(int16_t(id), resourceId, data));
}

CItemDescription::CItemDescription(int32_t id, CConfigDatabase* database, int32_t itemKind, int32_t resource,
                                   CUtlScriptParser& body)
    : CEquipmentBase(id, database), resourceId(resource) {
  data.itemKind = itemKind;
  ReadBody(body, kEquipItemKeys,
           [this](int32_t code, CUtlScriptParser& p) { ReadEquipData(kEquipItemData, code, p, data); });
  RegisterItem(std::make_unique<Logic::BK::CItemDescription>(int16_t(id), resourceId, data));
}

// Ammunition has neither class nor resource id in its header, so all of data comes from the body
// and the record is built without a resource.
CAmmunitionDescription::CAmmunitionDescription(int32_t id, CConfigDatabase* database, CUtlScriptParser& body)
    : CEquipmentBase(id, database) {
  ReadBody(body, kEquipAmmunitionKeys,
           [this](int32_t code, CUtlScriptParser& p) { ReadEquipData(kEquipAmmunitionData, code, p, data); });
  RegisterItem(std::make_unique<Logic::BK::CItemDescription>(int16_t(id), data));
}

CConsumableDescription::CConsumableDescription(int32_t id, CConfigDatabase* database, int32_t consumableKind,
                                               CUtlScriptParser& body)
    : CEquipmentBase(id, database) {
  data.consumableKind = consumableKind;
  ReadBody(body, kEquipConsumableKeys,
           [this](int32_t code, CUtlScriptParser& p) { ReadEquipData(kEquipConsumableData, code, p, data); });
  RegisterItem(std::make_unique<Logic::BK::CItemDescription>(int16_t(id), data));
}

CCollectibleDescription::CCollectibleDescription(int32_t id, CConfigDatabase* database,
                                                 CUtlScriptParser& body)
    : CEquipmentBase(id, database) {
  ReadBody(body, kEquipCollectibleKeys, [this](int32_t code, CUtlScriptParser& p) {
    // ReadEquipData runs first and reads "StackSize"; only a code it does not know is compared
    // with the flag word.
    if (!ReadEquipData(kEquipCollectibleData, code, p, data) && code == kEquipConvert)
      data.convertToMoney = 1;
  });
  RegisterItem(std::make_unique<Logic::BK::CItemDescription>(int16_t(id), data));
}

// The description must not be null. By the time it gets here its constructor has already
// registered the record, so the earlier description has to be moved aside before the slot is
// overwritten; destroying it would leave the database with a dangling pointer.
void CEquipmentMap::Put(std::unique_ptr<CEquipmentBase> description) {
  auto& slot = byId[description->itemId];
  if (slot) replaced.push_back(std::move(slot));
  slot = std::move(description);
}

CWeaponLibrary::CWeaponLibrary(const std::string& fileName, CConfigDatabase* database,
                               Visual::CTemplateManager* templates)
    : m_database(database), m_templates(templates) {
  // Reading comes first, because prototypes are made from the finished maps, after repeated ids
  // have been settled.
  Read(Logic::BK::ReadConfigText(fileName));
  MakePrototypes();
}

// The database comes first here so that a call with a text differs from a call with a file name,
// as both are strings.
CWeaponLibrary::CWeaponLibrary(CConfigDatabase* database, const std::string& text,
                               Visual::CTemplateManager* templates)
    : m_database(database), m_templates(templates) {
  Read(text);
  MakePrototypes();
}

// The library owns its prototypes through plain pointers, so nobody else may delete them. Without
// a template manager the prototype maps are empty and only the descriptions go. Replaced
// descriptions follow when the members are destroyed.
CWeaponLibrary::~CWeaponLibrary() {
  for (auto& [id, description] : weapons.byId) {
    if (auto it = weaponPrototypes.find(id); it != weaponPrototypes.end()) {
      delete it->second;
      weaponPrototypes.erase(it);
    }
    description.reset();
  }
  for (auto& [id, description] : attachments.byId) {
    if (auto it = attachmentPrototypes.find(id); it != attachmentPrototypes.end()) {
      delete it->second;
      attachmentPrototypes.erase(it);
    }
    description.reset();
  }
}

// Meant to run once, from the constructors: assigning to an id that already has a prototype would
// not delete the old one. The casts hold because Read puts only the matching type into each map.
void CWeaponLibrary::MakePrototypes() {
  if (!m_templates) return;
  // One prototype per id: a repeated id's later block is the one in use.
  for (auto& [id, base] : weapons.byId) {
    auto* d = static_cast<CWeaponDescription*>(base.get());
    // The templates are stored before the prototype is constructed from the same description. A
    // weapon's resource id is looked up whatever it is, with 0 as the default; the effect id is
    // optional and a negative one means none.
    d->resourceTemplate = m_templates->GetResourceTemplate(uint32_t(d->resourceId));
    d->shotEffectTemplate =
        d->shotEffectId >= 0 ? m_templates->GetEffectTemplate(uint32_t(d->shotEffectId)) : nullptr;
    weaponPrototypes[id] = new CWeapon(d);
  }
  for (auto& [id, base] : attachments.byId) {
    auto* d = static_cast<CWeaponAttachmentDescription*>(base.get());
    d->resourceTemplate =
        d->resourceId >= 0 ? m_templates->GetResourceTemplate(uint32_t(d->resourceId)) : nullptr;
    d->shotEffectTemplate =
        d->shotEffectId >= 0 ? m_templates->GetEffectTemplate(uint32_t(d->shotEffectId)) : nullptr;
    attachmentPrototypes[id] = new CWeaponAttachment(d);
  }
}

// Does nothing for a library made without a template manager, since it has no prototypes.
void CWeaponLibrary::PrepareResources() {
  for (auto& [id, weapon] : weaponPrototypes) weapon->PrepareResources();
  for (auto& [id, attachment] : attachmentPrototypes) attachment->PrepareResources();
}

// Works from the description, not from the prototype, so it also serves a library without a
// template manager. The new node is given a pointer to the library's own description, not a copy.
CWeapon* CWeaponLibrary::CreateWeapon(int32_t itemId) const {
  const CWeaponDescription* d = FindWeapon(itemId);
  return d ? new CWeapon(d) : nullptr;
}

CWeaponAttachment* CWeaponLibrary::CreateAttachment(int32_t itemId) const {
  const CWeaponAttachmentDescription* d = FindAttachment(itemId);
  return d ? new CWeaponAttachment(d) : nullptr;
}

// Null for an unknown id, and for every id if no template manager was given. The node still
// belongs to the library.
CWeapon* CWeaponLibrary::FindWeaponPrototype(int32_t itemId) const {
  auto it = weaponPrototypes.find(itemId);
  return it == weaponPrototypes.end() ? nullptr : it->second;
}

CWeaponAttachment* CWeaponLibrary::FindAttachmentPrototype(int32_t itemId) const {
  auto it = attachmentPrototypes.find(itemId);
  return it == attachmentPrototypes.end() ? nullptr : it->second;
}

// Weapons and attachments go into separate maps but register with the same database. If one id is
// used by both, each map has its entry while the rules keep the record that came first in the
// text.
void CWeaponLibrary::Read(const std::string& text) {
  ReadEquipBlocks(text, kEquipWeaponBlocks, EEquipClass::Weapon, false,
                  [this](const SEquipHeader& h, int32_t code, CUtlScriptParser& body) {
                    if (code == kEquipBlockWeapon) {
                      weapons.Put(std::make_unique<CWeaponDescription>(h.id, m_database, h.classValue, body));
                    } else {
                      attachments.Put(std::make_unique<CWeaponAttachmentDescription>(h.id, m_database,
                                                                                     h.classValue, body));
                    }
                  });
}

const CWeaponDescription* CWeaponLibrary::FindWeapon(int32_t itemId) const {
  // The cast leaves a null result null.
  return static_cast<const CWeaponDescription*>(FindEquipmentDescription(itemId, weapons));
}

const CWeaponAttachmentDescription* CWeaponLibrary::FindAttachment(int32_t itemId) const {
  return static_cast<const CWeaponAttachmentDescription*>(FindEquipmentDescription(itemId, attachments));
}

// Adds to the map without clearing it, so several texts can be read into one map, with later ids
// replacing earlier ones. Each case pairs the block words with the header form of its kind; a kind
// outside the list reads nothing.
void ReadEquipmentText(CEquipmentMap& map, EEquipmentText kind, const std::string& text,
                       CConfigDatabase* database) {
  switch (kind) {
    case EQUIPMENT_CLOTHING:
      ReadEquipBlocks(
          text, kEquipClothingBlocks, EEquipClass::Clothing, true,
          [&](const SEquipHeader& h, int32_t, CUtlScriptParser& body) {
            map.Put(std::make_unique<CClothingDescription>(h.id, database, h.classValue, h.resourceId, body));
          });
      break;
    case EQUIPMENT_ITEM:
      ReadEquipBlocks(
          text, kEquipItemBlocks, EEquipClass::Item, true,
          [&](const SEquipHeader& h, int32_t, CUtlScriptParser& body) {
            map.Put(std::make_unique<CItemDescription>(h.id, database, h.classValue, h.resourceId, body));
          });
      break;
    case EQUIPMENT_AMMUNITION:
      ReadEquipBlocks(text, kEquipAmmunitionBlocks, EEquipClass::None, false,
                      [&](const SEquipHeader& h, int32_t, CUtlScriptParser& body) {
                        map.Put(std::make_unique<CAmmunitionDescription>(h.id, database, body));
                      });
      break;
    case EQUIPMENT_CONSUMABLE:
      ReadEquipBlocks(text, kEquipConsumableBlocks, EEquipClass::Consumable, false,
                      [&](const SEquipHeader& h, int32_t, CUtlScriptParser& body) {
                        map.Put(std::make_unique<CConsumableDescription>(h.id, database, h.classValue, body));
                      });
      break;
    case EQUIPMENT_COLLECTIBLE:
      ReadEquipBlocks(text, kEquipCollectibleBlocks, EEquipClass::None, false,
                      [&](const SEquipHeader& h, int32_t, CUtlScriptParser& body) {
                        map.Put(std::make_unique<CCollectibleDescription>(h.id, database, body));
                      });
      break;
  }
}

void LoadClothingDescriptions(CEquipmentMap& map, const std::string& fileName, CConfigDatabase* database) {
  ReadEquipmentText(map, EQUIPMENT_CLOTHING, Logic::BK::ReadConfigText(fileName), database);
}
void LoadItemDescriptions(CEquipmentMap& map, const std::string& fileName, CConfigDatabase* database) {
  ReadEquipmentText(map, EQUIPMENT_ITEM, Logic::BK::ReadConfigText(fileName), database);
}
void LoadAmmunitionDescriptions(CEquipmentMap& map, const std::string& fileName, CConfigDatabase* database) {
  ReadEquipmentText(map, EQUIPMENT_AMMUNITION, Logic::BK::ReadConfigText(fileName), database);
}
void LoadConsumableDescriptions(CEquipmentMap& map, const std::string& fileName, CConfigDatabase* database) {
  ReadEquipmentText(map, EQUIPMENT_CONSUMABLE, Logic::BK::ReadConfigText(fileName), database);
}
void LoadCollectibleDescriptions(CEquipmentMap& map, const std::string& fileName, CConfigDatabase* database) {
  ReadEquipmentText(map, EQUIPMENT_COLLECTIBLE, Logic::BK::ReadConfigText(fileName), database);
}

// Looks only at the descriptions in use, not at the replaced ones. The pointer belongs to the map
// and ends with it.
const CEquipmentBase* FindEquipmentDescription(int32_t itemId, const CEquipmentMap& map) {
  auto it = map.byId.find(itemId);
  return it == map.byId.end() ? nullptr : it->second.get();
}

// The records go with their descriptions, so the database must no longer be using them when this
// is called.
void DeleteEquipmentDescriptions(CEquipmentMap& map) {
  map.byId.clear();
  map.replaced.clear();
}

// The base path is joined as it is and has to end with its separator: "game" would give
// "gameconfigs\weapons.txt". The weapons are read in the initializer list, before the body runs.
// The order of loading decides which record the rules keep when two texts use the same id, so an
// id in both the weapons and the items text stays a weapon for the rules.
CEquipmentSet::CEquipmentSet(const std::string& basePath, CConfigDatabase* database,
                             Visual::CTemplateManager* templates)
    : weapons(basePath + "configs\\weapons.txt", database, templates) {
  LoadClothingDescriptions(clothing, basePath + "configs\\clothings.txt", database);
  LoadItemDescriptions(items, basePath + "configs\\items.txt", database);
  LoadAmmunitionDescriptions(ammunition, basePath + "configs\\ammunition.txt", database);
  LoadConsumableDescriptions(consumables, basePath + "configs\\consumables.txt", database);
  LoadCollectibleDescriptions(collectibles, basePath + "configs\\collectibles.txt", database);
}

}  // namespace Game::BK
