// Writes configuration texts in the block syntax: Keyword ( arguments ) { lines of a key and values },
// so tests and fuzz seeds can build their fixtures from values instead of hand-written text. Lines written
// without a Block make a header-less body, the form of the map settings files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class CConfigBlockWriter {
 public:
  // Opens a block; arguments follow until Body.
  CConfigBlockWriter& Block(const std::string& keyword);
  CConfigBlockWriter& Arg(int64_t value);
  CConfigBlockWriter& Arg(int32_t value) { return Arg(int64_t(value)); }
  CConfigBlockWriter& Arg(const char* quoted) { return Arg(std::string(quoted)); }
  CConfigBlockWriter& Arg(const std::string& quoted);
  // A bare identifier argument (the sectors' second header argument).
  CConfigBlockWriter& WordArg(const std::string& word);
  CConfigBlockWriter& Body();
  // A body line: the key, then the values added to it.
  CConfigBlockWriter& Line(const std::string& key);
  CConfigBlockWriter& Value(int64_t value);
  CConfigBlockWriter& Value(int32_t value) { return Value(int64_t(value)); }
  CConfigBlockWriter& Value(double value);
  CConfigBlockWriter& Value(const char* quoted) { return Value(std::string(quoted)); }
  CConfigBlockWriter& Value(const std::string& quoted);
  CConfigBlockWriter& Word(const std::string& word);
  // A braced list of integers on the line: " { 1 5 7 }" (a door's open, lock and key).
  CConfigBlockWriter& Braced(std::initializer_list<int64_t> values);
  // A braced item list on the line, entries {id, count} separated by commas: " { 101 3, 205 1 }".
  CConfigBlockWriter& ItemList(const std::vector<std::pair<int32_t, int32_t>>& items);
  // Raw text inside the body (a nested braced list, a comment).
  CConfigBlockWriter& Raw(const std::string& text);
  CConfigBlockWriter& End();
  CConfigBlockWriter& Comment(const std::string& text);

  const std::string& GetText() const { return m_text; }

 private:
  void Separator();

  std::string m_text;
  bool m_firstArg = true;
};
