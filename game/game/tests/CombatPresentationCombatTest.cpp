// The combat presentation's tables: the impact of each surface, the parts of the item states, and the
// soldiers' removal and the level's end.
#include <gtest/gtest.h>

#include <memory>

#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CCombatItem.h"
#include "game/game/tactical/CPlayer.h"

using Game::BK::CCombat;

TEST(CombatPresentationCombat, ImpactSurfacesAndStateParts) {
  const struct {
    int32_t surface, kind;
  } rows[] = {{2, 0}, {26, 22}, {8, 3}, {1, 0}, {41, 0}, {38, 32}, {49, 33}, {64, 22}, {65, -1}, {0, -1},
              {12, -1}, {66, -1}, {-1, -1}};
  for (const auto& r : rows) EXPECT_EQ(CCombat::ImpactKind(r.surface), r.kind) << r.surface;
  const char* parts[] = {"default", "open", "closed", "damaged", "active", "xxxxxx"};
  for (int s = 0; s < 6; ++s) EXPECT_STREQ(Game::BK::CCombatItem::StatePart(s), parts[s]);
  EXPECT_STREQ(Game::BK::CCombatItem::StatePart(9), "xxxxxx") << "an unknown state shows nothing";
}

TEST(CombatPresentationCombat, RemovedSoldiersAndUnknownIdsAreHandled) {
  CCombat combat(nullptr, nullptr, nullptr, nullptr, nullptr);
  Game::BK::CPlayerCreation c;
  c.characterId = 3;
  combat.AddPlayer(3, std::make_unique<Game::BK::CPlayer>(c));
  combat.OnPlayerRemoved(99);
  combat.OnCombatItemRemoved(nullptr);
  combat.OnCombatItemAdded(nullptr);
  EXPECT_NE(combat.FindParticipant(3), nullptr);
  combat.OnPlayerRemoved(3);
  EXPECT_EQ(combat.FindParticipant(3), nullptr);
  combat.OnCombatStarted();
  combat.OnCombatEnded();
  EXPECT_EQ(combat.GetCombatEvents(), (std::vector<int32_t>{18, 19}));
}
