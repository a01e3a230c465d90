#include "cmake/EfPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace EfPaths {
namespace {

// Path texts handed out stay put: a node of the set never moves.
const char* Kept(const std::string& text) {
  static std::mutex lock;
  static std::set<std::string> kept;
  std::lock_guard<std::mutex> guard(lock);
  return kept.insert(text).first->c_str();
}

std::string FindBuildRoot() {
  std::error_code error;
  const fs::path start = fs::current_path(error);
  // A folder without the cache file is no error: the search goes on upwards.
  fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
  for (; !folder.empty(); folder = folder.parent_path()) {
    std::error_code missing;
    if (fs::is_regular_file(folder / "CMakeCache.txt", missing)) return folder.string();
    if (folder == folder.parent_path()) break;
  }
  return start.empty() ? std::string(".") : start.string();
}

// The build tree's source folder, as its CMakeCache.txt names it; empty when it names none.
std::string CachedSourceRoot(const std::string& buildRoot) {
  std::ifstream cache(buildRoot + "/CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(cache, line);)
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  return {};
}

std::string Below(const char* root, const char* relative) {
  const std::string rest = relative ? relative : "";
  if (rest.empty() || rest == ".") return root;
  return std::string(root) + "/" + rest;
}

}  // namespace

const char* BuildRoot() {
  static const char* const root = Kept(FindBuildRoot());
  return root;
}

const char* SourceRoot() {
  static const char* const root = [] {
    const char* given = std::getenv("EF_SOURCE_DIR");
    if (given && *given) return Kept(given);
    const std::string cached = CachedSourceRoot(BuildRoot());
    return Kept(cached.empty() ? std::string(".") : cached);
  }();
  return root;
}

const char* Source(const char* relative) { return Kept(Below(SourceRoot(), relative)); }
const char* Build(const char* relative) { return Kept(Below(BuildRoot(), relative)); }

}  // namespace EfPaths
