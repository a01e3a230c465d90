/*
 * Drives the input back-end with scripted devices, a scripted cursor and a fake millisecond clock,
 * so that each frame and each gap between clicks is exact. The fixture installs the clock before
 * it creates a timer and the input singleton, and a test then sets device states and calls Frame
 * to have them read. Counters, clicks and wheel runs carry over from frame to frame, so the steps
 * within a test depend on their order.
 */
#include "engine/input/CCntrlDirectXMain.h"

#include <gtest/gtest.h>

#include "code_shared/base/CBaseTimer.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinWindow.h"

namespace {

int64_t g_now = 0;
int64_t FakeCounter() { return g_now; }

class CntrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DInput::Headless().Reset();
    Win32::WindowScript::Reset();
    g_now = 0;
    // 1000 counts per second make one unit of g_now a millisecond.
    Win32::SetPerformanceCounterHook(&FakeCounter, 1000);
    CBaseTimer::Instance()->DestroyInstance();  // a fresh timer on the test clock
    // Fullscreen keeps Update from converting the cursor to client coordinates, so no window is
    // needed here.
    CreateInputMain(nullptr, nullptr, 640, 480, kCntrlMouse | kCntrlKeyboard | kCntrlFullscreen);
    input_ = static_cast<CCntrlDirectXMain*>(CCntrlMain::Get());
    ASSERT_NE(input_, nullptr);
  }
  void TearDown() override {
    input_->DestroyInstance();
    EXPECT_EQ(CCntrlMain::Get(), nullptr);
    CBaseTimer::Instance()->DestroyInstance();
    Win32::SetPerformanceCounterHook(nullptr, 0);
  }
  // One main-loop pass: the clock moves on, the timer ticks, the devices are read.
  void Frame(int64_t advanceMs = 16) {
    // The order matters: Update takes its click times from the total that Tick has just advanced.
    g_now += advanceMs;
    CBaseTimer::Instance()->Tick();
    input_->Update();
  }
  // Frames of 10 ms that fill the given time.
  void Idle(int64_t ms) {
    // A time that is no multiple of 10 is rounded up: 245 runs 25 frames, which is 250 ms.
    for (int64_t t = 0; t < ms; t += 10) Frame(10);
  }
  CCntrlDirectXMain* input_ = nullptr;
};

TEST_F(CntrlTest, KeyCounterRunsThroughHeldAndReleased) {
  const int kA = kCntrlKeyA;
  const int32_t expected[] = {1, 2, 3, -1, 0};
  const bool down[] = {true, true, true, false, false};
  for (int i = 0; i < 5; ++i) {
    DInput::Headless().SetKey(kCntrlKeyCodes[kA], down[i]);
    Frame();
    EXPECT_EQ(input_->m_keys[kA], expected[i]) << "frame " << i;
  }
}

TEST_F(CntrlTest, KeyTableReadsSharedAndSwappedCodes) {
  EXPECT_EQ(kCntrlKeyCodes[34], 44);  // Z
  EXPECT_EQ(kCntrlKeyCodes[35], 21);  // Y
  EXPECT_EQ(kCntrlKeyCodes[48], 1);   // Escape
  EXPECT_EQ(kCntrlKeyCodes[100], 179);
  // Code 78 stands in the table at both 64 and 94, so one key advances two counters.
  DInput::Headless().SetKey(78, true);  // numeric-pad plus: two counters
  Frame();
  EXPECT_EQ(input_->m_keys[64], 1);
  EXPECT_EQ(input_->m_keys[94], 1);
}

TEST_F(CntrlTest, LostKeyboardKeepsCountersAndIsTriedOncePerFrame) {
  DInput::Headless().SetKey(kCntrlKeyCodes[kCntrlKeySpace], true);
  Frame();
  ASSERT_EQ(input_->m_keys[kCntrlKeySpace], 1);
  // The next read reports the device lost, and the retry in that same frame fails too, which takes
  // the acquire count from 1 to 0.
  DInput::Headless().keyboardReadFailures = 1;
  DInput::Headless().keyboardAcquireFailures = 1000;  // never comes back by itself
  int acquiresBefore = DInput::Headless().keyboardAcquires;
  Frame();
  EXPECT_EQ(input_->m_keys[kCntrlKeySpace], 1);  // unchanged this frame
  EXPECT_EQ(input_->GetKeyboardAcquireCount(), 0);
  Frame();  // not acquired: counters are cleared, one more try
  EXPECT_EQ(input_->m_keys[kCntrlKeySpace], 0);
  // Two tries in two frames: one when the read failed, one when Update found the keyboard not
  // acquired.
  EXPECT_EQ(DInput::Headless().keyboardAcquireFailures, 1000 - 2);
  DInput::Headless().keyboardAcquireFailures = 0;
  Frame();
  EXPECT_EQ(input_->GetKeyboardAcquireCount(), 1);
  // Only the last try succeeded, and the harness count shows just that one.
  EXPECT_EQ(DInput::Headless().keyboardAcquires, acquiresBefore + 1);
}

