/*
 * Searches keyword tables in both directions by walking the rows in order until the one whose id
 * is -1, so a table without that row would be read past its end. When names or ids repeat, the
 * earlier row wins.
 */
#include "glowcraft/base/CBaseKeyword.h"

#include <cstring>

namespace glowcraft {

namespace {

// A row's name fills at most its 128 bytes; one without a terminator ends there.
bool KeywordNameEquals(const char (&rowName)[128], const char* name) {
  for (size_t i = 0; i < sizeof(rowName); ++i) {
    // A shorter name stops here, since its terminator differs from the row's letter, so name is
    // not read past its end.
    if (ToLowerAscii(rowName[i]) != ToLowerAscii(name[i])) return false;
    if (name[i] == '\0') return true;
  }
  return name[sizeof(rowName)] == '\0';
}

}  // namespace

int32_t FindKeyword(const CBaseKeyword* table, const char* name) {
  if (!table || !name) return -1;
  for (const CBaseKeyword* row = table; row->id != -1; ++row) {
    if (KeywordNameEquals(row->name, name)) return row->id;
  }
  return -1;
}

bool FindKeywordName(int32_t id, const CBaseKeyword* table, std::string& out) {
  if (!table) return false;
  for (const CBaseKeyword* row = table; row->id != -1; ++row) {
    if (row->id == id) {
      out.assign(row->name, strnlen(row->name, sizeof(row->name)));
      return true;
    }
  }
  return false;
}

}  // namespace glowcraft
