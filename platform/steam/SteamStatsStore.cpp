#include "platform/steam/SteamStatsStore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace Steam {
namespace {

constexpr const char* kHeader = "EFSTATS 1";
// Enough for kMaxEntries lines of the longest name and value, with room to spare.
constexpr size_t kMaxFileBytes = 1 << 20;

bool ParseInt(const std::string& text, int64_t low, int64_t high, int64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

bool CStatsStore::IsValidName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

std::string CStatsStore::Write() const {
  std::string out = std::string(kHeader) + "\n";
  char line[256];
  for (const auto& [name, value] : ints) out += "i " + name + " " + std::to_string(value) + "\n";
  for (const auto& [name, value] : floats) {
    // The bit pattern, so a value reads back exactly.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::snprintf(line, sizeof line, " %08x\n", bits);
    out += "f " + name + line;
  }
  for (const auto& [name, value] : achievements) out += "a " + name + (value ? " 1\n" : " 0\n");
  out += "end " + std::to_string(GetEntryCount()) + "\n";
  return out;
}

bool CStatsStore::Read(const std::string& text) {
  *this = CStatsStore();
  if (text.size() > kMaxFileBytes) return false;
  CStatsStore parsed;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) return false;  // nothing may follow the end line
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    if (first == std::string::npos) return false;
    const std::string tag = line.substr(0, first);
    if (tag == "end") {
      int64_t count = 0;
      if (!ParseInt(line.substr(first + 1), 0, kMaxEntries, count) ||
          static_cast<size_t>(count) != parsed.GetEntryCount())
        return false;
      ended = true;
      continue;
    }
    if (last == first) return false;
    const std::string name = line.substr(first + 1, last - first - 1);
    const std::string value = line.substr(last + 1);
    if (!IsValidName(name) || parsed.GetEntryCount() >= kMaxEntries) return false;
    if (tag == "i") {
      int64_t v = 0;
      if (!ParseInt(value, INT32_MIN, INT32_MAX, v)) return false;
      parsed.ints[name] = static_cast<int32_t>(v);
    } else if (tag == "f") {
      if (value.size() != 8 || value.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
      const uint32_t bits = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
      float f = 0.0f;
      std::memcpy(&f, &bits, sizeof f);
      if (!std::isfinite(f)) return false;
      parsed.floats[name] = f;
    } else if (tag == "a") {
      if (value != "0" && value != "1") return false;
      parsed.achievements[name] = value == "1";
    } else {
      return false;
    }
  }
  if (!ended || text.empty() || text.back() != '\n') return false;
  *this = std::move(parsed);
  return true;
}

CStatsStore ReadStatsFile(const std::string& path) {
  CStatsStore store;
  std::ifstream file(path, std::ios::binary);
  if (!file) return store;
  std::string text;
  char buffer[4096];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxFileBytes) return store;
  }
  store.Read(text);
  return store;
}

bool WriteStatsFile(const std::string& path, const CStatsStore& store) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const std::string text = store.Write();
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace Steam
