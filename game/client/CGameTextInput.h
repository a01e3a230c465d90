// The application's one text-input state: turns the window's character and key messages into the editing
// of one UTF-16 text for the text field installed as its listener.
#pragma once

#include <cstdint>
#include <string>

// A text field that wants keyboard text.
class CGameTextInputListener {
 public:
  virtual ~CGameTextInputListener() = default;
  virtual void OnTextChanged(const std::u16string& text) = 0;
  virtual void OnCaretChanged(int32_t caret, bool insertMode) = 0;
  // 0 Enter, 1 Tab, 2 Escape, 3 Up, 4 Down.
  virtual void OnSpecialKey(int32_t code) = 0;

  bool m_clearOnNextKey = false;
  uint32_t m_charClasses = 0;  // bits of ECharClass
  int32_t m_maxLength = 0;
};

class CGameTextInput {
 public:
  enum ECharClass : uint32_t {
    kLetters = 0x1,      // A-Z, a-z
    kAccented = 0x2,     // 192-255 except 247
    kDigits = 0x4,       // 0-9
    kPunctuation = 0x8,  // 33-47, 58-64, 91-96
    kSpace = 0x10,       // 32
    kCyrillic = 0x20,    // 1025-1257
  };

  // Whether any class of the mask admits the code unit.
  static bool IsAdmitted(uint32_t mask, char16_t c);

  void OnChar(char16_t c);
  void OnKeyDown(uint32_t virtualKey);

  // Installs a listener (not owned; null removes it). The text and caret stay as they are.
  void SetListener(CGameTextInputListener* listener) { m_listener = listener; }
  void SetText(const std::u16string& text) {
    m_text = text;
    m_caret = static_cast<int32_t>(m_text.size());
  }
  const std::u16string& GetText() const { return m_text; }
  int32_t GetCaret() const { return m_caret; }
  bool IsInsertMode() const { return m_insertMode; }

 private:
  void Insert(char16_t c, int32_t maxLength);
  void ReportCaret() { m_listener->OnCaretChanged(m_caret, m_insertMode); }

  int32_t m_caret = 0;
  std::u16string m_text;
  bool m_insertMode = true;
  CGameTextInputListener* m_listener = nullptr;
};
