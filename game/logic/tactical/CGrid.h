// The level's cover points: places on the walkable ground, five units apart, each with the directions in
// which a lying, crouching or upright soldier is sheltered there. Keyed by navigation polygon; read from
// the level's ".ngrid" file, and built from the navigation mesh and the physical scene by the same class.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"

class CBaseStreamIn;

namespace Logic::BK {

// Angles in [-pi, pi) in the horizontal plane, direction (cos a, 0, sin a); from up to to in increasing
// angle, through pi when to is the smaller.
struct CGridInterval {
  float from = 0.0f;
  float to = 0.0f;
};

class CGridPoint : public CBaseSmallObject {
 public:
  static constexpr int kStanceLevels = 3;
  static constexpr uint32_t kFlagCovered = 1;
  // Held by a soldier; no file sets it.
  static constexpr uint32_t kFlagTaken = 4;
  static constexpr float kScratchStart = 1000000.0f;
  static constexpr float kCoverStep = 0.08726646f;  // 2 pi / 72
  static constexpr int kCoverSamples = 72;
  static constexpr int kShortestRun = 5;
  static constexpr float kProbeLength = 15.0f;
  static constexpr float kNearestCover = 2.5f;
  // Whether one angle is covered at a stance level.
  using CCoverProbe = std::function<bool(int level, float angle)>;

  CGridPoint() = default;
  // The point is put on the physical ground.
  explicit CGridPoint(const CMatVector3& position);
  ~CGridPoint() override = default;

  // Fills list level from the probe (IsCovered when none is given).
  void ComputeCover(int level, const CCoverProbe& probe = {});
  // Every stance 0..level must see something between 2.5 and 15 along the angle.
  bool IsCovered(int level, float angle) const;

  uint32_t flags = 0;
  CMatVector3 position;
  CMatVector3 ground;
  std::vector<CGridInterval> cover[kStanceLevels];
  float scratchDistance = kScratchStart;
  // The other points on the eight lattice places around this one (not saved; the grid links them).
  std::vector<CGridPoint*> neighbours;

 private:
  void AddCoverRun(int level, int run, float uncovered);
};

struct CGridCell {
  uint32_t polygon = 0;
  std::vector<std::unique_ptr<CGridPoint>> points;
};

class CGrid : public Navigation::CNavMeshVisitor {
 public:
  static constexpr float kSpacing = 5.0f;
  // Sizes a ".ngrid" file cannot go below: a cell's polygon and count, a point without intervals.
  static constexpr uint64_t kCellBytes = 8;
  static constexpr uint64_t kPointBytes = 31;

  // An empty grid over the mesh (which may be null).
  explicit CGrid(Navigation::CNavMesh* mesh) : m_mesh(mesh) {}
  // Reads a ".ngrid" file; a file that does not read in full leaves the grid empty (see IsRead).
  CGrid(Navigation::CNavMesh* mesh, CBaseStreamIn& in);
  ~CGrid() override = default;
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  // False, with no cell kept, for a cut file or a count beyond the bytes left. A polygon named twice keeps
  // its first cell.
  bool Read(CBaseStreamIn& in);
  bool IsRead() const { return m_read; }

  // Appends the points reachable within the radius (strictly) and stores their estimated distances.
  void GetPointsNear(const CMatVector3& position, float radius, std::vector<CGridPoint*>& out,
                     int movementClass);
  CGridCell* FindCell(uint32_t polygon);
  const std::map<uint32_t, std::unique_ptr<CGridCell>>& GetCells() const { return m_cells; }

  // The builder: the lattice points of every polygon of the mesh, each with its cover.
  void Build();
  void VisitPolygon(const uint32_t& ref, const CMatVector3& centre, const std::vector<CMatVector3>& outline,
                    const uint8_t& area, const uint8_t& type, const uint16_t& flags) override;
  void AddPoint(uint32_t polygon, const CMatVector3& position);
  // Links every point to the points of the eight lattice places around it within a height of one spacing.
  // Read and Build do it; a grid filled point by point calls it afterwards.
  void LinkNeighbours();
  // Inside or on a corner; a point on an edge sees it under pi and is outside.
  static bool IsLatticePointInside(float x, float z, const std::vector<CMatVector3>& outline);
  // The builder's cover probe (IsCovered when none is set); tests give their own.
  void SetCoverProbe(const CGridPoint::CCoverProbe& probe) { m_probe = probe; }

 private:
  Navigation::CNavMesh* m_mesh;
  std::map<uint32_t, std::unique_ptr<CGridCell>> m_cells;
  CGridPoint::CCoverProbe m_probe;
  bool m_read = false;
};

// a - 2 pi floor(a / 2 pi + 0.5), into [-pi, pi).
float WrapGridAngle(float angle);

}  // namespace Logic::BK
