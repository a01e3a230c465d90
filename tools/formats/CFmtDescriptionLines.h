// The lines of a readable description (the text the build tools take): numbered from 1, what follows a '#'
// dropped, blank lines skipped. Each line comes as its first word and a stream of the rest.
#pragma once

#include <sstream>
#include <string>

class CFmtDescriptionLines {
 public:
  CFmtDescriptionLines(const std::string& text, std::string& error) : m_lines(text), m_error(error) {}

  // The next line with a word on it; false at the end of the text.
  bool Next(std::string& word, std::istringstream& rest) {
    std::string line;
    while (std::getline(m_lines, line)) {
      ++m_number;
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
      rest.clear();
      rest.str(line);
      if (rest >> word) {
        m_line = line;
        return true;
      }
    }
    return false;
  }
  // The line last read, without its comment.
  const std::string& Line() const { return m_line; }
  // Sets the error, "line N: " and `what` for the line last read, and returns false.
  bool Fail(const std::string& what) {
    m_error = "line " + std::to_string(m_number) + ": " + what;
    return false;
  }

 private:
  std::istringstream m_lines;
  std::string& m_error;
  std::string m_line;
  int m_number = 0;
};
