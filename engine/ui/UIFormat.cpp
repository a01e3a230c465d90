#include "engine/ui/UIFormat.h"

#include <cstdarg>
#include <cstdio>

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
