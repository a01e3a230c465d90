// One user's stored statistics and achievements, and their text file: a header line, one line per entry
// and an end line with the entry count, so a cut or damaged file is recognised and read as empty.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Steam {

struct CStatsStore {
  static constexpr size_t kMaxNameBytes = 128;
  static constexpr size_t kMaxEntries = 4096;

  std::map<std::string, int32_t> ints;
  std::map<std::string, float> floats;
  std::map<std::string, bool> achievements;

  size_t GetEntryCount() const { return ints.size() + floats.size() + achievements.size(); }
  bool operator==(const CStatsStore& other) const = default;

  // The file's text. Names are written as they are; CanHold refuses what could not be read back.
  std::string Write() const;
  // Parses a file's text; false (and the store left empty) for anything cut, damaged or over the limits.
  bool Read(const std::string& text);
  // Whether a name can be stored: 1..kMaxNameBytes bytes of printable ASCII without spaces.
  static bool IsValidName(const std::string& name);
};

// Reads the whole file into the store; a missing, unreadable, oversized or damaged file gives an empty one.
CStatsStore ReadStatsFile(const std::string& path);
// Writes the whole store to a temporary file beside path and renames it over path.
bool WriteStatsFile(const std::string& path, const CStatsStore& store);

}  // namespace Steam
