#include "platform/win32/WinFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace Win32 {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

struct FolderScan {
  struct timespec mtime {};
  // When the scan was taken. A folder's modification time has the coarse resolution of a clock tick, so a
  // scan taken within a moment of the last change may miss an entry made in the same tick.
  struct timespec scanned {};
  // Lower-case name -> on-disk name; the first in byte order wins when names differ only by case.
  std::unordered_map<std::string, std::string> names;
};

// Made on first use: files are opened from other objects' constructors before main (the game's application
// object reads its registry store then), when a plain global map here might not be built yet.
std::mutex g_cacheLock;
std::unordered_map<std::string, FolderScan>& FolderCache() {
  static std::unordered_map<std::string, FolderScan> cache;
  return cache;
}

// The on-disk spelling of entry inside folder, or empty when there is none.
std::string FindInFolder(const std::string& folder, const std::string& entry) {
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  std::lock_guard<std::mutex> guard(g_cacheLock);
  FolderScan& scan = FolderCache()[folder];
  auto rescan = [&] {
    scan.names.clear();
    scan.mtime = st.st_mtim;
    ::clock_gettime(CLOCK_REALTIME, &scan.scanned);
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
      std::vector<std::string> all;
      while (struct dirent* e = ::readdir(dir)) all.emplace_back(e->d_name);
      ::closedir(dir);
      std::sort(all.begin(), all.end());
      for (const std::string& n : all) scan.names.emplace(LowerCopy(n), n);
    }
  };
  if (scan.mtime.tv_sec != st.st_mtim.tv_sec || scan.mtime.tv_nsec != st.st_mtim.tv_nsec ||
      scan.names.empty())
    rescan();
  const std::string key = LowerCopy(entry);
  auto it = scan.names.find(key);
  if (it == scan.names.end() && scan.scanned.tv_sec - scan.mtime.tv_sec < 2) {
    // The folder changed too recently for its time stamp to be trusted.
    rescan();
    it = scan.names.find(key);
  }
  return it != scan.names.end() ? it->second : std::string();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool WildcardMatch(const char* pattern, const char* name) {
  // Iterative match with one backtrack point per '*'.
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (*name) {
    if (*pattern == '?' || (*pattern && *pattern != '*' && Lower(*pattern) == Lower(*name))) {
      ++pattern;
      ++name;
    } else if (*pattern == '*') {
      starP = pattern++;
      starN = name;
    } else if (starP) {
      pattern = starP + 1;
      name = ++starN;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

std::string MapPath(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || Exists(path)) return path;

  const bool absolute = path.front() == '/';
  std::string result = absolute ? "/" : "";
  size_t pos = absolute ? 1 : 0;
  bool resolving = true;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string actual = part;
    if (resolving && part != "." && part != "..") {
      std::string found = FindInFolder(result.empty() ? std::string() : result, part);
      if (found.empty()) {
        resolving = false;
      } else {
        actual = found;
      }
    }
    if (!result.empty() && result.back() != '/') result += '/';
    result += actual;
  }
  if (!path.empty() && path.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
  return result;
}

void FlushPathCache() {
  std::lock_guard<std::mutex> guard(g_cacheLock);
  FolderCache().clear();
}

FILE* OpenFile(const std::string& name, const char* mode) {
  const std::string path = MapPath(name);
  // A folder opens as a stream on Linux; on Windows, and for every caller here, it is no file.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
  return std::fopen(path.c_str(), mode);
}

bool FileExists(const std::string& name) {
  const std::string path = MapPath(name);
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

bool DeleteFile(const std::string& name) {
  const std::string path = MapPath(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool CreateDirectory(const std::string& name) {
  const std::string path = MapPath(name);
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
std::atomic<BytesPerSectorHook> g_bytesPerSectorHook{nullptr};
}  // namespace

BytesPerSectorHook SetBytesPerSectorHook(BytesPerSectorHook hook) {
  return g_bytesPerSectorHook.exchange(hook);
}

uint32_t GetBytesPerSector(const std::string& root) {
  if (BytesPerSectorHook hook = g_bytesPerSectorHook.load()) return hook(root);
  const bool drive = root.size() >= 2 && root[1] == ':' &&
                     ((root[0] >= 'a' && root[0] <= 'z') || (root[0] >= 'A' && root[0] <= 'Z'));
  // A drive letter has no Linux meaning: its root maps like any other name and usually does not exist.
  const std::string path = drive ? MapPath(root.substr(0, 2) + "\\") : std::string(".");
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return 0;
  return st.f_bsize > UINT32_MAX ? 0 : static_cast<uint32_t>(st.f_bsize);
}

int OpenFileShared(const std::string& name) {
  const std::string path = MapPath(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

void CloseFile(int handle) {
  if (handle >= 0) ::close(handle);
}

int64_t ReadFile(int handle, void* buffer, uint32_t size) {
  if (handle < 0) return -1;
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(handle, static_cast<char*>(buffer) + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

bool SetFilePointer(int handle, uint64_t position) {
  if (handle < 0 || position > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(handle, static_cast<off_t>(position), SEEK_SET) >= 0;
}

int64_t GetFileSize(int handle) {
  struct stat st {};
  if (handle < 0 || ::fstat(handle, &st) != 0) return -1;
  return st.st_size;
}

int64_t ReadFileAt(int handle, uint64_t offset, void* buffer, uint32_t size) {
  if (handle < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(handle, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   bool includeFolders) {
  std::vector<std::string> out;
  std::string path = MapPath(folder);
  if (path.empty()) path.push_back('.');
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return out;
  while (struct dirent* e = ::readdir(dir)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (!WildcardMatch(pattern.c_str(), n.c_str())) continue;
    struct stat st {};
    std::string full = path;
    if (full.back() != '/') full += '/';
    full += n;
    if (::stat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) ? includeFolders : S_ISREG(st.st_mode)) out.push_back(n);
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

std::mutex g_faultLock;
int g_failWrite = 0;
int g_failMove = 0;
int g_failFolderSync = 0;

// Counts one step down; true when this is the step the test asked to fail.
bool WinFileFaultHits(int& counter) {
  std::lock_guard<std::mutex> guard(g_faultLock);
  if (counter <= 0) return false;
  return --counter == 0;
}

std::string WinFileFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WinFileSyncFolder(const std::string& folder) {
  if (WinFileFaultHits(g_failFolderSync)) return false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  // Some file systems cannot flush a folder; the rename itself has happened there.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synced;
}

}  // namespace

void SetFileFaultsForTest(int failWrite, int failMove) {
  std::lock_guard<std::mutex> guard(g_faultLock);
  g_failWrite = failWrite;
  g_failMove = failMove;
  g_failFolderSync = 0;
}

void SetFolderSyncFaultForTest(int failSync) {
  std::lock_guard<std::mutex> guard(g_faultLock);
  g_failFolderSync = failSync;
}

bool MoveFileEx(const std::string& from, const std::string& to, uint32_t flags) {
  if (WinFileFaultHits(g_failMove)) return false;
  const std::string source = MapPath(from);
  const std::string target = MapPath(to);
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    if (::rename(source.c_str(), target.c_str()) != 0) return false;
  } else {
    // link refuses an existing target; the rename alone would replace it.
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    ::unlink(source.c_str());
  }
  if (flags & MOVEFILE_WRITE_THROUGH) return WinFileSyncFolder(WinFileFolderOf(target));
  return true;
}

bool WriteFileReplacing(const std::string& name, const void* data, size_t size) {
  const std::string target = MapPath(name);
  if (target.empty() || target.back() == '/') return false;
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The temporary file lies in the target's folder, so the final rename never crosses file systems.
  std::string temporary =
      target.substr(0, slash == std::string::npos ? 0 : slash + 1) + "~" + base + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = !WinFileFaultHits(g_failWrite);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t written = 0;
  while (ok && written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      written += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && MoveFileEx(temporary, target, MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The new file stands once the rename is done: a folder flush that fails after it changes nothing the
  // caller could act on, so the write still counts as done.
  WinFileSyncFolder(WinFileFolderOf(target));
  return true;
}

int RemoveReplacementLeftovers(const std::string& folder) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  int removed = 0;
  // The names WriteFileReplacing gives its temporary files: "~", the target's name, "." and six characters.
  for (const std::string& name : FindFiles(folder, "~*.??????", false))
    if (DeleteFile(prefix + name)) ++removed;
  return removed;
}

std::string GetTempPath() {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = (tmp && *tmp) ? tmp : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

std::string CreateTempFile(const std::string& folder, const std::string& prefix) {
  std::string path = MapPath(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  std::string templ = path + prefix + "XXXXXX";
  const int fd = ::mkstemp(templ.data());
  if (fd < 0) return std::string();
  ::close(fd);
  return templ;
}

std::string GetCommonDocumentsPath() {
  std::string path;
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') {
    path = data;
  } else {
    const char* home = std::getenv("HOME");
    std::string h = (home && *home) ? home : "";
    if (h.empty()) {
      if (const struct passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir ? pw->pw_dir : "";
    }
    if (h.empty()) return std::string();
    path = h + "/.local/share";
  }
  // Create every missing level, owner-only for the ones we make.
  for (size_t p = 1; p <= path.size(); ++p) {
    if (p == path.size() || path[p] == '/') {
      const std::string part = path.substr(0, p);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace Win32
