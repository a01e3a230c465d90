// The static data of the selected content set: quests, sectors, locations, the world navigation mesh,
// character definitions and the descriptions of all equipment. Almost every rule looks items up here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/data/CQuestDefinition.h"
#include "game/logic/data/CSectorDefinition.h"
#include "game/logic/data/ConfigFiles.h"

namespace Logic::BK {

class CConfigDatabase {
 public:
  // folder: the configuration folder, base path + "configs\".
  explicit CConfigDatabase(const std::string& folder);
  ~CConfigDatabase();
  CConfigDatabase(const CConfigDatabase&) = delete;
  CConfigDatabase& operator=(const CConfigDatabase&) = delete;

  // prefix: "main_", "ao_" or "dlc_". Drops the content-set data (not the item descriptions), reads it
  // again with the prefix and resolves every character's equipment.
  void Reload(const std::string& prefix);
  void LoadAll(const std::string& prefix);
  // The files LoadAll reads for the prefix, in its order: a start under that prefix needs them all.
  std::vector<std::string> GetStartFiles(const std::string& prefix) const;

  // The readers of the block files, on a file's whole text.
  void LoadQuests(const std::string& text);
  void LoadSectors(const std::string& text);
  void LoadLocations(const std::string& text);
  void LoadCharacters(const std::string& text);

  // The description is kept by the caller and must outlive the database. A second one for an id that is
  // already registered is refused (false).
  bool RegisterItem(int16_t itemId, const CItemDescription* description);
  const CItemDescription* FindItemDescription(int32_t itemId) const;
  const CQuestDefinition* FindQuestDefinition(int32_t questId) const;
  // The first item (kind 3) in id order with that item kind and sub type.
  const CItemDescription* FindItemBySubType(int32_t itemKind, int32_t subType) const;
  // The first ammunition in id order of that caliber.
  const CItemDescription* FindAmmunitionByCaliber(int32_t caliber) const;
  const CCharacterDefinition* FindCharacterDefinition(const std::string& name) const;

  const std::string& GetFolder() const { return m_folder; }
  // Folder and prefix of the loaded content set: the start of every path of its files.
  const std::string& GetPath() const { return m_path; }
  const std::map<int32_t, std::unique_ptr<CQuestDefinition>>& GetQuests() const { return m_quests; }
  const CSectorTable& GetSectors() const { return m_sectors; }
  const std::map<int32_t, std::unique_ptr<CLocationDefinition>>& GetLocations() const { return m_locations; }
  Navigation::CNavMesh* GetWorldNavMesh() const { return m_worldNavMesh.get(); }
  const std::map<std::string, std::unique_ptr<CCharacterDefinition>>& GetCharacters() const {
    return m_characters;
  }
  const std::map<int32_t, const CItemDescription*>& GetItems() const { return m_items; }
  int32_t GetItemCount(int32_t kind) const;

 private:
  void LoadNavMesh(const std::string& prefix);
  static std::string NavMeshPrefix(const std::string& prefix);

  std::string m_folder;
  std::string m_path;
  std::map<int32_t, std::unique_ptr<CQuestDefinition>> m_quests;
  CSectorTable m_sectors;
  std::map<int32_t, std::unique_ptr<CLocationDefinition>> m_locations;
  std::unique_ptr<Navigation::CNavMesh, SNavMeshDeleter> m_worldNavMesh;
  std::map<std::string, std::unique_ptr<CCharacterDefinition>> m_characters;
  std::map<int32_t, const CItemDescription*> m_items;
  int32_t m_itemCounts[ITEM_KIND_COUNT] = {};
};

}  // namespace Logic::BK
