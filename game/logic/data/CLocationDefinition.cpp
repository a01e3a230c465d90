/*
 * Turns the text of one location block into the fields of a CLocationDefinition. ReadLocationBody
 * goes through the text word by word, looks each word up in the body keyword table and lets the
 * matching case read the values behind it. Parser position and definition are the only state, so a
 * case has to consume its own values before the next word can be found. A repeated keyword
 * overwrites its value, except that areas add up.
 */
#include "game/logic/data/CLocationDefinition.h"

#include "code_shared/base/CUtlScriptParser.h"

namespace Logic::BK {

namespace {

// The codes start at 0, so none equals the -1 of the table's closing entry.
enum ELocationBodyKeyword : int32_t {
  LOCKEY_AREA,
  LOCKEY_FACTION,
  LOCKEY_CITY,
  LOCKEY_PLAYER_BASE,
  LOCKEY_ENEMY_BASE,
  LOCKEY_FUNCTION,
  LOCKEY_INCOME,
  LOCKEY_MIL_SLOTS,
  LOCKEY_DEF_SLOTS,
  LOCKEY_DEFENDERS,
  LOCKEY_COUNTER_ATTACK,
  LOCKEY_CONQUEST_ACHIEVEMENT,
  LOCKEY_DESCRIPTION,
  LOCKEY_PICTURE,
};

const CBaseKeyword kLocationBodyKeywords[] = {
    {"Area", LOCKEY_AREA},
    {"Faction", LOCKEY_FACTION},
    {"City", LOCKEY_CITY},
    {"PlayerBase", LOCKEY_PLAYER_BASE},
    {"EnemyBase", LOCKEY_ENEMY_BASE},
    {"Function", LOCKEY_FUNCTION},
    {"Income", LOCKEY_INCOME},
    {"MilSlots", LOCKEY_MIL_SLOTS},
    {"DefSlots", LOCKEY_DEF_SLOTS},
    {"Defenders", LOCKEY_DEFENDERS},
    {"CounterAttack", LOCKEY_COUNTER_ATTACK},
    {"ConquestAchievement", LOCKEY_CONQUEST_ACHIEVEMENT},
    {"Description", LOCKEY_DESCRIPTION},
    {"Picture", LOCKEY_PICTURE},
    {"end", -1},
};

// In the order the texts have always listed them; RoadBlock stands twice.
const CBaseKeyword kLocationFunctions[] = {
    {"Airport", LOCFN_AIRPORT},
    {"HideOut", LOCFN_HIDEOUT},
    {"Housing", LOCFN_HOUSING},
    {"Shop", LOCFN_SHOP},
    {"Industry", LOCFN_INDUSTRY},
    {"Oasis", LOCFN_OASIS},
    {"Bar", LOCFN_BAR},
    {"RoadBlock", LOCFN_ROADBLOCK},
    {"JunkYard", LOCFN_JUNKYARD},
    {"Prison", LOCFN_PRISON},
    {"Hospital", LOCFN_HOSPITAL},
    {"Farm", LOCFN_FARM},
    {"SAM", LOCFN_SAM},
    {"Mine", LOCFN_MINE},
    {"Barracks", LOCFN_BARRACKS},
    {"Cave", LOCFN_CAVE},
    {"Laboratory", LOCFN_LABORATORY},
    {"RoadBlock", LOCFN_ROADBLOCK},
    {"GasStation", LOCFN_GAS_STATION},
    {"Harbor", LOCFN_HARBOR},
    {"end", -1},
};

int16_t LocationTextToI16(int32_t value) { return static_cast<int16_t>(value); }

}  // namespace

void ReadLocationBody(CLocationDefinition& definition, const std::string& body) {
  CUtlScriptParser p(body);
  std::string word;
  while (p.SkipWhitespace(false) && p.SkipComments(false)) {
    // A slash still here after the comments were skipped starts no comment; its line is dropped so
    // that the words on later lines are still read.
    if (p.IsAt('/')) {
      if (!p.SkipLine(false)) break;
      continue;
    }
    const size_t before = p.GetPosition();
    p.ReadIdentifier(word);
    if (word.empty()) break;
    switch (FindKeyword(kLocationBodyKeywords, word)) {
      case LOCKEY_AREA: {
        SLocationRect area;
        p.ReadFloat(area.x0);
        p.ReadFloat(area.y0);
        p.ReadFloat(area.x1);
        p.ReadFloat(area.y1);
        definition.areas.push_back(area);
        break;
      }
      // Without a number on the same line the side becomes 0, not the 2 a definition starts with.
      case LOCKEY_FACTION: {
        int32_t side = 0;
        if (!p.HasMoreOnLine() || !p.ReadInt(side, true)) side = 0;
        definition.side = side;
        break;
      }
      case LOCKEY_CITY:
        definition.city = true;
        break;
      case LOCKEY_PLAYER_BASE:
        definition.playerBase = true;
        break;
      case LOCKEY_ENEMY_BASE:
        definition.enemyBase = true;
        break;
      case LOCKEY_FUNCTION: {
        std::string name;
        p.ReadIdentifier(name);
        definition.function = FindKeyword(kLocationFunctions, name);
        break;
      }
      case LOCKEY_INCOME:
        p.ReadInt(definition.income);
        break;
      case LOCKEY_MIL_SLOTS:
        p.ReadInt(definition.militiaSlots);
        break;
      case LOCKEY_DEF_SLOTS:
        p.ReadInt(definition.defenderSlots);
        break;
      case LOCKEY_DEFENDERS:
        for (int32_t& count : definition.defenders) p.ReadInt(count);
        break;
      // Built apart and assigned as a whole, so a second CounterAttack leaves nothing of the
      // first.
      case LOCKEY_COUNTER_ATTACK: {
        SLocationCounterAttack attack;
        int32_t x = 0, y = 0;
        p.ReadInt(x);
        p.ReadInt(y);
        attack.x = static_cast<float>(x);
        attack.y = static_cast<float>(y);
        for (int32_t& count : attack.counts) p.ReadInt(count);
        definition.counterAttack = attack;
        break;
      }
      // The definition stores one less than the text: 5 becomes 4. Subtracting in 64 bits keeps
      // the lowest int32_t from overflowing.
      case LOCKEY_CONQUEST_ACHIEVEMENT: {
        int32_t n = 0;
        if (p.ReadInt(n)) definition.conquestAchievement = static_cast<int32_t>(int64_t(n) - 1);
        break;
      }
      case LOCKEY_DESCRIPTION: {
        int32_t text = 0;
        if (p.ReadInt(text)) definition.descriptionTextId = LocationTextToI16(text);
        break;
      }
      case LOCKEY_PICTURE: {
        int32_t id = 0, column = 0, row = 0;
        p.ReadInt(id);
        p.ReadInt(column);
        p.ReadInt(row);
        definition.pictureId = LocationTextToI16(id);
        // Pictures are cells of 256 by 128: column 2, row 1 gives the rectangle 512, 128, 768,
        // 256. The 64-bit products cannot overflow, but each edge then keeps only its low 16 bits,
        // so the right edge of column 127, 32768, wraps to -32768.
        const int64_t x = int64_t(column) * 256, y = int64_t(row) * 128;
        definition.pictureRect = {LocationTextToI16(int32_t(x)), LocationTextToI16(int32_t(y)),
                                  LocationTextToI16(int32_t(x + 256)), LocationTextToI16(int32_t(y + 128))};
        break;
      }
      default:
        break;  // an unknown word is ignored; reading goes on with the next token
    }
    // A round that consumed nothing would repeat forever.
    if (p.GetPosition() == before) break;
  }
}

}  // namespace Logic::BK
