// One user's stored statistics and achievements, and their text file: a header line, one line per entry
// and an end line with the entry count. A damaged line is skipped and the rest kept; a file that is not a
// store at all is moved aside, never written over. Processes of one user merge their stores on writing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
  // Parses a file's text, keeping every line that reads well; each damaged line (a cut last line, a bad
  // value, a wrong end count, entries past the limit) is skipped and named in problems. False, and the
  // store left empty, when the text is no store file at all (another header, or over the size limit).
  bool Read(const std::string& text, std::vector<std::string>* problems = nullptr);
  // Takes in another process's store of the same user: achievements unlocked in either stay unlocked,
  // a statistic keeps the larger value; a name this store holds with another type keeps this store's.
  void Merge(const CStatsStore& other);
  // Whether a name can be stored: 1..kMaxNameBytes bytes of printable ASCII without spaces.
  static bool IsValidName(const std::string& name);
};

enum class EStatsFile { kRead, kMissing, kNotAStore };
// Reads the file into the store, keeping what reads well; every skipped line goes to the warning hook
// (stderr without one), with the file's name. A missing file or one that is no store gives an empty store.
CStatsStore ReadStatsFile(const std::string& path, EStatsFile* result = nullptr);
// Writes the whole store to a temporary file beside path and renames it over path.
bool WriteStatsFile(const std::string& path, const CStatsStore& store);
// Under an advisory lock on the file's folder, shared by every process of the user: reads the file,
// merges it into store, and writes the result whole. A file there that is no store is first renamed to
// path + ".bad". False when the file could not be written; store then holds the merge all the same.
bool MergeIntoStatsFile(const std::string& path, CStatsStore& store);

}  // namespace Steam
