/*
 * Keeps a process-wide table of embedded byte blocks in two maps, one keyed by type and number,
 * the other by type and upper-cased name. Adding, finding and removing each hold the table's
 * single lock, so they can run on several threads. Only pointers and sizes are stored, so a
 * Resource copied out by a lookup stays usable after its entry is removed, as long as the bytes
 * live.
 */
#include "platform/win32/WinResource.h"

#include <map>
#include <mutex>
#include <utility>

namespace Win32 {
namespace {

struct Table {
  std::mutex lock;
  std::map<std::pair<std::string, int>, Resource> entries;
  std::map<std::pair<std::string, std::string>, Resource> named;
};

// Folds only ASCII letters, so the result does not depend on the locale: "a.wav" and "A.WAV" share
// a key.
std::string Upper(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return name;
}

// Built on first use, so registrars of any translation unit can run before it in static construction.
Table& GetTable() {
  // Never deleted, so static destructors running at exit can still reach it.
  static Table* table = new Table();
  return *table;
}

}  // namespace

void AddResource(const std::string& type, int id, const void* data, size_t size) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.entries[{type, id}] = Resource{static_cast<const uint8_t*>(data), size};
}

void RemoveResource(const std::string& type, int id) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.entries.erase({type, id});
}

bool FindResource(const std::string& type, int id, Resource* resource) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.entries.find({type, id});
  if (it == table.entries.end()) return false;
  // A null resource only asks whether the entry exists; on a miss *resource keeps its old value.
  if (resource != nullptr) *resource = it->second;
  return true;
}

void AddResource(const std::string& type, const std::string& name, const void* data, size_t size) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.named[{type, Upper(name)}] = Resource{static_cast<const uint8_t*>(data), size};
}

void RemoveResource(const std::string& type, const std::string& name) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.named.erase({type, Upper(name)});
}

bool FindResource(const std::string& type, const std::string& name, Resource* resource) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.named.find({type, Upper(name)});
  if (it == table.named.end()) return false;
  if (resource != nullptr) *resource = it->second;
  return true;
}

}  // namespace Win32