TEST_F(CntrlTest, DoubleClickWithinTheTime) {
  struct Case {
    int64_t gapMs;
    int32_t expected;
  } cases[] = {{250, 1}, {350, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gapMs);
    DInput::Headless().SetButton(0, true);
    Frame();
    DInput::Headless().SetButton(0, false);
    Frame();  // released: the click is pending from now
    // The idle frames stop 10 ms short and the pressing frame adds them, so the press comes
    // exactly gapMs after the release: 240 + 10 = 250, inside the default 0.3 s.
    Idle(c.gapMs - 10);
    DInput::Headless().SetButton(0, true);
    Frame(10);
    EXPECT_EQ(input_->m_doubleClicks[0], c.expected);
    Frame();
    // The flag lasts a single frame, although the button is still held.
    EXPECT_EQ(input_->m_doubleClicks[0], 0);
    DInput::Headless().SetButton(0, false);
    Frame();
    Idle(1000);
    DInput::Headless().SetButton(0, true);  // a lone press after the pending click expired
    Frame();
    DInput::Headless().SetButton(0, false);
    Frame();
    // The lone click left a new wait behind; a second of idling makes sure the first press of the
    // next case is too late for it.
    Idle(1000);
  }
}

TEST_F(CntrlTest, WheelStepsAndRuns) {
  // The cases run in order on one set of counters. The second upward frame brings the up run to 2,
  // -119 is less than a full step and resets both runs, and -360 is three steps but only the
  // second frame downward.
  struct Case {
    int32_t delta, steps, upRun, downRun;
  } cases[] = {{240, 2, 1, 0}, {120, 1, 2, 0}, {-119, 0, 0, 0}, {-120, -1, 0, 1}, {-360, -3, 0, 2}};
  for (const Case& c : cases) {
    DInput::Headless().mouse.z = c.delta;
    Frame();
    EXPECT_EQ(input_->m_wheelSteps, c.steps) << c.delta;
    EXPECT_EQ(input_->m_wheelUpRun, c.upRun) << c.delta;
    EXPECT_EQ(input_->m_wheelDownRun, c.downRun) << c.delta;
  }
}

TEST_F(CntrlTest, LeftButtonEvents) {
  DInput::Headless().SetButton(0, true);
  Frame();
  ASSERT_EQ(input_->m_eventCount, 1);
  EXPECT_EQ(input_->m_events[0].kind, 1);
  // The id starts at 1 and is raised before the event is filled, so the first press carries 2.
  EXPECT_EQ(input_->m_events[0].pressId, 2);
  // The counter is now 2 and the mouse has not moved, so the event is held still.
  Frame();
  EXPECT_EQ(input_->m_events[0].kind, 4);
  Frame();
  EXPECT_EQ(input_->m_events[0].kind, 4);
  DInput::Headless().mouse.x = 3;
  Frame();
  EXPECT_EQ(input_->m_events[0].kind, 3);
  EXPECT_EQ(input_->m_dx, 3);
  DInput::Headless().SetButton(0, false);
  Frame();
  EXPECT_EQ(input_->m_events[0].kind, 2);
  Frame();
  EXPECT_EQ(input_->m_eventCount, 0);
  DInput::Headless().SetButton(1, true);  // other buttons make no events
  Frame();
  EXPECT_EQ(input_->m_eventCount, 0);
}

TEST_F(CntrlTest, CursorInsideIncludesTheClientEdges) {
  Win32::WNDCLASSA wc;
  wc.lpszClassName = "CntrlTestClass";
  wc.lpfnWndProc = [](Win32::HWND, uint32_t, Win32::WPARAM, Win32::LPARAM) -> Win32::LRESULT { return 0; };
  ASSERT_TRUE(Win32::RegisterClassA(wc));
  Win32::HWND window = Win32::CreateWindowExA(0, "CntrlTestClass", "", Win32::WS_POPUP, 100, 50, 640, 480,
                                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The fixture's object has to go first: CreateInputMain does nothing while one exists, and a
  // fullscreen one would report the cursor inside everywhere. TearDown destroys the replacement.
  input_->DestroyInstance();
  CreateInputMain(nullptr, window, 640, 480, kCntrlMouse | kCntrlKeyboard);
  input_ = static_cast<CCntrlDirectXMain*>(CCntrlMain::Get());
  // The popup's client area starts at 100,50, so x 740 becomes 640, the last position inside, and
  // 741 becomes 641. Vertically, 530 becomes 480 and is inside, while 531 is not.
  struct Case {
    int32_t x, y;
    bool inside;
  } cases[] = {{100, 50, true}, {740, 530, true}, {741, 530, false}, {99, 60, false}, {400, 531, false}};
  for (const Case& c : cases) {
    Win32::WindowScript::SetCursorScreenPos(c.x, c.y);
    Frame();
    EXPECT_EQ(input_->IsCursorInside(), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(input_->m_cursorX, c.x - 100);
  }
  input_->SetCursorOffset(5, 0);
  // 736 - 100 + 5 = 641, one past the right edge; without the offset the cursor would be inside.
  Win32::WindowScript::SetCursorScreenPos(736, 100);
  Frame();
  EXPECT_FALSE(input_->IsCursorInside());
}

TEST_F(CntrlTest, ActivationReleasesAndAcquiresTheKeyboard) {
  EXPECT_EQ(input_->GetKeyboardAcquireCount(), 1);
  input_->SetActive(false);
  EXPECT_FALSE(input_->IsCursorInside());
  // The count went from 1 to 0, which gives the device up once.
  EXPECT_EQ(DInput::Headless().keyboardUnacquires, 1);
  input_->SetActive(true);
  EXPECT_EQ(input_->GetKeyboardAcquireCount(), 1);
  EXPECT_TRUE(input_->IsCursorInside());
  EXPECT_GE(DInput::Headless().mouseAcquires, 1);
  CreateInputMain(nullptr, nullptr, 1, 1, 0);  // a second call keeps the first object
  EXPECT_EQ(CCntrlMain::Get(), input_);
}

}  // namespace
