/*
 * Reads one language's texts out of a multi-language stream and serves them by id. Load takes the
 * header, walks the language list to choose an offset, skips to that block and gathers its records
 * in a local map, which replaces m_texts only after the last record has passed. Any failure goes
 * through one lambda that empties the table, keeps the reason and marks the stream failed.
 */
#include "code_shared/base/CBaseText.h"

#include "code_shared/base/CBaseString.h"

namespace {
// The smallest language entry (empty code, offset) and text record (id, empty text).
constexpr uint64_t kLanguageEntryBytes = 8;
constexpr uint64_t kRecordBytes = 8;
}  // namespace

CBaseText::CBaseText() : m_fallback(u"<invalid text>") {}

// Delegating first sets m_fallback. Load's result is dropped here, so a caller learns of a failure
// from GetLoadError or the stream.
CBaseText::CBaseText(CBaseStreamInSeekable& stream, const std::string& languageCode) : CBaseText() {
  Load(stream, languageCode);
}

bool CBaseText::Load(CBaseStreamInSeekable& stream, const std::string& languageCode) {
  m_count = 0;
  m_texts.clear();
  m_loadError.clear();
  auto fail = [&](const std::string& what) {
    m_count = 0;
    m_texts.clear();
    m_loadError = what;
    stream.MarkFailed();
    return false;
  };
  uint32_t n = 0, highest = 0, languages = 0;
  stream >> n >> highest >> languages;
  if (stream.HasFailed()) return fail("the header is cut short");
  // The count is highest + 1, which would wrap to 0 for this value.
  if (highest == UINT32_MAX) return fail("the highest id is out of range");
  // Multiplied in 64 bits: 0x20000000 languages times 8 would wrap to 0 in 32 bits and pass.
  if (static_cast<uint64_t>(languages) * kLanguageEntryBytes > stream.Remaining())
    return fail("it names " + std::to_string(languages) + " languages, more than its bytes hold");

  std::string wanted = languageCode;
  ToLower(wanted);
  uint32_t chosen = 0;
  for (uint32_t i = 0; i < languages; ++i) {
    std::string code;
    uint32_t offset = 0;
    stream >> code >> offset;
    if (stream.HasFailed()) return fail("its language list is cut short at entry " + std::to_string(i + 1));
    if (i == 0 || code == wanted) chosen = offset;
  }
  if (chosen > stream.Remaining()) return fail("the texts of language \"" + wanted + "\" lie past its end");
  // Offsets count from the end of the language list, where the stream now stands.
  stream.Skip(chosen);
  if (static_cast<uint64_t>(n) * kRecordBytes > stream.Remaining())
    return fail("it counts " + std::to_string(n) + " texts, more than its bytes hold");

  std::unordered_map<uint32_t, std::u16string> texts;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    std::u16string text;
    stream >> id >> text;
    if (stream.HasFailed())
      return fail("text " + std::to_string(i + 1) + " of " + std::to_string(n) + " is cut short");
    if (id > highest)
      return fail("text " + std::to_string(i + 1) + " has id " + std::to_string(id) +
                  ", above the highest id " + std::to_string(highest));
    // A repeated id keeps its last text.
    texts[id] = std::move(text);
  }
  m_texts = std::move(texts);
  m_count = highest + 1;
  return true;
}

const std::u16string& CBaseText::GetText(uint32_t id) const {
  // With a highest id of 9, id 10 gets the fallback, while an unlisted id 5 gets m_empty. A
  // reference to a stored text lasts only until the next Load.
  if (id >= m_count) return m_fallback;
  auto it = m_texts.find(id);
  return it != m_texts.end() ? it->second : m_empty;
}
