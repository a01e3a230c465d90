// The combat presentation's tables: the impact of each surface, the parts of the item states, and the
// soldiers' removal and the level's end, and the presentation's own random sequence.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CCombatItem.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "platform/win32/WinCrt.h"

using Game::BK::CCombat;

TEST(CombatPresentationCombat, ImpactSurfacesAndStateParts) {
  const struct {
    int32_t surface, kind;
  } rows[] = {{2, 0},   {26, 22}, {8, 3},  {1, 0},   {41, 0},  {38, 32}, {49, 33},
              {64, 22}, {65, -1}, {0, -1}, {12, -1}, {66, -1}, {-1, -1}};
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

// Draws made while the presentation holds the generator leave the rules' sequence where it was, and the
// presentation's own sequence goes on from one hold to the next instead of starting again.
TEST(CombatPresentationCombat, ThePresentationDrawsFromItsOwnSequence) {
  Win32::srand(7);
  const int first = Win32::rand(), second = Win32::rand();
  Win32::srand(7);
  std::vector<int> shown;
  {
    const Game::BK::CPresentationRandom outer;
    shown.push_back(Win32::rand());
    {
      const Game::BK::CPresentationRandom inner;
      shown.push_back(Win32::rand());
    }
    shown.push_back(Win32::rand());
  }
  EXPECT_EQ(Win32::rand(), first);
  {
    const Game::BK::CPresentationRandom again;
    shown.push_back(Win32::rand());
  }
  EXPECT_EQ(Win32::rand(), second);
  // Four draws of one sequence: no two neighbours repeat one another as a restarted sequence would.
  EXPECT_NE(shown[3], shown[0]);
  EXPECT_NE(shown[2], shown[1]);
  // What a save reads and a load sets is the rules' state, also while the presentation holds the generator.
  Win32::srand(11);
  const int rulesFirst = Win32::rand();
  Win32::srand(11);
  {
    const Game::BK::CPresentationRandom holding;
    EXPECT_EQ(Win32::DefaultRandState(), 11u);
    Win32::rand();
    Win32::SetDefaultRandState(11u);
  }
  EXPECT_EQ(Win32::rand(), rulesFirst);
  // A level entered again restarts the presentation's sequence: it is shown alike each time.
  Game::BK::CPresentationRandom::Restart();
  const int restartedFirst = [] {
    const Game::BK::CPresentationRandom held;
    return Win32::rand();
  }();
  Game::BK::CPresentationRandom::Restart();
  const Game::BK::CPresentationRandom held;
  EXPECT_EQ(Win32::rand(), restartedFirst);
}
