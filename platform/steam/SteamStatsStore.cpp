#include "platform/steam/SteamStatsStore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "platform/steam/SteamClient.h"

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

bool CStatsStore::Read(const std::string& text, std::vector<std::string>* problems) {
  *this = CStatsStore();
  auto problem = [problems](size_t number, const std::string& what) {
    if (problems != nullptr && problems->size() < 100)
      problems->push_back((number > 0 ? "line " + std::to_string(number) + " " : std::string()) + what);
  };
  if (text.size() > kMaxFileBytes) {
    problem(0, "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
    return false;
  }
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    problem(0, "the file does not start with \"" + std::string(kHeader) + "\"");
    return false;
  }
  size_t number = 1;
  bool ended = false;
  bool full = false;
  size_t skipped = 0;  // entry lines skipped, still counted by the end line
  while (std::getline(in, line)) {
    ++number;
    // A last line without its line end was cut while it was written: its value may be cut too.
    if (in.eof()) {
      problem(number, "is cut short: skipped");
      break;
    }
    if (ended) {
      problem(number, "follows the end line: skipped");
      continue;
    }
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    const std::string tag = first == std::string::npos ? line : line.substr(0, first);
    if (tag == "end") {
      int64_t count = 0;
      if (first == std::string::npos || !ParseInt(line.substr(first + 1), 0, kMaxEntries, count))
        problem(number, "is a damaged end line");
      else if (static_cast<size_t>(count) != GetEntryCount() + skipped)
        problem(number, "counts " + std::to_string(count) + " entries where " +
                            std::to_string(GetEntryCount()) + " were read");
      ended = true;
      continue;
    }
    ++skipped;
    if (first == std::string::npos || last == first) {
      problem(number, "is damaged: skipped");
      continue;
    }
    const std::string name = line.substr(first + 1, last - first - 1);
    const std::string value = line.substr(last + 1);
    if (!IsValidName(name)) {
      problem(number, "has no valid name: skipped");
      continue;
    }
    const bool known = ints.count(name) != 0 || floats.count(name) != 0 || achievements.count(name) != 0;
    if (!known && GetEntryCount() >= kMaxEntries) {
      if (!full)
        problem(number, "and those after it pass the limit of " + std::to_string(kMaxEntries) + " entries");
      full = true;
      continue;
    }
    bool good = false;
    if (tag == "i") {
      int64_t v = 0;
      good = floats.count(name) == 0 && ParseInt(value, INT32_MIN, INT32_MAX, v);
      if (good) ints[name] = static_cast<int32_t>(v);
    } else if (tag == "f") {
      float f = 0.0f;
      if (value.size() == 8 && value.find_first_not_of("0123456789abcdef") == std::string::npos) {
        const uint32_t bits = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
        std::memcpy(&f, &bits, sizeof f);
        good = std::isfinite(f) && ints.count(name) == 0;
      }
      if (good) floats[name] = f;
    } else if (tag == "a") {
      good = value == "0" || value == "1";
      if (good) achievements[name] = value == "1";
    }
    if (good)
      --skipped;
    else
      problem(number, "(" + tag + " " + name + ") has a value that does not read: skipped");
  }
  if (!ended) problem(0, "the end line is missing: the file was cut");
  return true;
}

void CStatsStore::Merge(const CStatsStore& other) {
  auto room = [this](const std::string& name) {
    return ints.count(name) != 0 || floats.count(name) != 0 || achievements.count(name) != 0 ||
           GetEntryCount() < kMaxEntries;
  };
  for (const auto& [name, value] : other.achievements) {
    if (!room(name)) continue;
    bool& mine = achievements[name];
    mine = mine || value;
  }
  for (const auto& [name, value] : other.ints) {
    if (floats.count(name) != 0 || !room(name)) continue;
    auto it = ints.find(name);
    if (it == ints.end())
      ints[name] = value;
    else
      it->second = std::max(it->second, value);
  }
  for (const auto& [name, value] : other.floats) {
    if (ints.count(name) != 0 || !room(name)) continue;
    auto it = floats.find(name);
    if (it == floats.end())
      floats[name] = value;
    else
      it->second = std::max(it->second, value);
  }
}

namespace {

void Warn(const std::string& text) {
  if (IsWarningHookSet())
    RaiseWarning(1, text.c_str());
  else
    std::fputs(text.c_str(), stderr);
}

// The whole file, or false when it cannot be opened; more than the limit reads as the limit plus one byte.
bool ReadText(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  char buffer[4096];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text->append(buffer, static_cast<size_t>(file.gcount()));
    if (text->size() > kMaxFileBytes) break;
  }
  return true;
}

}  // namespace

CStatsStore ReadStatsFile(const std::string& path, EStatsFile* result) {
  CStatsStore store;
  std::string text;
  if (!ReadText(path, &text)) {
    if (result != nullptr) *result = EStatsFile::kMissing;
    return store;
  }
  std::vector<std::string> problems;
  const bool isStore = store.Read(text, &problems);
  if (result != nullptr) *result = isStore ? EStatsFile::kRead : EStatsFile::kNotAStore;
  for (const std::string& problem : problems) Warn("Statistics file " + path + ": " + problem + "\n");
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

bool MergeIntoStatsFile(const std::string& path, CStatsStore& store) {
  // The file itself is replaced by every write, so the lock is taken on its folder.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock >= 0) {
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  EStatsFile result = EStatsFile::kMissing;
  const CStatsStore onDisk = ReadStatsFile(path, &result);
  bool ok = true;
  if (result == EStatsFile::kNotAStore) {
    const std::string aside = path + ".bad";
    ok = std::rename(path.c_str(), aside.c_str()) == 0;
    Warn("Statistics file " + path +
         (ok ? " is no store: kept as " + aside + "\n"
             : " is no store and cannot be moved aside: not written\n"));
  }
  store.Merge(onDisk);
  ok = ok && WriteStatsFile(path, store);
  if (lock >= 0) ::close(lock);  // closing lets the lock go
  return ok;
}

}  // namespace Steam
