// The navigation mesh: walkable ground for every movement decision of the rules (paths, nearest points,
// rays, reachability, sample points) and the run-time flags of its polygons. One back end: CNavMeshRECAST.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"

class CDspView;

namespace Navigation {

class CNavMoveEntities;

constexpr int kNavFilterClassCount = 8;
constexpr int kNavSearchExtentsCount = 11;
constexpr uint32_t kNavStraightPathStart = 1;
constexpr uint32_t kNavStraightPathEnd = 2;
constexpr uint32_t kNavStraightPathOffMesh = 4;
constexpr uint8_t kNavUnknownArea = 7;

// A corner of a path: position in world units and Detour's straight-path flags (1 start, 2 end, 4 the
// corner enters an off-mesh connection).
struct CNavPathPoint {
  CMatVector3 position;
  uint32_t flags = 0;
  CNavPathPoint() : position(0, 0, 0) {}
  CNavPathPoint(const CMatVector3& p, uint32_t f) : position(p), flags(f) {}
};

// A position with a 32-bit value: an integer key in the spatial grid, a travel distance in sample points.
struct CNavPoint {
  uint32_t value = 0;
  CMatVector3 position;
  CNavPoint() : position(0, 0, 0) {}
  int GetKey() const { return static_cast<int>(value); }
  void SetKey(int key) { value = static_cast<uint32_t>(key); }
  float GetDistance() const;
  void SetDistance(float distance);
};

// A polygon reached from a search centre: the cost of the cheapest way there and where it is entered.
struct CNavPolygonReach {
  uint32_t ref = 0;
  float cost = 0;
  CMatVector3 entry;
  CNavPolygonReach() : entry(0, 0, 0) {}
};

struct CNavPolygonOutline {
  uint32_t ref = 0;
  std::vector<CMatVector3> vertices;  // world units, in Detour's vertex order
};

// One row of the query filter table: a polygon passes with one include bit and no exclude bit.
struct CNavQueryFilterSettings {
  uint16_t include = 0;
  uint16_t exclude = 0;
  float costs[7] = {0, 0, 0, 0, 0, 0, 0};  // areas 0 to 6; higher areas cost 1.0
};

// The row of a filter class; false (and a filter that passes nothing) for a class outside 0 to 7.
bool FillQueryFilterSettings(CNavQueryFilterSettings& out, int filterClass);
// Longest polygon corridor (and corner count) of a filter class: 512, or 32768 for classes 6 and 7.
int GetMaxPathLength(int filterClass);
// Half extents of a search extents index in world units; false for an index outside 0 to 10.
bool GetSearchExtents(int index, CMatVector3& halfExtents);

// What the footprint operations need of a level object: its shape (0 box, 1 sphere), the corner the box
// extends from, its half size along its own axes and its yaw. The rules fill it from their level object.
struct CNavFootprintObject {
  int shape = 1;
  CMatVector3 position;
  CMatVector3 size;
  float yaw = 0;
  CNavFootprintObject() : position(0, 0, 0), size(0, 0, 0) {}
};

// Called once per polygon by VisitPolygons.
class CNavMeshVisitor {
 public:
  virtual ~CNavMeshVisitor() = default;
  virtual void VisitPolygon(const uint32_t& ref, const CMatVector3& centre,
                            const std::vector<CMatVector3>& outline, const uint8_t& area, const uint8_t& type,
                            const uint16_t& flags) = 0;
};

// Positions, lengths and radii are world units unless a comment says Detour units (world x 0.1).
// A filter class outside 0 to 7 or an extents index outside 0 to 10 makes a query fail.
class CNavMesh {
 public:
  // A new mesh for kind 0 or 1, null for other kinds; deleted by the caller through the destructor.
  static CNavMesh* Create(int kind, const std::string& name);

