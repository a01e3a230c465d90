/*
 * Offers registry calls on top of a replaceable store that loads and saves all values of one key
 * at a time. An open key is little more than a path: each query loads the key afresh, and each
 * change loads it, edits one value and saves the whole. A single lock spans these steps, so
 * changes made through the calls here do not overwrite one another within the process. The file
 * store keeps each key as a text file under a configuration folder; the memory store serves when
 * no other is given.
 */
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace Win32 {

struct RegistryKey {
  std::string path;  // empty for the root of the current user
  bool root = false;
};

namespace {

std::mutex g_lock;
CRegistryStore* g_store = nullptr;

// Folds ASCII letters only; other bytes pass unchanged. Key paths and value names go through it,
// which makes lookups case-insensitive.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

CRegistryStore& Store() {
  // An explicitly set store wins, then the program's own, then the one in memory.
  if (g_store != nullptr) return *g_store;
  // Asked on every use rather than installed by a static object, so that objects made before main already
  // find the program's store, whatever order the linker gave the static constructors.
  if (Win32ProgramRegistryStore != nullptr)
    if (CRegistryStore* program = Win32ProgramRegistryStore()) return *program;
  return GetMemoryRegistry();
}

// The root does not count as open: it holds no values, and RegCloseKey must not delete it because
// it is a static object.
bool IsOpen(HKEY key) { return key != nullptr && !key->root; }

// A value name is kept on one line of the key file: no line breaks, no '='.
bool IsStorableName(const std::string& name) { return name.find_first_of("=\r\n") == std::string::npos; }

}  // namespace

HKEY HKeyCurrentUser() {
  static RegistryKey root{std::string(), true};
  return &root;
}

namespace {

// Opens "parent\subKey", creating it when create is set.
int32_t OpenKey(HKEY parent, const char* subKey, bool create, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_HANDLE;
  *result = nullptr;
  if (parent == nullptr || subKey == nullptr) return ERROR_INVALID_HANDLE;
  // Under the key "Software", the subkey "Tool" gives "Software\Tool". An empty subkey leaves just
  // the parent's path once the trailing backslash is stripped, so it opens the parent again; under
  // the root it is refused.
  std::string path = parent->root ? std::string(subKey) : parent->path + "\\" + subKey;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.empty()) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(g_lock);
  RegistryValues values;
  if (!Store().Load(path, &values)) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    // Saving an empty set of values is what creates the key, so that a later open finds it. An
    // existing key does not get here and keeps its values.
    if (!Store().Save(path, values)) return ERROR_ACCESS_DENIED;
  }
  *result = new RegistryKey{path, false};
  // The caller owns the new handle until RegCloseKey deletes it.
  return ERROR_SUCCESS;
}

}  // namespace

int32_t RegCreateKeyExA(HKEY parent, const char* subKey, uint32_t, HKEY* result) {
  return OpenKey(parent, subKey, true, result);
}

int32_t RegOpenKeyExA(HKEY parent, const char* subKey, uint32_t, HKEY* result) {
  return OpenKey(parent, subKey, false, result);
}

int32_t RegQueryValueExA(HKEY key, const char* name, uint32_t* type, void* data, uint32_t* size) {
  if (!IsOpen(key)) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(g_lock);
  RegistryValues values;
  if (!Store().Load(key->path, &values)) return ERROR_FILE_NOT_FOUND;
  auto it = values.find(Lower(name != nullptr ? name : ""));
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = it->second.type;
  uint32_t valueSize = static_cast<uint32_t>(it->second.data.size());
  // A buffer without a size is refused, since its room is unknown; with neither, the call only
  // tests that the value exists and reports its type.
  if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  uint32_t room = *size;
  *size = valueSize;
  if (data == nullptr) return ERROR_SUCCESS;
  // The size needed has already been stored by now: a 12-byte value offered 8 bytes of room
  // reports 12 and copies nothing, so the caller can retry with a larger buffer.
  if (valueSize > room) return ERROR_MORE_DATA;
  if (valueSize > 0) std::memcpy(data, it->second.data.data(), valueSize);
  return ERROR_SUCCESS;
}

