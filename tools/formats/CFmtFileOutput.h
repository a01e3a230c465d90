// Build-time generators write a file only when its text changed, so that what depends on it is not rebuilt.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline bool FmtWriteFileIfChanged(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream old;
    old << in.rdbuf();
    if (old.str() == text) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}
