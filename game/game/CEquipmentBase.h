// The equipment texts under "configs\": one block per item (weapons, attachments, clothing, items,
// ammunition, consumables, collectibles). Each reader keeps its description and builds from it the rules'
// item record, which it registers with the rules' configuration database.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/data/CItemDescription.h"

class CUtlScriptParser;
struct CBaseKeyword;

namespace Logic::BK {
class CConfigDatabase;
}

namespace Visual {
class CEffectTemplate;
class CResourceTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game::BK {

class CEquipmentBase {
 public:
  CEquipmentBase(int32_t itemId, Logic::BK::CConfigDatabase* database)
      : itemId(itemId), m_database(database) {}
  virtual ~CEquipmentBase();
  CEquipmentBase(const CEquipmentBase&) = delete;
  CEquipmentBase& operator=(const CEquipmentBase&) = delete;

  // "Icon", "Picture", "Weight", "Price" and "Deliverable"; false (nothing read) for any other word.
  bool ReadCommonKey(CUtlScriptParser& p, const std::string& key);
  // The database keeps the first record of an id; the common keys are copied into the record either way.
  void RegisterItem(std::unique_ptr<Logic::BK::CItemDescription> record);

  const Logic::BK::CItemDescription* GetRecord() const { return m_record.get(); }
  Logic::BK::CConfigDatabase* GetDatabase() const { return m_database; }

  int32_t itemId;
  int32_t weight = 1;
  int32_t price = -1;  // -1 keeps the price the rules compute
  bool deliverable = false;
  int32_t iconSheet = 0;
  Logic::BK::SItemRect iconRect;
  int32_t pictureSheet = 0;
  Logic::BK::SItemRect pictureRect;

 protected:
  // Reads the body's keys: own keys go to onKey (code of the table), the others to ReadCommonKey.
  void ReadBody(CUtlScriptParser& p, const ::CBaseKeyword* table,
                const std::function<void(int32_t, CUtlScriptParser&)>& onKey);

  Logic::BK::CConfigDatabase* m_database;
  std::unique_ptr<Logic::BK::CItemDescription> m_record;

 private:
  // The values as the text gave them (x, y, width, height; column, row, width): the record scales them
  // itself.
  int32_t m_icon[4] = {0, 0, 1, 1};
  int32_t m_picture[3] = {0, 0, 0};
  bool m_hasPicture = false;  // without the key the rectangle keeps its default
};

class CWeaponDescription : public CEquipmentBase {
 public:
  CWeaponDescription(int32_t itemId, Logic::BK::CConfigDatabase* database, int32_t weaponClass,
                     CUtlScriptParser& body);
  Logic::BK::SWeaponData data;
  int32_t resourceId = 0;
  int32_t shotEffectId = -1;
  CMatVector3 anchorPoint{0.0f, 0.0f, 0.0f};
  // The templates of the two ids, once a library with a template manager looked them up; null when none.
  Visual::CResourceTemplate* resourceTemplate = nullptr;
  Visual::CEffectTemplate* shotEffectTemplate = nullptr;
};

class CWeaponAttachmentDescription : public CEquipmentBase {
 public:
  CWeaponAttachmentDescription(int32_t itemId, Logic::BK::CConfigDatabase* database, int32_t weaponClass,
                               CUtlScriptParser& body);
  Logic::BK::SWeaponAttachmentData data;
  int32_t resourceId = -1;
  int32_t shotEffectId = -1;
  Visual::CResourceTemplate* resourceTemplate = nullptr;
  Visual::CEffectTemplate* shotEffectTemplate = nullptr;
};

class CClothingDescription : public CEquipmentBase {
 public:
  CClothingDescription(int32_t itemId, Logic::BK::CConfigDatabase* database, int32_t slot, int32_t resourceId,
                       CUtlScriptParser& body);
  Logic::BK::SClothingData data;
  int32_t resourceId;
};

class CItemDescription : public CEquipmentBase {
 public:
  CItemDescription(int32_t itemId, Logic::BK::CConfigDatabase* database, int32_t itemKind, int32_t resourceId,
                   CUtlScriptParser& body);
  Logic::BK::SItemData data;
  int32_t resourceId;
};

class CAmmunitionDescription : public CEquipmentBase {
 public:
  CAmmunitionDescription(int32_t itemId, Logic::BK::CConfigDatabase* database, CUtlScriptParser& body);
  Logic::BK::SAmmunitionData data;
};

class CConsumableDescription : public CEquipmentBase {
 public:
  CConsumableDescription(int32_t itemId, Logic::BK::CConfigDatabase* database, int32_t consumableKind,
                         CUtlScriptParser& body);
  Logic::BK::SConsumableData data;
};

class CCollectibleDescription : public CEquipmentBase {
 public:
  CCollectibleDescription(int32_t itemId, Logic::BK::CConfigDatabase* database, CUtlScriptParser& body);
  Logic::BK::SCollectibleData data;
};

// Descriptions by item id. A repeated id replaces the earlier description here, but the rules keep the
// record registered first, so a replaced description is kept alive (not used) as long as the map.
struct CEquipmentMap {
  std::map<int32_t, std::unique_ptr<CEquipmentBase>> byId;
  std::vector<std::unique_ptr<CEquipmentBase>> replaced;
  void Put(std::unique_ptr<CEquipmentBase> description);
};

class CWeapon;
class CWeaponAttachment;

// The weapons text's descriptions and, with a template manager, one prototype scene node of each, made at
// once so that their resources are asked for early.
class CWeaponLibrary {
 public:
  CWeaponLibrary(const std::string& fileName, Logic::BK::CConfigDatabase* database,
                 Visual::CTemplateManager* templates = nullptr);
  // From the text itself.
  CWeaponLibrary(Logic::BK::CConfigDatabase* database, const std::string& text,
                 Visual::CTemplateManager* templates = nullptr);
  // Each prototype goes before its description, weapons first.
  ~CWeaponLibrary();
  CWeaponLibrary(const CWeaponLibrary&) = delete;
  CWeaponLibrary& operator=(const CWeaponLibrary&) = delete;

