/*
 * Plain loops over text: case and separator changes work in place, conversions go unit by unit,
 * and template expansion copies the text while replacing numbered placeholders.
 */
#include "code_shared/base/CBaseString.h"

void ToLower(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

void ToBackslashes(std::string& text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
}

void WideToNarrow(const std::u16string& wide, std::string& out) {
  out.resize(wide.size());
  // Units above 0xFF lose their high byte, so U+0141 becomes 0x41, 'A'.
  for (size_t i = 0; i < wide.size(); ++i) out[i] = static_cast<char>(wide[i] & 0xFF);
}

void NarrowToWide(const std::string& narrow, std::u16string& out) {
  out.resize(narrow.size());
  for (size_t i = 0; i < narrow.size(); ++i) out[i] = static_cast<char16_t>(static_cast<uint8_t>(narrow[i]));
}

void AssignWide(std::u16string& out, const char* narrow) {
  // A null pointer gives an empty text.
  NarrowToWide(narrow ? std::string(narrow) : std::string(), out);
}

void FormatText(const std::u16string& templ, const std::map<uint32_t, std::u16string>& arguments,
                std::u16string& out) {
  out.clear();
  const size_t n = templ.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = templ[i];
    // Doubled braces are tested before placeholders, so "{{0}}" comes out as "{0}" instead of
    // argument 0.
    if (c == u'{' && i + 1 < n && templ[i + 1] == u'{') {
      out += u'{';
      ++i;
    } else if (c == u'}' && i + 1 < n && templ[i + 1] == u'}') {
      out += u'}';
      ++i;
    } else if (c == u'{' && i + 1 < n) {
      size_t close = templ.find(u'}', i + 1);
      if (close == std::u16string::npos) {
        // An unclosed placeholder is kept as text rather than swallowing the rest of the template.
        out.append(templ, i, std::u16string::npos);
        return;
      }
      uint32_t number = 0;
      // For "{12}" the number goes 1, then 12.
      for (size_t k = i + 1; k < close; ++k) number = number * 10u + static_cast<uint32_t>(templ[k] - u'0');
      auto it = arguments.find(number);
      // A number without an argument expands to nothing.
      if (it != arguments.end()) out += it->second;
      i = close;
    } else {
      out += c;
    }
  }
}
