// Base of every rules object that goes into a savegame or the savegame register: a four-character tag
// naming its kind, the layout version its Save writes, and the stored (tag, version) header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code_shared/base/CBaseStream.h"

namespace Logic::BK {

// A tag as stored: the first letter is the most significant byte ("wrld" is 0x77726C64).
constexpr uint32_t MakeTag(const char (&name)[5]) {
  return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
         (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

class CFileObject {
 public:
  CFileObject(uint32_t tag, uint16_t version) : m_tag(tag), m_version(version) {}

  // Reads the body in the layout of the given (stored) version.
  virtual bool Load(CBaseStreamIn& in, uint16_t version) = 0;
  // Writes the body in the layout of the current version.
  virtual bool Save(CBaseStreamOut& out) = 0;
  virtual ~CFileObject() = default;

  uint32_t GetTag() const { return m_tag; }
  uint16_t GetVersion() const { return m_version; }

 protected:
  CFileObject(const CFileObject&) = default;
  CFileObject& operator=(const CFileObject&) = default;

 private:
  uint32_t m_tag;
  uint16_t m_version;
};

// Writes tag, version, then the object's body; answers the body's result.
bool WriteObject(CBaseStreamOut& out, CFileObject& object);
// Reads the header; a different tag, a stored version above the object's own, or a stream that ends inside
// the header answers false and leaves the object untouched. Otherwise the object's Load gets the stored
// version.
bool ReadObject(CBaseStreamIn& in, CFileObject& object);

// The tags and current versions of every saved kind. Derived kinds share their base's row.
struct SFileObjectTag {
  uint32_t tag;
  uint16_t version;
  const char* className;
};

inline constexpr uint32_t kTagWorld = MakeTag("wrld");
inline constexpr uint32_t kTagWorldMap = MakeTag("wmap");
inline constexpr uint32_t kTagWorldMapSetting = MakeTag("wsst");
inline constexpr uint32_t kTagWorldLocations = MakeTag("wloc");
inline constexpr uint32_t kTagWorldObject = MakeTag("wobj");
inline constexpr uint32_t kTagWorldPerception = MakeTag("wpct");
inline constexpr uint32_t kTagWorldCharacter = MakeTag("char");
inline constexpr uint32_t kTagCharacterStatistics = MakeTag("cstc");
inline constexpr uint32_t kTagCharacterExperience = MakeTag("cexp");
inline constexpr uint32_t kTagCharacterInventory = MakeTag("cinv");
inline constexpr uint32_t kTagContainer = MakeTag("cont");
inline constexpr uint32_t kTagWorldFinances = MakeTag("wfnc");
inline constexpr uint32_t kTagShopOrder = MakeTag("sodr");
inline constexpr uint32_t kTagTransactions = MakeTag("trct");
inline constexpr uint32_t kTagWorldTrader = MakeTag("wrtd");
inline constexpr uint32_t kTagTroopManager = MakeTag("tmng");
inline constexpr uint32_t kTagQuestManager = MakeTag("qsmg");
inline constexpr uint32_t kTagWorldCommunication = MakeTag("wlco");
inline constexpr uint32_t kTagWorldAI = MakeTag("wdai");
inline constexpr uint32_t kTagSavegames = MakeTag("svgm");
inline constexpr uint32_t kTagLevelInfo = MakeTag("linf");
inline constexpr uint32_t kTagPlayer = MakeTag("cply");
inline constexpr uint32_t kTagPlayerControl = MakeTag("pctl");
inline constexpr uint32_t kTagPlayerCommand = MakeTag("pcmd");
inline constexpr uint32_t kTagVehicle = MakeTag("cvhl");
inline constexpr uint32_t kTagKnowledge = MakeTag("know");
inline constexpr uint32_t kTagKnowledgePlayer = MakeTag("knlp");
inline constexpr uint32_t kTagKnowledgeItem = MakeTag("knli");
inline constexpr uint32_t kTagBrainInfo = MakeTag("brnf");

inline constexpr SFileObjectTag kFileObjectTags[] = {
    {kTagWorld, 1, "CWorld"},
    {kTagWorldMap, 1, "CWorldMap"},
    {kTagWorldMapSetting, 1, "CWorldMapSetting"},
    {kTagWorldLocations, 2, "CWorldLocations"},
    {kTagWorldObject, 3, "CWorldObject"},
    {kTagWorldPerception, 1, "CWorldPerception"},
    {kTagWorldCharacter, 2, "CWorldCharacter"},
    {kTagCharacterStatistics, 1, "CWorldCharacterStatistics"},
    {kTagCharacterExperience, 1, "CWorldCharacterExperience"},
    {kTagCharacterInventory, 1, "CWorldCharacterInventory"},
    {kTagContainer, 1, "CContainer"},
    {kTagWorldFinances, 1, "CWorldFinances"},
    {kTagShopOrder, 1, "CShopOrder"},
    {kTagTransactions, 1, "CTransactions"},
    {kTagWorldTrader, 1, "CWorldTrader"},
    {kTagTroopManager, 1, "CWorldTroopManager"},
    {kTagQuestManager, 2, "CWorldQuestManager"},
    {kTagWorldCommunication, 2, "CWorldCommunication"},
    {kTagWorldAI, 3, "CWorldAI"},
    {kTagSavegames, 2, "CSavegames"},
    {kTagLevelInfo, 1, "CLevelInfo"},
    {kTagPlayer, 3, "CPlayer"},
    {kTagPlayerControl, 1, "CPlayerControl"},
    {kTagPlayerCommand, 1, "CPlayerCommand"},
    {kTagVehicle, 2, "CVehicle"},
    {kTagKnowledge, 1, "CKnowledge"},
    {kTagKnowledgePlayer, 1, "CKnowledgePlayer"},
    {kTagKnowledgeItem, 2, "CKnowledgeItem"},
    {kTagBrainInfo, 3, "CBrainInfo"},
};

// The current version of a saved kind, or 0 for a tag not in the table.
constexpr uint16_t GetFileObjectVersion(uint32_t tag) {
  for (const SFileObjectTag& row : kFileObjectTags) {
    if (row.tag == tag) return row.version;
  }
  return 0;
}

}  // namespace Logic::BK
