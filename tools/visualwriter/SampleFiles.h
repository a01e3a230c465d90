// Whole-file reading and writing for the sample builders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace SampleFiles {

// False when the file cannot be opened.
inline bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Whole through the stream buffer: a character at a time costs more than the build that reads it.
  std::ostringstream whole;
  whole << in.rdbuf();
  text = std::move(whole).str();
  return true;
}

// Replaces the file; false when it cannot be written whole.
inline bool WriteBytes(const std::filesystem::path& path, const void* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), std::streamsize(size));
  return bool(out);
}

inline bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  return WriteBytes(path, bytes.data(), bytes.size());
}

}  // namespace SampleFiles
