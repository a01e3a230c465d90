// Data texts used as formats: only conversions that fit the caller's arguments take them, nothing reads past
// them, and an argument is never read as a format.
#include "engine/ui/UIFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string W(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(UIFormatTest, IntegerConversionsTakeTheValuesEverythingElseIsText) {
  const int32_t date[] = {7, 3, 2024, 9, 5};
  const struct {
    const char* format;
    size_t count;
    size_t limit;
    const char* expected;
  } cases[] = {
      {"%2.2d/%2.2d/%d %2.2d:%2.2d", 5, 1024, "07/03/2024 09:05"},
      {"%2.2d.%2.2d.%d %2.2d:%2.2d", 5, 1024, "07.03.2024 09:05"},
      {"%s%n%ls", 5, 1024, "%s%n%ls"},                    // no pointer is ever read
      {"%d %d %d %d %d %d", 5, 1024, "7 3 2024 9 5 %d"},  // the sixth has no value
      {"%d%%", 1, 512, "7%"},
      {"%+05i|%-4u|%u", 3, 1024, "+0007|3   |2024"},
      {"%", 5, 1024, "%"},
      {"%5", 5, 1024, "%5"},
      {"a %q b", 5, 1024, "a %q b"},
      {"%d", 0, 1024, "%d"},
      {"%d", 1, 1, ""},
      {"%d", 1, 0, ""},
      {"12345", 0, 4, "123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatWideIntegers(W(c.format), date, c.count, c.limit), W(c.expected)) << c.format;
  }
  const int32_t negative[] = {-1};
  EXPECT_EQ(FormatWideIntegers(u"%u", negative, 1, 64), W(std::to_string(0xFFFFFFFFu)));
}

TEST(UIFormatTest, WidthsArePinnedAndTheResultCutAtTheLimit) {
  const int32_t one[] = {1};
  const std::u16string wide = FormatWideIntegers(u"%99999d", one, 1, 1024);
  EXPECT_EQ(wide.size(), size_t(kUIFormatMaxWidth));
  EXPECT_EQ(wide.back(), u'1');
  EXPECT_EQ(FormatWideIntegers(u"%.99999d", one, 1, 1024).size(), size_t(kUIFormatMaxWidth));
  const std::u16string longText(1100, u'x');
  EXPECT_EQ(FormatWideIntegers(longText, one, 1, 1024).size(), 1023u);
  EXPECT_EQ(FormatWideIntegers(longText + u"%d", one, 1, 512).size(), 511u);
  EXPECT_EQ(FormatWideIntegers(std::u16string(1020, u'x') + u"%06d", one, 1, 1024),
            std::u16string(1020, u'x') + u"000");
}

TEST(UIFormatTest, ConversionsAreCheckedAgainstTheArgumentsTheCallerPasses) {
  const SUIFormatArgument name = SUIFormatArgument::Text(u"Ansel"), hours = SUIFormatArgument::Integer(12);
  const struct {
    const char* format;
    std::vector<SUIFormatArgument> arguments;
    const char* expected;
  } cases[] = {
      {"%s arrives in %d hours", {name, hours}, "Ansel arrives in 12 hours"},
      {"%ls arrives in %d hours", {name, hours}, "Ansel arrives in 12 hours"},  // "%s" and "%ls" alike
      {"%S and %hs", {name, name}, "Ansel and Ansel"},
      {"in %d hours: %s", {name, hours}, "in 12 hours: Ansel"},  // each kind in its own order
      {"%s%n%d", {name, hours}, "Ansel%n12"},                    // a stray %n writes nothing
      {"%s and %s", {name}, "Ansel and %s"},                     // a missing argument
      {"%d %d", {hours}, "12 %d"},
      {"%d", {name}, "%d"},  // a text is no integer
      {"%s", {hours}, "%s"},
      {"%p %x %f %c %ld", {hours, name}, "%p %x %f %c 12"},
      {"[%-7s|%7s|%.3s]", {name, name, name}, "[Ansel  |  Ansel|Ans]"},
      {"100%% %s", {name}, "100% Ansel"},
      {"%", {name}, "%"},
      {"%.s|%5.2s", {name, name}, "|   An"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatWideChecked(W(c.format), c.arguments.data(), c.arguments.size(), 1024), W(c.expected))
        << c.format;
  // A name with conversions of its own stays as it is.
  EXPECT_EQ(FormatWideChecked(u"%s: %d", {SUIFormatArgument::Text(u"%d%n%s"), hours}, 1024), u"%d%n%s: 12");
  // Widths are pinned and the result cut at the limit, padding included.
  EXPECT_EQ(FormatWideChecked(u"%99999s", {name}, 1024).size(), size_t(kUIFormatMaxWidth));
  EXPECT_EQ(FormatWideChecked(u"ab%60s", {name}, 10), u"ab       ");
  EXPECT_EQ(FormatWideChecked(u"%s", {name}, 0), u"");
}

}  // namespace
