/*
 * Turns raw device states into counters, double clicks, wheel runs, a cursor position and at most
 * one left-button event. The order inside Update matters: button counters come before the clicks
 * and the event built from them, and the scaled movement and cursor position are ready before the
 * event that uses them. The keyboard is read only while its acquire count is at least 1. The frame
 * timer has to tick before Update, because click gaps are measured on its total.
 */
#include "engine/input/CCntrlDirectXMain.h"

#include <cmath>
#include <cstring>

#include "code_shared/base/CBaseTimer.h"
#include "platform/win32/WinWindow.h"

namespace {

// Click times are taken on the frame timer's total, which the main loop ticks before each update.
double TimerTotal() { return CBaseTimer::Instance()->GetTotalTime(); }

}  // namespace

CCntrlDirectXMain::CCntrlDirectXMain(void* instance, void* window, int32_t width, int32_t height,
                                     uint32_t flags)
    : m_flags(flags),
      m_window(window),
      m_instance(instance),
      m_fullscreen((flags & kCntrlFullscreen) != 0),
      m_clientWidth(width),
      m_clientHeight(height) {
  double now = TimerTotal();
  for (double& time : m_releaseTimes) time = now;
  m_input = DInput::CreateInput();
  if ((m_flags & kCntrlMouse) != 0) m_mouse = m_input->CreateMouse();
  if ((m_flags & kCntrlKeyboard) != 0) {
    m_keyboard = m_input->CreateKeyboard();
    AcquireKeyboard();
  }
}

CCntrlDirectXMain::~CCntrlDirectXMain() {
  delete m_keyboard;
  delete m_mouse;
  delete m_input;
}

void CCntrlDirectXMain::AcquireKeyboard() {
  if ((m_flags & kCntrlKeyboard) == 0 || m_keyboard == nullptr) return;
  // Only a success is counted, so after a failed try from 0 the count stays below 1 and the next
  // Update tries again.
  if (m_keyboard->Acquire() == DInput::kOk) ++m_keyboardAcquires;
}

void CCntrlDirectXMain::ReleaseKeyboard() {
  if (m_keyboard == nullptr) return;
  --m_keyboardAcquires;
  if (m_keyboardAcquires >= 0) m_keyboard->Unacquire();
}

void CCntrlDirectXMain::AcquireMouse() {
  if (m_mouse != nullptr) m_mouse->Acquire();
}

void CCntrlDirectXMain::SetActive(bool active) {
  if (active) {
    AcquireKeyboard();
  } else {
    ReleaseKeyboard();
  }
  m_cursorInside = active;
  if (active) AcquireMouse();
}

void CCntrlDirectXMain::SetFullscreen(bool fullscreen) {
  m_fullscreen = fullscreen;
  if (fullscreen) {
    m_flags |= kCntrlFullscreen;
  } else {
    m_flags &= ~kCntrlFullscreen;
  }
}

void CCntrlDirectXMain::Update() {
  std::memset(m_events, 0, sizeof m_events);
  m_eventCount = 0;

  if ((m_flags & kCntrlKeyboard) != 0 && m_keyboard != nullptr) {
    std::memset(m_keyState, 0, sizeof m_keyState);
    if (m_keyboardAcquires < 1) {
      AcquireKeyboard();
      // Without the keyboard a held key drops straight to 0 with no -1 frame, and counts from 1
      // again once reads succeed.
      std::memset(m_keys, 0, sizeof m_keys);
    } else {
      int32_t result = m_keyboard->GetState(m_keyState);
      if (result == DInput::kErrInputLost) {
        // The key counters keep their values this frame; if the retry succeeds, a key held at 5
        // goes on to 6 in the next one.
        --m_keyboardAcquires;
        AcquireKeyboard();
      } else if (result == DInput::kOk) {
        for (int i = 0; i < kCntrlKeyCount; ++i) {
          m_keys[i] = AdvanceCounter(m_keys[i], (m_keyState[kCntrlKeyCodes[i]] & 0x80) != 0);
        }
      }
    }
  }

  DInput::MouseState mouse;
  if ((m_flags & kCntrlMouse) != 0 && m_mouse != nullptr) {
    if (m_mouse->GetState(&mouse) != DInput::kOk) {
      mouse = DInput::MouseState();
      m_mouse->Acquire();  // once; a device still lost is tried again next frame
    }
  }

  double now = TimerTotal();
  for (int b = 0; b < kCntrlButtonCount; ++b) {
    m_buttons[b] = AdvanceCounter(m_buttons[b], (mouse.buttons[b] & 0x80) != 0);
    m_doubleClicks[b] = 0;
    // A release starts the wait and the next press ends it, in time or not. With the default 0.3
    // s, a press 0.25 s after the release counts and one after 0.35 s does not. Releasing that
    // second press starts a new wait, so a quick third press counts too.
    if (m_buttons[b] == -1 && !m_pendingClicks[b]) {
      m_releaseTimes[b] = now;
      m_pendingClicks[b] = true;
    } else if (m_buttons[b] > 0 && m_pendingClicks[b]) {
      if (now - m_releaseTimes[b] < m_doubleClickTime) m_doubleClicks[b] = 1;
      m_pendingClicks[b] = false;
    }
  }

  // Fractions are cut toward zero and not carried over: 3 at sensitivity 0.5 gives 1, and -3 gives
  // -1.
  m_dx = static_cast<int32_t>(std::trunc(static_cast<float>(mouse.x) * m_sensitivity));
  m_dy = static_cast<int32_t>(std::trunc(static_cast<float>(mouse.y) * m_sensitivity));

  m_wheelSteps = mouse.z / 120;
  // The runs count frames in one direction, not steps: 240 gives two steps but adds 1 to the run.
  if (m_wheelSteps > 0) {
    ++m_wheelUpRun;
    m_wheelDownRun = 0;
  } else if (m_wheelSteps == 0) {
    m_wheelUpRun = 0;
    m_wheelDownRun = 0;
  } else {
    m_wheelUpRun = 0;
    ++m_wheelDownRun;
  }

  Win32::POINT cursor;
  Win32::GetCursorPos(&cursor);
  if (m_fullscreen) {
    m_cursorInside = true;
  } else {
    Win32::ScreenToClient(static_cast<Win32::HWND>(m_window), &cursor);
    cursor.x += m_offsetX;
    cursor.y += m_offsetY;
    m_cursorInside =
        cursor.x >= 0 && cursor.x <= m_clientWidth && cursor.y >= 0 && cursor.y <= m_clientHeight;
  }
  m_cursorX = cursor.x;
  m_cursorY = cursor.y;

  int32_t kind = 0;
  switch (m_buttons[0]) {
    case 1:
      ++m_pressId;
      kind = 1;
      break;
    case -1:
      kind = 2;
      break;
    case 0:
      break;
    default:
      // Counters of 2 and up land here. Movement is tested after scaling, so a motion cut to 0
      // counts as still.
      kind = (m_dx != 0 || m_dy != 0) ? 3 : 4;
      break;
  }
  if (kind != 0) {
    m_eventCount = 1;
    m_events[0] = CCntrlEvent{kind, m_cursorX, m_cursorY, m_pressId};
  }

  if ((m_flags & kCntrlKeyListeners) != 0) {
    for (int i = 0; i < 4; ++i) {
      if (m_listeners[i] != nullptr) m_listeners[i]->OnKeyState(m_listenerStates[i]);
    }
  }
}
