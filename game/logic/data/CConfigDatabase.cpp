/*
 * Loads a content set from its text files and answers lookups by id, name or property. Block files
 * go through one shared loop that finds the keyword, cuts out the block's arguments and body, and
 * hands the body to the parser of that definition. The database owns what it loads but merely
 * points to item descriptions, which are registered separately and survive a reload. They have to
 * be registered before Reload, since its last step prices the characters' equipment from them.
 */
#include "game/logic/data/CConfigDatabase.h"

#include "code_shared/base/CUtlScriptParser.h"

namespace Logic::BK {

namespace {

constexpr int32_t kQuest = MakeKeywordCode("qust");
constexpr int32_t kLocation = MakeKeywordCode("loca");
constexpr int32_t kCharacter = MakeKeywordCode("char");

// Each block file gets a table of its own, so a keyword of another file counts as an unknown word
// there.
const CBaseKeyword kQuestKeywords[] = {{"Quest", kQuest}, {"end", -1}};
const CBaseKeyword kLocationKeywords[] = {{"Location", kLocation}, {"end", -1}};
const CBaseKeyword kCharacterKeywords[] = {{"Character", kCharacter}, {"end", -1}};

// One block's arguments and body. Answers false when "(", ")" or "{" is missing: no definition then.
template <typename ReadArguments>
bool ReadBlock(CUtlScriptParser& p, ReadArguments readArguments, std::string& body) {
  if (!p.OpenBracket(true)) return false;
  // The results of the argument reads are not checked: a missing argument leaves the caller's
  // initial value, and just the brackets decide whether the block counts.
  readArguments();
  if (!p.CloseParen()) return false;
  if (!p.OpenBracket(false)) return false;
  body.clear();
  p.ReadBlock(body);
  p.Next();
  return true;
}

// The loop shared by the block files: hands each block of the wanted keyword to onBlock. An unknown word
// skips the rest of its line unless stayOnLine is set, which goes straight on to the next word.
template <typename OnBlock>
void ReadBlockFile(const std::string& text, const CBaseKeyword* table, int32_t wanted, bool stayOnLine,
                   OnBlock onBlock) {
  CUtlScriptParser p(text);
  std::string word;
  // A block that was refused is not rewound; the search continues from where its reading stopped.
  while (p.SkipWhitespace(false) && p.SkipComments(false) && p.ReadIdentifier(word)) {
    if (FindKeyword(table, word) == wanted) {
      onBlock(p);
    } else if (!stayOnLine) {
      p.SkipLine(false);
    } else if (word.empty()) {
      // A byte that starts no word (a stray bracket or quote) would be read again for ever: step over it.
      p.Next();
    }
  }
}

}  // namespace

CConfigDatabase::CConfigDatabase(const std::string& folder) : m_folder(folder) {}

CConfigDatabase::~CConfigDatabase() = default;

// Pointers obtained earlier to quests, locations, characters or the mesh dangle after this call.
// Characters are resolved last, once all of them are loaded.
void CConfigDatabase::Reload(const std::string& prefix) {
  m_characters.clear();
  m_quests.clear();
  m_sectors.clear();
  m_locations.clear();
  m_worldNavMesh.reset();
  LoadAll(prefix);
  for (auto& [name, definition] : m_characters) ResolveCharacterItems(*definition, *this);
}

// Neither clears nor resolves: called on its own, it keeps quests, locations and characters that
// the new files do not redefine, and new characters have equipment value and total fee 0.
void CConfigDatabase::LoadAll(const std::string& prefix) {
  m_path = m_folder + prefix;
  LoadQuests(ReadConfigText(m_path + "quests.txt"));
  LoadSectors(ReadConfigText(m_path + "sectors.txt"));
  LoadLocations(ReadConfigText(m_path + "locations.txt"));
  LoadNavMesh(prefix);
  LoadCharacters(ReadConfigText(m_path + "characters.txt"));
}

// Must be kept in step with LoadAll, including the different prefix of the navigation mesh: for
// "dlc_" the list names "main_worldnavmesh.nav" between files that start with "dlc_".
std::vector<std::string> CConfigDatabase::GetStartFiles(const std::string& prefix) const {
  return {m_folder + prefix + "quests.txt", m_folder + prefix + "sectors.txt",
          m_folder + prefix + "locations.txt", m_folder + NavMeshPrefix(prefix) + "worldnavmesh.nav",
          m_folder + prefix + "characters.txt"};
}

std::string CConfigDatabase::NavMeshPrefix(const std::string& prefix) {
  // The downloadable content pair walks on the standard campaign's map.
  return prefix == "dlc_" ? "main_" : prefix;
}

void CConfigDatabase::LoadNavMesh(const std::string& prefix) {
  // Resetting the owning pointer also releases the previous mesh through its deleter.
  m_worldNavMesh.reset(LoadWorldNavMesh(m_folder + NavMeshPrefix(prefix) + "worldnavmesh.nav"));
}

void CConfigDatabase::LoadQuests(const std::string& text) {
  ReadBlockFile(text, kQuestKeywords, kQuest, false, [this](CUtlScriptParser& p) {
    int32_t id = 0, headerValue = 0;
    std::string name, body;
    auto args = [&] {
      p.ReadInt(id);
      p.SkipComma();
      p.ReadQuotedString(name);
      // The third argument is optional; without a second comma it stays 0.
      if (p.SkipComma()) p.ReadInt(headerValue);
    };
    if (!ReadBlock(p, args, body)) return;
    CUtlScriptParser bodyParser(body);
    auto def = ParseQuestBody(id, name, headerValue, bodyParser);
    // The text is moved out after the parse, because bodyParser was built on this string. A later
    // quest with the same id replaces the earlier one.
    def->body = std::move(body);
    m_quests[id] = std::move(def);
  });
}

void CConfigDatabase::LoadSectors(const std::string& text) { ReadSectorTable(m_sectors, text); }

// Unlike the other block files, an unknown word here does not cost the rest of its line, so a
// "Location" further along the same line is still found.
void CConfigDatabase::LoadLocations(const std::string& text) {
  ReadBlockFile(text, kLocationKeywords, kLocation, true, [this](CUtlScriptParser& p) {
    auto def = std::make_unique<CLocationDefinition>();
    std::string body;
    auto args = [&] {
      p.ReadQuotedString(def->name);
      p.SkipComma();
      p.ReadInt(def->id);
      p.SkipComma();
      p.ReadInt(def->sectorId);
    };
    if (!ReadBlock(p, args, body)) return;
    ReadLocationBody(*def, body);
    const int32_t id = def->id;
    m_locations[id] = std::move(def);
  });
}

void CConfigDatabase::LoadCharacters(const std::string& text) {
  ReadBlockFile(text, kCharacterKeywords, kCharacter, false, [this](CUtlScriptParser& p) {
    std::string name;
    int32_t side = 0;
    std::string body;
    auto args = [&] {
      p.ReadQuotedString(name);
      p.SkipComma();
      p.ReadInt(side);
    };
    if (!ReadBlock(p, args, body)) return;
    CUtlScriptParser bodyParser(body);
    // The name is the key, so a second block with the same name replaces the first.
    m_characters[name] =
        std::make_unique<CCharacterDefinition>(ParseCharacterDefinition(name, side, bodyParser));
  });
}

// A null description is refused too. A kind outside the known range is still registered and can be
// found by id, but it is not counted.
bool CConfigDatabase::RegisterItem(int16_t itemId, const CItemDescription* description) {
  if (!description || m_items.count(itemId)) return false;
  m_items[itemId] = description;
  const int32_t kind = description->GetKind();
  if (kind >= 0 && kind < ITEM_KIND_COUNT) ++m_itemCounts[kind];
  return true;
}

const CItemDescription* CConfigDatabase::FindItemDescription(int32_t itemId) const {
  auto it = m_items.find(itemId);
  return it == m_items.end() ? nullptr : it->second;
}

const CQuestDefinition* CConfigDatabase::FindQuestDefinition(int32_t questId) const {
  auto it = m_quests.find(questId);
  return it == m_quests.end() ? nullptr : it->second.get();
}

// Walks the whole map, so the lowest matching id wins. The kind is tested first because the item
// data is filled in for that kind alone.
const CItemDescription* CConfigDatabase::FindItemBySubType(int32_t itemKind, int32_t subType) const {
  for (const auto& [id, d] : m_items) {
    if (d->GetKind() == ITEM_KIND_ITEM && d->GetItem().itemKind == itemKind &&
        d->GetItem().subType == subType) {
      return d;
    }
  }
  return nullptr;
}

const CItemDescription* CConfigDatabase::FindAmmunitionByCaliber(int32_t caliber) const {
  for (const auto& [id, d] : m_items) {
    if (d->GetKind() == ITEM_KIND_AMMUNITION && d->GetAmmunition().caliber == caliber) return d;
  }
  return nullptr;
}

const CCharacterDefinition* CConfigDatabase::FindCharacterDefinition(const std::string& name) const {
  auto it = m_characters.find(name);
  return it == m_characters.end() ? nullptr : it->second.get();
}

// The range check protects the array, so an unknown kind counts as 0.
int32_t CConfigDatabase::GetItemCount(int32_t kind) const {
  return kind >= 0 && kind < ITEM_KIND_COUNT ? m_itemCounts[kind] : 0;
}

}  // namespace Logic::BK
