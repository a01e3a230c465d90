/*
 * Checks the text field's editing logic by feeding it characters and key codes and comparing the
 * text, the caret and the reports sent out. The listener plays two parts: it receives the reports,
 * and it holds the settings the input obeys, namely the admitted character classes, the maximum
 * length and the request to clear on the next key. It therefore has to be attached before any
 * typing.
 */
#include "game/client/CGameTextInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/WinWindow.h"

namespace {

// Records the reports in the order they arrive, so a test can compare the whole sequence and also
// notice a report that should not have come.
class Field : public CGameTextInputListener {
 public:
  void OnTextChanged(const std::u16string& text) override {
    log.push_back("text");
    last = text;
  }
  void OnCaretChanged(int32_t caret, bool insert) override {
    log.push_back("caret " + std::to_string(caret) + (insert ? " ins" : " ovr"));
  }
  void OnSpecialKey(int32_t code) override { log.push_back("key " + std::to_string(code)); }
  std::vector<std::string> log;
  std::u16string last;
};

TEST(TextInputTest, CharacterClasses) {
  // Each mask bit admits one class, and the cases probe the edges: 1025 and 1257 pass while 1024
  // and 1258 fail, and 247, the division sign, is refused among accented letters. With all six
  // bits set 127, 191, 300 and '~' still fail, and mask 0 admits nothing.
  struct Case {
    uint32_t mask;
    char16_t c;
    bool admitted;
  } cases[] = {
      {0x4, u'7', true},  {0x4, u'a', false}, {0x4, u' ', false},  {0x1, u'Z', true},   {0x1, u'[', false},
      {0x2, 192, true},   {0x2, 247, false},  {0x2, 255, true},    {0x8, u'!', true},   {0x8, u'/', true},
      {0x8, u':', true},  {0x8, u'@', true},  {0x8, u'`', true},   {0x8, u'{', false},  {0x10, u' ', true},
      {0x20, 1025, true}, {0x20, 1257, true}, {0x20, 1024, false}, {0x20, 1258, false}, {0x3F, 127, false},
      {0x3F, 191, false}, {0x3F, 300, false}, {0x3F, u'~', false}, {0x0, u'a', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CGameTextInput::IsAdmitted(c.mask, c.c), c.admitted)
        << "mask " << c.mask << " char " << int(c.c);
  }
}

class TextInputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    field_.m_charClasses = 0x3F;
    field_.m_maxLength = 3;
    input_.SetListener(&field_);
  }
  void Type(const std::u16string& text) {
    for (char16_t c : text) input_.OnChar(c);
  }
  // Declared before the input so that it is destroyed after it and the listener pointer stays
  // valid for the input's whole life.
  Field field_;
  CGameTextInput input_;
};

TEST_F(TextInputFixture, InsertStopsAtMaximumOverwriteReplacesAndAppends) {
  Type(u"abcd");
  EXPECT_EQ(input_.GetText(), u"abc");
  EXPECT_EQ(field_.log.size(), 4u);  // the rejected character still reports the text
  input_.OnKeyDown(Win32::VK_HOME);
  input_.OnKeyDown(Win32::VK_INSERT);
  EXPECT_FALSE(input_.IsInsertMode());
  Type(u"X");
  EXPECT_EQ(input_.GetText(), u"Xbc");
  input_.OnKeyDown(Win32::VK_END);
  // The caret stands at the end, so there is nothing to replace and both characters are appended.
  // The maximum of 3 holds back inserting but not this, and the text grows to five.
  Type(u"YZ");
  EXPECT_EQ(input_.GetText(), u"XbcYZ");
  EXPECT_EQ(input_.GetCaret(), 5);
}

TEST_F(TextInputFixture, BackspaceDeleteAndTheirReports) {
  Type(u"ab");
  field_.log.clear();
  input_.OnKeyDown(Win32::VK_HOME);
  input_.OnKeyDown(Win32::VK_BACK);  // at 0: nothing
  input_.OnKeyDown(Win32::VK_DELETE);
  EXPECT_EQ(input_.GetText(), u"b");
  input_.OnKeyDown(Win32::VK_END);
  input_.OnKeyDown(Win32::VK_BACK);
  input_.OnKeyDown(Win32::VK_RIGHT);  // at the end: nothing
  input_.OnKeyDown(Win32::VK_LEFT);   // at 0: nothing
  input_.OnKeyDown('Q');
  EXPECT_EQ(input_.GetText(), u"");
  // Home reports caret 0, Delete reports caret 0 and then the text, End reports caret 1, and
  // Backspace reports caret 0 without a text report.
  EXPECT_EQ(field_.log,
            (std::vector<std::string>{"caret 0 ins", "caret 0 ins", "text", "caret 1 ins", "caret 0 ins"}));
}

TEST_F(TextInputFixture, SpecialKeysAndClearOnNextKey) {
  const uint32_t keys[] = {Win32::VK_RETURN, Win32::VK_TAB, Win32::VK_ESCAPE, Win32::VK_UP, Win32::VK_DOWN};
  for (uint32_t key : keys) input_.OnKeyDown(key);
  EXPECT_EQ(field_.log, (std::vector<std::string>{"key 0", "key 1", "key 2", "key 3", "key 4"}));
  Type(u"ab");
  input_.OnKeyDown(Win32::VK_INSERT);
  field_.m_clearOnNextKey = true;
  field_.log.clear();
  input_.OnKeyDown('Q');  // ignored key, but the text is emptied first
  EXPECT_EQ(input_.GetText(), u"");
  // Clearing also brings back insert mode, which the Insert key had switched off above. It happens
  // silently, and the request flag resets itself.
  EXPECT_TRUE(input_.IsInsertMode());
  EXPECT_FALSE(field_.m_clearOnNextKey);
  EXPECT_TRUE(field_.log.empty());
}

TEST(TextInputTest, NothingWithoutListener) {
  CGameTextInput input;
  input.OnChar(u'a');
  input.OnKeyDown(Win32::VK_BACK);
  EXPECT_EQ(input.GetText(), u"");
}

}  // namespace
