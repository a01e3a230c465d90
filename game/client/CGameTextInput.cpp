/*
 * Edits one UTF-16 text at a caret on behalf of the installed listener. Characters pass a class
 * filter before they enter the text, while key messages move the caret, delete, switch between
 * insert and overwrite, or go on to the listener as special-key codes. The caret stays between 0
 * and the text's length, and the iterator arithmetic relies on that. Without a listener, both
 * kinds of message are ignored.
 */
#include "game/client/CGameTextInput.h"

#include "platform/win32/WinWindow.h"

// One matching class is enough, and an empty mask admits nothing. With kLetters | kDigits, 'A'
// (65) and '7' (55) pass but a space (32) does not. Control codes such as backspace (8) match no
// class.
bool CGameTextInput::IsAdmitted(uint32_t mask, char16_t c) {
  const uint32_t u = c;
  if ((mask & kLetters) != 0 && ((u >= 65 && u <= 90) || (u >= 97 && u <= 122))) return true;
  if ((mask & kAccented) != 0 && u >= 192 && u <= 255 && u != 247) return true;
  if ((mask & kDigits) != 0 && u >= 48 && u <= 57) return true;
  if ((mask & kPunctuation) != 0 && ((u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96)))
    return true;
  if ((mask & kSpace) != 0 && u == 32) return true;
  if ((mask & kCyrillic) != 0 && u >= 1025 && u <= 1257) return true;
  return false;
}

void CGameTextInput::Insert(char16_t c, int32_t maxLength) {
  if (m_insertMode && static_cast<int32_t>(m_text.size()) >= maxLength) return;
  // With "ab" and the caret at 1, typing 'x' gives "axb" in insert mode and "ax" in overwrite
  // mode; the caret ends at 2 in both.
  if (m_insertMode) {
    m_text.insert(m_text.begin() + m_caret, c);
  } else if (m_caret < static_cast<int32_t>(m_text.size())) {
    m_text[m_caret] = c;
  } else {
    m_text.push_back(c);  // overwrite at the end still appends
  }
  ++m_caret;
}

void CGameTextInput::OnChar(char16_t c) {
  if (m_listener == nullptr || !IsAdmitted(m_listener->m_charClasses, c)) return;
  Insert(c, m_listener->m_maxLength);
  m_listener->OnTextChanged(m_text);
}

void CGameTextInput::OnKeyDown(uint32_t virtualKey) {
  if (m_listener == nullptr) return;
  // The flag works once: the next key empties the old text, then acts on the empty one.
  if (m_listener->m_clearOnNextKey) {
    m_listener->m_clearOnNextKey = false;
    m_caret = 0;
    m_text.clear();
    m_insertMode = true;
  }
  // Read after the possible clearing above, so the caret limits below fit the current text.
  const int32_t length = static_cast<int32_t>(m_text.size());
  switch (virtualKey) {
    case Win32::VK_BACK:
      if (m_caret > 0) {
        --m_caret;
        m_text.erase(m_text.begin() + m_caret);
        ReportCaret();
      }
      break;
    case Win32::VK_TAB:
      m_listener->OnSpecialKey(1);
      break;
    case Win32::VK_RETURN:
      m_listener->OnSpecialKey(0);
      break;
    case Win32::VK_ESCAPE:
      m_listener->OnSpecialKey(2);
      break;
    case Win32::VK_END:
      if (m_caret < length) {
        m_caret = length;
        ReportCaret();
      }
      break;
    case Win32::VK_HOME:
      if (m_caret > 0) {
        m_caret = 0;
        ReportCaret();
      }
      break;
    case Win32::VK_LEFT:
      if (m_caret > 0) {
        --m_caret;
        ReportCaret();
      }
      break;
    case Win32::VK_UP:
      m_listener->OnSpecialKey(3);
      break;
    case Win32::VK_RIGHT:
      if (m_caret < length) {
        ++m_caret;
        ReportCaret();
      }
      break;
    case Win32::VK_DOWN:
      m_listener->OnSpecialKey(4);
      break;
    case Win32::VK_INSERT:
      m_insertMode = !m_insertMode;
      ReportCaret();
      break;
    case Win32::VK_DELETE:
      if (m_caret < length) {
        m_text.erase(m_text.begin() + m_caret);
        ReportCaret();
        m_listener->OnTextChanged(m_text);
      }
      break;
    default:
      break;
  }
}
