#include "game/logic/level/CLevel.h"

#include <algorithm>
#include <unordered_set>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CBaseString.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/level/CObject.h"
#include "game/logic/level/CPath.h"

namespace Logic {

namespace {

// Smallest encodings, to reject counts the data cannot hold before looping over them.
constexpr uint64_t kMinNameEntryBytes = 8;  // empty string and its number
constexpr uint64_t kMinObjectBytes = 1;     // a record of an old version is its version byte alone
constexpr uint64_t kMinPathBytes = 20;      // two numbers, an empty key and the two counts

bool CountFits(CBaseStreamIn& stream, uint32_t count, uint64_t minBytes) {
  if (stream.HasFailed()) return false;
  if (!stream.CanHold(count, minBytes)) {
    stream.MarkFailed();
    return false;
  }
  return true;
}

}  // namespace

CLevel::CLevel(Navigation::CNavMesh* navMesh, int16_t typeCount)
    : m_navMesh(navMesh), m_types(static_cast<size_t>(std::max<int16_t>(typeCount, 0))) {}

CLevel::~CLevel() { Reset(); }

void CLevel::Reset() {
  for (CNameMap& names : m_types) {
    for (auto& [name, objects] : names)
      for (CObject* object : objects) delete object;
    names.clear();
  }
  for (auto& [key, path] : m_paths) delete path;
  m_paths.clear();
}

bool CLevel::Read(CBaseStreamIn& stream, const std::string& levelPath, CBaseProgress*) {
  Reset();
  std::map<std::string, uint32_t> names = m_nameTable;
  bool navigationRead = false;
  if (ReadBody(stream, levelPath, navigationRead)) return true;
  // Nothing of a half-read section stays: its markers, routes, names and navigation data go.
  stream.MarkFailed();
  Reset();
  m_nameTable = std::move(names);
  if (navigationRead) m_navMesh->Unload();
  return false;
}

bool CLevel::ReadBody(CBaseStreamIn& stream, const std::string& levelPath, bool& navigationRead) {
  uint32_t version = 0;
  stream >> version;
  if (version >= 5) {
    uint32_t count = 0;
    stream >> count;
    if (!CountFits(stream, count, kMinNameEntryBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      std::string name;
      uint32_t number = 0;
      stream >> name >> number;
      if (stream.HasFailed()) return false;
      m_nameTable[name] = number;
    }
  }
  uint8_t hasNavigation = 0;
  stream >> hasNavigation;
  if (stream.HasFailed()) return false;
  if (hasNavigation) {
    // The navigation block has no length of its own: without a mesh to read it the rest cannot be found.
    if (!m_navMesh) return false;
    navigationRead = true;
    m_navMesh->Load(stream, levelPath, 0);
  }
  if (version >= 2) {
    uint32_t count = 0;
    stream >> count;
    if (!CountFits(stream, count, kMinObjectBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      CObject* object = new CObject();
      if (!object->Read(stream)) {
        delete object;
        return false;
      }
      // A type without a list cannot be filed; the marker is dropped rather than written out of bounds.
      if (object->m_type >= m_types.size()) {
        delete object;
        continue;
      }
      ToLower(object->m_name);
      m_types[object->m_type][object->m_name].push_back(object);
    }
  }
  if (version >= 3) {
    uint32_t count = 0;
    stream >> count;
    if (!CountFits(stream, count, kMinPathBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      CPath* path = new CPath();
      if (!path->Read(stream, version)) {
        delete path;
        return false;
      }
      CPath*& slot = m_paths[path->m_key];
      delete slot;
      slot = path;
    }
  }
  return !stream.HasFailed();
}

int32_t CLevel::GetObjectsOfType(int16_t type, std::vector<CObject*>& out) const {
  if (type < 0 || static_cast<size_t>(type) >= m_types.size()) return 0;
  int32_t n = 0;
  for (const auto& [name, objects] : m_types[type]) {
    out.insert(out.end(), objects.begin(), objects.end());
    n += static_cast<int32_t>(objects.size());
  }
  return n;
}

int32_t CLevel::GetObjectsOfTypeAndKind(int16_t type, int16_t subtype, std::vector<CObject*>& out) const {
  if (type < 0 || static_cast<size_t>(type) >= m_types.size()) return 0;
  int32_t n = 0;
  for (const auto& [name, objects] : m_types[type])
    for (CObject* object : objects)
      if (object->m_subtype == static_cast<uint16_t>(subtype)) {
        out.push_back(object);
        ++n;
      }
  return n;
}

int32_t CLevel::GetObjectsByName(int16_t type, const std::string& name, std::vector<CObject*>& out) const {
  if (type < 0 || static_cast<size_t>(type) >= m_types.size()) return 0;
  std::string key = name;
  ToLower(key);
  const auto it = m_types[type].find(key);
  if (it == m_types[type].end()) return 0;
  out.insert(out.end(), it->second.begin(), it->second.end());
  return static_cast<int32_t>(it->second.size());
}

void CLevel::CollectEntityIds(std::vector<uint32_t>& out) const {
  std::unordered_set<uint32_t> seen(out.begin(), out.end());
  for (const CNameMap& names : m_types)
    for (const auto& [name, objects] : names)
      for (const CObject* object : objects)
        for (uint32_t id : object->m_idLists[0])
          if (seen.insert(id).second) out.push_back(id);
}

}  // namespace Logic
