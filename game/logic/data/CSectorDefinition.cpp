/*
 * Reads the sectors text into a table of definitions keyed by sector id. ReadSectorTable takes
 * each header and cuts out its braced body, ParseSectorBody reads the entries in it, and the door
 * and item list readers cut out their own inner blocks in turn. Each block gets its own parser, so
 * a bad entry ends only the block it stands in while the outer parser is already past it.
 */
#include "game/logic/data/CSectorDefinition.h"

#include "code_shared/base/CUtlScriptParser.h"

namespace Logic::BK {

namespace {

constexpr int32_t kSector = MakeKeywordCode("sect");
constexpr int32_t kArea = MakeKeywordCode("area");
constexpr int32_t kDoor = MakeKeywordCode("door");
constexpr int32_t kContainer = MakeKeywordCode("cont");

const CBaseKeyword kFileKeywords[] = {{"Sector", kSector}, {"end", -1}};
const CBaseKeyword kSectorBodyKeywords[] = {
    {"Area", kArea}, {"Door", kDoor}, {"Container", kContainer}, {"end", -1}};

}  // namespace

const CBaseKeyword* GetSectorBodyKeywords() { return kSectorBodyKeywords; }

// The count of values read decides what is passed on. "0 3 12" gives a closed door with lock level
// 3 and key 12; "1 3 12" gives an open door, leaves lockLevel alone and still sets the key. An
// empty block sets open to false.
void ReadSectorDoorBody(CUtlScriptParser& p, bool& open, int32_t& lockLevel, int32_t& keyItemId) {
  std::string body;
  p.ReadBlock(body);
  p.Next();
  CUtlScriptParser values(body);
  int32_t v[3] = {0, -1, -1};
  int32_t n = 0;
  while (n < 3 && values.ReadInt(v[n], true)) ++n;
  open = n > 0 && v[0] != 0;
  if (n > 1 && !open) lockLevel = v[1];
  if (n > 2) keyItemId = v[2];
}

// "12 3, 15" gives three of item 12 and one of item 15. In "12 3 4" the missing comma ends the
// reading before that entry is stored; earlier entries stay.
void ReadSectorItemList(CUtlScriptParser& p, std::vector<CItemStack>& items) {
  std::string body;
  p.ReadBlock(body);
  p.Next();
  CUtlScriptParser list(body);
  while (list.SkipWhitespace(false)) {
    const size_t before = list.GetPosition();
    int32_t id = 0;
    if (!list.ReadInt(id)) break;
    int32_t count = 1;
    char next = 0;
    if (list.HasMoreOnLine()) {
      list.SkipWhitespace(true);
      next = list.Current();
      if (next != ',') {
        if (!list.ReadInt(count, true)) break;
        if (list.HasMoreOnLine()) {
          list.SkipWhitespace(true);
          if (list.Current() != ',') break;
        }
      }
      if (list.IsAt(',')) list.Next();
    }
    items.push_back(CItemStack{int16_t(id), int16_t(count), 0, 0});
    if (list.GetPosition() == before) break;  // nothing consumed: no further entry can be read
  }
}

void ParseSectorBody(CSectorDefinition& def, CUtlScriptParser& p) {
  std::string word;
  while (SkipToNextEntry(p)) {
    const size_t before = p.GetPosition();
    if (!p.ReadIdentifier(word) || word.empty()) break;
    switch (FindKeyword(kSectorBodyKeywords, word)) {
      case kArea: {
        float v[4] = {0, 0, 0, 0};
        for (float& f : v) p.ReadFloat(f);
        // The text gives a corner and a size: 10 20 30 40 becomes 10, 20, 40, 60.
        def.area = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
        break;
      }
      case kDoor: {
        SSectorDoor door;
        p.ReadInt(door.id);
        if (!p.OpenBracket(false)) break;
        ReadSectorDoorBody(p, door.open, door.lockLevel, door.keyItemId);
        def.doors.push_back(door);
        break;
      }
      case kContainer: {
        SSectorContainer container;
        p.ReadInt(container.id);
        // An optional group may stand before the bracket: "5 {" keeps group -1, "5 2 {" sets it to
        // 2. With no bracket after either form the container is dropped.
        if (!p.OpenBracket(false)) {
          int32_t group = 0;
          if (!p.ReadInt(group, true) || !p.OpenBracket(false)) break;
          container.group = group;
        }
        ReadSectorItemList(p, container.items);
        def.containers.push_back(std::move(container));
        break;
      }
      default:
        break;  // an unknown word is ignored; reading goes on with the next token
    }
    if (p.GetPosition() == before) break;
  }
}

void ReadSectorTable(CSectorTable& table, const std::string& text) {
  CUtlScriptParser p(text);
  std::string word;
  while (SkipToNextEntry(p)) {
    if (!p.ReadIdentifier(word) || word.empty()) break;
    if (FindKeyword(kFileKeywords, word) != kSector) {
      p.SkipLine(false);
      continue;
    }
    if (!p.OpenBracket(true)) continue;
    auto def = std::make_unique<CSectorDefinition>();
    std::string ignored;
    p.ReadInt(def->id);
    p.SkipComma();
    p.ReadIdentifier(ignored);
    p.SkipComma();
    p.ReadQuotedString(def->name);
    if (p.CloseParen() && p.OpenBracket(false)) {
      std::string body;
      p.ReadBlock(body);
      p.Next();
      CUtlScriptParser bodyParser(body);
      ParseSectorBody(*def, bodyParser);
    }
    const int32_t id = def->id;
    // Replacing an entry destroys the earlier definition, so pointers to it become invalid.
    // Sectors already in the table under other ids stay.
    table[id] = std::move(def);
  }
}

}  // namespace Logic::BK
