// The AI's name tables: their ends, a few rows, and values outside them.
#include <gtest/gtest.h>

#include <string>

#include "game/logic/ai/CAINames.h"

using namespace Logic::BK;

TEST(aiNamesTest, TablesAnswerTheirRowsAndNothingOutside) {
  // Names are compared letter by letter, so a table row and its literal here must change together.
  EXPECT_STREQ(GetBrainTypeName(BRAIN_BUILDING_DEFENDER), "BuldingDefender");
  EXPECT_STREQ(GetBrainTypeName(BRAIN_CHILD), "Child");
  EXPECT_STREQ(GetBehaviourName(BEHAVIOUR_RUN_TO_FROM), "Run To/From");
  EXPECT_STREQ(GetBehaviourName(BEHAVIOUR_EVADE_OTHER_PLAYER), "EvadeOtherPlayer");
  EXPECT_STREQ(GetAlertLevelName(ALERT_ENEMY_CONTACT), "EnemyContact");
  EXPECT_STREQ(GetAlertLevelName(ALERT_INVALID), "Invalid");
  EXPECT_STREQ(GetObjectStateName(5), "xxxxxx");
  EXPECT_EQ(std::wstring(kUnsetElementText), L"<FILL ME>");
  // The values fit the behaviour table, where 26 is already outside. The other tables are shorter,
  // so both positive values are replaced by 8, 12 or 6, and -1 is passed on as it is.
  for (int32_t outside : {-1, 26, 1000}) {
    EXPECT_STREQ(GetBehaviourName(outside), "");
    EXPECT_STREQ(GetBrainTypeName(outside < 0 ? outside : 8), "");
    EXPECT_STREQ(GetAlertLevelName(outside < 0 ? outside : 12), "");
    EXPECT_STREQ(GetObjectStateName(outside < 0 ? outside : 6), "");
  }
}
