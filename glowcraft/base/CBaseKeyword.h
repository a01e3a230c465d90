// Keyword tables: rows of a name and an id, ended by the row whose id is -1, searched without regard to
// ASCII case.
#pragma once

#include <cstdint>
#include <string>

namespace glowcraft {

struct CBaseKeyword {
  char name[128];
  int32_t id;
};

// ASCII letters only, whatever the locale: names are file and table keys, never text for the player.
constexpr char ToLowerAscii(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<char>(u + ('a' - 'A')) : c;
}

// The id of the first row whose name equals name; -1 when none does before the -1 row.
int32_t FindKeyword(const CBaseKeyword* table, const char* name);
// The name of the first row with id into out, and true; false with out unchanged when the -1 row comes
// first.
bool FindKeywordName(int32_t id, const CBaseKeyword* table, std::string& out);

}  // namespace glowcraft
