// A localised text table: the texts of one language of a ".ctx" table, looked up by id.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "code_shared/base/CBaseStream.h"

class CBaseText {
 public:
  CBaseText();
  CBaseText(CBaseStreamInSeekable& stream, const std::string& languageCode);
  virtual ~CBaseText() = default;

  // Loads the block of languageCode (compared lower-cased; the last matching entry wins, and a missing
  // language falls back to the first one). False, with the table left empty, when the table is
  // malformed: counts or offsets beyond the data, or an id above the highest id.
  bool Load(CBaseStreamInSeekable& stream, const std::string& languageCode);
  // What the last Load found wrong; empty after a good one.
  const std::string& GetLoadError() const { return m_loadError; }

  // The text of id; "<invalid text>" for an id at or above the count.
  const std::u16string& GetText(uint32_t id) const;
  uint32_t GetCount() const { return m_count; }

 private:
  std::string m_loadError;
  std::u16string m_fallback;
  std::u16string m_empty;
  uint32_t m_count = 0;
  // Texts by id. Ids need not be contiguous and the highest id comes from the file, so only the ids the
  // block mentions are stored; the others below the count read as empty.
  std::unordered_map<uint32_t, std::u16string> m_texts;
};
