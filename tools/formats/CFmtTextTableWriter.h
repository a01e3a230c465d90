// Builds a text table (".ctx"): every language holds the same ids; a text missing in one language is
// written empty there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFmtTextTableWriter {
 public:
  // language: a code such as "eng"; stored lower-case, in the order languages first appear.
  void AddText(const std::string& language, uint32_t id, const std::u16string& text);
  std::string Write() const;

 private:
  std::vector<std::string> m_languages;
  std::map<std::string, std::map<uint32_t, std::u16string>> m_texts;
};
