// A navigation mesh for the population tests whose answers the test sets: the polygons a query reaches,
// the outlines it visits, where nearest points land, the distance to walls, the marks and footprint flags
// it was given.
#pragma once

#include <functional>
#include <vector>

#include "engine/physics/navigation/CNavMesh.h"

namespace LogicTest {

// Stands in for a real mesh without any geometry search: a test fills the public fields, hands the
// mesh to the code under test and reads the recorded calls back. Queries answer from those fields
// or with a fixed value, mostly ignoring the position, filter and radius passed in.
class CPopulationFakeMesh : public Navigation::CNavMesh {
 public:
  // Tests fill this by position, as in {7, square, 2.5f}, so the order of the fields matters.
  struct SPolygon {
    uint32_t ref = 0;
    std::vector<CMatVector3> outline;
    // What GetHeight answers; it is independent of the y values in the outline.
    float height = 0.0f;
  };
  struct SFootprintCall {
    Navigation::CNavFootprintObject object;
    uint16_t flags = 0;
    uint8_t mode = 0;
  };

  void Unload() override {}
  bool Load(CBaseStreamIn&, const std::string&, int) override { return true; }
  Navigation::CNavMoveEntities* CreateMoveEntities() override { return nullptr; }
  void VisitPolygons(Navigation::CNavMeshVisitor& visitor) override {
    for (const SPolygon& p : polygons) {
      // The centre is the mean of the corners: a square from (0, 0) to (10, 10) gives (5, 5). An
      // empty outline skips the division by zero.
      CMatVector3 centre;
      for (const CMatVector3& v : p.outline) centre += v;
      if (!p.outline.empty()) centre = centre * (1.0f / static_cast<float>(p.outline.size()));
      const uint8_t area = 0, type = 0;
      const uint16_t flags = 0;
      visitor.VisitPolygon(p.ref, centre, p.outline, area, type, flags);
    }
  }
  // Must agree with GetMinXZ and GetMaxXZ, which give the same 0 to 1000 square.
  void GetBounds(CMatVector3& min, CMatVector3& max) override {
    min = CMatVector3(0, 0, 0);
    max = CMatVector3(1000, 10, 1000);
  }
  CMatVector2 GetMinXZ() override { return CMatVector2(0, 0); }
  CMatVector2 GetMaxXZ() override { return CMatVector2(1000, 1000); }
  bool IsPolygonUnderFootprint(uint32_t, const Navigation::CNavFootprintObject&, int, bool) override {
    return false;
  }
  void ToggleFlagsUnderFootprint(const Navigation::CNavFootprintObject&, uint16_t, int, bool) override {}
  void ChangeFlagsUnderFootprint(const Navigation::CNavFootprintObject& object, uint16_t flags, uint8_t mode,
                                 int, bool) override {
    footprints.push_back({object, flags, mode});
  }
  uint16_t GetPolyFlags(uint32_t) override { return 0; }
  uint8_t GetPolyArea(uint32_t) override { return 0; }
  uint32_t GetOffMeshConnectionId(uint32_t) override { return 0; }
  bool GetOffMeshConnectionEnds(uint32_t, std::vector<CMatVector3>&) override { return false; }
  bool FindPathBetween(std::vector<Navigation::CNavPathPoint>&, int) override { return false; }
  // Counts the query before the test's predicate can refuse it, so failed queries count too. On
  // success the position stays where it was and the polygon is 1.
  bool FindNearestPoint(CMatVector3& position, uint32_t& ref, int, const CMatVector3&) override {
    ++nearestQueries;
    if (onMesh && !onMesh(position)) return false;
    ref = 1;
    return true;
  }
  // Hands back the test's list as it is, so repeated polygons and ones without a cell get through
  // to the caller.
  std::vector<Navigation::CNavPolygonReach> QueryPolygons(const CMatVector3&, float, int, bool) override {
    return reached;
  }
  // The distance is capped at the search radius: with radius 10 a wall at 3 gives 3, one at 25
  // gives 10. The two vector outputs are left unwritten.
  bool GetDistanceToWall(const CMatVector3& position, float& distance, CMatVector3&, CMatVector3&,
                         float radius, int) override {
    distance = wallDistance ? std::min(radius, wallDistance(position)) : radius;
    return true;
  }
  // An unknown polygon leaves the caller's height unchanged and still reports success.
  bool GetHeight(uint32_t ref, const CMatVector3&, float& height) override {
    for (const SPolygon& p : polygons)
      if (p.ref == ref) height = p.height;
    return true;
  }
  // A fraction of 1 means the ray reached its end without a hit.
  bool Raycast(const CMatVector3&, const CMatVector3&, float& fraction, int, int) override {
    fraction = 1.0f;
    return true;
  }
  bool MarkReachable(const CMatVector3& position, int filterClass, uint16_t flags) override {
    // Packs both numbers into one: class 2 with flags 5 is stored as 2005. They can be told apart
    // only while the flags stay below 1000.
    marks.push_back({position, static_cast<uint32_t>(filterClass * 1000 + flags)});
    return true;
  }
  void DebugDrawPolygon(uint32_t, const uint8_t[4], CDspView&) override {}
  void DebugDraw(CDspView&) override {}
  CMatVector3& GetRandomPointAround(CMatVector3& out, const CMatVector3& centre, float, int) override {
    out = centre;
    return out;
  }
  Navigation::CNavPolygonOutline& GetPolyOutline(Navigation::CNavPolygonOutline& out, uint32_t) override {
    return out;
  }
  void ToggleFlags(uint32_t, uint16_t) override {}
  bool FindPath(CMatVector3&, CMatVector3&, int, std::vector<uint32_t>&) override { return false; }

  std::vector<SPolygon> polygons;
  std::vector<Navigation::CNavPolygonReach> reached;
  std::function<bool(const CMatVector3&)> onMesh;         // none: every point is on the mesh
  std::function<float(const CMatVector3&)> wallDistance;  // none: no wall anywhere
  std::vector<Navigation::CNavPathPoint> marks;           // position, class x 1000 + flags
  std::vector<SFootprintCall> footprints;
  int nearestQueries = 0;
};

}  // namespace LogicTest
