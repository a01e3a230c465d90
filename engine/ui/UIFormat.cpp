/*
 * Cuts formatted text to a given length in two ways. The narrow pair hands its arguments to
 * vsnprintf and trims the returned length to what the buffer holds. The wide formatter walks the
 * data text itself and passes snprintf only an integer conversion it has rebuilt with capped
 * numbers. The last two functions pack their arguments and call it, so the matching of arguments
 * and the limit are settled in one place.
 */
#include "engine/ui/UIFormat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

int FormatText200(char (&buffer)[kUIFormatLength], const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer, kUIFormatLength, format, args);
  va_end(args);
  if (wanted < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length the whole text would need, so a wanted length of 250 is reported
  // as 199.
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

std::u16string FormatWideChecked(std::u16string_view format, const SUIFormatArgument* arguments, size_t count,
                                 size_t limit) {
  std::u16string out;
  if (limit == 0) return out;
  // One unit is kept back as for a terminator; limit 0 has already returned, or the subtraction
  // would wrap.
  const size_t room = limit - 1;
  // Each kind of argument is taken in its own order.
  size_t nextText = 0, nextInteger = 0;
  // Skips arguments of the other kind: with 7, "a", 9 a %s takes "a" while two %d take 7 and 9.
  // Null means that none of the kind is left.
  auto take = [&](bool text) -> const SUIFormatArgument* {
    size_t& next = text ? nextText : nextInteger;
    while (next < count && arguments[next].isText != text) ++next;
    return next < count ? &arguments[next++] : nullptr;
  };
  // Both helpers rely on out never being longer than room, or the unsigned subtraction would wrap.
  auto append = [&](std::u16string_view text) { out.append(text.substr(0, room - out.size())); };
  auto pad = [&](size_t n) { out.append(std::min(n, room - out.size()), u' '); };
  const size_t n = format.size();
  for (size_t i = 0; i < n && out.size() < room;) {
    if (format[i] != u'%') {
      out.push_back(format[i++]);
      continue;
    }
    if (i + 1 < n && format[i + 1] == u'%') {
      out.push_back(u'%');
      i += 2;
      continue;
    }
    // Read the conversion with bounded numbers; what does not fit an argument stays plain text.
    size_t j = i + 1;
    std::string flags;
    while (j < n && std::u16string_view(u"-+ 0#").find(format[j]) != std::u16string_view::npos)
      flags.push_back(char(format[j++]));
    // Gives -1 when no digit stands here. The cap applies after each digit, so 99999 stays at 64
    // and the product cannot overflow.
    auto number = [&]() {
      int value = -1;
      while (j < n && format[j] >= u'0' && format[j] <= u'9')
        value = std::min((value < 0 ? 0 : value) * 10 + int(format[j++] - u'0'), kUIFormatMaxWidth);
      return value;
    };
    const int width = number();
    int precision = -1;
    if (j < n && format[j] == u'.') {
      ++j;
      precision = std::max(number(), 0);
    }
    if (j < n && (format[j] == u'l' || format[j] == u'h')) ++j;
    const char16_t type = j < n ? format[j] : 0;
    if (type == u's' || type == u'S') {
      if (const SUIFormatArgument* argument = take(true)) {
        std::u16string_view text = argument->text;
        if (precision >= 0) text = text.substr(0, size_t(precision));
        const size_t fill = width > int(text.size()) ? size_t(width) - text.size() : 0;
        const bool left = flags.find('-') != std::string::npos;
        if (!left) pad(fill);
        append(text);
        if (left) pad(fill);
        i = j + 1;
        continue;
      }
    } else if (type == u'd' || type == u'i' || type == u'u') {
      if (const SUIFormatArgument* argument = take(false)) {
        // Rebuilt without l or h, because the argument is passed as a plain int: "%+05ld" becomes
        // "%+05d".
        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);
        spec.push_back(char(type));
        char digits[2 * kUIFormatMaxWidth + 16];
        const int written =
            type == u'u' ? std::snprintf(digits, sizeof digits, spec.c_str(), unsigned(argument->integer))
                         : std::snprintf(digits, sizeof digits, spec.c_str(), argument->integer);
        std::u16string wide;
        for (int k = 0; k < written && k < int(sizeof digits) - 1; ++k) wide.push_back(char16_t(digits[k]));
        append(wide);
        i = j + 1;
        continue;
      }
    }
    // Only the percent sign is copied; what follows it goes through the loop as ordinary text, so
    // "%x" comes out unchanged.
    out.push_back(u'%');
    ++i;
  }
  return out;
}

std::u16string FormatWideText200(std::u16string_view format, std::u16string_view argument) {
  // The limit of 201 lets 200 units through, one more than the narrow functions give.
  return FormatWideChecked(format, {SUIFormatArgument::Text(argument)}, kUIFormatLength + 1);
}

std::u16string FormatWideIntegers(std::u16string_view format, const int32_t* values, size_t count,
                                  size_t limit) {
  std::vector<SUIFormatArgument> arguments;
  arguments.reserve(count);
  for (size_t k = 0; k < count; ++k) arguments.push_back(SUIFormatArgument::Integer(values[k]));
  return FormatWideChecked(format, arguments.data(), arguments.size(), limit);
}