  const CWeaponDescription* FindWeapon(int32_t itemId) const;
  const CWeaponAttachmentDescription* FindAttachment(int32_t itemId) const;
  // The prototypes' resources: parts made and flagged (a level's "Load weapon resources").
  void PrepareResources();
  // A new node of the description, owned by the caller; null when the id has none.
  CWeapon* CreateWeapon(int32_t itemId) const;
  CWeaponAttachment* CreateAttachment(int32_t itemId) const;
  CWeapon* FindWeaponPrototype(int32_t itemId) const;
  CWeaponAttachment* FindAttachmentPrototype(int32_t itemId) const;

  CEquipmentMap weapons;
  CEquipmentMap attachments;
  std::map<int32_t, CWeapon*> weaponPrototypes;
  std::map<int32_t, CWeaponAttachment*> attachmentPrototypes;

 private:
  void Read(const std::string& text);
  void MakePrototypes();
  Logic::BK::CConfigDatabase* m_database;
  Visual::CTemplateManager* m_templates;
};

void LoadClothingDescriptions(CEquipmentMap& map, const std::string& fileName,
                              Logic::BK::CConfigDatabase* database);
void LoadItemDescriptions(CEquipmentMap& map, const std::string& fileName,
                          Logic::BK::CConfigDatabase* database);
void LoadAmmunitionDescriptions(CEquipmentMap& map, const std::string& fileName,
                                Logic::BK::CConfigDatabase* database);
void LoadConsumableDescriptions(CEquipmentMap& map, const std::string& fileName,
                                Logic::BK::CConfigDatabase* database);
void LoadCollectibleDescriptions(CEquipmentMap& map, const std::string& fileName,
                                 Logic::BK::CConfigDatabase* database);

// The block kinds of the five single-kind texts, for reading a text held in memory.
enum EEquipmentText : int32_t {
  EQUIPMENT_CLOTHING,
  EQUIPMENT_ITEM,
  EQUIPMENT_AMMUNITION,
  EQUIPMENT_CONSUMABLE,
  EQUIPMENT_COLLECTIBLE,
};
void ReadEquipmentText(CEquipmentMap& map, EEquipmentText kind, const std::string& text,
                       Logic::BK::CConfigDatabase* database);

const CEquipmentBase* FindEquipmentDescription(int32_t itemId, const CEquipmentMap& map);
void DeleteEquipmentDescriptions(CEquipmentMap& map);

// Every equipment text of the game, loaded in the order weapons, clothings, items, ammunition,
// consumables, collectibles. It must outlive the database's use of the records.
class CEquipmentSet {
 public:
  // basePath: the game's base path; the texts lie under basePath + "configs\".
  // With a template manager the weapon library makes its prototypes.
  CEquipmentSet(const std::string& basePath, Logic::BK::CConfigDatabase* database,
                Visual::CTemplateManager* templates = nullptr);

  CWeaponLibrary weapons;
  CEquipmentMap clothing;
  CEquipmentMap items;
  CEquipmentMap ammunition;
  CEquipmentMap consumables;
  CEquipmentMap collectibles;
};

}  // namespace Game::BK
