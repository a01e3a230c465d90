// The logic section of a loaded level: the designer's markers filed by type and lower-cased name, the
// routes by key, the name table, and the bounds; reading it also loads the level's navigation mesh.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"

class CBaseProgress;
class CBaseStreamIn;

namespace Navigation {
class CNavMesh;
}

namespace Logic {

class CObject;
class CPath;

class CLevel {
 public:
  using CNameMap = std::map<std::string, std::vector<CObject*>>;
  using CPathMap = std::map<std::string, CPath*>;

  // typeCount empty type lists over the logic system's mesh (not owned; may be null).
  CLevel(Navigation::CNavMesh* navMesh, int16_t typeCount);
  ~CLevel();
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // Reads a "Logic Level" section. A marker whose type has no list is dropped and the reading goes on.
  // False, with the level emptied and the stream marked failed, when the section is cut short or a count
  // claims more entries than the data holds, or navigation data comes without a mesh to take it. The
  // names and navigation data read so far are dropped too; the name table is left as it was before.
  bool Read(CBaseStreamIn& stream, const std::string& levelPath, CBaseProgress* progress);
  // Deletes every marker and path; keeps the name table, the bounds and the mesh.
  void Reset();

  // Each appends to out and answers how many it appended: names in ascending order, one name's markers
  // in reading order. A type without a list answers 0.
  int32_t GetObjectsOfType(int16_t type, std::vector<CObject*>& out) const;
  int32_t GetObjectsOfTypeAndKind(int16_t type, int16_t subtype, std::vector<CObject*>& out) const;
  int32_t GetObjectsByName(int16_t type, const std::string& name, std::vector<CObject*>& out) const;
  // Every id of the markers' first id lists, first occurrence first, without repeats.
  void CollectEntityIds(std::vector<uint32_t>& out) const;

  int16_t GetTypeCount() const { return static_cast<int16_t>(m_types.size()); }
  const CPathMap& GetPaths() const { return m_paths; }
  const std::map<std::string, uint32_t>& GetNameTable() const { return m_nameTable; }
  Navigation::CNavMesh* GetNavMesh() const { return m_navMesh; }
  const CMatVector3& GetBoundsMin() const { return m_boundsMin; }
  const CMatVector3& GetBoundsMax() const { return m_boundsMax; }
  void SetBounds(const CMatVector3& min, const CMatVector3& max) {
    m_boundsMin = min;
    m_boundsMax = max;
  }

 private:
  // navigationRead tells whether the mesh was handed navigation data.
  bool ReadBody(CBaseStreamIn& stream, const std::string& levelPath, bool& navigationRead);

  Navigation::CNavMesh* m_navMesh;
  std::vector<CNameMap> m_types;
  CPathMap m_paths;
  CMatVector3 m_boundsMin{-0.5f, -0.5f, -0.5f};
  CMatVector3 m_boundsMax{0.5f, 0.5f, 0.5f};
  std::map<std::string, uint32_t> m_nameTable;
};

}  // namespace Logic