int32_t RegSetValueExA(HKEY key, const char* name, uint32_t type, const void* data, uint32_t size) {
  if (!IsOpen(key) || (data == nullptr && size != 0)) return ERROR_INVALID_HANDLE;
  std::string valueName = name != nullptr ? name : "";
  if (!IsStorableName(valueName)) return ERROR_ACCESS_DENIED;
  std::lock_guard<std::mutex> guard(g_lock);
  RegistryValues values;
  // Save replaces the whole key, so its other values must be loaded first or they would be lost.
  Store().Load(key->path, &values);
  RegistryValue& value = values[Lower(valueName)];
  value.type = type;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Null data with size 0 gives an empty value, which is stored and differs from a missing one.
  value.data.assign(bytes, bytes + size);
  return Store().Save(key->path, values) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

int32_t RegCloseKey(HKEY key) {
  if (!IsOpen(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

bool CRegistryMemoryStore::Load(const std::string& keyPath, RegistryValues* values) {
  auto it = m_keys.find(Lower(keyPath));
  if (it == m_keys.end()) return false;
  if (values != nullptr) *values = it->second;
  return true;
}

bool CRegistryMemoryStore::Save(const std::string& keyPath, const RegistryValues& values) {
  m_keys[Lower(keyPath)] = values;
  return true;
}

CRegistryFileStore::CRegistryFileStore(std::string root) : m_root(std::move(root)) {
  if (m_root.empty()) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is taken; a relative or unset one falls back to .config
    // under the home folder, or under the working folder when HOME is unset.
    if (config != nullptr && config[0] == '/') {
      m_root = config;
    } else {
      const char* home = std::getenv("HOME");
      m_root = std::string(home != nullptr ? home : ".") + "/.config";
    }
  }
}

// With the root "/r", the key "Software\Tool" becomes "/r/software/tool.reg". An empty result
// means the path cannot be stored, and both Load and Save then fail.
std::string CRegistryFileStore::FileOf(const std::string& keyPath) const {
  std::string file = m_root;
  std::string part;
  std::istringstream parts(Lower(keyPath));
  int count = 0;
  while (std::getline(parts, part, '\\')) {
    // Parts such as ".." or one holding a '/' would lead out of the intended folder, and an empty
    // part would let two key paths share a file.
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
      return std::string();
    file += "/" + part;
    ++count;
  }
  return count == 0 ? std::string() : file + ".reg";
}

namespace {

bool MakeFolders(const std::string& file) {
  // Creates the parents from the top down: for "/a/b/c.reg" first "/a", then "/a/b". The search
  // starts at 1 to pass over the leading slash, and the file itself is left to the caller.
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    std::string folder = file.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// One line per value: name=type:hex bytes. Lines that do not parse are skipped.
bool CRegistryFileStore::Load(const std::string& keyPath, RegistryValues* values) {
  std::string file = FileOf(keyPath);
  if (file.empty()) return false;
  std::ifstream in(file);
  // A file that cannot be opened means the key does not exist, while an empty file is a key
  // without values.
  if (!in) return false;
  RegistryValues loaded;
  std::string line;
  while (std::getline(in, line)) {
    size_t equals = line.find('=');
    // Searched from the '=' onwards because a value name may itself contain a colon. The line
    // "size=4:0a00" has the name size, type 4 and the bytes 0a 00.
    size_t colon = line.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos) continue;
    char* end = nullptr;
    std::string typeText = line.substr(equals + 1, colon - equals - 1);
    unsigned long type = std::strtoul(typeText.c_str(), &end, 10);
    // strtoul stops at the first character it cannot use, so end must have reached the terminator;
    // a type beyond 32 bits would be cut by the cast below.
    if (typeText.empty() || *end != '\0' || type > 0xFFFFFFFFul) continue;
    std::string hex = line.substr(colon + 1);
    if (hex.size() % 2 != 0) continue;
    RegistryValue value;
    value.type = static_cast<uint32_t>(type);
    bool good = true;
    for (size_t i = 0; i < hex.size(); i += 2) {
      int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) {
        good = false;
        break;
      }
      value.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    // The name is folded to lower case to match the lookups; when a name occurs twice, the later
    // line wins.
    if (good) loaded[Lower(line.substr(0, equals))] = std::move(value);
  }
  if (values != nullptr) *values = std::move(loaded);
  return true;
}

bool CRegistryFileStore::Save(const std::string& keyPath, const RegistryValues& values) {
  std::string file = FileOf(keyPath);
  if (file.empty() || !MakeFolders(file)) return false;
  std::string text;
  // Room for two hex digits and the terminator.
  char digits[3];
  for (const auto& [name, value] : values) {
    // An '=' or a line break in the name would make the line read back as something else.
    if (!IsStorableName(name)) continue;
    text += name + "=" + std::to_string(value.type) + ":";
    for (uint8_t byte : value.data) {
      std::snprintf(digits, sizeof digits, "%02x", byte);
      text += digits;
    }
    text += "\n";
  }
  // The old file stays whole until the new text is completely written, so a failed save does not
  // cost the key its earlier values.
  return WriteFileReplacing(file, text.data(), text.size());
}

// The pointer is kept but not owned, so the store must outlive its use here. Null returns to the
// program's store or the memory one.
void SetRegistryStore(CRegistryStore* store) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_store = store;
}

CRegistryStore* GetRegistryStore() { return &Store(); }

CRegistryMemoryStore& GetMemoryRegistry() {
  static CRegistryMemoryStore store;
  return store;
}

}  // namespace Win32
