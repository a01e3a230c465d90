// The user's registry: keys under HKEY_CURRENT_USER holding named values. Two stores: an in-memory one
// (the default of test programs) and a file store with one small text file per key under $XDG_CONFIG_HOME
// (default ~/.config), each written whole to a temporary file and renamed. Every program started through the
// shared entry (platform/win32/entry/WinMainEntry.cpp: the game, the settings launcher) keeps its keys in
// the file store, so both programs read and write the same settings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Win32 {

using HKEY = struct RegistryKey*;
HKEY HKeyCurrentUser();

constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr int32_t ERROR_ACCESS_DENIED = 5;
constexpr int32_t ERROR_INVALID_HANDLE = 6;
constexpr int32_t ERROR_MORE_DATA = 234;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;

// Opens or creates the key "parent\subKey" (names with '\'). *result is null on failure.
int32_t RegCreateKeyExA(HKEY parent, const char* subKey, uint32_t access, HKEY* result);
// Opens the existing key "parent\subKey"; ERROR_FILE_NOT_FOUND (and *result null) when it does not exist.
int32_t RegOpenKeyExA(HKEY parent, const char* subKey, uint32_t access, HKEY* result);
// size: in, the buffer size; out, the value size. A larger value answers ERROR_MORE_DATA.
int32_t RegQueryValueExA(HKEY key, const char* name, uint32_t* type, void* data, uint32_t* size);
int32_t RegSetValueExA(HKEY key, const char* name, uint32_t type, const void* data, uint32_t size);
int32_t RegCloseKey(HKEY key);

struct RegistryValue {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};
using RegistryValues = std::map<std::string, RegistryValue>;

// Where keys live. Key paths are full ("Software\...") and compared without letter case.
class CRegistryStore {
 public:
  virtual ~CRegistryStore() = default;
  // The key's values; false when the key does not exist.
  virtual bool Load(const std::string& keyPath, RegistryValues* values) = 0;
  // Replaces the key's values as a whole; false when they could not be stored.
  virtual bool Save(const std::string& keyPath, const RegistryValues& values) = 0;
};

class CRegistryMemoryStore : public CRegistryStore {
 public:
  bool Load(const std::string& keyPath, RegistryValues* values) override;
  bool Save(const std::string& keyPath, const RegistryValues& values) override;
  void Clear() { m_keys.clear(); }

 private:
  std::map<std::string, RegistryValues> m_keys;
};

class CRegistryFileStore : public CRegistryStore {
 public:
  // root: the folder under which key files are kept; empty means $XDG_CONFIG_HOME or ~/.config.
  explicit CRegistryFileStore(std::string root = std::string());
  bool Load(const std::string& keyPath, RegistryValues* values) override;
  bool Save(const std::string& keyPath, const RegistryValues& values) override;
  // The file of a key; empty for a path that names no plain folder (empty parts, "." or "..").
  std::string FileOf(const std::string& keyPath) const;

 private:
  std::string m_root;
};

// The store in use (not owned). Null restores the program's store: the one the shared entry names, else
// the built-in memory store.
void SetRegistryStore(CRegistryStore* store);
CRegistryStore* GetRegistryStore();
// The built-in memory store, for tests.
CRegistryMemoryStore& GetMemoryRegistry();

}  // namespace Win32

// The program's own store, defined by the shared entry (a file store under $XDG_CONFIG_HOME, made on first
// use); programs without the entry (the test programs) do not define it and use the memory store. It is
// looked up on every registry access, so objects constructed before main already use it.
extern "C" Win32::CRegistryStore* Win32ProgramRegistryStore() __attribute__((weak));
