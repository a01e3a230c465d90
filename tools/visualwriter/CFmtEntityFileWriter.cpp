/*
 * Converts entity descriptions and level entities from text lines to records, and from records to
 * little-endian bytes. Both parsers share one line reader that numbers errors and strips comments,
 * and they append to what the caller passes in. The writers build their output in a growing byte
 * buffer and put counts or sizes ahead of the data they cover.
 */
#include "tools/visualwriter/CFmtEntityFileWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace CFmtEntityFileWriter {

namespace {

// Numbers are split by shifting, lowest byte first, so the result does not depend on the host's
// byte order: U32(0x12345678) appends 78 56 34 12.
class Bytes {
 public:
  void U8(uint8_t v) { m_out.push_back(v); }
  void U16(uint16_t v) {
    for (int i = 0; i < 2; ++i) U8(uint8_t(v >> (8 * i)));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // The length goes first as four bytes, and no terminator follows.
  void Str(const std::string& s) {
    U32(uint32_t(s.size()));
    m_out.insert(m_out.end(), s.begin(), s.end());
  }
  void Raw(const std::vector<uint8_t>& b) { m_out.insert(m_out.end(), b.begin(), b.end()); }
  std::vector<uint8_t>& Get() { return m_out; }

 private:
  std::vector<uint8_t> m_out;
};

// The lines without comments and blank ones, each with its number.
template <typename F>
bool ForEachLine(const std::string& text, std::string& error, F&& f) {
  // The callback gets the first word and a stream placed after it. If it returns false the reading
  // stops, and the message it left in error, or "cannot read" when there is none, gets the line
  // number. Skipped lines count too.
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (!f(word, words)) {
      error = "line " + std::to_string(number) + ": " + (error.empty() ? "cannot read" : error);
      return false;
    }
  }
  return true;
}

// Any negative number becomes 0xFFFFFFFF, so a source can write -1 for it.
uint32_t Id(long long v) { return v < 0 ? 0xFFFFFFFFu : uint32_t(v); }

}  // namespace

std::vector<uint8_t> WriteDescriptions(const std::vector<CFmtEntityDescription>& descriptions) {
  Bytes b;
  b.U8(0);
  b.U32(uint32_t(descriptions.size()));
  for (const CFmtEntityDescription& d : descriptions) {
    b.U32(d.id);
    b.U8(0);
    b.Str(d.name);
  }
  // The same descriptions follow a second time, in the same order, now with kind, value and
  // templates.
  b.U8(0);
  b.U32(uint32_t(descriptions.size()));
  for (const CFmtEntityDescription& d : descriptions) {
    b.U32(d.id);
    b.U8(0);
    b.U8(0);
    b.U8(d.kind);
    b.Str(d.name);
    b.U32(d.value);
    for (uint32_t t : d.templates) b.U32(t);
  }
  // Get returns a reference, so without the move the whole buffer would be copied.
  return std::move(b.Get());
}

std::vector<uint8_t> WriteLevelEntities(const CFmtLevelEntities& level) {
  Bytes b;
  b.U8(level.version);
  b.U32(uint32_t(level.records.size()));
  for (const CFmtEntityRecord& r : level.records) {
    b.U32(r.description);
    for (float f : r.position) b.F32(f);
    for (float f : r.rotation) b.F32(f);
    b.U32(r.id);
    b.U32(r.second);
    b.U32(r.variants);
    if (level.version >= 2) b.U8(r.flags);
  }
  // The states are collected apart because their total size in bytes is written ahead of them.
  // States of 3 and 5 bytes, each with a two-byte length, give 5 + 7 = 12.
  Bytes states;
  for (const std::vector<uint8_t>& s : level.states) {
    states.U16(uint16_t(s.size()));
    states.Raw(s);
  }
  b.U32(uint32_t(states.Get().size()));
  b.Raw(states.Get());
  return std::move(b.Get());
}

bool ParseDescriptions(const std::string& text, std::vector<CFmtEntityDescription>& out, std::string& error) {
  return ForEachLine(text, error, [&](const std::string& word, std::istringstream& in) {
    if (word != "description") {
      error = "unknown word " + word;
      return false;
    }
    CFmtEntityDescription d;
    long long ids[5];
    // The text gives no kind or value, so both keep what CFmtEntityDescription starts with.
    if (!(in >> d.id >> d.name >> ids[0] >> ids[1] >> ids[2] >> ids[3] >> ids[4])) return false;
    for (int i = 0; i < 5; ++i) d.templates[i] = Id(ids[i]);
    out.push_back(d);
    return true;
  });
}

bool ParseLevelEntities(const std::string& text, CFmtLevelEntities& out, std::string& error) {
  return ForEachLine(text, error, [&](const std::string& word, std::istringstream& in) {
    if (word != "entity") {
      error = "unknown word " + word;
      return false;
    }
    CFmtEntityRecord r;
    float degrees = 0;
    unsigned flags = 0;
    if (!(in >> r.description >> r.id >> r.position[0] >> r.position[1] >> r.position[2] >> degrees >> flags))
      return false;
    r.flags = uint8_t(flags);
    // An optional variant mask: bit 0 the day, bit 1 the night; both when left out.
    std::string mask;
    if (in >> mask) {
      char* end = nullptr;
      const unsigned long variants = std::strtoul(mask.c_str(), &end, 10);
      if (end == mask.c_str() || *end != '\0' || variants > 0xFFFFFFFFul) return false;
      r.variants = uint32_t(variants);
    }
    const double a = double(degrees) * 3.14159265358979323846 / 180.0;
    // Rounding leaves tiny remainders, such as about 6e-17 for the cosine of 90 degrees. Snapping
    // them to 0 makes a quarter turn exact: c = 0 and s = 1 give the rows 0 0 -1, 0 1 0, 1 0 0.
    auto snap = [](double v) { return std::fabs(v) < 1e-6 ? 0.0f : float(v); };
    const float c = snap(std::cos(a)), s = snap(std::sin(a));
    // Rows: the images of x, y and z under a turn about y.
    const float rows[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    std::memcpy(r.rotation, rows, sizeof(rows));
    out.records.push_back(r);
    return true;
  });
}

}  // namespace CFmtEntityFileWriter
