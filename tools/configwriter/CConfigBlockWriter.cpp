/*
 * Appends pieces of configuration text to one string, each call returning the writer so that calls
 * can be chained. A block is made by Block, its arguments, Body, then lines with their values, and
 * End. The order is not checked: text lands wherever the calls put it.
 */
#include "tools/configwriter/CConfigBlockWriter.h"

#include <cstdio>

CConfigBlockWriter& CConfigBlockWriter::Block(const std::string& keyword) {
  m_text += keyword + "(";
  m_firstArg = true;
  return *this;
}

// The flag set by Block suppresses the comma before the first argument, so arguments 1 and 2 give
// "(1, 2".
void CConfigBlockWriter::Separator() {
  if (!m_firstArg) m_text += ", ";
  m_firstArg = false;
}

CConfigBlockWriter& CConfigBlockWriter::Arg(int64_t value) {
  Separator();
  m_text += std::to_string(value);
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::Arg(const std::string& quoted) {
  Separator();
  m_text += "\"" + quoted + "\"";
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::WordArg(const std::string& word) {
  Separator();
  m_text += word;
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::Body() {
  m_text += ")\n{";
  return *this;
}

// The line break comes before the key, so values can still be added to the line and End has to
// break the last one.
CConfigBlockWriter& CConfigBlockWriter::Line(const std::string& key) {
  m_text += "\n  " + key;
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::Value(int64_t value) {
  m_text += " " + std::to_string(value);
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::Value(double value) {
  char buffer[64];
  // Nine significant digits are enough to restore any float exactly. Whole numbers lose their
  // point: 3.0 is written as 3.
  std::snprintf(buffer, sizeof(buffer), " %.9g", value);
  m_text += buffer;
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::Value(const std::string& quoted) {
  m_text += " \"" + quoted + "\"";
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::Word(const std::string& word) {
  m_text += " " + word;
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::Braced(std::initializer_list<int64_t> values) {
  m_text += " {";
  for (int64_t value : values) m_text += " " + std::to_string(value);
  m_text += " }";
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::ItemList(const std::vector<std::pair<int32_t, int32_t>>& items) {
  m_text += " {";
  for (size_t i = 0; i < items.size(); ++i) {
    m_text += (i ? ", " : " ") + std::to_string(items[i].first) + " " + std::to_string(items[i].second);
  }
  m_text += " }";
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::Raw(const std::string& text) {
  m_text += text;
  return *this;
}

CConfigBlockWriter& CConfigBlockWriter::End() {
  m_text += "\n}\n";
  return *this;
}

// Ends its own line, unlike Line, and so suits places between blocks.
CConfigBlockWriter& CConfigBlockWriter::Comment(const std::string& text) {
  m_text += "// " + text + "\n";
  return *this;
}