  virtual void Unload() = 0;
  // Reads the level's navigation block; levelPath names the level file for the old separate ".nav" form.
  virtual bool Load(CBaseStreamIn& stream, const std::string& levelPath, int passThrough) = 0;
  virtual CNavMoveEntities* CreateMoveEntities() = 0;
  virtual void VisitPolygons(CNavMeshVisitor& visitor) = 0;
  // Widens min and max by every loaded tile's box, then scales both into world units.
  virtual void GetBounds(CMatVector3& min, CMatVector3& max) = 0;
  virtual CMatVector2 GetMinXZ() = 0;  // bounds started at the origin
  virtual CMatVector2 GetMaxXZ() = 0;
  virtual bool IsPolygonUnderFootprint(uint32_t ref, const CNavFootprintObject& object, int maxPolygons,
                                       bool sameArea) = 0;
  virtual void ToggleFlagsUnderFootprint(const CNavFootprintObject& object, uint16_t flags, int maxPolygons,
                                         bool sameArea) = 0;
  // mode 1 sets the bits where none is set, mode 0 clears them where all are set, others do nothing.
  virtual void ChangeFlagsUnderFootprint(const CNavFootprintObject& object, uint16_t flags, uint8_t mode,
                                         int maxPolygons, bool sameArea) = 0;
  virtual uint16_t GetPolyFlags(uint32_t ref) = 0;
  virtual uint8_t GetPolyArea(uint32_t ref) = 0;
  virtual uint32_t GetOffMeshConnectionId(uint32_t ref) = 0;
  virtual bool GetOffMeshConnectionEnds(uint32_t userId, std::vector<CMatVector3>& ends) = 0;
  // Replaces a two-point path (first and last points are snapped in place) by its corners.
  virtual bool FindPathBetween(std::vector<CNavPathPoint>& path, int filterClass) = 0;
  // halfExtents in Detour units. On success position is snapped and ref written.
  virtual bool FindNearestPoint(CMatVector3& position, uint32_t& ref, int filterClass,
                                const CMatVector3& halfExtents) = 0;
  virtual std::vector<CNavPolygonReach> QueryPolygons(const CMatVector3& centre, float radius,
                                                      int filterClass, bool large) = 0;
  virtual bool GetDistanceToWall(const CMatVector3& position, float& distance, CMatVector3& hitPoint,
                                 CMatVector3& hitNormal, float radius, int filterClass) = 0;
  virtual bool GetHeight(uint32_t ref, const CMatVector3& position, float& height) = 0;
  // True when the way is clear; fraction is the part of the segment walked.
  virtual bool Raycast(const CMatVector3& from, const CMatVector3& to, float& fraction, int filterClass,
                       int extentsIndex) = 0;
  virtual bool MarkReachable(const CMatVector3& position, int filterClass, uint16_t flags) = 0;
  virtual void DebugDrawPolygon(uint32_t ref, const uint8_t colour[4], CDspView& view) = 0;
  virtual void DebugDraw(CDspView& view) = 0;
  virtual CMatVector3& GetRandomPointAround(CMatVector3& out, const CMatVector3& centre, float radius,
                                            int filterClass) = 0;
  virtual CNavPolygonOutline& GetPolyOutline(CNavPolygonOutline& out, uint32_t ref) = 0;
  // Grid points spacing apart on the polygons around centre whose estimated travel distance is below
  // the radius; each point's value is that distance.
  virtual void CollectSamplePoints(const CMatVector3& centre, float radius, int filterClass, float spacing,
                                   std::vector<CNavPoint>& out);
  virtual void ToggleFlags(uint32_t ref, uint16_t flags) = 0;
  virtual bool FindPath(CMatVector3& from, CMatVector3& to, int filterClass,
                        std::vector<uint32_t>& polygons) = 0;
  virtual ~CNavMesh() = default;
};

// Whether p lies inside or on a convex outline (x and z only), by the signed angles seen from p.
bool IsPointInOutline(const CMatVector3& p, const std::vector<CMatVector3>& outline);

}  // namespace Navigation
