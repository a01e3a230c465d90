#include "engine/ui/UIFormat.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <string>

int FormatText200(char (&buffer)[kUIFormatLength], const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer, kUIFormatLength, format, args);
  va_end(args);
  if (wanted < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return wanted < int(kUIFormatLength) ? wanted : int(kUIFormatLength) - 1;
}

std::string FormatText200(const char* format, ...) {
  char buffer[kUIFormatLength];
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer, kUIFormatLength, format, args);
  va_end(args);
  if (wanted < 0) return {};
  return std::string(buffer, size_t(wanted < int(kUIFormatLength) ? wanted : int(kUIFormatLength) - 1));
}

std::u16string FormatWideText200(std::u16string_view format, std::u16string_view argument) {
  std::u16string out;
  bool substituted = false;
  for (size_t i = 0; i < format.size() && out.size() < kUIFormatLength; ++i) {
    if (!substituted && format[i] == u'%') {
      const size_t length = format.substr(i, 2) == u"%s" ? 2 : format.substr(i, 3) == u"%ls" ? 3 : 0;
      if (length != 0) {
        out.append(argument.substr(0, kUIFormatLength - out.size()));
        substituted = true;
        i += length - 1;
        continue;
      }
    }
    out.push_back(format[i]);
  }
  return out;
}

std::u16string FormatWideIntegers(std::u16string_view format, const int32_t* values, size_t count, size_t limit) {
  std::u16string out;
  if (limit == 0) return out;
  const size_t room = limit - 1;
  size_t used = 0;
  auto append = [&](std::u16string_view text) { out.append(text.substr(0, room - out.size())); };
  for (size_t i = 0; i < format.size() && out.size() < room;) {
    if (format[i] != u'%') {
      out.push_back(format[i++]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      out.push_back(u'%');
      i += 2;
      continue;
    }
    // Rebuild the conversion as a narrow spec with bounded numbers; anything else is plain text.
    size_t j = i + 1;
    std::string spec = "%";
    while (j < format.size() && std::u16string_view(u"-+ 0#").find(format[j]) != std::u16string_view::npos) {
      spec.push_back(char(format[j++]));
    }
    auto number = [&](std::string* into) {
      long value = 0;
      bool any = false;
      while (j < format.size() && format[j] >= u'0' && format[j] <= u'9') {
        value = std::min<long>(value * 10 + (format[j++] - u'0'), kUIFormatMaxWidth);
        any = true;
      }
      if (any) *into += std::to_string(value);
    };
    number(&spec);
    if (j < format.size() && format[j] == u'.') {
      spec.push_back('.');
      ++j;
      number(&spec);
    }
    const char16_t type = j < format.size() ? format[j] : 0;
    if ((type == u'd' || type == u'i' || type == u'u') && used < count) {
      spec.push_back(char(type));
      char digits[2 * kUIFormatMaxWidth + 16];
      const int written = type == u'u' ? std::snprintf(digits, sizeof digits, spec.c_str(), unsigned(values[used]))
                                       : std::snprintf(digits, sizeof digits, spec.c_str(), values[used]);
      ++used;
      std::u16string wide;
      for (int k = 0; k < written && k < int(sizeof digits) - 1; ++k) wide.push_back(char16_t(digits[k]));
      append(wide);
      i = j + 1;
      continue;
    }
    out.push_back(u'%');
    ++i;
  }
  return out;
}
