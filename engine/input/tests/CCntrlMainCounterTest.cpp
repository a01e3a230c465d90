// The counters the interface reads by key code: keys, mouse buttons and the first pad's buttons.
#include <gtest/gtest.h>

#include "engine/input/CCntrlMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"

namespace cntrl_counter {

TEST(CntrlCounterTest, CodesReadKeysMouseButtonsAndPadButtons) {
  CScriptedInput input;
  for (int i = 0; i < kCntrlKeyCount; ++i) input.m_keys[i] = 1000 + i;
  for (int i = 0; i < kCntrlButtonCount; ++i) input.m_buttons[i] = 2000 + i;
  for (int i = 0; i < kCntrlPadButtonCount; ++i) input.m_padButtons[i] = 3000 + i;
  struct Case {
    int code, counter;
  } cases[] = {{0, 1000}, {48, 1048}, {100, 1100}, {101, 0},    {102, 2000}, {103, 2001}, {107, 2005},
               {108, 0},  {128, 0},   {129, 3000}, {144, 3015}, {145, 0},    {217, 0},    {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(input.GetCounter(c.code), c.counter) << c.code;
  CScriptedInput fresh;
  EXPECT_EQ(fresh.GetCounter(133), 0);  // no pad here: its counters read 0
}

}  // namespace cntrl_counter
