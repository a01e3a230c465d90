#include "game/logic/data/CLocationDefinition.h"

#include "code_shared/base/CUtlScriptParser.h"

namespace Logic::BK {

namespace {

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

}  // namespace

void ReadLocationBody(CLocationDefinition& definition) {
  CUtlScriptParser p(definition.body);
  std::string word;
  while (p.SkipWhitespace(false) && p.SkipComments(false)) {
    if (p.IsAt('/')) {
      if (!p.SkipLine(false)) break;
      continue;
    }
    p.ReadIdentifier(word);
    if (word.empty()) break;
    switch (FindKeyword(kLocationBodyKeywords, word)) {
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
      case LOCKEY_INCOME: {
        int32_t income = 0;
        if (p.ReadInt(income)) definition.income = income;
        break;
      }
      case -1:
        break;
      default:
        p.SkipLine(false);
        break;
    }
  }
}

}  // namespace Logic::BK
