// Formatting of the interface's numbers and texts into bounded buffers: narrow printf and the wide
// substitution the texts use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

constexpr size_t kUIFormatLength = 200;
constexpr int kUIFormatMaxWidth = 64;

// printf of format into buffer, cut to 199 characters and terminated; the characters written.
int FormatText200(char (&buffer)[kUIFormatLength], const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same as a string.
std::string FormatText200(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One argument a caller hands in with a data text: a wide text or an integer.
struct SUIFormatArgument {
  static SUIFormatArgument Text(std::u16string_view text) { return {true, text, 0}; }
  static SUIFormatArgument Integer(int32_t value) { return {false, {}, value}; }
  bool isText = false;
  std::u16string_view text;
  int32_t integer = 0;
};

// A data text used as a format, its conversions checked against the caller's arguments. A text conversion
// %[-][width][.precision](s|ls|hs|S) takes the next text argument, an integer conversion
// %[-+ 0#][width][.precision][l|h](d|i|u) the next integer argument, each kind in its own order; "%%" gives
// "%". The one fall-back: a conversion with no argument of its kind left, or of any other kind ("%n", "%p",
// "%f", "%x", ...), is copied as it stands and reads nothing. Widths and precisions are capped at
// kUIFormatMaxWidth; arguments are never read as formats. The result holds fewer than limit code units.
std::u16string FormatWideChecked(std::u16string_view format, const SUIFormatArgument* arguments, size_t count,
                                 size_t limit);
inline std::u16string FormatWideChecked(std::u16string_view format,
                                        std::initializer_list<SUIFormatArgument> arguments, size_t limit) {
  return FormatWideChecked(format, arguments.begin(), arguments.size(), limit);
}

// A data text used as a format with one text argument, at most 200 code units (FormatWideChecked).
std::u16string FormatWideText200(std::u16string_view format, std::u16string_view argument);

// A data text used as a format for integers only (FormatWideChecked with count integer arguments). The
// result holds fewer than limit code units, as a buffer of limit units with its terminator would.
std::u16string FormatWideIntegers(std::u16string_view format, const int32_t* values, size_t count,
                                  size_t limit);
