// String helpers for file names, lookup keys, narrow/wide conversion and the placeholder expansion of
// displayed texts. Wide text is UTF-16.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Lower-cases ASCII letters in place. Lookup keys must not depend on the user's locale, so bytes 0x80-0xFF
// are left as they are.
void ToLower(std::string& text);
void ToBackslashes(std::string& text);
// Each UTF-16 unit becomes one byte, its low 8 bits.
void WideToNarrow(const std::u16string& wide, std::string& out);
// Each byte becomes the unit of the same value (Latin-1), so 0xE9 gives U+00E9.
void NarrowToWide(const std::string& narrow, std::u16string& out);
void AssignWide(std::u16string& out, const char* narrow);

// Expands "{n}" placeholders of a wide template with arguments[n]; "{{" and "}}" stand for braces.
void FormatText(const std::u16string& templ, const std::map<uint32_t, std::u16string>& arguments,
                std::u16string& out);
