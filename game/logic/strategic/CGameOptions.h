// The options chosen before a campaign starts: difficulty and what it changes (starting money, income,
// strength of hostile characters). The rules root keeps one by value; the world and its parts point to it.
#pragma once

#include <cstdint>

namespace Logic::BK {

struct SMoneyOption {
  int32_t startingMoney;
  float incomeFactor;
};

struct SEnemyBoost {
  float strengthFactor;
  float marksmanshipPull;
};

struct CGameOptions {
  int32_t difficulty = 0;  // 0 normal, 1 hard
  bool presentationOption = false;
  SMoneyOption money[2] = {{40000, 1.0f}, {25000, 0.5f}};
  SEnemyBoost enemyBoost[2] = {{0.0f, 0.0f}, {0.2f, 0.5f}};

  // A new game starts from the default money and boosts (the second campaign with less money); the
  // difficulty and the presentation option stay as chosen.
  void ResetForNewGame(bool ao) {
    const CGameOptions defaults;
    for (int i = 0; i < 2; ++i) {
      money[i] = defaults.money[i];
      enemyBoost[i] = defaults.enemyBoost[i];
    }
    if (ao) {
      money[0].startingMoney = 30000;
      money[1].startingMoney = 20000;
    }
  }

  // The money option of the current difficulty; an out-of-range difficulty counts as normal.
  const SMoneyOption& GetMoney() const { return money[difficulty == 1 ? 1 : 0]; }

  // The boost of the current difficulty; an out-of-range difficulty counts as normal.
  const SEnemyBoost& GetEnemyBoost() const { return enemyBoost[difficulty == 1 ? 1 : 0]; }
};

}  // namespace Logic::BK
