/*
 * Gathers texts per language and writes one block for each, all listing the same ascending ids.
 * The blocks are built before the header because the language list holds their offsets.
 */
#include "tools/formats/CFmtTextTableWriter.h"

#include <algorithm>
#include <set>

#include "code_shared/base/CBaseString.h"
#include "tools/formats/CFmtBytes.h"

void CFmtTextTableWriter::AddText(const std::string& language, uint32_t id, const std::u16string& text) {
  std::string code = language;
  ToLower(code);
  // The map sorts its keys, so this list alone keeps the order of first appearance. Each code in
  // it also has a map entry, which the at() in Write relies on.
  if (std::find(m_languages.begin(), m_languages.end(), code) == m_languages.end())
    m_languages.push_back(code);
  m_texts[code][id] = text;
}

std::string CFmtTextTableWriter::Write() const {
  std::set<uint32_t> ids;
  for (const auto& [code, texts] : m_texts) {
    for (const auto& [id, text] : texts) ids.insert(id);
  }
  std::vector<std::string> blocks;
  for (const std::string& code : m_languages) {
    CFmtBytes block;
    const auto& texts = m_texts.at(code);
    for (uint32_t id : ids) {
      block.U32(id);
      auto it = texts.find(id);
      block.WideString(it != texts.end() ? it->second : std::u16string());
    }
    blocks.push_back(std::move(block.Bytes()));
  }
  CFmtBytes out;
  out.U32(static_cast<uint32_t>(ids.size()));
  out.U32(ids.empty() ? 0 : *ids.rbegin());
  out.U32(static_cast<uint32_t>(m_languages.size()));
  // Counted from the start of the first block, not of the file: blocks of 40 and 60 bytes get
  // offsets 0 and 40.
  uint32_t offset = 0;
  for (size_t i = 0; i < m_languages.size(); ++i) {
    out.String(m_languages[i]);
    out.U32(offset);
    offset += static_cast<uint32_t>(blocks[i].size());
  }
  for (const std::string& block : blocks) out.Raw(block);
  return std::move(out.Bytes());
}
