// The navigation mesh over Detour: keeps a Detour tile mesh and its query object and converts every
// position, distance and extent between world units and Detour units (world x 0.1).
#pragma once

#include <functional>
#include <memory>

#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "engine/physics/navigation/CNavMesh.h"

namespace Navigation {

class CNavMeshRecastDebugDraw;

// Opens the separate navigation file of an old level; null when it cannot be opened.
using CNavFileOpener = std::function<std::unique_ptr<CBaseStreamIn>(const std::string& path)>;

// Builds a Detour filter from a row of the query filter table.
void MakeDetourFilter(const CNavQueryFilterSettings& settings, dtQueryFilter& filter);
// Detour's copy of a filter class; null for a class outside 0 to 7.
const dtQueryFilter* GetDetourFilter(int filterClass);

class CNavMeshRECAST : public CNavMesh {
 public:
  explicit CNavMeshRECAST(const std::string& name);
  ~CNavMeshRECAST() override;
  CNavMeshRECAST(const CNavMeshRECAST&) = delete;
  CNavMeshRECAST& operator=(const CNavMeshRECAST&) = delete;

  // Where old levels' ".nav" files are opened from (the file system sets it up).
  static void SetFileOpener(CNavFileOpener opener);

  void Unload() override;
  bool Load(CBaseStreamIn& stream, const std::string& levelPath, int passThrough) override;
  CNavMoveEntities* CreateMoveEntities() override;
  void VisitPolygons(CNavMeshVisitor& visitor) override;
  void GetBounds(CMatVector3& min, CMatVector3& max) override;
  CMatVector2 GetMinXZ() override;
  CMatVector2 GetMaxXZ() override;
  bool IsPolygonUnderFootprint(uint32_t ref, const CNavFootprintObject& object, int maxPolygons,
                               bool sameArea) override;
  void ToggleFlagsUnderFootprint(const CNavFootprintObject& object, uint16_t flags, int maxPolygons,
                                 bool sameArea) override;
  void ChangeFlagsUnderFootprint(const CNavFootprintObject& object, uint16_t flags, uint8_t mode,
                                 int maxPolygons, bool sameArea) override;
  uint16_t GetPolyFlags(uint32_t ref) override;
  uint8_t GetPolyArea(uint32_t ref) override;
  uint32_t GetOffMeshConnectionId(uint32_t ref) override;
  bool GetOffMeshConnectionEnds(uint32_t userId, std::vector<CMatVector3>& ends) override;
  bool FindPathBetween(std::vector<CNavPathPoint>& path, int filterClass) override;
  bool FindNearestPoint(CMatVector3& position, uint32_t& ref, int filterClass,
                        const CMatVector3& halfExtents) override;
  std::vector<CNavPolygonReach> QueryPolygons(const CMatVector3& centre, float radius, int filterClass,
                                              bool large) override;
  bool GetDistanceToWall(const CMatVector3& position, float& distance, CMatVector3& hitPoint,
                         CMatVector3& hitNormal, float radius, int filterClass) override;
  bool GetHeight(uint32_t ref, const CMatVector3& position, float& height) override;
  bool Raycast(const CMatVector3& from, const CMatVector3& to, float& fraction, int filterClass,
               int extentsIndex) override;
  bool MarkReachable(const CMatVector3& position, int filterClass, uint16_t flags) override;
  void DebugDrawPolygon(uint32_t ref, const uint8_t colour[4], CDspView& view) override;
  void DebugDraw(CDspView& view) override;
  CMatVector3& GetRandomPointAround(CMatVector3& out, const CMatVector3& centre, float radius,
                                    int filterClass) override;
  CNavPolygonOutline& GetPolyOutline(CNavPolygonOutline& out, uint32_t ref) override;
  void ToggleFlags(uint32_t ref, uint16_t flags) override;
  bool FindPath(CMatVector3& from, CMatVector3& to, int filterClass,
                std::vector<uint32_t>& polygons) override;

  const std::string& GetName() const { return m_name; }
  dtNavMesh* GetDetourMesh() const { return m_mesh; }
  dtNavMeshQuery* GetDetourQuery() const { return m_query; }
  int GetTileCount() const;
  // The debug drawer, made on the first debug draw (when the display is there); null before.
  CNavMeshRecastDebugDraw* GetDebugDrawer() const { return m_debugDraw.get(); }

 private:
  dtNavMesh* ReadTileSet(CBaseStreamIn& stream);
  bool FindNearestWithExtents(CMatVector3& position, uint32_t& ref, int filterClass, int extentsIndex);
  std::vector<uint32_t> PolygonsUnderFootprint(const CNavFootprintObject& object, int maxPolygons,
                                               bool sameArea);
  void WidenBounds(float* bmin, float* bmax) const;

  std::string m_name;
  dtNavMesh* m_mesh = nullptr;
  dtNavMeshQuery* m_query = nullptr;
  // Path queries reuse these rather than zero fresh buffers of the longest path at every call.
  std::vector<uint32_t> m_pathPolygons;
  std::vector<float> m_pathCorners;
  std::vector<unsigned char> m_pathFlags;
  std::vector<uint32_t> m_pathRefs;
  std::unique_ptr<CNavMeshRecastDebugDraw> m_debugDraw;
  CNavMeshRecastDebugDraw& DebugDrawer();
};

}  // namespace Navigation
