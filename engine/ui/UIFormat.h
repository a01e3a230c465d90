// Formatting of the interface's numbers and texts into bounded buffers: narrow printf and the wide
// substitution the texts use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kUIFormatLength = 200;

// printf of format into buffer, cut to 199 characters and terminated; the characters written.
int FormatText200(char (&buffer)[kUIFormatLength], const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same as a string.
std::string FormatText200(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A data text used as a format: argument in place of the first "%s" or "%ls", every other character
// copied as it is (other conversions included), at most 200 code units.
std::u16string FormatWideText200(std::u16string_view format, std::u16string_view argument);

// A data text used as a format for integers only. The first count conversions of the form
// %[-+ 0#][width][.precision](d|i|u) take values in order (width and precision capped at kUIFormatMaxWidth);
// "%%" gives "%"; any other conversion, and any past the values, is copied as text. The result holds fewer
// than limit code units, as a buffer of limit units with its terminator would.
constexpr int kUIFormatMaxWidth = 64;
std::u16string FormatWideIntegers(std::u16string_view format, const int32_t* values, size_t count, size_t limit);
